// The stream socket component: connecting, resolving, failing, closing, status texts.

#include "net/host_lookup.h"
#include "net_test_util.h"
#include "platform/exception.h"
#include "support/recording_errors.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>

using namespace skywren;
using test::After;
using test::RecordingSock;
using test::RunEvents;
using test::ScriptedPeer;

namespace {

// Connects and returns the message of an ESockError, or "(connected)"; other exception types, such
// as ERangeError, pass through to the caller.
std::string ConnectError(TPowersock& sock)
{
    try {
        sock.Connect();
    } catch (const ESockError& error) {
        return error.what();
    }
    return "(connected)";
}

}  // namespace

TEST(Powersock, DefaultsAndAFreshSocket)
{
    TPowersock sock;
    EXPECT_EQ(sock.Host, "");
    EXPECT_EQ(sock.Port, 0);
    EXPECT_EQ(sock.TimeOut, 0);
    EXPECT_EQ(sock.ReportLevel, 1);
    EXPECT_FALSE(sock.Connected());
    // A fresh component already holds a socket handle before any Connect.
    EXPECT_NE(sock.SocketHandle(), TPowersock::kInvalidSocket);
    EXPECT_EQ(sock.ReplyCode(), 0);
    EXPECT_EQ(sock.BytesTotal(), 0);
    EXPECT_EQ(sock.BytesRecvd(), 0);
}

TEST(Powersock, TheFirstLiveComponentStartsTheSocketLayerAndTheLastEndsIt)
{
    // The count covers every live component, so this test needs none to exist when it starts.
    ASSERT_EQ(TPowersock::WinsockUsers(), 0);
    auto first = std::make_unique<TPowersock>();
    EXPECT_EQ(TPowersock::WinsockUsers(), 1);
    // Only the first component, the one that starts the layer, gets the six info lines; the second
    // one's list is empty.
    ASSERT_EQ(first->WinsockInfo().size(), 6u);
    EXPECT_EQ(first->WinsockInfo()[0], "Version= 1.1");
    const char* prefixes[] = {
        "Version= ", "High Version= ", "Description= ", "System= ", "Max Sockets= ", "Max Udp pack size= "};
    // rfind with position 0 is a starts-with check: each line must begin with its own prefix.
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(first->WinsockInfo()[i].rfind(prefixes[i], 0), 0u) << first->WinsockInfo()[i];

    auto second = std::make_unique<TPowersock>();
    EXPECT_EQ(TPowersock::WinsockUsers(), 2);
    EXPECT_TRUE(second->WinsockInfo().empty());
    first.reset();
    EXPECT_EQ(TPowersock::WinsockUsers(), 1);
    second.reset();
    EXPECT_EQ(TPowersock::WinsockUsers(), 0);
}

TEST(Powersock, ConnectsToADottedAddressWithoutALookUp)
{
    ScriptedPeer peer;
    peer.Send("hello\r\n").ReadUntilClosed();
    peer.Start();
    RecordingSock c(peer.Port());
    int connects = 0, resolved = 0, disconnects = 0;
    QObject* sender = nullptr;
    c.sock.OnConnect = [&](QObject* s) {
        sender = s;
        ++connects;
    };
    c.sock.OnHostResolved = [&](QObject*) { ++resolved; };
    c.sock.OnDisconnect = [&](QObject*) { ++disconnects; };
    c.sock.Connect();
    EXPECT_TRUE(c.sock.Connected());
    EXPECT_EQ(connects, 1);
    // Handlers receive the component itself as the sender.
    EXPECT_EQ(sender, &c.sock);
    // A dotted address needs no name look-up, so OnHostResolved does not fire.
    EXPECT_EQ(resolved, 0);
    EXPECT_EQ(c.sock.ReadLn(), "hello\r\n");
    const uint16_t before = c.sock.SocketHandle();
    c.sock.Disconnect();
    EXPECT_FALSE(c.sock.Connected());
    EXPECT_EQ(disconnects, 1);
    // After Disconnect the component still holds a valid handle, ready for the next Connect.
    EXPECT_NE(c.sock.SocketHandle(), TPowersock::kInvalidSocket);
    (void)before;
    EXPECT_TRUE(peer.WaitDone());
    EXPECT_TRUE(peer.Failures().empty());
}

TEST(Powersock, ResolvesAHostNameAndReportsIt)
{
    ScriptedPeer peer;
    peer.Send("hi\n");
    peer.Start();
    RecordingSock c(peer.Port());
    // localhost needs a look-up, so OnHostResolved fires once before the connection is made.
    c.sock.Host = "localhost";
    int resolved = 0;
    c.sock.OnHostResolved = [&](QObject*) { ++resolved; };
    c.sock.Connect();
    EXPECT_TRUE(c.sock.Connected());
    EXPECT_EQ(resolved, 1);
    EXPECT_EQ(c.sock.ReadLn(), "hi\n");
}

TEST(Powersock, AClosedPortEndsWithConnectionFailedAndTheNextConnectWorks)
{
    RecordingSock c(test::ClosedPort());
    int failed = 0;
    c.sock.OnConnectionFailed = [&](QObject*) { ++failed; };
    // Nothing listens on the closed port: the result is "Connection Failed" with the refused code
    // 10061, and OnConnectionFailed fires once.
    EXPECT_EQ(ConnectError(c.sock), "Connection Failed");
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(c.sock.LastErrorCode(), 10061);
    EXPECT_FALSE(c.sock.Connected());

    ScriptedPeer peer;
    peer.Send("ok\r\n");
    peer.Start();
    c.sock.Port = peer.Port();
    // The same component connects once Port points at a live peer.
    c.sock.Connect();
    EXPECT_EQ(c.sock.ReadLn(), "ok\r\n");
}

TEST(Powersock, AnUnresolvableHostAndTheOneInvalidHostRetry)
{
    ScriptedPeer peer;
    peer.Send("repaired\r\n");
    peer.Start();
    const std::string bad = "no-such-host.invalid";
    const std::string tooLong(70000, 'a');

    struct Case {
        std::string host;
        int handlerMode;  // 0 none, 1 refuses, 2 handles but leaves the host, 3 repairs the host
        std::string result;
        int calls;
    } cases[] = {
        {bad, 0, "Null Remote Address", 0},
        {bad, 1, "Null Remote Address", 1},
        {bad, 2, "Null Remote Address", 1},
        {bad, 3, "(connected)", 1},
        {tooLong, 0, "Null Remote Address", 0},
        {tooLong, 3, "(connected)", 1},
        {std::string("127.0.0.1\0x", 11), 0, "Null Remote Address", 0},
        {"", 0, "Null Remote Address", 0},
    };
    for (const Case& k : cases) {
        RecordingSock c(peer.Port());
        // Level 8 reports "Resolve Host" for every look-up, so the count of that text shows
        // whether a retry happened.
        c.sock.ReportLevel = 8;
        c.sock.Host = k.host;
        int calls = 0;
        if (k.handlerMode != 0)
            c.sock.OnInvalidHost = [&](bool& handled) {
                ++calls;
                // handled is false when the handler is called.
                EXPECT_FALSE(handled);
                if (k.handlerMode >= 2)
                    handled = true;
                if (k.handlerMode == 3)
                    c.sock.Host = "127.0.0.1";
            };
        // Unless the handler sets handled, the connect fails after one look-up; with handled set,
        // it looks up once more with whatever Host holds now, so mode 2 fails on the same name and
        // mode 3 connects to 127.0.0.1.
        EXPECT_EQ(ConnectError(c.sock), k.result) << k.host.substr(0, 30);
        EXPECT_EQ(calls, k.calls) << k.host.substr(0, 30);
        const auto resolves = std::count(c.statuses.begin(), c.statuses.end(), "Resolve Host");
        EXPECT_EQ(resolves, k.handlerMode >= 2 ? 2 : 1) << k.host.substr(0, 30);
        if (k.result == "(connected)") {
            EXPECT_EQ(c.sock.ReadLn(), "repaired\r\n");
            break;  // the peer serves one connection
        }
    }
}

TEST(Powersock, ACancelDuringTheLookUpPassesOnAndANegativeTimeOutIsARangeError)
{
    RecordingSock c(test::ClosedPort());
    c.sock.Host = "no-such-host.invalid";
    int failed = 0;
    c.sock.OnConnectionFailed = [&](QObject*) { ++failed; };
    // The handler repairs the host and then cancels at once.
    c.sock.OnInvalidHost = [&](bool& handled) {
        c.sock.Host = "localhost";
        c.sock.Cancel();  // the look-up of the repaired host ends at once
        handled = true;
    };
    // The pending cancel ends the retried look-up with "Host Lookup Canceled", and
    // OnConnectionFailed is not fired.
    EXPECT_EQ(ConnectError(c.sock), "Host Lookup Canceled");
    EXPECT_EQ(failed, 0);  // only the connect wait fires it

    c.sock.ReportLevel = 8;
    c.sock.Host = "127.0.0.1";
    c.sock.TimeOut = -1;
    c.statuses.clear();
    // A negative time-out raises the range error only when the timer starts, after "Connecting",
    // "Resolve Host" and "Timer On" have been reported.
    EXPECT_THROW(c.sock.Connect(), ERangeError);
    EXPECT_EQ(c.statuses, (std::vector<std::string>{"Connecting", "Resolve Host", "Timer On"}));
    c.sock.TimeOut = 0;
    // With TimeOut back at 0, the same component reaches the closed port and fails in the normal
    // way.
    EXPECT_EQ(ConnectError(c.sock), "Connection Failed");  // the socket is still usable
}

TEST(Powersock, ConnectWhileConnectedFailsAndKeepsTheConnection)
{
    ScriptedPeer peer;
    peer.Expect("NOOP\r\n").Reply("250 still here\r\n");
    peer.Start();
    RecordingSock c(peer.Port());
    c.sock.Connect();
    // Connect on a live connection raises "Already connected" and leaves the connection as it was,
    // as the NOOP round trip below shows.
    EXPECT_EQ(ConnectError(c.sock), "Already connected");
    EXPECT_TRUE(c.sock.Connected());
    EXPECT_EQ(c.sock.Transaction("NOOP"), "250 still here\r\n");
}

TEST(Powersock, ReconnectsToAnotherHostRightAfterDisconnect)
{
    ScriptedPeer first, second;
    first.Expect("QUIT\r\n").ReadUntilClosed();
    second.Send("+OK second\r\n").Expect("STAT\r\n").Reply("+OK 0 0\r\n");
    first.Start();
    second.Start();
    RecordingSock c(first.Port());
    int disconnects = 0;
    c.sock.OnDisconnect = [&](QObject*) { ++disconnects; };
    c.sock.Connect();
    c.sock.Writeln("QUIT");
    // Disconnect fires OnDisconnect at once, before the next Connect starts.
    c.sock.Disconnect();
    EXPECT_EQ(disconnects, 1);
    c.sock.Host = "localhost";
    c.sock.Port = second.Port();
    c.sock.Connect();
    EXPECT_EQ(c.sock.ReadLn(), "+OK second\r\n");
    EXPECT_EQ(c.sock.Transaction("STAT"), "+OK 0 0\r\n");
    EXPECT_TRUE(first.WaitDone());
    EXPECT_TRUE(second.WaitDone());
    EXPECT_TRUE(first.Failures().empty());
    EXPECT_TRUE(second.Failures().empty());
    // The first peer received QUIT and nothing else.
    EXPECT_EQ(first.Received(), "QUIT\r\n");
}

TEST(Powersock, ConnectTimeOutAndCancelFireConnectionFailed)
{
    test::UnansweredListener unanswered;
    ScriptedPeer peer;
    peer.Send("after\r\n");
    peer.Start();

    RecordingSock c(unanswered.Port());
    int failed = 0;
    c.sock.OnConnectionFailed = [&](QObject*) {
        ++failed;
        // The handler runs after the socket already counts as disconnected.
        EXPECT_FALSE(c.sock.Connected());
    };
    c.sock.TimeOut = 150;
    // The listener never answers, so the 150 ms time-out ends the connect.
    EXPECT_EQ(ConnectError(c.sock), "Connection Timed out");
    EXPECT_EQ(failed, 1);

    c.sock.TimeOut = 0;
    // The second attempt has no time-out and waits until the cancel arrives 100 ms in.
    After(100, &c.sock, [&] { c.sock.Cancel(); });
    EXPECT_EQ(ConnectError(c.sock), "Connection Canceled");
    EXPECT_EQ(failed, 2);

    // The abandoned connect does not block the next one.
    c.sock.Port = peer.Port();
    c.sock.Connect();
    EXPECT_EQ(c.sock.ReadLn(), "after\r\n");
}

TEST(Powersock, APeerThatClosesWhileNothingWaitsIsNoticed)
{
    ScriptedPeer peer;
    peer.Delay(std::chrono::milliseconds(50)).CloseNow();
    peer.Start();
    RecordingSock c(peer.Port());
    int disconnects = 0;
    c.sock.OnDisconnect = [&](QObject*) { ++disconnects; };
    c.sock.Connect();
    // Polls for up to 100 × 20 ms = 2 s while no read or write runs, so only the close
    // notification can end the connection.
    for (int i = 0; i < 100 && c.sock.Connected(); ++i)
        RunEvents(20);
    EXPECT_FALSE(c.sock.Connected());
    EXPECT_EQ(disconnects, 1);
    // Once the connection has ended, ReadLn returns the empty text.
    EXPECT_EQ(c.sock.ReadLn(), "");
}

TEST(Powersock, APeerThatClosesWithLinesUnreadLeavesThemToReadLn)
{
    ScriptedPeer peer;
    peer.Send("one\r\ntwo\r\n").CloseNow();
    peer.Start();
    RecordingSock c(peer.Port());
    int disconnects = 0;
    c.sock.OnDisconnect = [&](QObject*) { ++disconnects; };
    c.sock.Connect();
    // Waits until the peer has sent both lines and closed.
    ASSERT_TRUE(peer.WaitDone());
    const double cpu = test::CpuSeconds();
    RunEvents(400);                            // the close notification arrives while the lines wait
    EXPECT_LT(test::CpuSeconds() - cpu, 0.1);  // and the ended stream does not wake the loop again
    // A close with lines still unread keeps the component connected and holds back OnDisconnect
    // until reading reaches the end.
    EXPECT_TRUE(c.sock.Connected());
    EXPECT_TRUE(c.sock.DataAvailable());
    EXPECT_EQ(disconnects, 0);
    EXPECT_EQ(c.sock.ReadLn(), "one\r\n");
    EXPECT_EQ(c.sock.ReadLn(), "two\r\n");
    // The third read finds the end: it returns the empty text, disconnects and fires the handler
    // once.
    EXPECT_EQ(c.sock.ReadLn(), "");
    EXPECT_FALSE(c.sock.Connected());
    EXPECT_EQ(disconnects, 1);
    EXPECT_EQ(c.sock.ReadLn(), "");
}

TEST(Powersock, StatusTextsAtLevelEightInCallOrder)
{
    ScriptedPeer peer;
    peer.Expect("NOOP\r\n").Reply("250 ok\r\n").Expect("A\r\n").Reply("x\n").ReadUntilClosed();
    peer.Start();
    RecordingSock c(peer.Port());
    c.sock.ReportLevel = 8;
    using Texts = std::vector<std::string>;
    const struct {
        const char* name;
        std::function<void()> action;
        Texts texts;
    } cases[] = {
        {"Connect", [&] { c.sock.Connect(); }, {"Connecting", "Resolve Host", "Timer On", "Timer Off"}},
        {"Transaction",
         [&] { c.sock.Transaction("NOOP"); },
         {"Transaction", "Writeln", "Write", "Sending Buffer", "Timer On", "Timer Off", "ReadLn", "Timer On",
          "Timer Off", "250 ok\r\n"}},
        {"Writeln", [&] { c.sock.Writeln("A"); }, {"Writeln", "Write", "Sending Buffer", "Timer On", "Timer Off"}},
        {"ReadLn", [&] { c.sock.ReadLn(); }, {"ReadLn", "Timer On", "Timer Off"}},
        {"DataAvailable", [&] { c.sock.DataAvailable(); }, {"Data Available"}},
        {"ClearInput", [&] { c.sock.ClearInput(); }, {"Clearing Input"}},
        {"CheckConnection", [&] { c.sock.CheckConnection(); }, {"Checking Connection"}},
        {"Cancel", [&] { c.sock.Cancel(); }, {"Canceling"}},
        {"Abort", [&] { c.sock.Abort(); }, {"Abort", "Canceling"}},
        {"ErrorText", [&] { c.sock.ErrorText(10061); }, {"Looking Up Error Message"}},
        {"Disconnect", [&] { c.sock.Disconnect(); }, {"Disconnecting", "Request Close Socket"}},
    };
    // The cases run in table order on one connection, so Connect must come first and Disconnect
    // last; each case clears the list and compares only the texts of its own call.
    for (const auto& k : cases) {
        c.statuses.clear();
        k.action();
        EXPECT_EQ(c.statuses, k.texts) << k.name;
    }
    // Status() keeps the last text reported.
    EXPECT_EQ(c.sock.Status(), "Request Close Socket");

    // The time-out: the handler reports, stops the timer and aborts.
    test::UnansweredListener unanswered;
    c.sock.Port = unanswered.Port();
    c.sock.TimeOut = 50;
    c.statuses.clear();
    // On the time-out the handler reports "Timer Triggered", stops the timer and aborts, and the
    // connect's own cleanup then reports "Timer Off" once more.
    EXPECT_THROW(c.sock.Connect(), ESockError);
    EXPECT_EQ(c.statuses, (Texts{"Connecting", "Resolve Host", "Timer On", "Timer Triggered", "Timer Off", "Abort",
                                 "Canceling", "Timer Off"}));

    // Level 4 keeps the socket actions only; level 0 reports nothing.
    c.sock.ReportLevel = 4;
    c.statuses.clear();
    c.sock.Disconnect();
    EXPECT_EQ(c.statuses, Texts{"Request Close Socket"});
    c.sock.ReportLevel = 0;
    c.statuses.clear();
    c.sock.Cancel();
    c.sock.Disconnect();
    // At level 0 neither call reports anything.
    EXPECT_TRUE(c.statuses.empty());
}

TEST(Powersock, AStatusHandlerThatThrowsIsIgnored)
{
    TPowersock sock;
    sock.ReportLevel = 8;
    sock.OnStatus = [](QObject*, const std::string&) { throw Exception("status failed"); };
    // Cancel swallows the handler's exception, and Status still records the text.
    EXPECT_NO_THROW(sock.Cancel());
    EXPECT_EQ(sock.Status(), "Canceling");
}

TEST(Powersock, TheProgramsExitEndsARunningWaitAsACancel)
{
    ScriptedPeer peer;  // silent
    peer.Start();
    RecordingSock c(peer.Port());
    c.sock.Connect();
    std::string error;
    // After(0) starts the ReadLn from the application's main loop, so its wait runs nested inside
    // QCoreApplication::exec.
    After(0, &c.sock, [&] {
        try {
            c.sock.ReadLn();
        } catch (const EAbortError& e) {
            error = e.what();
        }
    });
    // The quit 100 ms later reaches the waiting ReadLn, which ends with the abort message; exec
    // returns after that.
    After(100, &c.sock, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    EXPECT_EQ(error, "Socket readln aborted");
}

TEST(Powersock, AcceptOnASocketThatDoesNotListenFailsClearly)
{
    TPowersock sock;
    try {
        // A component that never listened raises an ESockError with code 10022.
        sock.Accept();
        FAIL() << "Accept succeeded";
    } catch (const ESockError& error) {
        EXPECT_STREQ(error.what(), "10022:Invalid argument");
    }
}

TEST(Powersock, ResetByPeerDuringAReadIsTheResetError)
{
    ScriptedPeer peer;
    // The peer sends text with no line end, waits 100 ms and then resets the connection.
    peer.Send("partial").Delay(std::chrono::milliseconds(100)).Reset();
    peer.Start();
    RecordingSock c(peer.Port());
    int disconnects = 0;
    c.sock.OnDisconnect = [&](QObject*) { ++disconnects; };
    c.sock.Connect();
    // EAbortError is caught before ESockError because an abort is itself an ESockError (kind
    // Aborted, as the table below shows); the reset must reach the second catch with code 10054.
    try {
        c.sock.ReadLn();
        FAIL() << "ReadLn returned";
    } catch (const EAbortError&) {
        FAIL() << "aborted";
    } catch (const ESockError& error) {
        EXPECT_STREQ(error.what(), "10054:Connection reset by peer");
    }
    EXPECT_EQ(c.sock.LastErrorCode(), 10054);
    EXPECT_FALSE(c.sock.Connected());
    // The reset disconnects the component and fires OnDisconnect once.
    EXPECT_EQ(disconnects, 1);
}

TEST(Powersock, EachFailureCarriesItsKind)
{
    struct Failure {
        std::string text;
        TSockErrorKind kind = TSockErrorKind::Other;
        int code = -1;
        // The defaulted == compares text, kind and code together.
        bool operator==(const Failure&) const = default;
    };
    auto failureOf = [](const std::function<void()>& action) {
        try {
            action();
        } catch (const ESockError& error) {
            return Failure{error.what(), error.Kind(), error.Code()};
        }
        // A call that raises nothing yields kind Other and code -1, which no case expects.
        return Failure{"(no error)"};
    };
    test::UnansweredListener unanswered;
    ScriptedPeer peer;  // silent
    peer.Start();
    // Each case has its own component, so no case's state carries over into the next; live is
    // connected before the table is built.
    RecordingSock closed(test::ClosedPort()), unknown, slow(unanswered.Port()), canceled(unanswered.Port()),
        lookUp(test::ClosedPort()), live(peer.Port()), idle;
    unknown.sock.Host = "no-such-host.invalid";
    slow.sock.TimeOut = 100;
    lookUp.sock.Host = "no-such-host.invalid";
    live.sock.Connect();

    const struct {
        const char* name;
        std::function<void()> action;
        Failure expected;
    } cases[] = {
        {"refused", [&] { closed.sock.Connect(); }, {"Connection Failed", TSockErrorKind::ConnectFailed, 10061}},
        {"no address", [&] { unknown.sock.Connect(); }, {"Null Remote Address", TSockErrorKind::HostNotFound, 0}},
        {"connect time-out", [&] { slow.sock.Connect(); }, {"Connection Timed out", TSockErrorKind::TimedOut, 0}},
        {"connect cancel",
         [&] {
             After(50, &canceled.sock, [&] { canceled.sock.Cancel(); });
             canceled.sock.Connect();
         },
         {"Connection Canceled", TSockErrorKind::Canceled, 0}},
        {"look-up cancel",
         [&] {
             // The handler sets the same unresolvable name again and cancels, so the canceled
             // look-up is the retry.
             lookUp.sock.OnInvalidHost = [&](bool& handled) {
                 lookUp.sock.Host = "no-such-host.invalid";
                 lookUp.sock.Cancel();  // the look-up of the repaired host ends at once
                 handled = true;
             };
             lookUp.sock.Connect();
         },
         {"Host Lookup Canceled", TSockErrorKind::Canceled, 0}},
        {"already connected", [&] { live.sock.Connect(); }, {"Already connected", TSockErrorKind::AlreadyConnected, 0}},
        {"read cancel",
         [&] {
             After(50, &live.sock, [&] { live.sock.Cancel(); });
             live.sock.ReadLn();
         },
         {"Socket readln aborted", TSockErrorKind::Aborted, 0}},
        {"send without a connection",
         [&] { idle.sock.Writeln("x"); },
         {"10057:Socket is not connected", TSockErrorKind::SocketError, 10057}},
    };
    for (const auto& k : cases)
        EXPECT_EQ(failureOf(k.action), k.expected) << k.name;
}

TEST(Powersock, AnErrorOfAHandlerRunFromANotificationIsReported)
{
    // errors collects the texts of the errors raised by handlers that notifications run.
    test::RecordingErrors errors;
    ScriptedPeer peer;
    peer.Send("bye\r\n").CloseNow();
    peer.Start();
    RecordingSock c(peer.Port());
    c.sock.OnConnect = [](QObject*) { throw Exception("connect handler failed"); };
    c.sock.OnDisconnect = [](QObject*) { throw Exception("disconnect handler failed"); };
    c.sock.Connect();
    // The exception in OnConnect does not undo the connection.
    EXPECT_TRUE(c.sock.Connected());  // the connection stands
    EXPECT_EQ(c.sock.ReadLn(), "bye\r\n");
    EXPECT_EQ(c.sock.ReadLn(), "");  // the close is the read's result; the handler's error is reported
    EXPECT_FALSE(c.sock.Connected());
    // Both handler errors are reported, in the order the handlers ran.
    EXPECT_EQ(errors.reported, (std::vector<std::string>{"connect handler failed", "disconnect handler failed"}));
}

TEST(Powersock, AnOnConnectHandlerThatDisconnectsEndsTheConnectAsFailed)
{
    ScriptedPeer peer;
    peer.ReadUntilClosed();
    peer.Start();
    RecordingSock c(peer.Port());
    int failed = 0;
    // The handler drops the connection from inside Connect.
    c.sock.OnConnect = [&](QObject*) { c.sock.Disconnect(); };
    c.sock.OnConnectionFailed = [&](QObject*) { ++failed; };
    c.sock.TimeOut = 5000;  // a wait that missed the close would end only here
    // Connect notices the close and fails with "Connection Failed", firing OnConnectionFailed
    // once, well before the 5,000 ms time-out.
    EXPECT_EQ(ConnectError(c.sock), "Connection Failed");
    EXPECT_EQ(failed, 1);
    EXPECT_FALSE(c.sock.Connected());
}

// ---------------------------------------------------------------- IPv6, names with several addresses

namespace {

// Names answered from a table, for one test.
struct FixedNames {
    // Installs the table of fixed answers for the lifetime of this object, and the destructor
    // clears it with an empty map; copying is deleted so that only one object does the clearing.
    explicit FixedNames(std::map<std::string, std::vector<TSocketAddress>> answers)
    {
        THostLookup::SetFixedAnswers(std::move(answers));
    }
    ~FixedNames() { THostLookup::SetFixedAnswers({}); }
    FixedNames(const FixedNames&) = delete;
    FixedNames& operator=(const FixedNames&) = delete;
};

TSocketAddress Address(const char* text)
{
    // Parses an address literal; callers pass only literal address text.
    return *THostLookup::Literal(text);
}

// A fake server of kind Second on 127.0.0.1 at the port of a fake server of kind First on ::1.
template <typename First, typename Second>
std::pair<std::unique_ptr<First>, std::unique_ptr<Second>> OnOnePort()
{
    // Up to 50 tries, each on a new port that the IPv6 server has taken.
    for (int i = 0; i < 50; ++i) {
        auto first = std::make_unique<First>(test::Loopback::IPv6);
        try {
            auto second = std::make_unique<Second>(test::Loopback::IPv4, first->Port());
            return {std::move(first), std::move(second)};
        } catch (const std::runtime_error&) {
            // That port is taken on 127.0.0.1: another one.
        }
    }
    // Reached only after 50 collisions.
    throw std::runtime_error("no port free on both loopback addresses");
}

}  // namespace

TEST(Powersock, ConnectsToAnIPv6AddressBareOrInBracketsAndThenToIPv4Again)
{
    if (!test::HasIPv6Loopback())
        GTEST_SKIP() << "this machine has no IPv6 loopback";
    for (const char* host : {"::1", "[::1]"}) {
        ScriptedPeer six(test::Loopback::IPv6);
        six.Send("+OK over IPv6\r\n").Expect("QUIT\r\n");
        six.Start();
        ScriptedPeer four;
        four.Send("+OK over IPv4\r\n");
        four.Start();

        // The peer listens on ::1 only, so connecting there shows that the address form was
        // understood.
        RecordingSock c(six.Port());
        c.sock.Host = host;
        int resolved = 0;
        c.sock.OnHostResolved = [&](QObject*) { ++resolved; };
        c.sock.Connect();
        EXPECT_EQ(c.sock.ReadLn(), "+OK over IPv6\r\n") << host;
        c.sock.Writeln("QUIT");
        EXPECT_TRUE(six.WaitDone()) << host;
        EXPECT_TRUE(six.Failures().empty()) << host;
        EXPECT_EQ(resolved, 0) << host;  // an address is no name to look up
        c.sock.Disconnect();

        // The same component then connects over IPv4 again.
        c.sock.Host = "127.0.0.1";
        c.sock.Port = four.Port();
        c.sock.Connect();
        EXPECT_EQ(c.sock.ReadLn(), "+OK over IPv4\r\n") << host;
    }
}

TEST(Powersock, EveryAddressOfANameIsTriedInTurnUntilOneConnects)
{
    // Nothing listens on ::1 at the peer's port: refused there (or no IPv6 at all), then
    // 127.0.0.1 connects.
    ScriptedPeer peer;
    peer.Send("+OK second address\r\n");
    peer.Start();
    const uint16_t closed = test::ClosedPort();
    // both.test lists ::1 first, where nothing listens at the peer's port.
    FixedNames names({{"both.test", {Address("::1"), Address("127.0.0.1")}},
                      {"none.test", {}},
                      {"null.test", {Address("0.0.0.0"), Address("::")}}});

    RecordingSock c(peer.Port());
    c.sock.Host = "both.test";
    int resolved = 0, failed = 0;
    c.sock.OnHostResolved = [&](QObject*) { ++resolved; };
    c.sock.OnConnectionFailed = [&](QObject*) { ++failed; };
    c.sock.Connect();
    EXPECT_EQ(c.sock.ReadLn(), "+OK second address\r\n");
    // One look-up and no failure: a refused earlier address does not fire OnConnectionFailed when
    // a later address connects.
    EXPECT_EQ(resolved, 1);
    EXPECT_EQ(failed, 0);
    c.sock.Disconnect();

    if (test::HasIPv6Loopback()) {
        // The other way round: 127.0.0.1 refuses, ::1 connects.
        ScriptedPeer six(test::Loopback::IPv6);
        six.Send("+OK over IPv6\r\n");
        six.Start();
        FixedNames back({{"back.test", {Address("127.0.0.1"), Address("::1")}}});
        c.sock.Host = "back.test";
        c.sock.Port = six.Port();
        c.sock.Connect();
        EXPECT_EQ(c.sock.ReadLn(), "+OK over IPv6\r\n");
        c.sock.Disconnect();
    }
    // The inner FixedNames cleared every fixed answer when its block ended, so the table is
    // installed again; names clears it when the test ends.
    THostLookup::SetFixedAnswers({{"both.test", {Address("::1"), Address("127.0.0.1")}},
                                  {"none.test", {}},
                                  {"null.test", {Address("0.0.0.0"), Address("::")}}});
    c.sock.Host = "both.test";

    // Every address refuses: one failure, the last address's.
    c.sock.Port = closed;
    // Both addresses refuse: one "Connection Failed", with code 10061 from the last address, and
    // one OnConnectionFailed.
    EXPECT_EQ(ConnectError(c.sock), "Connection Failed");
    EXPECT_EQ(c.sock.LastErrorCode(), 10061);
    EXPECT_EQ(failed, 1);

    // A name without a usable address is one without an address.
    for (const char* host : {"none.test", "null.test", "::", "[::]", "0.0.0.0"}) {
        c.sock.Host = host;
        EXPECT_EQ(ConnectError(c.sock), "Null Remote Address") << host;
    }
    EXPECT_EQ(failed, 1);
}

TEST(Powersock, AnAddressThatNeverAnswersLeavesTimeForTheNextWithinTheTimeOut)
{
    if (!test::HasIPv6Loopback())
        GTEST_SKIP() << "this machine has no IPv6 loopback";
    auto [silent, peer] = OnOnePort<test::UnansweredListener, ScriptedPeer>();
    peer->Send("+OK answered\r\n");
    peer->Start();
    FixedNames names({{"slow.test", {Address("::1"), Address("127.0.0.1")}}});
    RecordingSock c(silent->Port());
    c.sock.Host = "slow.test";
    c.sock.TimeOut = 3000;
    c.sock.Connect();
    EXPECT_EQ(c.sock.ReadLn(), "+OK answered\r\n");
    c.sock.Disconnect();

    // Neither answers: the time-out of the whole connect ends it.
    auto [silentSix, silentFour] = OnOnePort<test::UnansweredListener, test::UnansweredListener>();
    c.sock.Port = silentSix->Port();
    c.sock.TimeOut = 400;
    int failed = 0;
    c.sock.OnConnectionFailed = [&](QObject*) { ++failed; };
    // Neither address answers, and the 400 ms of the whole connect end it with one failure.
    EXPECT_EQ(ConnectError(c.sock), "Connection Timed out");
    EXPECT_EQ(failed, 1);
}
