// The POP3 component against servers that misbehave: they drop the connection, fall silent,
// send lines without end or beyond every limit, bytes no server should send, or numbers that
// lie. Every case must end cleanly within the time-out: a clear error (or success where the
// bytes are odd but usable), the connection closed, the busy flag clear, and a fresh Connect
// that works afterwards. Under the sanitizers the same table shows that no byte is read or
// written out of bounds.

#include "fakes/scripted_peer.h"
#include "platform/exception.h"
#include "pop3/pop3_client.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace skywren;
using test::ScriptedPeer;
using Ms = std::chrono::milliseconds;

namespace {

constexpr int kTimeOut = 1000;  // ms: short, so that the silent servers end quickly

// What an action raised, as "<kind>: <message>": timeout (an abort by the time-out), abort,
// sock, range, convert, error; or "(no error)".
std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EAbortError& error) {
        return std::string(error.TimedOut() ? "timeout: " : "abort: ") + error.what();
    } catch (const ESockError& error) {
        return std::string("sock: ") + error.what();
    } catch (const ERangeError& error) {
        return std::string("range: ") + error.what();
    } catch (const EConvertError& error) {
        return std::string("convert: ") + error.what();
    } catch (const Exception& error) {
        return std::string("error: ") + error.what();
    }
    return "(no error)";
}

ScriptedPeer& Greet(ScriptedPeer& peer)
{
    return peer.Send("+OK ready\r\n");
}

ScriptedPeer& LogIn(ScriptedPeer& peer, const std::string& stat = "+OK 1 100\r\n")
{
    return Greet(peer)
        .Expect("USER bob\r\n")
        .Reply("+OK\r\n")
        .Expect("PASS pw\r\n")
        .Reply("+OK\r\n")
        .Expect("STAT\r\n")
        .Reply(stat);
}

ScriptedPeer& Top(ScriptedPeer& peer)
{
    return LogIn(peer).Expect("TOP 1 0\r\n");
}

const std::string kHeader = "Subject: Hi\r\nFrom: a@x\r\n\r\n.\r\n";

std::string Repeated(const std::string& piece, size_t bytes)
{
    std::string out;
    while (out.size() < bytes)
        out += piece;
    return out;
}

const char* const kClosed = "sock: Connection closed";
const char* const kClosedInHeader = "sock: Connection closed while reading the message header";
const char* const kTimedOut = "timeout: Socket readln aborted";
const char* const kLongLine = "sock: Line from the server longer than 65,536 bytes";

struct HostileCase {
    const char* name;
    std::function<void(ScriptedPeer&)> script;
    std::string error;  // what the session raises; with a final "*", what it begins with
    std::function<void(const TNMPOP3&)> check = nullptr;  // more about a session that worked
};

class HostileServer : public testing::TestWithParam<HostileCase> {
protected:
    HostileServer()
    {
        pop.Host = "127.0.0.1";
        pop.TimeOut = kTimeOut;
        pop.Security = TSecurityMode::None;  // the scripts speak plain POP3
        pop.UserID = "bob";
        pop.Password = "pw";
    }
    // What the check run does with an account: log in, every summary, log out.
    void Session()
    {
        pop.Connect();
        for (int i = 1; i <= pop.MessageCount(); ++i)
            pop.RetrieveSummary(i);
        pop.Disconnect();
    }

    TNMPOP3 pop;
};

TEST_P(HostileServer, EndsCleanlyAndTheNextSessionWorks)
{
    const HostileCase& c = GetParam();
    {
        ScriptedPeer peer;
        c.script(peer);
        peer.Start();
        pop.Port = peer.Port();
        const auto started = std::chrono::steady_clock::now();
        std::optional<TSockErrorKind> kind;
        const std::string error = ErrorOf([&] {
            try {
                Session();
            } catch (const ESockError& error) {
                kind = error.Kind();
                throw;
            }
        });
        if (!c.error.empty() && c.error.back() == '*')
            EXPECT_EQ(error.substr(0, c.error.size() - 1), c.error.substr(0, c.error.size() - 1)) << error;
        else
            EXPECT_EQ(error, c.error);
        // Every end of the connection where more was due has the closed kind, and a line over
        // the limit the protocol kind, wherever it came.
        if (error.starts_with(kClosed)) {
            EXPECT_EQ(kind, TSockErrorKind::Closed) << error;
        }
        if (error == kLongLine) {
            EXPECT_EQ(kind, TSockErrorKind::Protocol);
        }
        // Nothing waits for more than one time-out (and the log-out after it).
        EXPECT_LT(std::chrono::steady_clock::now() - started, Ms(3 * kTimeOut));
        if (c.check)
            c.check(pop);
        pop.Abort();  // as the check run does after a failure
        EXPECT_FALSE(pop.Connected());
    }
    // The component is whole: the next account (or the next timer tick) gets a clean session.
    ScriptedPeer next;
    LogIn(next, "+OK 1 10\r\n")
        .Expect("TOP 1 0\r\n")
        .Reply("+OK\r\n" + kHeader)
        .Expect("LIST 1\r\n")
        .Reply("+OK 1 10\r\n")
        .Expect("QUIT\r\n")
        .Reply("+OK\r\n")
        .ReadUntilClosed();
    next.Start();
    pop.Port = next.Port();
    EXPECT_EQ(ErrorOf([&] { Session(); }), "(no error)");
    EXPECT_EQ(pop.Summary().Subject, " Hi");
    EXPECT_TRUE(next.WaitDone());
    EXPECT_EQ(next.Failures(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileServer,
    testing::Values(
        // ---- the connection dropped at each stage
        HostileCase{"DropBeforeTheGreeting", [](ScriptedPeer& p) { p.Accept().CloseNow(); }, kClosed},
        HostileCase{"DropInsideTheGreeting", [](ScriptedPeer& p) { p.Send("+OK rea").CloseNow(); }, kClosed},
        HostileCase{"DropAfterUser", [](ScriptedPeer& p) { Greet(p).Expect("USER bob\r\n").CloseNow(); }, kClosed},
        HostileCase{
            "DropAfterPass",
            [](ScriptedPeer& p) { Greet(p).Expect("USER bob\r\n").Reply("+OK\r\n").Expect("PASS pw\r\n").CloseNow(); },
            kClosed},
        HostileCase{"DropAfterStat",
                    [](ScriptedPeer& p) {
                        Greet(p).Expect("USER bob\r\n").Reply("+OK\r\n").Expect("PASS pw\r\n").Reply("+OK\r\n");
                        p.Expect("STAT\r\n").CloseNow();
                    },
                    kClosed},
        HostileCase{"DropAfterTop", [](ScriptedPeer& p) { Top(p).CloseNow(); }, kClosed},
        HostileCase{"DropInsideTheHeader", [](ScriptedPeer& p) { Top(p).Send("+OK\r\nSubject: x\r\nFro").CloseNow(); },
                    kClosedInHeader},
        HostileCase{"ResetInsideTheHeader",
                    [](ScriptedPeer& p) { Top(p).Send("+OK\r\nSubject: x\r\n").Delay(Ms(50)).Reset(); },
                    // The reset, or the close it ends in, depending on when the client reads.
                    "sock: *"},
        HostileCase{"DropAfterList",
                    [](ScriptedPeer& p) { Top(p).Reply("+OK\r\n" + kHeader).Expect("LIST 1\r\n").CloseNow(); },
                    kClosed},
        // ---- refusals and silence
        HostileCase{
            "ErrGreeting",
            [](ScriptedPeer& p) { p.Send("-ERR go away\r\n").Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed(); },
            "error: -ERR go away\r\n"},
        HostileCase{"SilentAtTheGreeting", [](ScriptedPeer& p) { p.Accept().ReadUntilClosed(); }, kTimedOut},
        HostileCase{"SilentAfterPass",
                    [](ScriptedPeer& p) {
                        Greet(p).Expect("USER bob\r\n").Reply("+OK\r\n").Expect("PASS pw\r\n").ReadUntilClosed();
                    },
                    kTimedOut},
        HostileCase{"SilentInsideTheHeader",
                    [](ScriptedPeer& p) { Top(p).Send("+OK\r\nSubject: x\r\nFr").ReadUntilClosed(); }, kTimedOut},
        HostileCase{"GreetingEndsWithALoneCr", [](ScriptedPeer& p) { p.Send("+OK ready\r").ReadUntilClosed(); },
                    kTimedOut},
        // The time-out limits each line, not each byte: a slow greeting still arrives whole.
        HostileCase{"SlowGreetingByteByByte",
                    [](ScriptedPeer& p) {
                        std::vector<std::string> bytes;
                        for (char c : std::string("+OK slow\r\n"))
                            bytes.emplace_back(1, c);
                        p.SendInSegments(bytes, Ms(40));
                        p.Expect("USER bob\r\n").Reply("+OK\r\n").Expect("PASS pw\r\n").Reply("+OK\r\n");
                        p.Expect("STAT\r\n").Reply("+OK 0 0\r\n").Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
                    },
                    "(no error)"},
        // ---- sizes beyond every limit
        HostileCase{"EndlessHeader",
                    [](ScriptedPeer& p) { Top(p).Send("+OK\r\n" + Repeated("X-Fill: 0123456789abcdef\r\n", 3 << 20)); },
                    "sock: Message header larger than 1 MiB",
                    [](const TNMPOP3& pop) {
                        size_t kept = 0;
                        for (int i = 0; i < pop.Summary().Header.Count(); ++i)
                            kept += pop.Summary().Header[i].size();
                        EXPECT_LE(kept, kMaxSummaryHeaderBytes);
                    }},
        HostileCase{"MegabyteHeaderLine",
                    [](ScriptedPeer& p) { Top(p).Send("+OK\r\nSubject: " + std::string(1 << 20, 'a') + "\r\n"); },
                    kLongLine},
        // The log-out after the refused greeting reads on in the same line, and fails the same way.
        // The greeting's own failure is reported, not the log-out's that follows it.
        HostileCase{"MegabyteGreeting", [](ScriptedPeer& p) { p.Send("+OK " + std::string(1 << 20, 'a') + "\r\n"); },
                    kLongLine},
        HostileCase{"MegabyteStatReply",
                    [](ScriptedPeer& p) {
                        Greet(p).Expect("USER bob\r\n").Reply("+OK\r\n").Expect("PASS pw\r\n").Reply("+OK\r\n");
                        p.Expect("STAT\r\n").Send("+OK " + std::string(1 << 20, '7') + "\r\n");
                    },
                    kLongLine},
        // ---- odd bytes that are still usable
        HostileCase{
            "NulBytes",
            [](ScriptedPeer& p) {
                p.Send(std::string("+OK \0hi\r\n", 9)).Expect("USER bob\r\n").Reply("+OK\r\n");
                p.Expect("PASS pw\r\n").Reply("+OK\r\n").Expect("STAT\r\n").Reply("+OK 1 5\r\n");
                p.Expect("TOP 1 0\r\n").Reply("+OK\r\nSubject: a" + std::string(1, '\0') + "b\r\n\r\n.\r\n");
                p.Expect("LIST 1\r\n").Reply("+OK 1 5\r\n").Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
            },
            "(no error)", [](const TNMPOP3& pop) { EXPECT_EQ(pop.Summary().Subject, std::string(" a\0b", 4)); }},
        HostileCase{"LfOnlyLines",
                    [](ScriptedPeer& p) {
                        p.Send("+OK\n").Expect("USER bob\r\n").Reply("+OK\n").Expect("PASS pw\r\n").Reply("+OK\n");
                        p.Expect("STAT\r\n").Reply("+OK 1 5\n").Expect("TOP 1 0\r\n").Reply("+OK\nFrom: ann\n\n.\n");
                        p.Expect("LIST 1\r\n").Reply("+OK 1 5\n").Expect("QUIT\r\n").Reply("+OK\n").ReadUntilClosed();
                    },
                    "(no error)", [](const TNMPOP3& pop) { EXPECT_EQ(pop.Summary().Header.Count(), 3); }},
        HostileCase{
            "LoneCrInsideHeaderLines",
            [](ScriptedPeer& p) {
                Top(p).Reply("+OK\r\nSubject: a\rFrom: b\r\n\r.\r\n.\r\n").Expect("LIST 1\r\n").Reply("+OK 1 5\r\n");
                p.Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
            },
            "(no error)",
            [](const TNMPOP3& pop) {
                EXPECT_EQ(pop.Summary().Subject, " a\rFrom: b");
                EXPECT_EQ(pop.Summary().From, "");
            }},
        HostileCase{"EscapeSequencesInTheHeader",
                    [](ScriptedPeer& p) {
                        Top(p)
                            .Reply("+OK\r\nSubject: \x1b]0;owned\x07\x1b[2J\r\n\r\n.\r\n")
                            .Expect("LIST 1\r\n")
                            .Reply("+OK 1 5\r\n");
                        p.Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
                    },
                    // Kept as received here; what shows them cleans them (the command line does).
                    "(no error)",
                    [](const TNMPOP3& pop) { EXPECT_EQ(pop.Summary().Subject, " \x1b]0;owned\x07\x1b[2J"); }},
        // ---- numbers that are garbage, huge or lying: no count is no empty mailbox
        HostileCase{
            "StatCountNotANumber",
            [](ScriptedPeer& p) { LogIn(p, "+OK lots 5\r\n").Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed(); },
            "sock: The server's answer to STAT is not a message count: +OK lots 5",
            [](const TNMPOP3& pop) { EXPECT_EQ(pop.MessageCount(), 0); }},
        HostileCase{
            "StatCountHuge",
            [](ScriptedPeer& p) {
                LogIn(p, "+OK 99999999999999999999 5\r\n").Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
            },
            "sock: The server's answer to STAT is not a message count: +OK 99999999999999999999 5",
            [](const TNMPOP3& pop) { EXPECT_EQ(pop.MessageCount(), 0); }},
        HostileCase{
            "StatCountNegative",
            [](ScriptedPeer& p) { LogIn(p, "+OK -4 5\r\n").Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed(); },
            "sock: The server's answer to STAT is not a message count: +OK -4 5"},
        HostileCase{"ReplyStartingWithAHugeNumber",
                    [](ScriptedPeer& p) {
                        Greet(p)
                            .Expect("USER bob\r\n")
                            .Reply("99999+OK\r\n")
                            .Expect("QUIT\r\n")
                            .Reply("+OK\r\n")
                            .ReadUntilClosed();
                    },
                    "range: Range check error"},
        HostileCase{
            "ListSizeNotANumber",
            [](ScriptedPeer& p) { Top(p).Reply("+OK\r\n" + kHeader).Expect("LIST 1\r\n").Reply("+OK 1 12x\r\n"); },
            "convert: '12x' is not a valid integer value"},
        HostileCase{"ListSizeHuge",
                    [](ScriptedPeer& p) {
                        Top(p).Reply("+OK\r\n" + kHeader).Expect("LIST 1\r\n").Reply("+OK 1 99999999999\r\n");
                    },
                    "convert: '99999999999' is not a valid integer value"},
        HostileCase{"CountThatLies",
                    [](ScriptedPeer& p) {
                        LogIn(p, "+OK 2 10\r\n").Expect("TOP 1 0\r\n").Reply("+OK\r\n" + kHeader).Expect("LIST 1\r\n");
                        p.Reply("+OK 1 5\r\n").Expect("TOP 2 0\r\n").Reply("-ERR no such message\r\n");
                    },
                    "error: -ERR no such message\r\n"},
        // Data after the header's "." line is taken for the LIST reply, which then has no size.
        HostileCase{
            "DataAfterAResponse",
            [](ScriptedPeer& p) {
                Top(p).Reply("+OK\r\n" + kHeader + "+OK surprise\r\n").Expect("LIST 1\r\n").Reply("+OK 1 5\r\n");
            },
            "convert: '' is not a valid integer value"}),
    [](const auto& info) { return std::string(info.param.name); });

// The time-out also ends a connect that is never answered.
TEST(HostileServerConnect, AConnectThatIsNeverAnsweredTimesOut)
{
    test::UnansweredListener listener;
    TNMPOP3 pop;
    pop.Host = "127.0.0.1";
    pop.Port = listener.Port();
    pop.TimeOut = kTimeOut;
    pop.Security = TSecurityMode::None;  // the scripts speak plain POP3
    pop.UserID = "bob";
    pop.Password = "pw";
    const auto started = std::chrono::steady_clock::now();
    try {
        pop.Connect();
        ADD_FAILURE() << "connected";
    } catch (const ESockError& error) {
        EXPECT_STREQ(error.what(), "Connection Timed out");
        EXPECT_EQ(error.Kind(), TSockErrorKind::TimedOut);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, Ms(3 * kTimeOut));
    EXPECT_FALSE(pop.Connected());
}

// ---------------------------------------------------------------- texts that would be commands

struct InjectionCase {
    const char* name;
    std::string user, password, host;
    std::string error;
};

class CommandInjection : public testing::TestWithParam<InjectionCase> {};

// A user name, password or server from a tampered accounts file fails the account before a
// connection is even opened.
TEST_P(CommandInjection, FailsBeforeAnythingIsSent)
{
    const InjectionCase& c = GetParam();
    ScriptedPeer peer;
    peer.Accept().ReadUntilClosed();
    peer.Start();
    TNMPOP3 pop;
    pop.Host = c.host;
    pop.Port = peer.Port();
    pop.TimeOut = kTimeOut;
    pop.Security = TSecurityMode::None;  // the scripts speak plain POP3
    pop.UserID = c.user;
    pop.Password = c.password;
    EXPECT_EQ(ErrorOf([&] { pop.Connect(); }), c.error);
    EXPECT_FALSE(peer.WaitDone(Ms(200))) << "a connection was opened";
    EXPECT_EQ(peer.Connections(), 0);
    EXPECT_EQ(peer.Received(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandInjection,
    testing::Values(InjectionCase{"UserWithCrLf", "ok\r\nDELE 1", "pw", "127.0.0.1",
                                  "error: The user name contains a line break or a zero byte; nothing was sent"},
                    InjectionCase{"UserWithLf", "ok\nDELE 1", "pw", "127.0.0.1",
                                  "error: The user name contains a line break or a zero byte; nothing was sent"},
                    InjectionCase{"PasswordWithCrLf", "bob", "pw\r\nDELE 1", "127.0.0.1",
                                  "error: The password contains a line break or a zero byte; nothing was sent"},
                    InjectionCase{"PasswordWithLoneCr", "bob", "pw\rDELE 1", "127.0.0.1",
                                  "error: The password contains a line break or a zero byte; nothing was sent"},
                    InjectionCase{"PasswordWithNul", "bob", std::string("pw\0DELE 1", 9), "127.0.0.1",
                                  "error: The password contains a line break or a zero byte; nothing was sent"},
                    InjectionCase{"HostWithCrLf", "bob", "pw", "127.0.0.1\r\nx",
                                  "error: The server name contains a line break or a zero byte; nothing was sent"}),
    [](const auto& info) { return std::string(info.param.name); });

// New credentials that a handler supplies for the retry are checked as well: the peer sees
// one USER and one PASS, each a single command, and the log-out.
TEST(CommandInjectionRetry, ARetryWithALineBreakSendsNothingMore)
{
    ScriptedPeer peer;
    Greet(peer)
        .Expect("USER bob\r\n")
        .Reply("+OK\r\n")
        .Expect("PASS pw\r\n")
        .Reply("-ERR wrong\r\n")
        .Expect("QUIT\r\n")
        .Reply("+OK\r\n")
        .ReadUntilClosed();
    peer.Start();
    TNMPOP3 pop;
    pop.Host = "127.0.0.1";
    pop.Port = peer.Port();
    pop.TimeOut = kTimeOut;
    pop.Security = TSecurityMode::None;  // the scripts speak plain POP3
    pop.UserID = "bob";
    pop.Password = "pw";
    pop.OnAuthenticationFailed = [&](bool& handled) {
        pop.UserID = "ok\r\nDELE 1";
        handled = true;
    };
    EXPECT_EQ(ErrorOf([&] { pop.Connect(); }),
              "error: The command contains a line break or a zero byte; nothing was sent");
    EXPECT_TRUE(peer.WaitDone());
    EXPECT_EQ(peer.Failures(), std::vector<std::string>{});
    EXPECT_EQ(peer.Received(), "USER bob\r\nPASS pw\r\nQUIT\r\n");
}

}  // namespace
