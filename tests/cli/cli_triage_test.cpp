// skywren-cli's triage before download, run as the program against scripted servers and a
// local HTTPS server: check's warnings column, preview and unsubscribe with their exit statuses.

#include "fakes/pop3_script.h"
#include "fakes/scripted_peer.h"
#include "settings/accounts_file.h"
#include "support/accounts_fixture.h"
#include "support/https_peer.h"
#include "support/process_run.h"
#include "support/temp_environment.h"
#include "support/test_pki.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace skywren::test {
namespace {

using testing::HasSubstr;

ProcessRun Cli(const QStringList& args)
{
    // Unlike a subcommand helper, the arguments go to the program exactly as given.
    return RunProcess(QStringLiteral(SKYWREN_CLI_PATH), args);
}

// Logs bob in to a mailbox whose messages have the unique ids uid-1, uid-2, ...
ScriptedPeer& LogIn(ScriptedPeer& peer, int count)
{
    // Returns the peer, so the caller can chain the commands that follow the unique-id listing.
    return Pop3Script(peer, std::nullopt).Connect(count, 100).Uidl(NumberedIds(count)).Peer();
}

class CliTriage : public testing::Test {
protected:
    // Replaces the accounts file with a single account, me@x, on the given port.
    void WriteAccount(uint16_t port)
    {
        WriteFileBytes(kAccountsFileName,
                       RawAccountsFile("", {{"me@x", "bob", ScramblePassword("pw"), "127.0.0.1", port}}));
    }
    void ExpectScriptRan(ScriptedPeer& peer)
    {
        // WaitDone, then an empty Failures list, shows the client sent every scripted command in
        // order.
        EXPECT_TRUE(peer.WaitDone());
        EXPECT_THAT(peer.Failures(), testing::IsEmpty());
    }
    ScopedWorkDir dir_;
};

}  // namespace

// The first check fetches the headers of both messages. The second script only logs in, lists the
// ids and quits, so the rows must come from what the first check kept.
TEST_F(CliTriage, CheckNamesTheWarningsInTheSeventhColumn)
{
    ScriptedPeer peer;
    // Message 1 carries three traits: dmarc=fail, a display name that is itself an address
    // different from the real sender, and a subject that decodes to text containing U+202E. Accept
    // lets a second connection follow this session.
    LogIn(peer, 2)
        .Expect("TOP 1 0\r\n")
        .Reply("+OK\r\nAuthentication-Results: mx.example; dmarc=fail\r\n"
               "From: \"help@bank.example\" <x@elsewhere.example>\r\nSubject: =?utf-8?Q?Pay=E2=80=AEnow?=\r\n\r\n.\r\n")
        .Expect("LIST 1\r\n")
        .Reply("+OK 1 2048\r\n")
        .Expect("TOP 2 0\r\n")
        .Reply("+OK\r\nFrom: Ann <ann@x.example>\r\nSubject: Lunch\r\n\r\n.\r\n")
        .Expect("LIST 2\r\n")
        .Reply("+OK 2 1024\r\n")
        .Expect("QUIT\r\n")
        .Reply("+OK\r\n")
        .Accept();
    // The next check takes both rows from the kept summaries, their warnings with them.
    LogIn(peer, 2).Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
    peer.Start();
    WriteAccount(peer.Port());
    // With -q, standard output holds only the rows.
    const ProcessRun run = Cli({"check", "-q"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The columns are account, number, sender, subject, size, unique id and warnings. The sizes
    // 2048 and 1024 bytes print as 2.00 Kb and 1.00 Kb. Message 2 has no warnings but keeps its
    // trailing tab.
    EXPECT_EQ(run.out, "me@x\t1\t\"help@bank.example\" <x@elsewhere.example>\tPay\u202Enow\t2.00 Kb\tuid-1\t"
                       "dmarc-fail,display-name-address,bidi-controls\n"
                       "me@x\t2\tAnn <ann@x.example>\tLunch\t1.00 Kb\tuid-2\t\n");
    // This second run uses the second script, so its warnings come from the kept summaries. They
    // appear in the same order as in the text rows, and as [] for a message without any.
    const ProcessRun json = Cli({"check", "-q", "--format", "json"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    EXPECT_THAT(
        json.out,
        HasSubstr("\"uid\":\"uid-1\",\"warnings\":[\"dmarc-fail\",\"display-name-address\",\"bidi-controls\"]}"));
    EXPECT_THAT(json.out, HasSubstr("\"uid\":\"uid-2\",\"warnings\":[]}"));
    ExpectScriptRan(peer);
}

TEST_F(CliTriage, PreviewPrintsTheDecodedTextWithoutRetrievingTheMessage)
{
    ScriptedPeer peer;
    LogIn(peer, 2)
        .Expect("TOP 2 5\r\n")
        .Reply("+OK\r\nFrom: Ann <ann@x.example>\r\nContent-Type: multipart/alternative; boundary=b\r\n\r\n"
               "--b\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>Gr&uuml;&szlig;e</p>\r\n"
               "--b\r\nContent-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: quoted-printable"
               "\r\n\r\nGr=FC=DFe\tund=1B[2J\r\n.\r\n")
        .Expect("QUIT\r\n")
        .Reply("+OK\r\n")
        .ReadUntilClosed();
    peer.Start();
    WriteAccount(peer.Port());
    const ProcessRun run = Cli({"preview", "me@x", "uid-2", "--lines", "5"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The tab becomes a blank on the terminal; the escape is shown as its mark.
    EXPECT_EQ(run.out, "Grüße und␛[2J\n");
    EXPECT_THAT(run.err, HasSubstr("Previewing message 2"));
    ExpectScriptRan(peer);
    // Nothing the server received contains RETR: the preview uses TOP only.
    EXPECT_EQ(peer.Received().find("RETR"), std::string::npos);
}

TEST_F(CliTriage, PreviewOfAMessageThatIsGoneIsThree)
{
    ScriptedPeer peer;
    // The mailbox holds only uid-1, so uid-9 cannot be found. The session still ends with QUIT.
    LogIn(peer, 1).Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
    peer.Start();
    WriteAccount(peer.Port());
    const ProcessRun run = Cli({"preview", "me@x", "uid-9"});
    // A message that is gone gives exit 3 and nothing on standard output.
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(run.err, HasSubstr("Skipping message with unique id uid-9 from account: me@x"));
    ExpectScriptRan(peer);
}

TEST_F(CliTriage, AnUnknownAccountIsOne)
{
    // The account points at a closed port; exit 1 and the unknown name in the error are expected
    // before any server is involved.
    WriteAccount(ClosedPort());
    for (const char* command : {"preview", "unsubscribe"}) {
        const ProcessRun run = Cli({command, "other@x", "uid-1"});
        EXPECT_EQ(run.exitCode, 1) << command << ": " << run.err;
        EXPECT_THAT(run.err, HasSubstr("other@x"));
    }
}

// name becomes the test's name suffix through the lambda given to INSTANTIATE_TEST_SUITE_P.
struct UsageCase {
    const char* name;
    QStringList args;
};

// Reuses CliTriage's work directory and WriteAccount for each parameter.
class CliTriageUsage : public CliTriage, public testing::WithParamInterface<UsageCase> {};

TEST_P(CliTriageUsage, IsTwoAndContactsNoServer)
{
    WriteAccount(ClosedPort());
    const ProcessRun run = Cli(GetParam().args);
    // Each bad command line gives exit 2 and the usage text.
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_THAT(run.err, HasSubstr("usage: skywren-cli "));
}

// The cases cover: preview without an id, a zero or non-numeric --lines, an unknown option, an id
// containing a blank, unsubscribe given --lines, and unsubscribe given two ids.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliTriageUsage,
    testing::Values(UsageCase{"PreviewWithoutId", {"preview", "me@x"}},
                    UsageCase{"PreviewLinesZero", {"preview", "me@x", "uid-1", "--lines", "0"}},
                    UsageCase{"PreviewLinesNotANumber", {"preview", "me@x", "uid-1", "--lines", "x"}},
                    UsageCase{"PreviewUnknownOption", {"preview", "me@x", "uid-1", "--html"}},
                    UsageCase{"PreviewIdWithABlank", {"preview", "me@x", "uid 1"}},
                    UsageCase{"UnsubscribeTakesNoLines", {"unsubscribe", "me@x", "uid-1", "--lines", "3"}},
                    UsageCase{"UnsubscribeTooMany", {"unsubscribe", "me@x", "uid-1", "uid-2"}}),
    [](const auto& info) { return info.param.name; });

TEST_F(CliTriage, UnsubscribePostsOnceToTheListsHttpsAddress)
{
    TestPki pki;
    // TestPki's CA goes into the trust store the child process inherits, so the HTTPS peer's
    // certificate is accepted.
    ScopedTrustStore trust(pki.CaFile(), pki.EmptyDir());  // the program inherits the trust store
    HttpsPeer web(pki.Issue(TestPki::Kind::Valid));
    web.Answer("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    web.Start();
    // The address carries the HTTPS peer's port, which is only known after Start.
    const std::string uri = "https://127.0.0.1:" + std::to_string(web.Port()) + "/u/77";
    ScriptedPeer peer;
    // The header offers a mailto address first and the HTTPS address second. The one-click header
    // makes the program POST to the HTTPS one.
    LogIn(peer, 1)
        .Expect("TOP 1 0\r\n")
        .Reply("+OK\r\nFrom: News <news@shop.example>\r\nList-Id: Weekly <weekly.shop.example>\r\n"
               "List-Unsubscribe: <mailto:leave@shop.example>, <" +
               uri + ">\r\nList-Unsubscribe-Post: List-Unsubscribe=One-Click\r\n\r\n.\r\n")
        .Expect("QUIT\r\n")
        .Reply("+OK\r\n")
        .ReadUntilClosed();
    peer.Start();
    WriteAccount(peer.Port());
    const ProcessRun run = Cli({"unsubscribe", "me@x", "uid-1"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "127.0.0.1 answered 200 OK\n");
    // The list is named from List-Id's display name and id, followed by the host and the POST
    // line.
    EXPECT_THAT(run.err, HasSubstr("Unsubscribing from Weekly (weekly.shop.example) at 127.0.0.1\nPOST " + uri));
    ASSERT_EQ(web.Requests().size(), 1u);
    // Exactly one request, whose body after the blank line is the one-click form value.
    EXPECT_TRUE(web.Requests()[0].ends_with("\r\n\r\nList-Unsubscribe=One-Click"));
    ExpectScriptRan(peer);
}

TEST_F(CliTriage, UnsubscribeByMailOnlySendsNothing)
{
    ScriptedPeer peer;
    // With only a mailto address there is nothing to POST to, so the command stops.
    LogIn(peer, 1)
        .Expect("TOP 1 0\r\n")
        .Reply("+OK\r\nList-Unsubscribe: <mailto:leave@shop.example?subject=leave>\r\n"
               "List-Unsubscribe-Post: List-Unsubscribe=One-Click\r\n\r\n.\r\n")
        .Expect("QUIT\r\n")
        .Reply("+OK\r\n")
        .ReadUntilClosed();
    peer.Start();
    WriteAccount(peer.Port());
    const ProcessRun run = Cli({"unsubscribe", "me@x", "uid-1"});
    // Exit 3, nothing on standard output, and the mailto address repeated in the message.
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(run.err, HasSubstr("skywren-cli: The list takes unsubscriptions by mail only "
                                   "(mailto:leave@shop.example?subject=leave); nothing was sent"));
    ExpectScriptRan(peer);
}

TEST_F(CliTriage, UnsubscribeRefusedByTheHostIsThree)
{
    TestPki pki;
    ScopedTrustStore trust(pki.CaFile(), pki.EmptyDir());
    HttpsPeer web(pki.Issue(TestPki::Kind::Valid));
    // The host answers 400 to the POST.
    web.Answer("HTTP/1.1 400 Bad Request\r\n\r\n");
    web.Start();
    ScriptedPeer peer;
    LogIn(peer, 1)
        .Expect("TOP 1 0\r\n")
        .Reply("+OK\r\nList-Unsubscribe: <https://127.0.0.1:" + std::to_string(web.Port()) +
               "/u>\r\nList-Unsubscribe-Post: List-Unsubscribe=One-Click\r\n\r\n.\r\n")
        .Expect("QUIT\r\n")
        .Reply("+OK\r\n")
        .ReadUntilClosed();
    peer.Start();
    WriteAccount(peer.Port());
    const ProcessRun run = Cli({"unsubscribe", "me@x", "uid-1"});
    // A refusal gives exit 3, yet the host's answer is still printed on standard output.
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.out, "127.0.0.1 answered 400 Bad Request\n");
    ExpectScriptRan(peer);
}

}  // namespace skywren::test
