// A real Dovecot that refuses a second session of a user with "-ERR [IN-USE]"
// (pop3_lock_session): the check keeps the account's rows from its last listing. (Dovecot
// announces no LOGIN-DELAY in any state, so the delay itself is tried against scripted
// servers only.)

#include "integration/dovecot_test.h"
#include "mail/check_run.h"
#include "pop3/pop3_client.h"
#include "settings/account_health.h"
#include "settings/accounts_file.h"
#include "support/recording_view.h"
#include "support/temp_environment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>

using namespace skywren;
using skywren::test::DovecotServer;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

QByteArray Message(int n)
{
    return QByteArray("From: Ann <ann@example.org>\r\nSubject: message ") + QByteArray::number(n) +
           "\r\nMessage-ID: <" + QByteArray::number(n) + "@example.org>\r\n\r\nbody\r\n";
}

std::vector<std::string> Subjects(const std::vector<TMessageRow>& rows)
{
    std::vector<std::string> subjects;
    for (const TMessageRow& row : rows)
        subjects.push_back(row.DisplaySubject);
    return subjects;
}

}  // namespace

using LoginDelayDovecot = test::DovecotTest;

TEST_F(LoginDelayDovecot, AMailboxInUseKeepsTheRowsOfTheLastListing)
{
    ASSERT_TRUE(server.StartWithSessionLock({{"alice", "secret"}})) << server.Error().toStdString();
    ASSERT_TRUE(server.AddMessage("alice", Message(1)));
    ASSERT_TRUE(server.AddMessage("alice", Message(2)));
    WriteAccounts({Slot("alice@x", "alice", "secret", DovecotServer::Host().toStdString())});

    TNMPOP3 pop;
    pop.TimeOut = 60000;  // the server waits about ten seconds for the lock before it refuses
    test::RecordingView view;
    TMailChecker checker(pop, view);
    const TCheckResult listed = checker.CheckMail(TCheckKind::Requested);
    ASSERT_EQ(listed.Accounts.size(), 1u);
    ASSERT_EQ(listed.Accounts[0].Result, TAccountResult::Checked) << listed.Accounts[0].Reason;
    EXPECT_THAT(Subjects(listed.Rows), ElementsAre("message 1", "message 2"));
    EXPECT_EQ(TAccountHealthBook::Read("alice@x").LoginDelay, 0);  // none before or after the log-in

    // Another client holds the mailbox.
    TNMPOP3 other;
    LogInElsewhere(other, "alice", "secret");

    view.lines.clear();
    const TCheckResult refused = checker.CheckMail(TCheckKind::Requested);
    ASSERT_EQ(refused.Accounts.size(), 1u);
    const TAccountOutcome& outcome = refused.Accounts[0];
    EXPECT_EQ(outcome.Result, TAccountResult::Failed);
    EXPECT_THAT(outcome.Reason, HasSubstr("[IN-USE]"));
    EXPECT_TRUE(outcome.RowsKept);
    EXPECT_THAT(Subjects(refused.Rows), ElementsAre("message 1", "message 2"));
    EXPECT_EQ(refused.Rows[0].UniqueId, listed.Rows[0].UniqueId);
    EXPECT_THAT(view.lines, Contains("Mailbox in use by another client; it is tried again at the next check."));
    EXPECT_THAT(view.lines, Contains("alice@x: 2 messages of the last check kept, not refreshed; it is tried again "
                                     "at the next check"));
    EXPECT_FALSE(MoreMailThanBefore(listed.Rows, refused));

    // Once the other client has gone, the next check lists the mailbox anew.
    other.Disconnect();
    const TCheckResult again = checker.CheckMail(TCheckKind::Requested);
    ASSERT_EQ(again.Accounts.size(), 1u);
    EXPECT_EQ(again.Accounts[0].Result, TAccountResult::Checked) << again.Accounts[0].Reason;
    EXPECT_FALSE(again.Accounts[0].RowsKept);
    EXPECT_EQ(again.Rows.size(), 2u);
}
