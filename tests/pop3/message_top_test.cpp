// RetrieveTop against a scripted peer: the exact command, the lines it keeps, and how a
// refused, cut or oversized response leaves the connection.

#include "fakes/pop3_script.h"
#include "fakes/scripted_peer.h"
#include "net/socket_errors.h"
#include "platform/exception.h"
#include "pop3/pop3_client.h"

#include <gtest/gtest.h>

using namespace skywren;
using test::Pop3Script;
using test::ScriptedPeer;

namespace {

// Fixture shared by every test: a scripted peer on a local port and a client pointed at it, with
// the login already queued, so each test only scripts its own TOP exchange and what follows.
class MessageTop : public testing::Test {
protected:
    MessageTop()
    {
        pop.Host = "127.0.0.1";
        pop.Port = peer.Port();
        pop.TimeOut = 5000;
        pop.UserID = "bob";
        pop.Password = "pw";
        // Queues the opening exchange on the peer ahead of any test's own Expect and Reply steps,
        // so the client's Connect is answered before the TOP command is expected.
        Pop3Script(peer).Connect(3, 9000);
    }

    // Copies each line that top yields into an owned string so the whole list can be compared with
    // a vector of strings in one EXPECT_EQ.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (const std::string_view line : top)
            lines.emplace_back(line);
        return lines;
    }

    // Waits for the peer to run through its script, fails the test on any mismatch the peer
    // recorded, and returns every byte the client sent so a test can check the raw commands.
    std::string Wire()
    {
        EXPECT_TRUE(peer.WaitDone());
        EXPECT_EQ(peer.Failures(), std::vector<std::string>{});
        return peer.Received();
    }

    ScriptedPeer peer;
    TNMPOP3 pop;
    TLineList top;
};

}  // namespace

TEST_F(MessageTop, AsksForTheLinesAndKeepsThemDotUnstuffed)
{
    // The reply is dot-stuffed and mixes endings: "..dot" becomes ".dot", "..." becomes "..", the
    // bare LF after "body" still ends that line, and ".\r\n" ends the response.
    peer.Expect("TOP 2 40\r\n")
        .Reply("+OK\r\nSubject: x\r\n\r\n..dot\r\n...\r\nbody\n.\r\n")
        .Expect("QUIT\r\n")
        .Reply("+OK\r\n");
    peer.Start();
    pop.Connect();
    pop.RetrieveTop(2, 40, top);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Subject: x", "", ".dot", "..", "body"}));
    pop.Disconnect();
    // The client asked with TOP alone and never fell back to downloading the whole message.
    EXPECT_EQ(Wire().find("RETR"), std::string::npos);
}

TEST_F(MessageTop, ARefusalKeepsTheConversation)
{
    peer.Expect("TOP 3 0\r\n").Reply("-ERR no such message\r\n").Expect("QUIT\r\n").Reply("+OK\r\n");
    peer.Start();
    pop.Connect();
    top.Add("old");
    try {
        // The script expects "TOP 3 0", so a negative line count goes out as zero.
        pop.RetrieveTop(3, -5, top);
        ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
        // The exception text is the server's status line, CR LF included.
        EXPECT_EQ(std::string(error.what()), "-ERR no such message\r\n");
    }
    // A -ERR reply leaves the session open, which is why QUIT is still scripted and sent.
    EXPECT_TRUE(pop.Connected());
    pop.Disconnect();
    Wire();
}

TEST_F(MessageTop, AResponseCutShortFailsAndClosesTheConnection)
{
    // The reply stops inside a line and the peer closes at once, so the client meets end of stream
    // before the terminating dot.
    peer.Expect("TOP 1 40\r\n").Reply("+OK\r\nSubject: x\r\n\r\nhalf a li").CloseNow();
    peer.Start();
    pop.Connect();
    try {
        pop.RetrieveTop(1, 40, top);
        ADD_FAILURE() << "no error";
    } catch (const ESockError& error) {
        EXPECT_EQ(error.Kind(), TSockErrorKind::Closed);
    }
    EXPECT_FALSE(pop.Connected());
    // The two lines that did arrive before the cut are not left in top.
    EXPECT_EQ(top.Count(), 0);
    Wire();
}

TEST_F(MessageTop, AnOverlongLineIsLeftOutAndItsEndNeverEndsTheResponse)
{
    // The long line ends in "." on its own after the part the transport drops: that must not
    // pass for the terminating line.
    const std::string longLine(TPowersock::kBufferSize, 'a');
    peer.Expect("TOP 1 40\r\n")
        .Reply("+OK\r\nSubject: x\r\n\r\n" + longLine + ".\r\nnext\r\n.\r\n")
        .Expect("QUIT\r\n")
        .Reply("+OK\r\n");
    peer.Start();
    pop.Connect();
    pop.RetrieveTop(1, 40, top);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Subject: x", "", "\u2026", "next"}));
    pop.Disconnect();
    Wire();
}

TEST_F(MessageTop, AResponseOverTheLimitFailsAndClosesTheConnection)
{
    const std::string line(1000, 'x');
    std::string body;
    // Adds 1002-byte lines until the body passes kMaxTopBytes, so the response is over the limit
    // by at least one byte.
    while (body.size() <= TNMPOP3::kMaxTopBytes)
        body += line + "\r\n";
    // No QUIT is scripted: the peer just reads until the client closes the connection.
    peer.Expect("TOP 1 40\r\n").Reply("+OK\r\n" + body + ".\r\n").ReadUntilClosed();
    peer.Start();
    pop.Connect();
    try {
        pop.RetrieveTop(1, 40, top);
        ADD_FAILURE() << "no error";
    } catch (const ESockError& error) {
        EXPECT_EQ(error.Kind(), TSockErrorKind::Protocol);
    }
    EXPECT_FALSE(pop.Connected());
    EXPECT_TRUE(peer.WaitDone());
}
