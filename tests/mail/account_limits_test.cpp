// The check run within the servers' log-in limits: the LOGIN-DELAY a server announces, the
// response codes of a refused log-in, each account's health, and a run the machine slept through.

#include "fakes/scripted_peer.h"
#include "mail/check_run.h"
#include "platform/registry.h"
#include "pop3/pop3_client.h"
#include "settings/account_health.h"
#include "settings/accounts_file.h"
#include "status/status_text.h"
#include "support/accounts_fixture.h"
#include "support/recording_view.h"
#include "support/temp_environment.h"

#include <QDir>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace skywren;
using test::ScriptedPeer;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

namespace {

const QDateTime kStart = QDateTime::fromString("2026-12-12T12:00:00Z", Qt::ISODate);

// A server with an empty mailbox that names its capabilities first.
void ServeEmptyMailbox(ScriptedPeer& peer, const std::string& capabilities)
{
    peer.Send("+OK ready\r\n")
        .Expect("CAPA\r\n")
        .Reply("+OK\r\n" + capabilities + ".\r\n")
        .Expect("USER bob\r\n")
        .Reply("+OK\r\n")
        .Expect("PASS pw\r\n")
        .Reply("+OK\r\n")
        .Expect("STAT\r\n")
        .Reply("+OK 0 0\r\n")
        .Expect("QUIT\r\n")
        .Reply("+OK bye\r\n")
        .CloseNow();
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
    ServeEmptyMailbox(first, "USER\r\nLOGIN-DELAY 300\r\n");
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
    ServeEmptyMailbox(third, "");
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
    ServeEmptyMailbox(peer, "LOGIN-DELAY 300\r\n");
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
    };
    const Case cases[] = {
        {"-ERR [IN-USE] Mailbox locked", "Mailbox in use by another client; it is tried again at the next check."},
        {"-ERR [LOGIN-DELAY] Too soon",
         "The server asks to wait before logging in again; it is tried again at the next check."},
        {"-ERR [SYS/TEMP] Disk trouble", "The server has a temporary problem; it is tried again at the next check."},
        {"-ERR [SYS/PERM] Account closed", "The server has a lasting problem; its administrator can tell more."},
        {"-ERR [AUTH] Bad password", "Authentification failed, Check you password."},
        {"-ERR no code", "Authentification failed, Check you password."},
    };
    for (const Case& c : cases) {
        ScriptedPeer peer;
        peer.Send("+OK ready\r\n")
            .Expect("CAPA\r\n")
            .Reply("-ERR\r\n")
            .Expect("USER bob\r\n")
            .Reply("+OK\r\n")
            .Expect("PASS pw\r\n")
            .Reply(std::string(c.refusal) + "\r\n")
            .Expect("QUIT\r\n")
            .Reply("+OK\r\n")
            .ReadUntilClosed();
        peer.Start();
        WriteAccount(peer.Port());
        view.lines.clear();
        checker.CheckMail();
        EXPECT_THAT(view.lines, Contains(c.line)) << c.refusal;
        EXPECT_THAT(view.lines, Contains(std::string("Reason: ") + c.refusal)) << c.refusal;
        const TAccountHealth health = TAccountHealthBook::Read("me@x");
        EXPECT_TRUE(health.Failing()) << c.refusal;
        EXPECT_EQ(health.LastError, c.refusal);
        EXPECT_FALSE(health.NextLoginAllowed().isValid()) << "a refused log-in holds nothing back";
    }
}

TEST_F(AccountLimits, HealthFollowsEachCheckAndASleepDuringTheRunIsNotHeldAgainstTheAccount)
{
    ScriptedPeer good;
    ServeEmptyMailbox(good, "");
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
    ServeEmptyMailbox(peer, "LOGIN-DELAY 300\r\n");
    peer.Start();
    WriteAccount(peer.Port());
    checker.CheckMail();
    EXPECT_TRUE(peer.WaitDone());
    EXPECT_THAT(view.lines, Contains("No Messages."));
    EXPECT_THAT(view.lines, Not(Contains("Error Connecting to me@x")));
    EXPECT_THAT(view.lines, Contains(testing::StartsWith("The state of me@x was not recorded: ")));
}
