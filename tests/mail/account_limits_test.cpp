// The check run within the servers' log-in limits: the LOGIN-DELAY a server announces, the
// response codes of a refused log-in, each account's health, and a run the machine slept through.

#include "fakes/pop3_script.h"
#include "fakes/scripted_peer.h"
#include "mail/check_run.h"
#include "mail/message_actions.h"
#include "mail/message_fetch.h"
#include "mail/message_preview.h"
#include "platform/registry.h"
#include "pop3/pop3_client.h"
#include "settings/account_health.h"
#include "settings/accounts_file.h"
#include "status/status_text.h"
#include "support/accounts_fixture.h"
#include "support/recording_view.h"
#include "support/temp_environment.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace skywren;
using test::Pop3Script;
using test::ScriptedPeer;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

namespace {

const QDateTime kStart = QDateTime::fromString("2026-12-12T12:00:00Z", Qt::ISODate);

using Capabilities = std::vector<std::string>;

// One session of bob with a mailbox of `count` messages ("uid-1" ..., the subject "message n"),
// whose server names these capabilities before the log-in and capaAfter after it. Rows kept
// from an earlier check of the same mailbox are not asked for again: `kept` of them.
ScriptedPeer& ServeMailbox(ScriptedPeer& peer, const Capabilities& capabilities, const Capabilities& capaAfter,
                           int count, int kept = 0)
{
    Pop3Script(peer, capabilities).Connect(count, 900);
    Pop3Script(peer, capaAfter).AnswerCapa();
    if (count > 0)
        Pop3Script(peer).Uidl(test::NumberedIds(count));
    for (int n = kept + 1; n <= count; ++n) {
        const std::string number = std::to_string(n);
        peer.Expect("TOP " + number + " 0\r\n")
            .Reply("+OK\r\nFrom: Ann <ann@x>\r\nSubject: message " + number + "\r\n\r\n.\r\n")
            .Expect("LIST " + number + "\r\n")
            .Reply("+OK " + number + " 300\r\n");
    }
    return Pop3Script(peer).Quit("+OK bye").Peer();
}

// A server with an empty mailbox that names the same capabilities before and after the log-in.
void ServeEmptyMailbox(ScriptedPeer& peer, const Capabilities& capabilities)
{
    ServeMailbox(peer, capabilities, capabilities, 0).CloseNow();
}

// The log-in of bob refused with `refusal` (a whole line); the capabilities name `capabilities`.
ScriptedPeer& RefuseLogIn(ScriptedPeer& peer, const Capabilities& capabilities, const std::string& refusal)
{
    Pop3Script(peer, capabilities).Greet();
    return peer.Expect("USER bob\r\n")
        .Reply("+OK\r\n")
        .Expect("PASS pw\r\n")
        .Reply(refusal)
        .Expect("QUIT\r\n")
        .Reply("+OK\r\n");
}

std::vector<std::string> Subjects(const std::vector<TMessageRow>& rows)
{
    std::vector<std::string> subjects;
    for (const TMessageRow& row : rows)
        subjects.push_back(row.DisplaySubject);
    return subjects;
}

class AccountLimits : public testing::Test {
protected:
    AccountLimits()
    {
        pop.TimeOut = 5000;
        pop.OnPlainTextLogin = nullptr;
        checker.Now = [this] { return now; };
    }

    void WriteAccount(uint16_t port)
    {
        test::WriteFileBytes(kAccountsFileName,
                             test::RawAccountsFile("", {{"me@x", "bob", ScramblePassword("pw"), "127.0.0.1", port}}));
    }

    // The health the result gives the account is the one the settings store now holds.
    static void ExpectHealthAsRecorded(const TCheckResult& result)
    {
        ASSERT_EQ(result.Accounts.size(), 1u);
        const TAccountHealth& given = result.Accounts[0].Health;
        const TAccountHealth stored = TAccountHealthBook::Read(result.Accounts[0].Address);
        EXPECT_EQ(given.LastSuccess, stored.LastSuccess);
        EXPECT_EQ(given.LastFailure, stored.LastFailure);
        EXPECT_EQ(given.LastError, stored.LastError);
        EXPECT_EQ(given.LastLogin, stored.LastLogin);
        EXPECT_EQ(given.LoginDelay, stored.LoginDelay);
    }

    test::ScopedWorkDir dir;
    TNMPOP3 pop;
    test::RecordingView view;
    TMailChecker checker{pop, view};
    QDateTime now = kStart;
};

}  // namespace

TEST_F(AccountLimits, AnnouncedLoginDelayHoldsTheNextCheckWithoutSendingAnything)
{
    ScriptedPeer first;
    ServeEmptyMailbox(first, {"USER", "LOGIN-DELAY 300"});
    first.Start();
    WriteAccount(first.Port());
    ExpectHealthAsRecorded(checker.CheckMail());
    ASSERT_TRUE(first.WaitDone());
    EXPECT_THAT(view.lines, Contains("No Messages."));
    EXPECT_EQ(TAccountHealthBook::Read("me@x").LoginDelay, 300);

    // Two minutes later: the account is skipped, and the server never hears from us.
    ScriptedPeer second;
    second.Accept().ReadUntilClosed();
    second.Start();
    WriteAccount(second.Port());
    now = kStart.addSecs(120);
    view.lines.clear();
    const TCheckResult held = checker.CheckMail();
    const std::string line = "me@x: next log-in allowed at " + MomentText(kStart.addSecs(300));
    EXPECT_THAT(view.lines, ElementsAre(line));
    ASSERT_EQ(held.Accounts.size(), 1u);
    EXPECT_EQ(held.Accounts[0].Result, TAccountResult::Held);
    EXPECT_EQ(held.Accounts[0].NextLogin, kStart.addSecs(300));
    EXPECT_EQ("me@x: " + held.Accounts[0].Reason, line);
    EXPECT_EQ(second.Connections(), 0);
    // A skip is no failure of the account.
    EXPECT_FALSE(TAccountHealthBook::Read("me@x").Failing());

    // Once the delay has passed, it logs in again.
    ScriptedPeer third;
    ServeEmptyMailbox(third, {});
    third.Start();
    WriteAccount(third.Port());
    now = kStart.addSecs(301);
    const TCheckResult again = checker.CheckMail();
    EXPECT_TRUE(third.WaitDone());
    ASSERT_EQ(again.Accounts.size(), 1u);
    EXPECT_EQ(again.Accounts[0].Result, TAccountResult::Checked);
    EXPECT_EQ(TAccountHealthBook::Read("me@x").LoginDelay, 0);  // the server no longer asks
}

TEST_F(AccountLimits, AClockPutBackDoesNotHoldTheAccount)
{
    TAccountHealthBook::RecordCheck(
        "me@x",
        {kStart.addSecs(3600), TCheckOutcome::TResult::Succeeded, {}, kStart.addSecs(3600), 300});  // "later" than now
    ScriptedPeer peer;
    ServeEmptyMailbox(peer, {"LOGIN-DELAY 300"});
    peer.Start();
    WriteAccount(peer.Port());
    const TCheckResult result = checker.CheckMail();
    EXPECT_TRUE(peer.WaitDone());
    ASSERT_EQ(result.Accounts.size(), 1u);
    EXPECT_EQ(result.Accounts[0].Result, TAccountResult::Checked);
}

TEST_F(AccountLimits, ResponseCodesOfARefusedLoginGiveTheirOwnLineAndTheNextCheckTriesAgain)
{
    struct Case {
        const char* refusal;
        const char* line;
        TAccountResult result;
    };
    const Case cases[] = {
        {"-ERR [IN-USE] Mailbox locked", "Mailbox in use by another client; it is tried again at the next check.",
         TAccountResult::Failed},
        // Too soon after the last log-in: the account is held, as by the delay, and not failing.
        {"-ERR [LOGIN-DELAY] Too soon",
         "The server asks to wait before logging in again; it is tried again at the next check.", TAccountResult::Held},
        {"-ERR [SYS/TEMP] Disk trouble", "The server has a temporary problem; it is tried again at the next check.",
         TAccountResult::Failed},
        {"-ERR [SYS/PERM] Account closed", "The server has a lasting problem; its administrator can tell more.",
         TAccountResult::Failed},
        {"-ERR [AUTH] Bad password", "Authentification failed, Check you password.", TAccountResult::Failed},
        {"-ERR no code", "Authentification failed, Check you password.", TAccountResult::Failed},
    };
    for (const Case& c : cases) {
        ScriptedPeer peer;
        Pop3Script(peer, std::nullopt).Greet();
        peer.Expect("USER bob\r\n")
            .Reply("+OK\r\n")
            .Expect("PASS pw\r\n")
            .Reply(std::string(c.refusal) + "\r\n")
            .Expect("QUIT\r\n")
            .Reply("+OK\r\n")
            .ReadUntilClosed();
        peer.Start();
        WriteAccount(peer.Port());
        view.lines.clear();
        const TCheckResult result = checker.CheckMail();
        EXPECT_THAT(view.lines, Contains(c.line)) << c.refusal;
        EXPECT_THAT(view.lines, Contains(std::string("Reason: ") + c.refusal)) << c.refusal;
        ASSERT_EQ(result.Accounts.size(), 1u);
        EXPECT_EQ(result.Accounts[0].Result, c.result) << c.refusal;
        EXPECT_EQ(result.Accounts[0].Reason, c.refusal);
        const TAccountHealth health = TAccountHealthBook::Read("me@x");
        EXPECT_EQ(health.Failing(), c.result == TAccountResult::Failed) << c.refusal;
        if (health.Failing()) {
            EXPECT_EQ(health.LastError, c.refusal);
        }
        EXPECT_FALSE(health.NextLoginAllowed().isValid()) << "a refused log-in holds nothing back";
        now = now.addSecs(60);  // a good check in between, for the next case
        TAccountHealthBook::RecordCheck("me@x", {now, TCheckOutcome::TResult::Succeeded, {}, {}, 0});
    }
}

TEST_F(AccountLimits, HealthFollowsEachCheckAndASleepDuringTheRunIsNotHeldAgainstTheAccount)
{
    ScriptedPeer good;
    ServeEmptyMailbox(good, {});
    good.Start();
    WriteAccount(good.Port());
    ExpectHealthAsRecorded(checker.CheckMail());
    ASSERT_TRUE(good.WaitDone());
    EXPECT_EQ(TAccountHealthBook::Read("me@x").LastSuccess, kStart);
    EXPECT_FALSE(TAccountHealthBook::Read("me@x").Failing());

    // The machine sleeps while the server is being waited for; the wait then fails.
    ScriptedPeer silent;
    silent.Accept().ReadUntilClosed().Accept().ReadUntilClosed();
    silent.Start();
    WriteAccount(silent.Port());
    pop.TimeOut = 300;
    QTimer::singleShot(100, &pop, [this] { checker.MachineSleeps(); });  // inside the wait
    now = kStart.addSecs(600);
    const TCheckResult slept = checker.CheckMail();
    EXPECT_THAT(view.lines, Contains("The machine slept during this check; the account is checked again shortly."));
    EXPECT_FALSE(TAccountHealthBook::Read("me@x").Failing());
    ExpectHealthAsRecorded(slept);
    EXPECT_EQ(slept.Accounts[0].Result, TAccountResult::Slept);
    EXPECT_THAT(slept.Accounts[0].Reason, HasSubstr("No answer from the server"));

    // The same failure without a sleep counts.
    view.lines.clear();
    now = kStart.addSecs(1200);
    const TCheckResult failed = checker.CheckMail();
    ExpectHealthAsRecorded(failed);
    EXPECT_EQ(failed.Accounts[0].Result, TAccountResult::Failed);
    const TAccountHealth health = TAccountHealthBook::Read("me@x");
    EXPECT_TRUE(health.Failing());
    EXPECT_EQ(health.LastFailure, kStart.addSecs(1200));
    EXPECT_THAT(health.LastError, HasSubstr("No answer from the server"));
    EXPECT_THAT(view.lines, Not(Contains(HasSubstr("slept"))));
}

// The health is the program's memory, not part of the check: a settings store that cannot be
// written leaves the check as it was, with a line in the log.
TEST_F(AccountLimits, ASettingsStoreThatCannotBeWrittenDoesNotFailTheCheck)
{
    ASSERT_TRUE(QDir().mkpath(TRegistry::StoreFileName()));  // a folder where the file should be
    ScriptedPeer peer;
    ServeEmptyMailbox(peer, {"LOGIN-DELAY 300"});
    peer.Start();
    WriteAccount(peer.Port());
    checker.CheckMail();
    EXPECT_TRUE(peer.WaitDone());
    EXPECT_THAT(view.lines, Contains("No Messages."));
    EXPECT_THAT(view.lines, Not(Contains("Error Connecting to me@x")));
    EXPECT_THAT(view.lines, Contains(testing::StartsWith("The state of me@x was not recorded: ")));
}

// Receive logs in within the delay; the timer's check does not, and keeps the rows it found.
TEST_F(AccountLimits, ARequestedCheckLogsInWithinTheDelayAndAnAutomaticOneKeepsTheRows)
{
    ScriptedPeer peer;
    ServeMailbox(peer, {"LOGIN-DELAY 300"}, {"LOGIN-DELAY 300"}, 2).Accept();
    // One minute later the user asks: the same commands, the headers now known.
    ServeMailbox(peer, {"LOGIN-DELAY 300"}, {"LOGIN-DELAY 300"}, 2, 2).CloseNow();
    peer.Start();
    WriteAccount(peer.Port());
    const TCheckResult first = checker.CheckMail();
    ASSERT_EQ(first.Rows.size(), 2u);
    now = kStart.addSecs(60);
    const TCheckResult asked = checker.CheckMail(TCheckKind::Requested);
    ASSERT_TRUE(peer.WaitDone());
    EXPECT_THAT(peer.Failures(), testing::IsEmpty());
    ASSERT_EQ(asked.Accounts.size(), 1u);
    EXPECT_EQ(asked.Accounts[0].Result, TAccountResult::Checked);
    EXPECT_FALSE(asked.Accounts[0].RowsKept);
    EXPECT_EQ(TAccountHealthBook::Read("me@x").LastLogin, kStart.addSecs(60));

    // The timer a minute later: nothing is sent, the rows of the last listing stand, and
    // they are no news.
    now = kStart.addSecs(120);
    view.lines.clear();
    view.rows.clear();
    const TCheckResult held = checker.CheckMail(TCheckKind::Automatic);
    EXPECT_EQ(peer.Connections(), 2);
    EXPECT_THAT(view.lines,
                ElementsAre("me@x: 2 messages of the last check kept, not refreshed; next log-in allowed at " +
                            MomentText(kStart.addSecs(360))));
    ASSERT_EQ(held.Accounts.size(), 1u);
    EXPECT_EQ(held.Accounts[0].Result, TAccountResult::Held);
    EXPECT_TRUE(held.Accounts[0].RowsKept);
    EXPECT_EQ(held.Accounts[0].Messages, 2);
    EXPECT_EQ(held.Accounts[0].NextLogin, kStart.addSecs(360));
    EXPECT_THAT(Subjects(held.Rows), ElementsAre("message 1", "message 2"));
    EXPECT_THAT(Subjects(view.rows), ElementsAre("message 1", "message 2"));
    EXPECT_EQ(held.Rows[1].UniqueId, "uid-2");
    EXPECT_FALSE(MoreMailThanBefore(asked.Rows, held));
}

// RFC 2449 section 6.5: a server may announce a delay of the user's own once logged in; the
// client asks again after the log-in (before UIDL) and waits out that delay.
TEST_F(AccountLimits, ADelayAnnouncedOnlyAfterTheLogInIsRemembered)
{
    ScriptedPeer peer;
    ServeMailbox(peer, {"USER", "LOGIN-DELAY 60 USER"}, {"TOP", "LOGIN-DELAY 900"}, 1).CloseNow();
    peer.Start();
    WriteAccount(peer.Port());
    checker.CheckMail();
    ASSERT_TRUE(peer.WaitDone());
    EXPECT_THAT(peer.Failures(), testing::IsEmpty());
    EXPECT_EQ(peer.Received(), "CAPA\r\nUSER bob\r\nPASS pw\r\nSTAT\r\nCAPA\r\nUIDL\r\nTOP 1 0\r\nLIST 1\r\nQUIT\r\n");
    EXPECT_EQ(TAccountHealthBook::Read("me@x").LoginDelay, 900);

    now = kStart.addSecs(600);  // past the 60 seconds for everybody, within this user's 900
    const TCheckResult held = checker.CheckMail();
    EXPECT_EQ(peer.Connections(), 1);
    ASSERT_EQ(held.Accounts.size(), 1u);
    EXPECT_EQ(held.Accounts[0].Result, TAccountResult::Held);
    EXPECT_EQ(held.Accounts[0].NextLogin, kStart.addSecs(900));
}

// A server without CAPA is not asked after the log-in either.
TEST_F(AccountLimits, AServerWithoutCapaIsNotAskedAgainAfterTheLogIn)
{
    ScriptedPeer peer;
    Pop3Script(peer, std::nullopt).CheckConnect(0, 0).Quit();
    peer.CloseNow();
    peer.Start();
    WriteAccount(peer.Port());
    const TCheckResult result = checker.CheckMail();
    ASSERT_TRUE(peer.WaitDone());
    EXPECT_THAT(peer.Failures(), testing::IsEmpty());
    ASSERT_EQ(result.Accounts.size(), 1u);
    EXPECT_EQ(result.Accounts[0].Result, TAccountResult::Checked);
}

// A log-in the server refuses as too soon or because another client holds the mailbox leaves
// the mailbox as it was: the rows of the last listing stand, with a line, and are no news.
TEST_F(AccountLimits, ALogInRefusedAsTooSoonOrInUseKeepsTheRowsOfTheLastListing)
{
    struct Case {
        const char* refusal;
        TAccountResult result;
    };
    const Case cases[] = {
        {"-ERR [LOGIN-DELAY] Wait a little\r\n", TAccountResult::Held},
        {"-ERR [IN-USE] Locked by another session\r\n", TAccountResult::Failed},
    };
    for (const Case& c : cases) {
        now = now.addSecs(3600);
        const QDateTime listed = now;
        ScriptedPeer peer;
        ServeMailbox(peer, {"LOGIN-DELAY 300"}, {"LOGIN-DELAY 300"}, 2).Accept();
        RefuseLogIn(peer, {"LOGIN-DELAY 300"}, c.refusal).CloseNow();
        peer.Start();
        WriteAccount(peer.Port());
        const TCheckResult first = checker.CheckMail();
        ASSERT_EQ(first.Rows.size(), 2u) << c.refusal;

        now = listed.addSecs(30);
        view.lines.clear();
        view.rows.clear();
        const TCheckResult refused = checker.CheckMail(TCheckKind::Requested);
        ASSERT_TRUE(peer.WaitDone());
        EXPECT_THAT(peer.Failures(), testing::IsEmpty()) << c.refusal;
        ASSERT_EQ(refused.Accounts.size(), 1u);
        const TAccountOutcome& outcome = refused.Accounts[0];
        EXPECT_EQ(outcome.Result, c.result) << c.refusal;
        EXPECT_TRUE(outcome.RowsKept);
        EXPECT_EQ(outcome.Messages, 2);
        EXPECT_EQ(outcome.NextLogin, listed.addSecs(300));
        EXPECT_THAT(view.lines, Contains("Error Connecting to me@x"));
        EXPECT_EQ(view.lines.back(), "me@x: 2 messages of the last check kept, not refreshed; next log-in allowed at " +
                                         MomentText(listed.addSecs(300)))
            << c.refusal;
        EXPECT_THAT(Subjects(refused.Rows), ElementsAre("message 1", "message 2"));
        EXPECT_THAT(Subjects(view.rows), ElementsAre("message 1", "message 2"));
        EXPECT_FALSE(MoreMailThanBefore(first.Rows, refused));
        // The refused attempt is no log-in: the delay still counts from the listing.
        EXPECT_EQ(TAccountHealthBook::Read("me@x").LastLogin, listed);
    }
}

// Without a known delay a refusal cannot say when the next log-in is allowed.
TEST_F(AccountLimits, ARefusalWithoutAKnownDelaySaysTheNextCheckTriesAgain)
{
    ScriptedPeer peer;
    ServeMailbox(peer, {}, {}, 1).Accept();
    RefuseLogIn(peer, {}, "-ERR [IN-USE] busy\r\n").CloseNow();
    peer.Start();
    WriteAccount(peer.Port());
    checker.CheckMail();
    now = kStart.addSecs(600);
    view.lines.clear();
    const TCheckResult refused = checker.CheckMail();
    ASSERT_TRUE(peer.WaitDone());
    EXPECT_EQ(view.lines.back(),
              "me@x: 1 message of the last check kept, not refreshed; it is tried again at the next check");
    ASSERT_EQ(refused.Accounts.size(), 1u);
    EXPECT_FALSE(refused.Accounts[0].NextLogin.isValid());
    EXPECT_EQ(refused.Rows.size(), 1u);
}

// Delete's, Open's and the preview's log-ins count for the delay: the timer's check right after
// them is held.
TEST_F(AccountLimits, DeleteOpenAndPreviewLogInsCountForTheDelay)
{
    checker.Now = [] { return QDateTime::currentDateTimeUtc(); };  // as the actions' own clock
    enum class TAction { Delete, Open, Preview };
    for (const TAction action : {TAction::Delete, TAction::Open, TAction::Preview}) {
        const char* name = action == TAction::Delete ? "Delete" : action == TAction::Open ? "Open" : "Preview";
        TAccountHealthBook::RecordCheck("me@x", {kStart, TCheckOutcome::TResult::Succeeded, {}, kStart, 0});
        ScriptedPeer peer;
        Pop3Script(peer, Capabilities{"USER", "LOGIN-DELAY 300"}).Connect(1, 300).Uidl(test::NumberedIds(1));
        if (action == TAction::Delete)
            peer.Expect("DELE 1\r\n").Reply("+OK\r\n");
        else if (action == TAction::Open)
            peer.Expect("RETR 1\r\n").Reply("+OK\r\nSubject: message 1\r\n\r\nbody\r\n.\r\n");
        else
            peer.Expect("TOP 1 5\r\n").Reply("+OK\r\nSubject: message 1\r\n\r\nbody\r\n.\r\n");
        peer.Expect("QUIT\r\n").Reply("+OK\r\n").CloseNow();
        peer.Start();
        WriteAccount(peer.Port());
        TMessageRow key;
        key.Account = "me@x";
        key.Number = 1;
        key.UniqueId = "uid-1";
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        const Account account = LookUpAccount("me@x").value();
        if (action == TAction::Open) {
            QTemporaryDir folder;
            EXPECT_TRUE(
                FetchListedMessage(pop, account, key, TIdentityMode::IdOnly, folder.path().toStdString()).has_value());
        } else if (action == TAction::Preview) {
            EXPECT_TRUE(TopOfListedMessage(pop, account, key, 5, TIdentityMode::IdOnly, {}).has_value());
        } else {
            std::vector<TMessageRow> gone;
            EXPECT_EQ(DeleteMessages(pop, {key}, TIdentityMode::IdOnly, {},
                                     [&](const TMessageRow& row) { gone.push_back(row); }),
                      TDeleteResult::Done);
            ASSERT_EQ(gone.size(), 1u);  // the key, once its QUIT was accepted
            EXPECT_EQ(gone[0].UniqueId, "uid-1");
        }
        ASSERT_TRUE(peer.WaitDone());
        EXPECT_THAT(peer.Failures(), testing::IsEmpty()) << name;
        const TAccountHealth health = TAccountHealthBook::Read("me@x");
        EXPECT_GE(health.LastLogin, before) << name;
        EXPECT_EQ(health.LoginDelay, 300) << name;
        EXPECT_EQ(health.LastSuccess, kStart) << "a log-in, not a check";

        const TCheckResult held = checker.CheckMail();
        EXPECT_EQ(peer.Connections(), 1);
        ASSERT_EQ(held.Accounts.size(), 1u);
        EXPECT_EQ(held.Accounts[0].Result, TAccountResult::Held) << name;
    }
}

// The rows kept for an account leave out what Delete removed since its last listing.
TEST_F(AccountLimits, KeptRowsLeaveOutTheMessagesDeletedSince)
{
    ScriptedPeer peer;
    ServeMailbox(peer, {}, {}, 3).Accept();
    Pop3Script(peer, Capabilities{}).Connect(3, 900).Uidl(test::NumberedIds(3));
    peer.Expect("DELE 2\r\n").Reply("+OK\r\n").Expect("QUIT\r\n").Reply("+OK\r\n").Accept();
    RefuseLogIn(peer, {}, "-ERR [IN-USE] busy\r\n").CloseNow();
    peer.Start();
    WriteAccount(peer.Port());
    const TCheckResult listed = checker.CheckMail();
    ASSERT_EQ(listed.Rows.size(), 3u);
    DeleteMessages(pop, {listed.Rows[1]}, TIdentityMode::IdOrContents, {},
                   [this](const TMessageRow& gone) { checker.Forget({gone}); });
    const TCheckResult refused = checker.CheckMail(TCheckKind::Requested);
    ASSERT_TRUE(peer.WaitDone());
    EXPECT_THAT(peer.Failures(), testing::IsEmpty());
    EXPECT_THAT(Subjects(refused.Rows), ElementsAre("message 1", "message 3"));
    EXPECT_THAT(view.lines, Contains(HasSubstr("me@x: 2 messages of the last check kept, not refreshed")));
    EXPECT_FALSE(MoreMailThanBefore(listed.Rows, refused));
}
