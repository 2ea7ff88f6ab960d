// The check run against scripted servers that list PIPELINING and servers that do not: the same
// lines, rows and notices both ways, also when an account fails in the middle of its messages;
// and the rows a later check takes from the messages it has listed before.

#include "fakes/pop3_script.h"
#include "fakes/scripted_peer.h"
#include "mail/check_run.h"
#include "pop3/pop3_client.h"
#include "settings/accounts_file.h"
#include "support/accounts_fixture.h"
#include "support/recording_view.h"
#include "support/temp_environment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using namespace skywren;
using test::Pop3Script;
using test::ScriptedPeer;
using testing::ElementsAre;

namespace {

std::string Number(int n)
{
    return std::to_string(n);
}

// One waiting message: its unique id (empty: the listing gives it an id RFC 1939 does not
// allow, which counts as none) and its subject.
struct Message {
    std::string id;
    std::string subject;
};
using Mailbox = std::vector<Message>;

std::string TopReply(const Message& message)
{
    return "+OK\r\nFrom: =?UTF-8?Q?Ann_B=C3=A9?= <ann@x>\r\nSubject: " + message.subject + "\r\nMessage-ID: <" +
           message.subject + "@x>\r\n\r\n.\r\n";
}

// A message's size stays with it when the mailbox is renumbered.
std::string SizeOf(const Message& message)
{
    return Number(static_cast<int>(100 + std::hash<std::string>{}(message.subject) % 100000));
}

// Scripts one session with bob: greeting, CAPA (PIPELINING listed or not), log-in, STAT, CAPA
// again and UIDL, then the summaries of the messages `fetched` names (1-based), and QUIT.
class Session {
public:
    using Capabilities = std::vector<std::string>;

    Session(ScriptedPeer& peer, bool pipelining)
        : peer_(peer), pop3_(peer, pipelining ? Capabilities{"TOP", "UIDL", "PIPELINING"} : Capabilities{"TOP", "UIDL"})
    {
        pop3_.Greet().LogIn();
    }

    // `lines`, when given, is the UIDL listing as the server sends it (after "+OK", before ".").
    Session& List(const Mailbox& mailbox, bool uidl = true, const std::string& lines = {})
    {
        mailbox_ = mailbox;
        pop3_.Stat(static_cast<int>(mailbox.size()), 9999).AnswerCapa();
        if (mailbox.empty())
            return *this;
        std::string listing = "+OK\r\n" + lines;
        for (size_t i = 0; i < mailbox.size() && lines.empty(); ++i)
            listing +=
                Number(static_cast<int>(i + 1)) + " " + (mailbox[i].id.empty() ? "bad id" : mailbox[i].id) + "\r\n";
        peer_.Expect("UIDL\r\n").Reply(uidl ? listing + ".\r\n" : "-ERR no unique ids here\r\n");
        return *this;
    }
    Session& Serve(int n)
    {
        peer_.Expect("TOP " + Number(n) + " 0\r\n")
            .Reply(TopReply(mailbox_.at(static_cast<size_t>(n - 1))))
            .Expect("LIST " + Number(n) + "\r\n")
            .Reply("+OK " + Number(n) + " " + SizeOf(mailbox_.at(static_cast<size_t>(n - 1))) + "\r\n");
        return *this;
    }
    Session& ServeAll()
    {
        for (size_t n = 1; n <= mailbox_.size(); ++n)
            Serve(static_cast<int>(n));
        return *this;
    }
    void Quit() { pop3_.Quit("+OK bye").Peer().ReadUntilClosed(); }
    // The client gives up on the connection: whatever it sends, until it closes.
    void Abandoned() { peer_.ReadUntilClosed(); }
    ScriptedPeer& Peer() { return peer_; }

private:
    ScriptedPeer& peer_;
    Pop3Script pop3_;  // the same capabilities before and after the log-in
    Mailbox mailbox_;
};

Mailbox Messages(int count)
{
    Mailbox mailbox;
    for (int n = 1; n <= count; ++n)
        mailbox.push_back({"uid-" + Number(n), "Message " + Number(n)});
    return mailbox;
}

std::string RowText(const TMessageRow& row)
{
    return row.Account + "|" + Number(row.Number) + "|" + row.From + "|" + row.Subject + "|" + Number(row.Bytes) + "|" +
           row.DisplayFrom + "|" + row.DisplaySubject + "|" + row.UniqueId + "|" + row.MessageId;
}

// What a run left in the view.
struct Outcome {
    std::vector<std::string> lines;
    std::vector<std::string> rows;
};

Outcome OutcomeOf(const test::RecordingView& view)
{
    Outcome outcome{view.lines, {}};
    for (const TMessageRow& row : view.rows)
        outcome.rows.push_back(RowText(row));
    return outcome;
}

class CheckRunPipelineTest : public testing::Test {
protected:
    CheckRunPipelineTest() { pop.TimeOut = 5000; }

    void WriteAccounts(const std::vector<uint16_t>& ports)
    {
        std::vector<test::RawRecord> records;
        for (size_t i = 0; i < ports.size(); ++i)
            records.push_back({"acct" + Number(static_cast<int>(i + 1)) + "@x", "bob", ScramblePassword("pw"),
                               "127.0.0.1", ports[i]});
        test::WriteFileBytes(kAccountsFileName, test::RawAccountsFile("", records));
    }

    test::ScopedWorkDir dir;
    TNMPOP3 pop;
};

// --------------------------------------------------------------------- both ways

struct ServerCase {
    const char* name;
    // The first account's session, after the greeting, CAPA and log-in.
    std::function<void(Session&)> script;
    int rows;            // rows of the first account
    std::string reason;  // why the first account failed; empty when it did not
};

class CheckRunBothWays : public CheckRunPipelineTest, public testing::WithParamInterface<ServerCase> {};

// Each case runs twice, against a server that lists PIPELINING and one that does not, with a
// second account after it: the log, the rows and the notice are the same both ways.
TEST_P(CheckRunBothWays, GivesTheSameLinesRowsAndNotices)
{
    const ServerCase& c = GetParam();
    std::optional<Outcome> outcomes[2];
    for (const bool pipelining : {true, false}) {
        SCOPED_TRACE(pipelining ? "pipelined" : "one at a time");
        ScriptedPeer first;
        Session session(first, pipelining);
        c.script(session);
        first.Start();
        ScriptedPeer second;
        Session(second, pipelining).List({{"only", "Second account"}}).ServeAll().Quit();
        second.Start();
        WriteAccounts({first.Port(), second.Port()});

        test::RecordingView view;
        TMailChecker checker(pop, view);
        checker.CheckMail();

        ASSERT_EQ(view.rows.size(), static_cast<size_t>(c.rows + 1));
        EXPECT_EQ(view.rows.back().Account, "acct2@x");
        for (int i = 0; i < c.rows; ++i)
            EXPECT_EQ(view.rows[static_cast<size_t>(i)].Number, i + 1);
        const auto error = std::find(view.lines.begin(), view.lines.end(), "Error Connecting to acct1@x");
        if (c.reason.empty()) {
            EXPECT_EQ(error, view.lines.end());
        } else {
            ASSERT_NE(error, view.lines.end());
            // The account ends right after the line of the message that failed.
            EXPECT_EQ(error[-1], "Receiving message " + Number(c.rows + 1) + " of 5 ...");
            EXPECT_EQ(error[1], "Reason: " + c.reason);
        }
        EXPECT_FALSE(pop.Connected());
        EXPECT_TRUE(first.WaitDone());
        EXPECT_EQ(first.Failures(), std::vector<std::string>{});
        EXPECT_TRUE(second.WaitDone());
        EXPECT_EQ(second.Failures(), std::vector<std::string>{});
        outcomes[pipelining] = OutcomeOf(view);
    }
    ASSERT_TRUE(outcomes[0] && outcomes[1]);
    EXPECT_EQ(outcomes[1]->lines, outcomes[0]->lines);
    EXPECT_EQ(outcomes[1]->rows, outcomes[0]->rows);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CheckRunBothWays,
    testing::Values(ServerCase{"FiveMessages", [](Session& s) { s.List(Messages(5)).ServeAll().Quit(); }, 5, ""},
                    ServerCase{"EmptyMailbox", [](Session& s) { s.List({}).Quit(); }, 0, ""},
                    ServerCase{"NoUniqueIds", [](Session& s) { s.List(Messages(5), false).ServeAll().Quit(); }, 5, ""},
                    // More messages than go out ahead at once, and than are read between two looks at
                    // the program's events.
                    ServerCase{"ManyMessages", [](Session& s) { s.List(Messages(260)).ServeAll().Quit(); }, 260, ""},
                    ServerCase{"TopRefusedInTheMiddle",
                               [](Session& s) {
                                   s.List(Messages(5)).Serve(1).Serve(2);
                                   s.Peer().Expect("TOP 3 0\r\n").Reply("-ERR no such message\r\n");
                                   s.Abandoned();
                               },
                               2, "-ERR no such message"},
                    ServerCase{"SizeNotANumber",
                               [](Session& s) {
                                   s.List(Messages(5)).Serve(1);
                                   s.Peer().Expect("TOP 2 0\r\n").Reply(TopReply({"uid-2", "Message 2"}));
                                   s.Peer().Expect("LIST 2\r\n").Reply("+OK 2 lots\r\n");
                                   s.Abandoned();
                               },
                               1, "'lots' is not a valid integer value"},
                    ServerCase{"DroppedInsideAHeader",
                               [](Session& s) {
                                   s.List(Messages(5)).Serve(1).Serve(2).Serve(3);
                                   s.Peer().Expect("TOP 4 0\r\n").Reply("+OK\r\nFrom: a@x\r\n").CloseNow();
                               },
                               3, "Connection closed while reading the message header"},
                    ServerCase{"DroppedBetweenMessages",
                               [](Session& s) {
                                   s.List(Messages(5)).Serve(1);
                                   s.Peer().CloseNow();
                               },
                               1, "Connection closed"}),
    [](const auto& info) { return std::string(info.param.name); });

// --------------------------------------------------------------------- kept summaries

// One check of the first account: its mailbox, and the messages the server is asked about.
struct Visit {
    Mailbox mailbox;
    std::vector<int> asked;    // numbers summarised by the server
    bool uidl = true;          // false: the server refuses UIDL
    int dropAfter = 0;         // > 0: the server closes after the replies of that many messages
    std::string listing = {};  // the UIDL lines as sent, when not the mailbox's ids in order
};

struct KeptCase {
    const char* name;
    std::vector<Visit> visits;
};

class CheckRunKeptSummaries : public CheckRunPipelineTest, public testing::WithParamInterface<KeptCase> {};

// Within one program, a check asks the server only about messages whose unique ids it has not
// listed before; every check still shows exactly what a first check of that mailbox shows.
TEST_P(CheckRunKeptSummaries, AskOnlyAboutNewMessagesAndListAsAFirstCheckWould)
{
    const KeptCase& c = GetParam();
    ScriptedPeer peer;
    for (size_t v = 0; v < c.visits.size(); ++v) {
        const Visit& visit = c.visits[v];
        if (v > 0)
            peer.Accept();
        Session session(peer, true);
        session.List(visit.mailbox, visit.uidl, visit.listing);
        int served = 0;
        for (const int n : visit.asked) {
            if (visit.dropAfter > 0 && served == visit.dropAfter)
                break;
            session.Serve(n);
            ++served;
        }
        if (visit.dropAfter > 0)
            peer.CloseNow();
        else
            session.Quit();
    }
    peer.Start();
    WriteAccounts({peer.Port()});
    test::RecordingView view;
    TMailChecker checker(pop, view);

    for (size_t v = 0; v < c.visits.size(); ++v) {
        SCOPED_TRACE("check " + Number(static_cast<int>(v + 1)));
        const Visit& visit = c.visits[v];
        view.lines.clear();
        view.rows.clear();
        checker.CheckMail();
        if (visit.dropAfter > 0) {
            EXPECT_THAT(view.lines, testing::Contains("Error Connecting to acct1@x"));
            continue;
        }

        // The same mailbox checked by a program that has listed nothing before.
        ScriptedPeer fresh;
        Session(fresh, true).List(visit.mailbox, visit.uidl, visit.listing).ServeAll().Quit();
        fresh.Start();
        WriteAccounts({fresh.Port()});
        TNMPOP3 freshPop;
        freshPop.TimeOut = 5000;
        test::RecordingView freshView;
        TMailChecker freshChecker(freshPop, freshView);
        freshChecker.CheckMail();
        WriteAccounts({peer.Port()});

        EXPECT_EQ(OutcomeOf(view).rows, OutcomeOf(freshView).rows);
        EXPECT_EQ(view.lines, freshView.lines);
        EXPECT_TRUE(fresh.WaitDone());
    }
    EXPECT_TRUE(peer.WaitDone());
    EXPECT_EQ(peer.Failures(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Table, CheckRunKeptSummaries,
    testing::Values(
        KeptCase{"Unchanged", {{Messages(3), {1, 2, 3}}, {Messages(3), {}}, {Messages(3), {}}}},
        // b is gone and d is new: a, c and d are renumbered 1, 2, 3.
        KeptCase{"OneGoneOneAdded",
                 {{{{"a", "A"}, {"b", "B"}, {"c", "C"}}, {1, 2, 3}}, {{{"a", "A"}, {"c", "C"}, {"d", "D"}}, {3}}}},
        // An id the server stopped listing is forgotten: should it come back, it is asked about.
        KeptCase{"AForgottenIdIsAskedAboutAgain",
                 {{{{"a", "A"}, {"b", "B"}}, {1, 2}}, {{{"b", "B"}}, {}}, {{{"a", "A2"}, {"b", "B"}}, {1}}}},
        // Without a listing nothing can be matched, and what was kept is forgotten.
        KeptCase{"UidlRefused",
                 {{Messages(2), {1, 2}}, {Messages(2), {1, 2}, false}, {Messages(2), {1, 2}}, {Messages(2), {}}}},
        // An id listed twice cannot say which message it means; a message without an id neither.
        KeptCase{"DuplicateAndMissingIds",
                 {{{{"a", "A1"}, {"a", "A2"}, {"", "None"}, {"b", "B"}}, {1, 2, 3, 4}},
                  {{{"a", "A1"}, {"a", "A2"}, {"", "None"}, {"b", "B"}}, {1, 2, 3}}}},
        // A listing in another order than the numbers is matched by number.
        KeptCase{"ListingOutOfOrder",
                 {{{{"a", "A"}, {"b", "B"}, {"c", "C"}}, {1, 2, 3}, true, 0, "3 c\r\n1 a\r\n2 b\r\n"},
                  {{{"a", "A"}, {"b", "B"}, {"c", "C"}}, {}, true, 0, "3 c\r\n1 a\r\n2 b\r\n"}}},
        // A number listed twice keeps its first id; a number not listed has none, and is asked
        // about every time.
        KeptCase{"NumberListedTwiceAndOneMissing",
                 {{{{"a", "A"}, {"b", "B"}, {"c", "C"}}, {1, 2, 3}, true, 0, "1 a\r\n1 x\r\n3 c\r\n"},
                  {{{"a", "A"}, {"b", "B"}, {"c", "C"}}, {2}, true, 0, "1 a\r\n1 x\r\n3 c\r\n"}}},
        // A check that fails half-way keeps the rows it had listed.
        KeptCase{"AFailedCheckKeepsWhatItListed",
                 {{Messages(4), {1, 2, 3, 4}, true, 2}, {Messages(4), {3, 4}}, {Messages(4), {}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each row carries the id the listing gives its number, whatever the listing's order; a number
// listed twice keeps its first id, and one not listed has none.
TEST_F(CheckRunPipelineTest, RowsTakeTheIdsOfTheirNumbers)
{
    const Mailbox mailbox{{"a", "A"}, {"b", "B"}, {"c", "C"}, {"d", "D"}};
    const std::string listing = "4 d\r\n2 b\r\n1 a\r\n2 x\r\n";
    ScriptedPeer peer;
    Session(peer, true).List(mailbox, true, listing).ServeAll().Quit();
    peer.Accept();
    Session(peer, true).List(mailbox, true, listing).Serve(3).Quit();  // 3 has no id to keep it by
    peer.Start();
    WriteAccounts({peer.Port()});
    test::RecordingView view;
    TMailChecker checker(pop, view);
    for (int check = 1; check <= 2; ++check) {
        SCOPED_TRACE("check " + Number(check));
        view.rows.clear();
        checker.CheckMail();
        std::vector<std::string> rows;
        for (const TMessageRow& row : view.rows)
            rows.push_back(Number(row.Number) + row.Subject + "|" + row.UniqueId);
        EXPECT_THAT(rows, ElementsAre("1 A|a", "2 B|b", "3 C|", "4 D|d"));
    }
    EXPECT_TRUE(peer.WaitDone());
    EXPECT_EQ(peer.Failures(), std::vector<std::string>{});
}

// Two accounts whose servers use the same unique ids: each keeps its own rows.
TEST_F(CheckRunPipelineTest, KeptRowsBelongToTheirOwnMailbox)
{
    ScriptedPeer first;
    ScriptedPeer second;
    Session(first, true).List({{"same", "First"}}).ServeAll().Quit();
    first.Accept();
    Session(first, true).List({{"same", "First"}}).Quit();
    Session(second, true).List({{"same", "Second"}}).ServeAll().Quit();
    second.Accept();
    Session(second, true).List({{"same", "Second"}}).Quit();
    first.Start();
    second.Start();
    WriteAccounts({first.Port(), second.Port()});
    test::RecordingView view;
    TMailChecker checker(pop, view);
    for (int check = 1; check <= 2; ++check) {
        view.rows.clear();
        checker.CheckMail();
        ASSERT_EQ(view.rows.size(), 2u);
        EXPECT_EQ(view.rows[0].Subject, " First");
        EXPECT_EQ(view.rows[1].Subject, " Second");
    }
    EXPECT_TRUE(first.WaitDone());
    EXPECT_EQ(first.Failures(), std::vector<std::string>{});
    EXPECT_TRUE(second.WaitDone());
    EXPECT_EQ(second.Failures(), std::vector<std::string>{});
}

}  // namespace
