// The check run against a real Dovecot, which lists PIPELINING: the same lines and rows with the
// commands sent ahead as one message at a time, and a later check in the same program that asks
// only about the message that arrived meanwhile, yet lists what a first check lists.

#include "integration/dovecot_test.h"
#include "mail/check_run.h"
#include "pop3/pop3_client.h"
#include "settings/accounts_file.h"
#include "support/accounts_fixture.h"
#include "support/recording_view.h"
#include "support/temp_environment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace skywren;
using skywren::test::DovecotServer;

namespace {

std::vector<std::string> RowTexts(const test::RecordingView& view)
{
    std::vector<std::string> rows;
    for (const TMessageRow& row : view.rows)
        rows.push_back(row.Account + "|" + std::to_string(row.Number) + "|" + row.From + "|" + row.Subject + "|" +
                       std::to_string(row.Bytes) + "|" + row.DisplayFrom + "|" + row.DisplaySubject + "|" +
                       row.UniqueId + "|" + row.MessageId);
    return rows;
}

class CheckRunPipelineDovecot : public test::DovecotTest {
protected:
    void SetUp() override
    {
        DovecotTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(server.Start({{"alice", "secret"}})) << server.Error().toStdString();
        for (const QString& sample : DovecotServer::SampleNames())
            ASSERT_TRUE(server.AddMessage("alice", DovecotServer::Sample(sample))) << server.Error().toStdString();
        WriteAccounts({Slot("alice@x", "alice", "secret")});
    }

    // One check by a program that has listed nothing before.
    test::RecordingView FirstCheck(bool pipelining)
    {
        TNMPOP3 pop;
        pop.TimeOut = 20000;
        pop.Pipelining = pipelining;
        test::RecordingView view;
        TMailChecker checker(pop, view);
        checker.CheckMail();
        return view;
    }
};

TEST_F(CheckRunPipelineDovecot, TheSameLinesAndRowsPipelinedAndOneAtATime)
{
    const test::RecordingView pipelined = FirstCheck(true);
    const test::RecordingView stepwise = FirstCheck(false);
    ASSERT_EQ(pipelined.rows.size(), static_cast<size_t>(DovecotServer::SampleNames().size()));
    EXPECT_THAT(pipelined.lines, testing::Contains("12:00:00 Finished."));
    EXPECT_EQ(pipelined.lines, stepwise.lines);
    EXPECT_EQ(RowTexts(pipelined), RowTexts(stepwise));
}

TEST_F(CheckRunPipelineDovecot, ALaterCheckAsksOnlyAboutNewMessages)
{
    TNMPOP3 pop;
    pop.TimeOut = 20000;
    int summarised = 0;
    pop.OnRetrieveStart = [&](QObject*) { ++summarised; };
    test::RecordingView view;
    TMailChecker checker(pop, view);
    checker.CheckMail();
    const int count = DovecotServer::SampleNames().size();
    ASSERT_EQ(view.rows.size(), static_cast<size_t>(count));
    EXPECT_EQ(summarised, count);

    // Unchanged: nothing is asked, the same rows.
    const std::vector<std::string> before = RowTexts(view);
    std::vector<std::string> firstIds;
    for (const TMessageRow& row : view.rows)
        firstIds.push_back(row.UniqueId);
    summarised = 0;
    view.rows.clear();
    checker.CheckMail();
    EXPECT_EQ(summarised, 0);
    EXPECT_EQ(RowTexts(view), before);

    // The second message deleted and a new one arrived: the rest are renumbered, and only the
    // new one is asked about.
    TNMPOP3 other;
    LogInElsewhere(other, "alice", "secret");
    other.DeleteMessage(2);
    other.Disconnect();
    ASSERT_TRUE(server.AddMessage("alice", DovecotServer::Sample("plain.eml")));
    summarised = 0;
    view.lines.clear();
    view.rows.clear();
    checker.CheckMail();
    EXPECT_EQ(summarised, 1);
    const test::RecordingView fresh = FirstCheck(true);
    EXPECT_EQ(view.lines, fresh.lines);
    EXPECT_EQ(RowTexts(view), RowTexts(fresh));
    ASSERT_EQ(view.rows.size(), static_cast<size_t>(count));
    EXPECT_EQ(view.rows[1].UniqueId, firstIds[2]);
    EXPECT_EQ(view.rows[1].Number, 2);
}

}  // namespace
