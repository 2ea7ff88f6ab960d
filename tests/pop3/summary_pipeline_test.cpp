// Header summaries of many messages over one connection, against scripted servers: the TOP and
// LIST commands sent ahead when the server lists PIPELINING, one message at a time when it does
// not, and the same summaries, events and failures both ways.

#include "fakes/pop3_script.h"
#include "fakes/scripted_peer.h"
#include "pop3/pop3_client.h"

#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace skywren;
using test::Pop3Script;
using test::ScriptedPeer;
using namespace std::chrono_literals;

namespace {

std::string Number(int n)
{
    return std::to_string(n);
}

std::string HeaderOf(int n)
{
    return "From: Sender " + Number(n) + " <s" + Number(n) + "@x>\r\nSubject: Message " + Number(n) +
           "\r\nMessage-ID: <" + Number(n) + "@x>\r\n\r\n.\r\n";
}

std::string TopReply(int n)
{
    return "+OK\r\n" + HeaderOf(n);
}

std::string ListReply(int n)
{
    return "+OK " + Number(n) + " " + Number(100 * n) + "\r\n";
}

// A session up to the STAT reply, from a server that lists PIPELINING or not.
void LogIn(ScriptedPeer& peer, bool pipelining, int count)
{
    std::vector<std::string> capabilities = {"TOP", "UIDL", "USER"};
    if (pipelining)
        capabilities.insert(capabilities.begin() + 2, "PIPELINING");
    Pop3Script(peer, capabilities).Connect(count, 9999);
}

// One message's exchange, command by command.
void Serve(ScriptedPeer& peer, int n)
{
    peer.Expect("TOP " + Number(n) + " 0\r\n")
        .Reply(TopReply(n))
        .Expect("LIST " + Number(n) + "\r\n")
        .Reply(ListReply(n));
}

void LogOut(ScriptedPeer& peer)
{
    peer.Expect("QUIT\r\n").Reply("+OK bye\r\n").ReadUntilClosed();
}

std::vector<int> UpTo(int count)
{
    std::vector<int> numbers;
    for (int n = 1; n <= count; ++n)
        numbers.push_back(n);
    return numbers;
}

class SummaryBatch : public testing::Test {
protected:
    SummaryBatch()
    {
        pop.Host = "127.0.0.1";
        pop.TimeOut = 5000;
        pop.UserID = "bob";
        pop.Password = "pw";
        pop.OnRetrieveStart = [this](QObject*) { trace.push_back("start"); };
        pop.OnRetrieveEnd = [this](QObject*) { trace.push_back("end"); };
    }

    // Logs in to the peer and runs the batch; the trace holds every step, each summary as it
    // was when its message was done, and the error that ended the batch.
    void Run(ScriptedPeer& peer, const std::vector<int>& numbers)
    {
        peer.Start();
        pop.Port = peer.Port();
        pop.Connect();
        try {
            pop.RetrieveSummaries(
                numbers, [this](int n) { trace.push_back("before " + Number(n)); },
                [this](int n) {
                    const TSummary& s = pop.Summary();
                    std::string header;
                    for (int i = 0; i < s.Header.Count(); ++i)
                        header += s.Header[i] + "|";
                    trace.push_back("after " + Number(n) + ":" + s.From + ":" + s.Subject + ":" + s.MessageId + ":" +
                                    Number(s.Bytes) + ":" + header);
                    ++summarised;
                });
            pop.Disconnect();
        } catch (const std::exception& error) {
            trace.push_back(std::string("error: ") + error.what());
            pop.Abort();
        }
    }

    TNMPOP3 pop;
    std::vector<std::string> trace;
    int summarised = 0;
};

// The commands of every message go out before the first reply is read; without PIPELINING the
// client waits for each reply before it sends the next command.
TEST_F(SummaryBatch, CommandsGoOutAheadOnlyWhenTheServerListsPipelining)
{
    ScriptedPeer ahead;
    LogIn(ahead, true, 3);
    ahead.Expect("TOP 1 0\r\nLIST 1\r\nTOP 2 0\r\nLIST 2\r\nTOP 3 0\r\nLIST 3\r\n")
        .Reply(TopReply(1) + ListReply(1) + TopReply(2) + ListReply(2) + TopReply(3) + ListReply(3));
    LogOut(ahead);
    Run(ahead, {1, 2, 3});
    EXPECT_EQ(summarised, 3);
    EXPECT_TRUE(ahead.WaitDone());
    EXPECT_EQ(ahead.Failures(), std::vector<std::string>{});

    for (const bool listed : {false, true}) {
        SCOPED_TRACE(listed ? "PIPELINING listed, pipelining turned off" : "PIPELINING not listed");
        ScriptedPeer stepwise;
        LogIn(stepwise, listed, 3);
        // A client that sends ahead sends the next commands at once.
        stepwise.Expect("TOP 1 0\r\n").ExpectSilence(150ms).Reply(TopReply(1));
        stepwise.Expect("LIST 1\r\n").ExpectSilence(150ms).Reply(ListReply(1));
        Serve(stepwise, 2);
        Serve(stepwise, 3);
        LogOut(stepwise);
        pop.Pipelining = !listed;  // a server that lists it, with the client's pipelining off
        summarised = 0;
        Run(stepwise, {1, 2, 3});
        EXPECT_EQ(summarised, 3);
        EXPECT_TRUE(stepwise.WaitDone());
        EXPECT_EQ(stepwise.Failures(), std::vector<std::string>{});
    }
}

// Both ways give the same steps and summaries, for numbers with gaps and for more messages than
// are ever sent ahead at once.
TEST_F(SummaryBatch, PipelinedAndOneAtATimeGiveTheSameSummaries)
{
    for (const std::vector<int>& numbers : {std::vector<int>{2, 5, 6, 9}, UpTo(260)}) {
        std::vector<std::string> traces[2];
        for (const bool pipelining : {true, false}) {
            ScriptedPeer peer;
            LogIn(peer, pipelining, numbers.back());
            for (const int n : numbers)
                Serve(peer, n);
            LogOut(peer);
            trace.clear();
            summarised = 0;
            Run(peer, numbers);
            EXPECT_EQ(summarised, static_cast<int>(numbers.size()));
            EXPECT_TRUE(peer.WaitDone());
            EXPECT_EQ(peer.Failures(), std::vector<std::string>{});
            traces[pipelining] = trace;
        }
        EXPECT_EQ(traces[true], traces[false]);
        ASSERT_GE(traces[true].size(), 4u);
        EXPECT_THAT(std::vector<std::string>(traces[true].begin(), traces[true].begin() + 4),
                    testing::ElementsAre("before " + Number(numbers[0]), "start", "end",
                                         "after " + Number(numbers[0]) + ": Sender " + Number(numbers[0]) + " <s" +
                                             Number(numbers[0]) + "@x>: Message " + Number(numbers[0]) + ":<" +
                                             Number(numbers[0]) + "@x>:" + Number(100 * numbers[0]) + ":From: Sender " +
                                             Number(numbers[0]) + " <s" + Number(numbers[0]) + "@x>|Subject: Message " +
                                             Number(numbers[0]) + "|Message-ID: <" + Number(numbers[0]) + "@x>||.|"));
    }
}

struct FailureCase {
    const char* name;
    // The server's part after the log-in, for five messages.
    std::function<void(ScriptedPeer&)> script;
    std::string error;
    int summarised;  // messages done before the failure
};

class SummaryBatchFailure : public SummaryBatch, public testing::WithParamInterface<FailureCase> {};

// A failure in the middle of a batch ends it at the same message with the same error, whether
// the commands of the later messages went out ahead or not.
TEST_P(SummaryBatchFailure, EndsTheBatchAtTheSameMessageBothWays)
{
    const FailureCase& c = GetParam();
    std::vector<std::string> traces[2];
    for (const bool pipelining : {true, false}) {
        ScriptedPeer peer;
        LogIn(peer, pipelining, 5);
        c.script(peer);
        trace.clear();
        summarised = 0;
        Run(peer, UpTo(5));
        EXPECT_EQ(summarised, c.summarised) << (pipelining ? "pipelined" : "one at a time");
        ASSERT_FALSE(trace.empty());
        EXPECT_EQ(trace.back(), "error: " + c.error) << (pipelining ? "pipelined" : "one at a time");
        EXPECT_FALSE(pop.Connected());
        EXPECT_TRUE(peer.WaitDone());
        EXPECT_EQ(peer.Failures(), std::vector<std::string>{});
        traces[pipelining] = trace;
    }
    EXPECT_EQ(traces[true], traces[false]);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SummaryBatchFailure,
    testing::Values(
        FailureCase{"RefusedTop",
                    [](ScriptedPeer& peer) {
                        Serve(peer, 1);
                        Serve(peer, 2);
                        peer.Expect("TOP 3 0\r\n").Reply("-ERR no such message\r\n").ReadUntilClosed();
                    },
                    "-ERR no such message\r\n", 2},
        FailureCase{"SizeNotANumber",
                    [](ScriptedPeer& peer) {
                        Serve(peer, 1);
                        peer.Expect("TOP 2 0\r\n").Reply(TopReply(2)).Expect("LIST 2\r\n").Reply("-ERR gone\r\n");
                        peer.ReadUntilClosed();
                    },
                    "'' is not a valid integer value", 1},
        FailureCase{"DroppedInsideAHeader",
                    [](ScriptedPeer& peer) {
                        Serve(peer, 1);
                        peer.Expect("TOP 2 0\r\n").Reply("+OK\r\nFrom: a@x\r\nSubject: cut").CloseNow();
                    },
                    "Connection closed while reading the message header", 1},
        FailureCase{"DroppedBetweenMessages",
                    [](ScriptedPeer& peer) {
                        Serve(peer, 1);
                        Serve(peer, 2);
                        Serve(peer, 3);
                        peer.CloseNow();
                    },
                    "Connection closed", 3},
        FailureCase{"HeaderLineTooLong",
                    [](ScriptedPeer& peer) {
                        Serve(peer, 1);
                        peer.Expect("TOP 2 0\r\n").Reply("+OK\r\nSubject: " + std::string(70000, 'x') + "\r\n");
                        peer.ReadUntilClosed();
                    },
                    "Line from the server longer than 65,536 bytes", 1},
        FailureCase{"ReplyLineTooLong",
                    [](ScriptedPeer& peer) {
                        Serve(peer, 1);
                        peer.Expect("TOP 2 0\r\n").Reply("+OK " + std::string(70000, 'x') + "\r\n").ReadUntilClosed();
                    },
                    "Line from the server longer than 65,536 bytes", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// With commands sent ahead, a server that closes makes its system answer them with a reset: the
// batch ends at the first message whose reply is missing, as for a close, and the summaries that
// arrived before the reset are all there.
TEST_F(SummaryBatch, AResetAfterRepliesEndsTheBatchWhereTheRepliesEnd)
{
    ScriptedPeer peer;
    LogIn(peer, true, 5);
    Serve(peer, 1);
    Serve(peer, 2);
    peer.Reset();
    Run(peer, UpTo(5));
    EXPECT_EQ(summarised, 2);
    EXPECT_EQ(trace.back(), "error: Connection closed");
}

// Large headers, many messages and a server with a small receive buffer that answers each
// command as it reads it: every summary arrives.
TEST_F(SummaryBatch, ManyLargeHeadersAgainstASmallServerBufferAllArrive)
{
    const int count = 1200;
    const std::string filler = "X-Filler: " + std::string(3000, 'f') + "\r\n";
    ScriptedPeer peer;
    peer.SetReceiveBuffer(2048);
    LogIn(peer, true, count);
    for (int n = 1; n <= count; ++n)
        peer.Expect("TOP " + Number(n) + " 0\r\n")
            .Reply("+OK\r\n" + filler + HeaderOf(n))
            .Expect("LIST " + Number(n) + "\r\n")
            .Reply(ListReply(n));
    LogOut(peer);
    Run(peer, UpTo(count));
    EXPECT_EQ(summarised, count);
    EXPECT_EQ(pop.Summary().Subject, " Message 1200");
    EXPECT_TRUE(peer.WaitDone(30s));
    EXPECT_EQ(peer.Failures(), std::vector<std::string>{});
}

// Against a server that reads but does not answer, the client sends the commands of only so many
// messages ahead: no more bytes than the smallest socket send buffer holds, so that a send can
// never wait for a server that itself waits for its replies to be read.
TEST_F(SummaryBatch, OnlyABoundedNumberOfCommandsGoesOutAheadOfTheReplies)
{
    const int count = 5000;
    ScriptedPeer peer;
    LogIn(peer, true, count);
    peer.ReadUntilClosed();
    pop.TimeOut = 500;
    Run(peer, UpTo(count));
    EXPECT_EQ(trace.back(), "error: Socket readln aborted");
    ASSERT_TRUE(peer.WaitDone());
    const std::string received = peer.Received();
    const std::string ahead = received.substr(received.find("STAT\r\n") + 6);
    EXPECT_THAT(ahead, testing::StartsWith("TOP 1 0\r\nLIST 1\r\nTOP 2 0\r\nLIST 2\r\n"));
    EXPECT_LE(ahead.size(), 4096u);
    EXPECT_GE(ahead.size(), 3000u);  // yet most of that, so that the server has work queued
}

// Replies that are all there already are read without a wait, yet the program's events are
// handled between messages: a Stop (Abort) from a timer ends the batch as it ends a waiting
// read, and the connection closes.
TEST_F(SummaryBatch, AStopFromTheEventLoopEndsABatchWhoseRepliesAreAllThere)
{
    const int count = 400;
    std::string replies;
    for (int n = 1; n <= count; ++n)
        replies += TopReply(n) + ListReply(n);
    ScriptedPeer peer;
    LogIn(peer, true, count);
    peer.Send(replies).ReadUntilClosed();  // every reply before any command is read
    int stoppedAt = 0;
    bool timerSet = false;
    pop.OnRetrieveStart = [&](QObject*) {
        if (!std::exchange(timerSet, true))
            QTimer::singleShot(0, &pop, [&] {
                stoppedAt = summarised + 1;
                pop.Abort();
            });
        trace.push_back("start");
    };
    // Give the replies time to arrive, so that the batch finds them waiting.
    pop.OnConnect = [](QObject*) { std::this_thread::sleep_for(200ms); };
    Run(peer, UpTo(count));
    EXPECT_GT(stoppedAt, 0);
    EXPECT_LT(summarised, count);
    EXPECT_EQ(trace.back(), "error: Socket readln aborted");
    EXPECT_FALSE(pop.Connected());
    EXPECT_TRUE(peer.WaitDone());
}

TEST_F(SummaryBatch, IsRefusedWhileAnotherOperationRuns)
{
    ScriptedPeer peer;
    LogIn(peer, true, 2);
    Serve(peer, 1);
    Serve(peer, 2);
    LogOut(peer);
    std::string nested;
    pop.OnRetrieveStart = [&](QObject*) {
        if (!nested.empty())
            return;
        try {
            pop.RetrieveSummaries({2}, nullptr, nullptr);
            nested = "ran";
        } catch (const Exception& error) {
            nested = error.what();
        }
    };
    Run(peer, {1, 2});
    EXPECT_EQ(nested, "The connection to the server is in use by another operation");
    EXPECT_EQ(summarised, 2);
    EXPECT_TRUE(peer.WaitDone());
    EXPECT_EQ(peer.Failures(), std::vector<std::string>{});
}

}  // namespace
