// The POP3 component against a real Dovecot on 127.0.0.1.

#include "integration/dovecot_test.h"
#include "pop3/pop3_client.h"

#include <gtest/gtest.h>

using namespace skywren;
using skywren::test::DovecotServer;

namespace {

// SetUp starts Dovecot with two users, alice, whose mailbox holds whatever each test delivers, and
// "empty", which never gets mail; the client then points at alice.
class Pop3Dovecot : public test::DovecotTest {
protected:
    void SetUp() override
    {
        DovecotTest::SetUp();
        // If the base setup skipped the test, no server is started and the client keeps its
        // defaults.
        if (IsSkipped())
            return;
        ASSERT_TRUE(server.Start({{"alice", "secret"}, {"empty", "nothing"}})) << server.Error().toStdString();
        pop3.Host = DovecotServer::Host().toStdString();
        pop3.Port = server.Port();
        pop3.TimeOut = 20000;  // a broken server must not hang the suite
        pop3.UserID = "alice";
        pop3.Password = "secret";
    }

    // Delivery order sets the message numbers: plain.eml delivered first is message 1, folded.eml
    // second is message 2.
    void Deliver(const QString& sample) { DovecotTest::Deliver("alice", sample); }

    TNMPOP3 pop3;
};

}  // namespace

TEST_F(Pop3Dovecot, LogsInAndCountsTheMessages)
{
    Deliver("plain.eml");
    Deliver("folded.eml");
    int connects = 0;
    // OnConnect is counted to show that one Connect raises it exactly once.
    pop3.OnConnect = [&](QObject*) { ++connects; };
    pop3.Connect();
    EXPECT_TRUE(pop3.Connected());
    EXPECT_EQ(pop3.MessageCount(), 2);
    EXPECT_EQ(connects, 1);
    pop3.Disconnect();
    EXPECT_FALSE(pop3.Connected());
}

TEST_F(Pop3Dovecot, SummariesOfRealWorldMessages)
{
    for (const char* name : {"plain.eml", "encoded-words.eml", "folded.eml", "lowercase-subject.eml", "attachment.eml"})
        Deliver(name);
    pop3.Connect();
    ASSERT_EQ(pop3.MessageCount(), 5);

    pop3.RetrieveSummary(1);
    // The header values keep the space that follows the colon in the raw line.
    EXPECT_EQ(pop3.Summary().From, " Martha Keane <martha.keane@example.org>");
    EXPECT_EQ(pop3.Summary().Subject, " Minutes of Monday's meeting");
    EXPECT_EQ(pop3.Summary().Bytes, DovecotServer::Sample("plain.eml").size());
    // The header lines end with the blank line and the "." that closes the TOP reply.
    EXPECT_EQ(pop3.Summary().Header[pop3.Summary().Header.Count() - 1], ".");
    EXPECT_EQ(pop3.Summary().Header[pop3.Summary().Header.Count() - 2], "");

    pop3.RetrieveSummary(2);  // encoded words stay as they were sent
    EXPECT_EQ(pop3.Summary().Subject, " =?UTF-8?B?R3LDvMOfZSBhdXMgTcO8bmNoZW4g4oCTIDIwMjUg4pyI?=");
    EXPECT_EQ(pop3.Summary().MessageId, "<a81f3d20.6@example.de>");

    pop3.RetrieveSummary(3);  // folded: only the first physical line
    EXPECT_EQ(pop3.Summary().Subject, " Re: Quarterly report for the regional offices: the numbers");
    EXPECT_EQ(pop3.Summary().From, " \"Ramirez, Alejandro (Accounts Payable Department)\"");

    pop3.RetrieveSummary(4);  // "subject:" in lower case is not a Subject
    EXPECT_EQ(pop3.Summary().Subject, "");

    pop3.RetrieveSummary(5);
    EXPECT_EQ(pop3.Summary().Bytes, DovecotServer::Sample("attachment.eml").size());
    pop3.Disconnect();
}

TEST_F(Pop3Dovecot, AWrongPasswordFailsAuthenticationAndClosesTheSocket)
{
    // The password differs from "secret" only in case, which is enough for Dovecot to refuse it.
    pop3.Password = "Secret";
    int asked = 0;
    pop3.OnAuthenticationFailed = [&](bool& handled) {
        ++asked;
        // Setting handled asks for one more try; asked staying at 1 shows that the second refusal
        // throws without asking again.
        handled = true;  // one retry, with the same wrong password
    };
    try {
        pop3.Connect();
        FAIL() << "logged in with a wrong password";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Authentication failed");
    }
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(pop3.Connected());
}

TEST_F(Pop3Dovecot, AnEmptyMailboxCountsZero)
{
    pop3.UserID = "empty";
    pop3.Password = "nothing";
    pop3.Connect();
    EXPECT_EQ(pop3.MessageCount(), 0);
    pop3.Disconnect();
}

TEST_F(Pop3Dovecot, DeleteTakesEffectWithQuitButNotWithAbort)
{
    Deliver("plain.eml");
    Deliver("folded.eml");
    pop3.Connect();
    pop3.DeleteMessage(1);
    // Abort drops the connection without QUIT, so the server keeps the message.
    pop3.Abort();  // no QUIT: the server rolls the deletion back
    EXPECT_EQ(server.MessageCount("alice"), 2);

    pop3.Connect();
    ASSERT_EQ(pop3.MessageCount(), 2);
    int successes = 0;
    pop3.OnSuccess = [&](QObject*) { ++successes; };
    pop3.DeleteMessage(1);
    // OnSuccess fires once, for the accepted DELE.
    EXPECT_EQ(successes, 1);
    pop3.Disconnect();
    // Disconnect sends QUIT, which commits the deletion.
    EXPECT_EQ(server.MessageCount("alice"), 1);

    pop3.Connect();
    EXPECT_EQ(pop3.MessageCount(), 1);
    pop3.RetrieveSummary(1);
    // After plain.eml is gone, folded.eml is renumbered from 2 to 1.
    EXPECT_EQ(pop3.Summary().Subject.substr(0, 14), " Re: Quarterly");
    pop3.Disconnect();
}

TEST_F(Pop3Dovecot, DeletingAMessageTwiceIsRefusedByTheServer)
{
    Deliver("plain.eml");
    pop3.Connect();
    pop3.DeleteMessage(1);
    int failures = 0;
    pop3.OnFailure = [&](QObject*) { ++failures; };
    // A second DELE of the same number gets an error from the server, which the client raises as
    // an Exception and reports once through OnFailure.
    EXPECT_THROW(pop3.DeleteMessage(1), Exception);
    EXPECT_EQ(failures, 1);
    // Leaving with Abort means the first deletion is not committed either.
    pop3.Abort();
}
