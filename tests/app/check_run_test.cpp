// The check run on its own, without a window: scripted servers behind an accounts file, a
// recording view, and the exact lines, rows, notices and command states a run produces.

#include "app/check_run.h"
#include "fakes/scripted_peer.h"
#include "pop3/pop3_client.h"
#include "settings/accounts_file.h"
#include "support/accounts_fixture.h"
#include "support/recording_view.h"
#include "support/temp_environment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace skywren;
using test::ScriptedPeer;
using testing::ElementsAre;

namespace {

// The body of a TOP reply: From, Subject and a Message-ID made from the subject, then the blank
// line that ends the header and the "." that ends the reply. For ("a@x", "one") the Message-ID is
// "<one@x>".
std::string Header(const std::string& from, const std::string& subject)
{
    return "From: " + from + "\r\nSubject: " + subject + "\r\nMessage-ID: <" + subject + "@x>\r\n\r\n.\r\n";
}

// A server that logs bob in and lists count messages, then serves their summaries and QUIT.
void ServeMailbox(ScriptedPeer& peer, const std::vector<std::pair<std::string, std::string>>& messages)
{
    // Each Expect must match the client's line exactly, so any extra or reordered command fails
    // the script.
    peer.Send("+OK ready\r\n")
        .Expect("USER bob\r\n")
        .Reply("+OK\r\n")
        .Expect("PASS pw\r\n")
        .Reply("+OK\r\n")
        .Expect("STAT\r\n")
        .Reply("+OK " + std::to_string(messages.size()) + " 9999\r\n");
    // UIDL is expected only for a non-empty mailbox. For two messages the listing reads "1 uid-1"
    // and "2 bad id".
    if (!messages.empty()) {
        // Message 1 has the unique id "uid-1", and so on; the last one an id RFC 1939 does not
        // allow (a blank inside), which counts as none.
        std::string uidl = "+OK\r\n";
        for (size_t i = 0; i < messages.size(); ++i)
            uidl += std::to_string(i + 1) + (i + 1 < messages.size() ? " uid-" + std::to_string(i + 1) : " bad id") +
                    "\r\n";
        peer.Expect("UIDL\r\n").Reply(uidl + ".\r\n");
    }
    // Per message, TOP n 0 for the header and then LIST n for the size, which is 1000 times n:
    // message 2 reports 2000 bytes.
    for (size_t i = 0; i < messages.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        peer.Expect("TOP " + n + " 0\r\n")
            .Reply("+OK\r\n" + Header(messages[i].first, messages[i].second))
            .Expect("LIST " + n + "\r\n")
            .Reply("+OK " + n + " " + std::to_string(1000 * (i + 1)) + "\r\n");
    }
    // The peer closes right after its QUIT reply, ending the session from the server's side.
    peer.Expect("QUIT\r\n").Reply("+OK bye\r\n").CloseNow();
}

// dir comes first, so the accounts file lands in a temporary working folder. checker is declared
// after pop and view, which it is built from, so both exist before it.
class CheckRunTest : public testing::Test {
protected:
    // A 5-second timeout makes a stalled script fail the test instead of hanging it.
    CheckRunTest() { pop.TimeOut = 5000; }

    void WriteAccounts(const std::vector<test::RawRecord>& records)
    {
        test::WriteFileBytes(kAccountsFileName, test::RawAccountsFile("", records));
    }
    // The password is stored scrambled, so the script's "PASS pw" matches only if the run
    // unscrambles it.
    static test::RawRecord AccountAt(const std::string& address, uint16_t port)
    {
        return {address, "bob", ScramblePassword("pw"), "127.0.0.1", port};
    }

    test::ScopedWorkDir dir;
    TNMPOP3 pop;
    test::RecordingView view;
    TMailChecker checker{pop, view};
};

// Two messages into an empty list, so the run ends with one kGotMail notice. The second message's
// bad UIDL id leaves its UniqueId empty.
TEST_F(CheckRunTest, OneRowPerMessageWithTheLogAndOneNotice)
{
    ScriptedPeer peer;
    ServeMailbox(peer, {{"Ann <ann@x>", "Hello"}, {"  Bob <bob@x>", "Re: Hi"}});
    peer.Start();
    WriteAccounts({AccountAt("me@x", peer.Port())});

    checker.CheckMail();

    ASSERT_EQ(view.rows.size(), 2u);
    EXPECT_EQ(view.rows[0].Account, "me@x");
    EXPECT_EQ(view.rows[0].Number, 1);
    // The rows carry the header rules' values as they are (the blank after the colon kept).
    EXPECT_EQ(view.rows[0].From, " Ann <ann@x>");
    EXPECT_EQ(view.rows[0].Subject, " Hello");
    EXPECT_EQ(view.rows[0].Bytes, 1000);
    EXPECT_EQ(view.rows[0].UniqueId, "uid-1");
    EXPECT_EQ(view.rows[0].MessageId, "<Hello@x>");
    EXPECT_EQ(view.rows[1].UniqueId, "");
    EXPECT_EQ(view.rows[1].Number, 2);
    EXPECT_EQ(view.rows[1].Subject, " Re: Hi");
    EXPECT_EQ(view.rows[1].Bytes, 2000);
    EXPECT_THAT(view.lines,
                ElementsAre("@@@ - me@x - @@@", "12:00:00 Connecting to: 127.0.0.1", "Receiving message 1 of 2 ...",
                            "Receiving message 2 of 2 ...", "12:00:00 Finished.", ""));
    EXPECT_THAT(view.notices, ElementsAre(kGotMail));
    EXPECT_THAT(view.commands, ElementsAre("disable", "enable"));
    EXPECT_TRUE(view.messages.empty());
    EXPECT_TRUE(peer.WaitDone());
    EXPECT_EQ(peer.Failures(), std::vector<std::string>{});
}

TEST_F(CheckRunTest, NoNoticeWhenTheListHoldsNoMoreRowsThanBefore)
{
    // The list held two rows and holds two after the run, so the notice, which needs more rows
    // than before, is not raised.
    view.rows.resize(2);  // the list held two rows before this run
    ScriptedPeer peer;
    ServeMailbox(peer, {{"a@x", "one"}, {"b@x", "two"}});
    peer.Start();
    WriteAccounts({AccountAt("me@x", peer.Port())});
    checker.CheckMail();
    EXPECT_EQ(view.rows.size(), 2u);
    EXPECT_TRUE(view.notices.empty());
}

// The first server refuses the password; its failure goes into the log as lines, and the run goes
// on to the second account.
TEST_F(CheckRunTest, AFailingAccountIsLoggedAndTheNextAccountIsStillChecked)
{
    ScriptedPeer refusing;
    refusing.Send("+OK ready\r\n")
        .Expect("USER bob\r\n")
        .Reply("+OK\r\n")
        .Expect("PASS pw\r\n")
        .Reply("-ERR wrong password\r\n")
        .Expect("QUIT\r\n")
        .Reply("+OK\r\n")
        .CloseNow();
    refusing.Start();
    ScriptedPeer good;
    ServeMailbox(good, {{"c@x", "three"}});
    good.Start();
    WriteAccounts({AccountAt("first@x", refusing.Port()), AccountAt("second@x", good.Port())});

    checker.CheckMail();

    ASSERT_EQ(view.rows.size(), 1u);
    EXPECT_EQ(view.rows[0].Account, "second@x");
    EXPECT_THAT(view.lines,
                testing::IsSupersetOf({"Authentification failed, Check you password.", "Error Connecting to first@x"}));
    EXPECT_THAT(view.lines, testing::Contains("12:00:00 Finished."));
    // The failure handlers never enable the commands in the middle of a run.
    EXPECT_THAT(view.commands, ElementsAre("disable", "enable"));
    EXPECT_THAT(view.notices, ElementsAre(kGotMail));
    // The handler's cancel ends the retry before it is sent; the component logs out.
    EXPECT_TRUE(refusing.WaitDone());
    EXPECT_EQ(refusing.Failures(), std::vector<std::string>{});
    // The refusing server got USER, PASS and QUIT only: no second login attempt reached it.
    EXPECT_EQ(refusing.Received(), "USER bob\r\nPASS pw\r\nQUIT\r\n");
}

// No messages means no UIDL, TOP or LIST, only QUIT after STAT; with zero rows there is no notice.
TEST_F(CheckRunTest, AnEmptyMailboxSaysSoAndEndsWithQuit)
{
    ScriptedPeer peer;
    ServeMailbox(peer, {});
    peer.Start();
    WriteAccounts({AccountAt("me@x", peer.Port())});
    checker.CheckMail();
    EXPECT_TRUE(view.rows.empty());
    EXPECT_THAT(view.lines, testing::Contains("No Messages."));
    EXPECT_TRUE(view.notices.empty());
    EXPECT_TRUE(peer.WaitDone());
    EXPECT_EQ(peer.Failures(), std::vector<std::string>{});
}

// The empty record ends the list. The third account points at a closed port but is never reached,
// so its header line never appears.
TEST_F(CheckRunTest, AccountsAfterTheFirstEmptyAddressAreNotChecked)
{
    ScriptedPeer peer;
    ServeMailbox(peer, {{"a@x", "one"}});
    peer.Start();
    WriteAccounts({AccountAt("me@x", peer.Port()), {}, AccountAt("never@x", test::ClosedPort())});
    checker.CheckMail();
    EXPECT_EQ(view.rows.size(), 1u);
    EXPECT_THAT(view.lines, testing::Not(testing::Contains("@@@ - never@x - @@@")));
}

struct FileCase {
    const char* name;
    int bytes;  // -1: no file
    const char* message;
};

// Each FileCase runs the same check on a missing or unreadable accounts file.
class CheckRunAccountsFile : public CheckRunTest, public testing::WithParamInterface<FileCase> {};

// Three stale rows make the empty list after the run prove that a failed read still clears the
// list. A single message box, no log lines and Running() false follow.
TEST_P(CheckRunAccountsFile, IsReportedOnceAndNothingIsChecked)
{
    view.rows.resize(3);
    // bytes of -1 leaves the file absent; otherwise the file holds that many zero bytes.
    if (GetParam().bytes >= 0)
        test::WriteFileBytes(kAccountsFileName, QByteArray(GetParam().bytes, '\0'));
    checker.CheckMail();
    EXPECT_THAT(view.messages, ElementsAre(GetParam().message));
    EXPECT_TRUE(view.rows.empty());
    EXPECT_TRUE(view.lines.empty());
    EXPECT_THAT(view.commands, ElementsAre("disable", "enable"));
    EXPECT_FALSE(checker.Running());
}

// Both zero-filled sizes count as corrupted, and a missing file as a read error. The lambda names
// each instance after its case.
INSTANTIATE_TEST_SUITE_P(Files, CheckRunAccountsFile,
                         testing::Values(FileCase{"Missing", -1, kMsgErrorReadingFile},
                                         FileCase{"TenRecords", 1600, kMsgFileCorrupted},
                                         FileCase{"TwelveRecords", 1920, kMsgFileCorrupted}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first session's disconnect marks the view as terminating, and the checker stops before the
// second account, whose port is closed anyway.
TEST_F(CheckRunTest, AProgramThatIsEndingStopsBeforeTheNextAccount)
{
    ScriptedPeer peer;
    ServeMailbox(peer, {{"a@x", "one"}});
    peer.Start();
    WriteAccounts({AccountAt("me@x", peer.Port()), AccountAt("next@x", test::ClosedPort())});
    view.terminating = false;
    pop.OnDisconnect = [this](QObject*) { view.terminating = true; };
    checker.CheckMail();
    EXPECT_EQ(view.rows.size(), 1u);
    EXPECT_THAT(view.lines, testing::Not(testing::Contains("@@@ - next@x - @@@")));
}

}  // namespace
