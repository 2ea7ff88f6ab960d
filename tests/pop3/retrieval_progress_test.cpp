// The progress of RetrieveMessage: when it is reported (each percent of a size the RETR reply
// names, every so often when it names none, once for the whole message) and what it says.

#include "fakes/pop3_script.h"
#include "fakes/scripted_peer.h"
#include "pop3/pop3_client.h"
#include "pop3/progress_meter.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace skywren;
using test::Pop3Script;
using test::ScriptedPeer;
using Ms = std::chrono::milliseconds;

namespace {

using Report = std::pair<std::int64_t, std::int64_t>;  // received, size

// A message of `lines` body lines of 100 bytes each, line end included.
std::string Message(int lines)
{
    std::string text = "Subject: big\r\n\r\n";
    for (int i = 0; i < lines; ++i)
        text += std::string(98, static_cast<char>('a' + i % 26)) + "\r\n";
    return text;
}

class RetrievalProgress : public testing::Test {
protected:
    RetrievalProgress()
    {
        pop.Host = "127.0.0.1";
        pop.Port = peer.Port();
        pop.TimeOut = 10000;
        pop.UserID = "bob";
        pop.Password = "pw";
        pop.SetAttachFilePath(sandbox.path().toStdString());
        pop.OnRetrieveProgress = [this](std::int64_t received, std::int64_t size) {
            reports.emplace_back(received, size);
        };
        Pop3Script(peer).Connect(1, 100).Peer().Expect("RETR 1\r\n");
    }

    void Retrieve()
    {
        peer.Expect("QUIT\r\n").Reply("+OK\r\n");
        peer.Start();
        pop.Connect();
        pop.RetrieveMessage(1);
        pop.Disconnect();
        EXPECT_TRUE(peer.WaitDone());
        EXPECT_EQ(peer.Failures(), std::vector<std::string>{});
    }

    QTemporaryDir sandbox;
    ScriptedPeer peer;
    TNMPOP3 pop;
    std::vector<Report> reports;
};

}  // namespace

TEST(ProgressMeter, AKnownSizeIsReportedOncePerPercent)
{
    TProgressMeter meter;
    meter.Start(1000);
    EXPECT_EQ(meter.Size(), 1000);
    const struct {
        std::int64_t received;
        bool due;
    } steps[] = {{0, false},  {9, false}, {10, true},  {11, false},  {19, false},   {20, true},   {55, true},
                 {59, false}, {60, true}, {999, true}, {1000, true}, {1500, false}, {5000, false}};
    for (const auto& k : steps)
        EXPECT_EQ(meter.Due(k.received), k.due) << k.received;

    // A size below 100 bytes: every byte is a percent or more.
    meter.Start(3);
    EXPECT_TRUE(meter.Due(1));
    EXPECT_TRUE(meter.Due(2));
    EXPECT_TRUE(meter.Due(3));
    EXPECT_FALSE(meter.Due(4));

    const struct {
        std::int64_t received, size, percent;
    } percents[] = {{0, 1000, 0},      {9, 1000, 0},      {10, 1000, 1}, {999, 1000, 99},
                    {1000, 1000, 100}, {7000, 1000, 100}, {5, 0, 100},   {1LL << 40, (1LL << 40) + 1, 99}};
    for (const auto& k : percents)
        EXPECT_EQ(TProgressMeter::Percent(k.received, k.size), k.percent) << k.received << "/" << k.size;
}

TEST_F(RetrievalProgress, ASizeInTheReplyIsReportedEachPercentThenTheWhole)
{
    const std::string message = Message(200);  // 20,016 bytes, then ".\r\n"
    const std::int64_t size = static_cast<std::int64_t>(message.size());
    peer.Reply("+OK " + std::to_string(size) + " octets\r\n" + message + ".\r\n");
    Retrieve();

    ASSERT_GE(reports.size(), 2u);
    // Each report but the last: the reply's size, and a percent of it the one before did not reach.
    std::int64_t lastPercent = -1, lastReceived = 0;
    for (size_t i = 0; i + 1 < reports.size(); ++i) {
        EXPECT_EQ(reports[i].second, size);
        const std::int64_t percent = TProgressMeter::Percent(reports[i].first, size);
        EXPECT_GT(percent, lastPercent) << i;
        EXPECT_GT(reports[i].first, lastReceived) << i;
        lastPercent = percent;
        lastReceived = reports[i].first;
    }
    EXPECT_LE(reports.size(), 101u);
    EXPECT_GE(reports.size(), 90u);  // 100-byte lines: nearly every percent of 20 kB is seen
    // The whole message with its "." line, as its own size.
    EXPECT_EQ(reports.back(), Report(size + 3, size + 3));
    EXPECT_EQ(pop.MailMessage().RawLines.Count(), 200);
}

TEST_F(RetrievalProgress, WithoutASizeItIsReportedNowAndThenAndTheWholeAtTheEnd)
{
    // 40 kB, a pause longer than the report interval, 40 kB more: one report in between.
    const std::string message = Message(800);
    const size_t half = message.size() / 2 - (message.size() / 2) % 100 + 16;  // after a line
    peer.Reply("+OK message follows\r\n" + message.substr(0, half))
        .Delay(Ms(TProgressMeter::kUnknownSizeIntervalMs + 150))
        .Reply(message.substr(half) + ".\r\n");
    Retrieve();

    const std::int64_t whole = static_cast<std::int64_t>(message.size()) + 3;
    ASSERT_GE(reports.size(), 2u);
    for (size_t i = 0; i + 1 < reports.size(); ++i) {
        EXPECT_EQ(reports[i].second, 0) << i;  // no size named
        EXPECT_LT(reports[i].first, whole) << i;
    }
    EXPECT_LE(reports.size(), 4u);
    EXPECT_EQ(reports.back(), Report(whole, whole));
}

TEST_F(RetrievalProgress, EachLineOfASmallMessageIsAPercentAndACutOneEndsShortOfTheWhole)
{
    // 16 + 2 + 7 bytes and the "." line: each line is many percent of 28 bytes, and the last
    // report, at 100%, is the whole message already.
    peer.Reply("+OK 28 octets follow\r\nSubject: small\r\n\r\nHello\r\n.\r\n");
    Retrieve();
    EXPECT_EQ(reports, (std::vector<Report>{{16, 28}, {18, 28}, {25, 28}, {28, 28}}));

    // Cut short: the last report is not the whole message.
    ScriptedPeer cut;
    Pop3Script(cut).Connect(1, 100).Peer().Expect("RETR 1\r\n").Reply("+OK 20000 octets\r\n" + Message(100)).CloseNow();
    cut.Start();
    reports.clear();
    pop.Port = cut.Port();
    pop.Connect();
    EXPECT_THROW(pop.RetrieveMessage(1), ESockError);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().second, 20000);
    EXPECT_LT(reports.back().first, 20000);
}
