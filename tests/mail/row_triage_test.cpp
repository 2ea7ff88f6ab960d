// The rows of a check run carry what the header says about the sender and the list: the
// warnings and the unsubscribe offer, also on the rows a later check takes from the kept ones
// on disk.

#include "fakes/pop3_script.h"
#include "fakes/scripted_peer.h"
#include "mail/check_run.h"
#include "mail/kept_summaries.h"
#include "pop3/pop3_client.h"
#include "settings/accounts_file.h"
#include "support/accounts_fixture.h"
#include "support/recording_view.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

using namespace skywren;
using test::Pop3Script;
using test::ScriptedPeer;

namespace {

const std::vector<std::string> kHeaders = {
    "Authentication-Results: mx.example.net; spf=fail smtp.mailfrom=bank.example; dmarc=fail\r\n"
    "From: \"service@bank.example\" <x@elsewhere.example>\r\nSubject: Verify\r\n\r\n.\r\n",
    "From: News <news@shop.example>\r\nSubject: Weekly\r\nList-Id: Weekly <weekly.shop.example>\r\n"
    "List-Unsubscribe: <mailto:leave@shop.example>, <https://shop.example/u/9>\r\n"
    "List-Unsubscribe-Post: List-Unsubscribe=One-Click\r\n\r\n.\r\n"};

void LogIn(ScriptedPeer& peer)
{
    Pop3Script(peer).CheckConnect(2, 9999).Uidl({"u1", "u2"});
}

}  // namespace

TEST(RowTriage, RowsCarryWarningsAndTheOfferAlsoWhenKept)
{
    test::ScopedWorkDir dir;
    ScriptedPeer peer;
    LogIn(peer);
    for (int n = 1; n <= 2; ++n)
        peer.Expect("TOP " + std::to_string(n) + " 0\r\n")
            .Reply("+OK\r\n" + kHeaders[static_cast<size_t>(n - 1)])
            .Expect("LIST " + std::to_string(n) + "\r\n")
            .Reply("+OK " + std::to_string(n) + " 500\r\n");
    Pop3Script(peer).Quit();
    peer.Accept();
    // The second check asks for no header: both rows are kept.
    LogIn(peer);
    Pop3Script(peer).Quit();
    peer.CloseNow();
    peer.Start();
    test::WriteFileBytes(kAccountsFileName, test::RawAccountsFile("", {{"me@x", "bob", ScramblePassword("pw"),
                                                                        "127.0.0.1", peer.Port()}}));

    // The second check is another program's (a new process): it takes the rows from disk.
    for (int check = 0; check < 2; ++check) {
        TNMPOP3 pop;
        pop.TimeOut = 5000;
        test::RecordingView view;
        TMailChecker checker(pop, view);
        checker.CheckMail();
        ASSERT_EQ(view.rows.size(), 2u) << "check " << check;
        EXPECT_EQ(WarningNames(view.rows[0].Warnings), "dmarc-fail,spf-fail,display-name-address");
        EXPECT_FALSE(view.rows[0].Unsubscribe.Offered());
        EXPECT_EQ(WarningNames(view.rows[1].Warnings), "");
        EXPECT_TRUE(view.rows[1].Unsubscribe.CanPost());
        EXPECT_EQ(view.rows[1].Unsubscribe.Https, "https://shop.example/u/9");
        EXPECT_EQ(view.rows[1].Unsubscribe.Mailto, "mailto:leave@shop.example");
        EXPECT_EQ(view.rows[1].Unsubscribe.ListName, "Weekly (weekly.shop.example)");
    }
    EXPECT_TRUE(peer.WaitDone());
    EXPECT_EQ(peer.Failures(), std::vector<std::string>{});
}

TEST(RowTriage, TheKeptFileHoldsWarningsAndOffers)
{
    TMessageRow row;
    row.UniqueId = "u1";
    row.Warnings = {{kWarnDmarcFail, "mx reports dmarc=fail"}, {kWarnBidiControls, std::string("a\0b", 3)}};
    row.Unsubscribe.Https = "https://shop.example/u/9";
    row.Unsubscribe.Mailto = "mailto:leave@shop.example";
    row.Unsubscribe.ListName = "Weekly";
    row.Unsubscribe.OneClick = true;
    TMessageRow plain;
    plain.UniqueId = "u2";
    std::unordered_map<std::string, TMessageRow> rows = {{"u1", row}, {"u2", plain}};
    const QByteArray bytes = TKeptSummaries::Encode("box", rows);
    std::unordered_map<std::string, TMessageRow> read;
    ASSERT_TRUE(TKeptSummaries::Decode(bytes, "box", read));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read["u1"].Warnings, row.Warnings);
    EXPECT_EQ(read["u1"].Unsubscribe, row.Unsubscribe);
    EXPECT_TRUE(read["u2"].Warnings.empty());
    EXPECT_EQ(read["u2"].Unsubscribe, TUnsubscribeOffer{});
}
