// How the POP3 component protects the password, against scripted servers: CAPA and STLS,
// a server that stops offering STLS, a refused STLS, and servers that break the TLS handshake.
// In every failure the password must never reach the wire.

#include "fakes/scripted_peer.h"
#include "net/known_servers.h"
#include "pop3/pop3_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

using namespace skywren;
using skywren::test::ScriptedPeer;
using testing::HasSubstr;

namespace {

// CPU seconds of the calling thread, where the waits run; the scripted peer's thread is left out.
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

class Pop3Security : public testing::Test {
protected:
    Pop3Security()
    {
        pop.Host = "127.0.0.1";
        pop.Port = peer.Port();
        pop.TimeOut = 5000;
        pop.UserID = "bob";
        pop.Password = "pw";
        pop.OnPlainTextLogin = [this](QObject*) { events.push_back("plain text login"); };
    }

    // A server that logs bob in and has no messages.
    static void LogIn(ScriptedPeer& peer)
    {
        peer.Expect("USER bob\r\n").Reply("+OK\r\n").Expect("PASS pw\r\n").Reply("+OK\r\n");
        peer.Expect("STAT\r\n").Reply("+OK 0 0\r\n").Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
    }

    std::pair<std::string, TSockErrorKind> ConnectFailure()
    {
        try {
            pop.Connect();
        } catch (const ESockError& error) {
            return {error.what(), error.Kind()};
        } catch (const std::exception& error) {
            return {error.what(), TSockErrorKind::Other};
        }
        return {"(connected)", TSockErrorKind::Other};
    }

    void ExpectPasswordKept()
    {
        EXPECT_FALSE(pop.Connected());
        EXPECT_THAT(peer.Received(), testing::Not(HasSubstr("USER")));
        EXPECT_THAT(peer.Received(), testing::Not(HasSubstr("pw")));
    }

    ScriptedPeer peer;
    TNMPOP3 pop;
    std::vector<std::string> events;
};

}  // namespace

TEST_F(Pop3Security, AServerWithoutStlsGetsThePasswordInPlainTextAndTheClientSaysSo)
{
    // Capability lines as sent, a byte-stuffed one among them.
    peer.Send("+OK ready\r\n").Expect("CAPA\r\n").Reply("+OK list\r\nTOP\r\nuidl\r\n..odd\r\nSASL PLAIN\r\n.\r\n");
    LogIn(peer);
    peer.Start();
    pop.Connect();
    EXPECT_FALSE(pop.Encrypted());
    EXPECT_THAT(pop.Capabilities(), testing::ElementsAre("TOP", "uidl", ".odd", "SASL PLAIN"));
    EXPECT_TRUE(pop.HasCapability("UIDL"));
    EXPECT_TRUE(pop.HasCapability("SASL"));
    EXPECT_FALSE(pop.HasCapability("STLS"));
    EXPECT_EQ(events, std::vector<std::string>{"plain text login"});
    pop.Disconnect();
    EXPECT_TRUE(peer.WaitDone());
    EXPECT_EQ(peer.Failures(), std::vector<std::string>{});
    EXPECT_FALSE(StoredKnownServers().OffersStls("127.0.0.1", peer.Port()));
}

TEST_F(Pop3Security, AServerThatKnowsNoCapaIsAServerWithoutStls)
{
    peer.Send("+OK ready\r\n").Expect("CAPA\r\n").Reply("-ERR unknown command\r\n");
    LogIn(peer);
    peer.Start();
    pop.Connect();
    EXPECT_TRUE(pop.Capabilities().empty());
    EXPECT_EQ(events, std::vector<std::string>{"plain text login"});
    pop.Disconnect();
    EXPECT_EQ(peer.Failures(), std::vector<std::string>{});
}

TEST_F(Pop3Security, ARefusedStlsFailsTheAccountBeforeUser)
{
    for (const TSecurityMode mode : {TSecurityMode::Automatic, TSecurityMode::Stls}) {
        ScriptedPeer refusing;
        refusing.Send("+OK ready\r\n");
        if (mode == TSecurityMode::Automatic)
            refusing.Expect("CAPA\r\n").Reply("+OK\r\nSTLS\r\nUSER\r\n.\r\n");
        refusing.Expect("STLS\r\n").Reply("-ERR TLS not available now\r\n");
        refusing.Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
        refusing.Start();
        pop.Security = mode;
        pop.Port = refusing.Port();
        int connects = 0;
        pop.OnConnect = [&](QObject*) { ++connects; };
        const auto [text, kind] = ConnectFailure();
        EXPECT_EQ(text, "127.0.0.1 refused to encrypt the connection: -ERR TLS not available now");
        EXPECT_EQ(kind, TSockErrorKind::EncryptionUnavailable);
        EXPECT_EQ(connects, 0);
        EXPECT_FALSE(pop.Connected());
        EXPECT_TRUE(refusing.WaitDone());
        EXPECT_EQ(refusing.Failures(), std::vector<std::string>{});
        EXPECT_THAT(refusing.Received(), testing::Not(HasSubstr("USER")));
    }
    EXPECT_TRUE(events.empty());
}

TEST_F(Pop3Security, AServerThatOfferedStlsOnceAndNoLongerDoesNeverSeesThePassword)
{
    // First session: STLS offered and accepted, but the handshake breaks (this peer speaks no
    // TLS). The offer is remembered all the same.
    peer.Send("+OK ready\r\n").Expect("CAPA\r\n").Reply("+OK\r\nSTLS\r\n.\r\n").Expect("STLS\r\n");
    peer.Reply("+OK begin TLS\r\n").Delay(std::chrono::milliseconds(100)).CloseNow();
    // Second session: somebody took STLS out of the list.
    peer.Accept().Send("+OK ready\r\n").Expect("CAPA\r\n").Reply("+OK\r\nUSER\r\n.\r\n");
    peer.Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
    peer.Start();

    EXPECT_EQ(ConnectFailure().second, TSockErrorKind::TlsFailed);
    EXPECT_TRUE(StoredKnownServers().OffersStls("127.0.0.1", peer.Port()));

    const auto [text, kind] = ConnectFailure();
    EXPECT_EQ(text, "127.0.0.1 no longer offers encryption; the password was not sent");
    EXPECT_EQ(kind, TSockErrorKind::EncryptionUnavailable);
    EXPECT_TRUE(peer.WaitDone());
    EXPECT_EQ(peer.Failures(), std::vector<std::string>{});
    ExpectPasswordKept();
    EXPECT_TRUE(events.empty());

    // The memory is per port: the same host on another port is a server of its own.
    EXPECT_FALSE(StoredKnownServers().OffersStls("127.0.0.1", static_cast<uint16_t>(peer.Port() + 1)));
}

TEST_F(Pop3Security, PlainTextThatFollowsTheStlsAnswerIsRefused)
{
    // An attacker's answer queued behind "+OK" would otherwise be read as coming over TLS.
    peer.Send("+OK ready\r\n").Expect("CAPA\r\n").Reply("+OK\r\nSTLS\r\n.\r\n").Expect("STLS\r\n");
    peer.Reply("+OK begin TLS\r\n+OK injected\r\n").ReadUntilClosed();
    peer.Start();
    const auto [text, kind] = ConnectFailure();
    EXPECT_EQ(text, "127.0.0.1 sent data before the TLS handshake");
    EXPECT_EQ(kind, TSockErrorKind::TlsFailed);
    EXPECT_TRUE(peer.WaitDone());
    ExpectPasswordKept();
}

TEST_F(Pop3Security, AServerThatBreaksTheHandshakeFailsTheAccountWithoutFallingBack)
{
    struct Case {
        const char* name;
        std::function<void(ScriptedPeer&)> script;
        TSockErrorKind kind;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"answers in plain text", [](ScriptedPeer& p) { p.Send("+OK POP3 server ready\r\n").ReadUntilClosed(); },
         TSockErrorKind::TlsFailed, "TLS handshake with 127.0.0.1 failed: "},
        {"closes mid-handshake",
         [](ScriptedPeer& p) {
             // The first five bytes of a server hello that announces more, then the end.
             p.Delay(std::chrono::milliseconds(50)).Send(std::string("\x16\x03\x03\x00\x40", 5)).CloseNow();
         },
         TSockErrorKind::TlsFailed, "TLS handshake with 127.0.0.1 failed: "},
        {"resets mid-handshake", [](ScriptedPeer& p) { p.Delay(std::chrono::milliseconds(50)).Reset(); },
         TSockErrorKind::TlsFailed, "TLS handshake with 127.0.0.1 failed: 10054:Connection reset by peer"},
        {"goes silent", [](ScriptedPeer& p) { p.Accept(); }, TSockErrorKind::TimedOut,
         "TLS handshake with 127.0.0.1 timed out"},
        // The server's alert "protocol_version" (RFC 8446 section 6.2): it knows no version this
        // client offers.
        {"knows only older versions",
         [](ScriptedPeer& p) {
             p.Delay(std::chrono::milliseconds(50)).Send(std::string("\x15\x03\x01\x00\x02\x02\x46", 7));
             p.ReadUntilClosed();
         },
         TSockErrorKind::TlsTooOld, "TLS handshake with 127.0.0.1 failed: "},
        // A server hello that chooses TLS 1.0.
        {"chooses an older version",
         [](ScriptedPeer& p) {
             // Appended piece by piece: GCC 12 at -O3 warns falsely about a chain of + here.
             std::string hello("\x02\x00\x00\x26\x03\x01", 6);
             hello.append(32, '\x11').append("\x00\x00\x2f\x00", 4);
             p.Delay(std::chrono::milliseconds(50)).Send(std::string("\x16\x03\x01\x00\x2a", 5) + hello);
             p.ReadUntilClosed();
         },
         TSockErrorKind::TlsTooOld, "TLS handshake with 127.0.0.1 failed: "},
    };
    pop.Security = TSecurityMode::Tls;
    for (const Case& c : cases) {
        // The silent server is waited for long enough that a spinning wait would burn most of
        // it, while setting up TLS (reading the trust store) on a slow machine stays well under.
        const bool silent = c.kind == TSockErrorKind::TimedOut;
        pop.TimeOut = silent ? 1500 : 400;
        ScriptedPeer hostile;
        c.script(hostile);
        hostile.Start();
        pop.Port = hostile.Port();
        const double cpuBefore = CpuSeconds();
        const auto [text, kind] = ConnectFailure();
        EXPECT_THAT(text, testing::StartsWith(c.text)) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name << ": " << text;
        EXPECT_FALSE(pop.Connected()) << c.name;
        EXPECT_THAT(hostile.Received(), testing::Not(HasSubstr("USER"))) << c.name;
        EXPECT_THAT(hostile.Received(), testing::Not(HasSubstr("QUIT"))) << c.name;  // nothing in plain text
        if (silent) {
            EXPECT_LT(CpuSeconds() - cpuBefore, 0.6) << "the handshake wait spun";
        }
    }
    EXPECT_TRUE(events.empty());
}

TEST_F(Pop3Security, ACapabilityListThatNeverEndsIsRefused)
{
    std::string flood = "+OK\r\n";
    for (int i = 0; i < 1001; ++i)
        flood += "X-CAP-" + std::to_string(i) + "\r\n";
    peer.Send("+OK ready\r\n").Expect("CAPA\r\n").Reply(flood).Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
    peer.Start();
    const auto [text, kind] = ConnectFailure();
    EXPECT_EQ(text, "The capability list of 127.0.0.1 does not end");
    EXPECT_TRUE(pop.Capabilities().empty());
    ExpectPasswordKept();
}

// The component asks the memory it was handed, and remembers in it, never in the settings store.
TEST_F(Pop3Security, TheMemoryHandedInIsTheOneAskedAndWritten)
{
    TMemoryKnownServers memory;
    pop.KnownServers = &memory;
    memory.RememberStls("127.0.0.1", peer.Port());
    peer.Send("+OK ready\r\n").Expect("CAPA\r\n").Reply("+OK\r\nUSER\r\n.\r\n");
    peer.Expect("QUIT\r\n").Reply("+OK\r\n");
    // A second session offers STLS: a read-only view over an empty memory learns nothing.
    peer.Accept().Send("+OK ready\r\n").Expect("CAPA\r\n").Reply("+OK\r\nSTLS\r\n.\r\n").Expect("STLS\r\n");
    peer.Reply("-ERR not now\r\n").Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
    peer.Start();

    EXPECT_EQ(ConnectFailure().second, TSockErrorKind::EncryptionUnavailable);
    EXPECT_FALSE(StoredKnownServers().OffersStls("127.0.0.1", peer.Port()));

    TMemoryKnownServers empty;
    TReadOnlyKnownServers view(empty);
    pop.KnownServers = &view;
    EXPECT_EQ(ConnectFailure().first, "127.0.0.1 refused to encrypt the connection: -ERR not now");
    EXPECT_FALSE(empty.OffersStls("127.0.0.1", peer.Port()));
    EXPECT_FALSE(StoredKnownServers().OffersStls("127.0.0.1", peer.Port()));
    EXPECT_TRUE(peer.WaitDone());
    EXPECT_EQ(peer.Failures(), std::vector<std::string>{});
    ExpectPasswordKept();
}
