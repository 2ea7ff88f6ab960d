// Line input and output against a scripted peer: exact bytes both ways, cancels, time-outs.

#include "net_test_util.h"
#include "platform/exception.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <gtest/gtest.h>

using namespace skywren;
using test::After;
using test::RecordingSock;
using test::RunEvents;
using test::ScriptedPeer;
using Ms = std::chrono::milliseconds;

namespace {

// Runs action and returns the message of the first E it raises, or "(no error)" when it returns
// normally; an exception of any other type passes through, so a failure of the wrong kind ends the
// test instead of matching.
template <class E, class F>
std::string ErrorOf(F action)
{
    try {
        action();
    } catch (const E& error) {
        return error.what();
    }
    return "(no error)";
}

// The text that ReadLn's error carries at the default limit, with the length written using a
// thousands separator.
const char* const kLineTooLong = "Line from the server longer than 65,536 bytes";

}  // namespace

// Lines arrive split across segments, several to a segment, and split between CR and LF; each
// ReadLn must still return exactly one line with its own line end, including a bare LF.
TEST(LineIo, ReadLnReturnsWholeLinesAsSent)
{
    ScriptedPeer peer;
    peer.SendInSegments({"+OK hel", "lo wor", "ld\r", "\n"})
        .Send("first\r\nsecond\n")
        .Send("bare lf\n")
        .SendInSegments({"split\r", "\nnext line"}, Ms(50))
        .Send("\r\n\n");
    peer.Start();
    RecordingSock c(peer.Port());
    c.sock.Connect();
    // "next line" and the "\r\n" after it arrive 50 ms apart and still form one line, "next
    // line\r\n"; the final lone "\n" is an empty line of its own.
    const char* expected[] = {"+OK hello world\r\n", "first\r\n",     "second\n", "bare lf\n",
                              "split\r\n",           "next line\r\n", "\n"};
    for (const char* line : expected)
        EXPECT_EQ(c.sock.ReadLn(), line);
    // After the seven lines nothing is left, either in the read-ahead or waiting on the socket.
    EXPECT_FALSE(c.sock.DataAvailable());
}

TEST(LineIo, APeerClosingAfterHalfALineGivesTheEmptyText)
{
    ScriptedPeer peer;
    peer.Send("whole\r\n").SendInSegments({"half a l", "ine"}).CloseNow();
    peer.Start();
    RecordingSock c(peer.Port());
    int disconnects = 0;
    c.sock.OnDisconnect = [&](QObject*) { ++disconnects; };
    c.sock.Connect();
    EXPECT_EQ(c.sock.ReadLn(), "whole\r\n");
    // The half line "half a line" is dropped when the peer closes: ReadLn returns the empty text,
    // fires OnDisconnect once and leaves the component disconnected.
    EXPECT_EQ(c.sock.ReadLn(), "");
    EXPECT_EQ(disconnects, 1);
    EXPECT_FALSE(c.sock.Connected());
    EXPECT_EQ(c.sock.ReadLn(), "");  // no connection any more
}

TEST(LineIo, WritelnAndWriteSendExactlyTheBytes)
{
    ScriptedPeer peer;
    const std::string big(65535, 'b');
    // The peer expects nothing between "AB" and "\r\n", so any byte from the zero-byte writes
    // would make the script fail.
    peer.Expect("USER x\r\n").Expect("AB").Expect("\r\n").Expect(big).ReadUntilClosed();
    peer.Start();
    RecordingSock c(peer.Port());
    c.sock.Connect();
    c.sock.Writeln("USER x");
    c.sock.Write(std::string("AB\0CD", 5));      // only up to the zero byte
    c.sock.Writeln(std::string("\0hidden", 7));  // nothing at all: the line end is after the zero
    c.sock.Write("\r\n");
    c.sock.Write(big);
    // Write takes at most 65,535 bytes: big, at 65,535, went through, and one byte more raises the
    // range error.
    EXPECT_EQ(ErrorOf<ERangeError>([&] { c.sock.Write(std::string(65536, 'c')); }), "Range check error");
    // Writeln counts its CR LF: 65,534 bytes plus 2 make 65,536, one over the cap, so it fails
    // too.
    EXPECT_EQ(ErrorOf<ERangeError>([&] { c.sock.Writeln(std::string(65534, 'c')); }), "Range check error");
    c.sock.Disconnect();
    ASSERT_TRUE(peer.WaitDone());
    // gtest builds the streamed text only when the check fails, so Failures()[0] is read only when
    // there is at least one failure.
    EXPECT_TRUE(peer.Failures().empty()) << peer.Failures()[0];
    // The range-checked writes sent nothing: the peer saw only the bytes of the calls that passed.
    EXPECT_EQ(peer.Received(), "USER x\r\nAB\r\n" + big);
}

TEST(LineIo, TransactionSetsReplyCodeAndReportsTheReply)
{
    ScriptedPeer peer;
    peer.Expect("HELO\r\n")
        .Reply("250 ok\r\n")
        .Expect("STAT\r\n")
        .Reply("+OK 2 320\r\n")
        .Expect("BIG\r\n")
        .Reply("99999 too big\r\n")
        .Expect("HUGE\r\n")
        .Reply("9999999999 not a 32-bit number\r\n")
        .Expect("LONG\r\n")
        .Reply("12345678901\r\n")
        .Expect("BYE\r\n")
        .CloseNow();
    peer.Start();
    RecordingSock c(peer.Port());
    c.sock.Connect();
    // The reply code comes from the reply's leading digits: "250 ok" gives 250.
    EXPECT_EQ(c.sock.Transaction("HELO"), "250 ok\r\n");
    EXPECT_EQ(c.sock.ReplyCode(), 250);
    EXPECT_EQ(c.sock.LastReply(), "250 ok\r\n");
    EXPECT_EQ(c.statuses, std::vector<std::string>{"250 ok\r\n"});  // level 1, CR LF kept
    EXPECT_EQ(c.sock.Transaction("STAT"), "+OK 2 320\r\n");
    // "+OK" starts without digits, so the code is 0; the reply's fields stay in LastReply for the
    // caller to parse.
    EXPECT_EQ(c.sock.ReplyCode(), 0);
    EXPECT_EQ(NthField(c.sock.LastReply(), ' ', 2), "2");
    // A five-digit code raises the range error; the ten-digit "9999999999" below leaves the code
    // at 0 and returns the reply, and the eleven-digit "12345678901" raises again.
    EXPECT_EQ(ErrorOf<ERangeError>([&] { c.sock.Transaction("BIG"); }), "Range check error");
    EXPECT_EQ(c.sock.Transaction("HUGE"), "9999999999 not a 32-bit number\r\n");
    EXPECT_EQ(c.sock.ReplyCode(), 0);
    EXPECT_EQ(ErrorOf<ERangeError>([&] { c.sock.Transaction("LONG"); }), "Range check error");
    // The peer closes instead of answering BYE, so the transaction returns the empty text and the
    // code is 0.
    EXPECT_EQ(c.sock.Transaction("BYE"), "");
    EXPECT_EQ(c.sock.ReplyCode(), 0);
    // Five statuses: each non-empty reply is reported at level 1, including the two that raised
    // the range error.
    EXPECT_EQ(c.statuses.size(), 5u);  // the empty reply is not reported
}

TEST(LineIo, ACancelThatNoWaitTookFailsTheNextWriteOnly)
{
    ScriptedPeer peer;
    peer.Expect("second\r\n");
    peer.Start();
    RecordingSock c(peer.Port());
    c.sock.Connect();
    // With no wait running, the cancel stays pending.
    c.sock.Cancel();
    EXPECT_EQ(ErrorOf<EAbortError>([&] { c.sock.Writeln("first"); }), "Socket send aborted");
    // The failed Writeln used up the cancel, so this one goes through and the peer receives only
    // "second".
    c.sock.Writeln("second");
    ASSERT_TRUE(peer.WaitDone());
    EXPECT_EQ(peer.Received(), "second\r\n");
}

TEST(LineIo, CancelAndTimeOutEndAReadThatWaits)
{
    ScriptedPeer peer;  // silent
    peer.Start();
    RecordingSock c(peer.Port());
    c.sock.Connect();

    // The timer fires inside ReadLn's wait, because the silent peer never sends.
    After(100, &c.sock, [&] { c.sock.Cancel(); });
    EXPECT_EQ(ErrorOf<EAbortError>([&] { c.sock.ReadLn(); }), "Socket readln aborted");

    // With TimeOut at 100 ms and no cancel, the expiry ends the read with the same abort message
    // as a cancel.
    c.sock.TimeOut = 100;
    EXPECT_EQ(ErrorOf<EAbortError>([&] { c.sock.ReadLn(); }), "Socket readln aborted");
    EXPECT_TRUE(c.sock.Connected());  // this class's Abort only cancels
}

TEST(LineIo, CancelAndTimeOutEndASendThatWaits)
{
    ScriptedPeer peer;  // never reads
    // A 4,096-byte receive buffer on a peer that never reads lets the buffers fill, so some Write
    // has to wait.
    peer.SetReceiveBuffer(4096);
    peer.Start();
    RecordingSock c(peer.Port());
    c.sock.Connect();
    const std::string chunk(65535, 'x');
    for (const bool useTimeOut : {false, true}) {
        c.sock.TimeOut = useTimeOut ? 100 : 0;
        std::string error;
        bool fired = false;
        // Only the cancel pass arms a timer; the time-out pass relies on TimeOut alone.
        if (!useTimeOut)
            After(300, &c.sock, [&] {
                fired = true;
                c.sock.Cancel();
            });
        // Up to 2,000 writes of 65,535 bytes (about 131 MB) are tried until one waits and is
        // aborted; a write that completes yields "(no error)", which is cleared so the loop goes
        // on.
        for (int i = 0; i < 2000 && error.empty(); ++i) {
            error = ErrorOf<EAbortError>([&] { c.sock.Write(chunk); });
            if (error == "(no error)")
                error.clear();
        }
        EXPECT_EQ(error, "Socket send aborted") << (useTimeOut ? "time-out" : "cancel");
        if (!useTimeOut) {
            // fired shows that the cancel, and not something else, ended the first pass.
            EXPECT_TRUE(fired);
        }
    }
}

TEST(LineIo, LinesUpToTheLimitAndLongerOnes)
{
    const std::string longest(65536, 'L');
    const std::string tooLong(65537, 'T');
    const std::string wayTooLong(70000, 'W');
    ScriptedPeer peer;
    peer.Send(longest + "\n")
        .Send("short\r\n")
        .Send(tooLong)
        .Delay(Ms(50))
        .Send("\r\nafter\r\n")
        .SendInSegments({wayTooLong.substr(0, 30000), wayTooLong.substr(30000) + "\nend\n"});
    peer.Start();
    RecordingSock c(peer.Port());
    c.sock.Connect();
    // A 65,536-byte text plus "\n" is the longest line the default limit accepts.
    EXPECT_EQ(c.sock.ReadLn(), longest + "\n");
    EXPECT_EQ(c.sock.ReadLn(), "short\r\n");
    // The first 65,537 bytes of a longer line are dropped with the error; the rest of the
    // line comes next, and the connection stays usable.
    EXPECT_EQ(ErrorOf<ELineTooLong>([&] { c.sock.ReadLn(); }), kLineTooLong);
    // tooLong is exactly 65,537 bytes with no line end yet, and all of it is dropped, so the CR LF
    // sent 50 ms later comes back as a line of its own.
    EXPECT_EQ(c.sock.ReadLn(), "\r\n");
    EXPECT_EQ(c.sock.ReadLn(), "after\r\n");
    // The same failure is caught as its base ESockError, to check that it is a protocol error with
    // the same message.
    try {
        c.sock.ReadLn();
        ADD_FAILURE() << "a line over the limit was read";
    } catch (const ESockError& error) {
        EXPECT_EQ(error.Kind(), TSockErrorKind::Protocol);
        EXPECT_EQ(error.Message(), kLineTooLong);
    }
    // Of the 70,000 bytes, which arrived in segments split at 30,000, the first 65,537 are
    // dropped, leaving 70,000 − 65,537 = 4,463 'W' bytes and the LF.
    EXPECT_EQ(c.sock.ReadLn(), std::string(70000 - 65537, 'W') + "\n");
    EXPECT_EQ(c.sock.ReadLn(), "end\n");
}

// With a limit of its own, ReadLn takes lines longer than its 64 KiB and than the read-ahead,
// however they arrive; only a line over the limit fails.
TEST(LineIo, ALongerLimitTakesLongLinesWhole)
{
    const std::string big(300000, 'B');  // over the read-ahead's 256 KiB
    const std::string limitLine(400000 - 2, 'M');
    const std::string over(400000, 'O');
    ScriptedPeer peer;
    peer.Send(big + "\r\n")
        .SendInSegments({big.substr(0, 70000), big.substr(70000, 100000), big.substr(170000) + "\n"})
        .Send(limitLine + "\r\n")
        .Send(over + "\r\nnext\r\n");
    peer.Start();
    RecordingSock c(peer.Port());
    c.sock.Connect();
    // EXPECT_TRUE with == keeps a failure from printing texts of 300,000 bytes.
    EXPECT_TRUE(c.sock.ReadLn(400000) == big + "\r\n");
    EXPECT_TRUE(c.sock.ReadLn(400000) == big + "\n");
    // 399,998 bytes plus CR LF make exactly 400,000 and are taken whole.
    EXPECT_TRUE(c.sock.ReadLn(400000) == limitLine + "\r\n");
    // Over the limit: the limit's worth of it is dropped with the error, the rest comes next.
    EXPECT_EQ(ErrorOf<ELineTooLong>([&] { c.sock.ReadLn(400000); }), "Line from the server longer than 399,999 bytes");
    EXPECT_EQ(c.sock.ReadLn(400000), "\r\n");
    EXPECT_EQ(c.sock.ReadLn(400000), "next\r\n");
}

TEST(LineIo, DataAvailableAndClearInputCountTheReadAhead)
{
    ScriptedPeer peer;
    peer.Send("one\r\ntwo\r\nthree\r\n").Expect("PING\r\n").Send("pong\r\n");
    peer.Start();
    RecordingSock c(peer.Port());
    c.sock.Connect();
    EXPECT_EQ(c.sock.ReadLn(), "one\r\n");  // the rest is read ahead
    EXPECT_TRUE(c.sock.DataAvailable());
    // After the first line the read-ahead holds "two\r\n" (5 bytes) and "three\r\n" (7 bytes);
    // ClearInput drops both and returns 5 + 7 = 12.
    EXPECT_EQ(c.sock.ClearInput(), 12);
    EXPECT_FALSE(c.sock.DataAvailable());
    c.sock.Writeln("PING");
    // After the discarded input, the reply to PING is read normally.
    EXPECT_EQ(c.sock.ReadLn(), "pong\r\n");
}

TEST(LineIo, CheckConnectionAsksOnceThenRaisesNotConnected)
{
    ScriptedPeer peer;
    peer.Start();
    TPowersock sock;
    try {
        // With no handler and no connection this raises a plain Exception "Not Connected", not an
        // ESockError, which the first catch would take and fail on.
        sock.CheckConnection();
        FAIL();
    } catch (const ESockError&) {
        FAIL() << "a socket error";
    } catch (const Exception& error) {
        EXPECT_STREQ(error.what(), "Not Connected");
    }
    int asked = 0;
    // A handler that reports the request as handled without connecting still leaves
    // CheckConnection raising, after asking exactly once.
    sock.OnConnectionRequired = [&](bool& handled) {
        ++asked;
        handled = true;  // but does not connect
    };
    EXPECT_THROW(sock.CheckConnection(), Exception);
    EXPECT_EQ(asked, 1);
    // This handler really connects, so CheckConnection returns and the count reaches two.
    sock.OnConnectionRequired = [&](bool& handled) {
        ++asked;
        sock.Host = "127.0.0.1";
        sock.Port = peer.Port();
        sock.Connect();
        handled = true;
    };
    EXPECT_NO_THROW(sock.CheckConnection());
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(sock.Connected());
}

TEST(LineIo, WritingWithoutAConnectionIsNotConnected)
{
    TPowersock sock;
    // The socket error text is the code, a colon and the message: 10057 for a send without a
    // connection.
    EXPECT_EQ(ErrorOf<ESockError>([&] { sock.Writeln("x"); }), "10057:Socket is not connected");
    // Unlike the write, ReadLn without a connection returns the empty text instead of raising.
    EXPECT_EQ(sock.ReadLn(), "");
}

TEST(LineIo, AModalLoopOpenedInsideAWaitDoesNotSpinAndTheReadCompletes)
{
    ScriptedPeer peer;
    peer.Delay(Ms(100)).Send("during the box\r\n");
    peer.Start();
    RecordingSock c(peer.Port());
    c.sock.Connect();
    bool boxShown = false;
    // After 20 ms the timer runs inside ReadLn's wait and opens its own loop for 500 ms; the
    // peer's line arrives at about 100 ms, while that loop runs.
    After(20, &c.sock, [&] {
        // What a message box does inside a wait: a modal loop of its own for half a second.
        QEventLoop box;
        QTimer::singleShot(500, &box, [&box] { box.quit(); });
        boxShown = true;
        box.exec();
    });
    const double cpu = test::CpuSeconds();
    // ReadLn returns only after the nested loop has ended, with the line that arrived in the
    // meantime.
    EXPECT_EQ(c.sock.ReadLn(), "during the box\r\n");
    EXPECT_TRUE(boxShown);
    // The line arrived while the box was open: the wait and the box's loop must not spin.
    EXPECT_LT(test::CpuSeconds() - cpu, 0.15);
}

TEST(LineIo, UnreadBytesBetweenOperationsDoNotKeepTheLoopBusy)
{
    ScriptedPeer peer;
    std::string lots;
    // Builds numbered CR LF lines until there are at least 1,000,000 bytes.
    for (int i = 0; lots.size() < 1000000; ++i)
        lots += "line " + std::to_string(i) + "\r\n";
    peer.Send(lots);
    peer.Start();
    RecordingSock c(peer.Port());
    c.sock.Connect();
    const double cpu = test::CpuSeconds();
    // During 600 ms of idle event processing the waiting bytes must not wake the loop again and
    // again: this thread may use under 0.1 s of CPU.
    RunEvents(600);  // idle, with more bytes waiting than the read-ahead holds
    EXPECT_LT(test::CpuSeconds() - cpu, 0.1);
    std::string got;
    while (got.size() < lots.size()) {
        const std::string line = c.sock.ReadLn();
        // An empty line means the connection ended before all the bytes arrived; the assert ends
        // the loop rather than letting it spin.
        ASSERT_FALSE(line.empty());
        got += line;
    }
    EXPECT_EQ(got, lots);
}

TEST(LineIo, APendingCancelEndsTheNextReadEvenWhenItsLineHasArrived)
{
    ScriptedPeer peer;
    peer.Send("+OK one\r\n+OK two\r\n");
    peer.Start();
    RecordingSock c(peer.Port());
    c.sock.Connect();
    EXPECT_EQ(c.sock.ReadLn(), "+OK one\r\n");  // the second line is in the read-ahead now
    c.sock.Cancel();
    EXPECT_EQ(ErrorOf<EAbortError>([&] { c.sock.ReadLn(); }), "Socket readln aborted");
    EXPECT_EQ(c.sock.ReadLn(), "+OK two\r\n");  // the cancel is consumed; the line was kept
}
