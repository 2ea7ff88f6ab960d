// The check run on its own, without a window: scripted servers behind an accounts file, a
// recording view, and the exact lines and rows a run produces and the result it returns.

#include "fakes/pop3_script.h"
#include "fakes/scripted_peer.h"
#include "mail/check_run.h"
#include "pop3/pop3_client.h"
#include "settings/account_health.h"
#include "settings/account_security.h"
#include "settings/accounts_file.h"
#include "support/accounts_fixture.h"
#include "support/recording_view.h"
#include "support/scoped_language.h"
#include "support/temp_environment.h"
#include "support/test_pki.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>

using namespace skywren;
using test::Pop3Script;
using test::ScriptedPeer;
using testing::ElementsAre;

namespace {

std::string Header(const std::string& from, const std::string& subject)
{
    return "From: " + from + "\r\nSubject: " + subject + "\r\nMessage-ID: <" + subject + "@x>\r\n\r\n.\r\n";
}

// A server that logs bob in and lists count messages, then serves their summaries and QUIT
// (answered with quitReply).
void ServeMailbox(ScriptedPeer& peer, const std::vector<std::pair<std::string, std::string>>& messages,
                  const std::string& quitReply = "+OK bye")
{
    Pop3Script pop3(peer);
    pop3.CheckConnect(static_cast<int>(messages.size()), 9999);
    if (!messages.empty()) {
        // Message 1 has the unique id "uid-1", and so on; the last one an id RFC 1939 does not
        // allow (a blank inside), which counts as none.
        std::vector<std::string> ids;
        for (size_t i = 0; i < messages.size(); ++i)
            ids.push_back(i + 1 < messages.size() ? "uid-" + std::to_string(i + 1) : "bad id");
        pop3.Uidl(ids);
    }
    for (size_t i = 0; i < messages.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        peer.Expect("TOP " + n + " 0\r\n")
            .Reply("+OK\r\n" + Header(messages[i].first, messages[i].second))
            .Expect("LIST " + n + "\r\n")
            .Reply("+OK " + n + " " + std::to_string(1000 * (i + 1)) + "\r\n");
    }
    pop3.Quit(quitReply);
    peer.CloseNow();
}

class CheckRunTest : public testing::Test {
protected:
    CheckRunTest() { pop.TimeOut = 5000; }

    void WriteAccounts(const std::vector<test::RawRecord>& records)
    {
        test::WriteFileBytes(kAccountsFileName, test::RawAccountsFile("", records));
    }
    static test::RawRecord AccountAt(const std::string& address, uint16_t port)
    {
        return {address, "bob", ScramblePassword("pw"), "127.0.0.1", port};
    }

    test::ScopedWorkDir dir;
    TNMPOP3 pop;
    test::RecordingView view;
    TMailChecker checker{pop, view};
};

// A translation of the progress line only, as a catalogue would give it.
class ProgressTranslator : public QTranslator {
public:
    explicit ProgressTranslator(QString text) : text_(std::move(text)) {}
    bool isEmpty() const override { return false; }
    QString translate(const char*, const char* source, const char*, int) const override
    {
        return QLatin1String(source) == QLatin1String("Receiving message %1 of %2 ...") ? text_ : QString();
    }

private:
    QString text_;
};

// The progress line in the user's language, the numbers where the translation puts them.
TEST_F(CheckRunTest, ProgressLinesFollowTheTranslation)
{
    const struct {
        const char* translation;
        std::vector<std::string> lines;  // of messages 1 and 2 of 2
    } cases[] = {
        {"Empfange Nachricht %1 von %2 ...", {"Empfange Nachricht 1 von 2 ...", "Empfange Nachricht 2 von 2 ..."}},
        {"%2 total, now %1", {"2 total, now 1", "2 total, now 2"}},
        {"only %2", {"only 1", "only 2"}},  // arg() fills the lowest marker first
        {"%L1 / %L2", {"1 / 2", "2 / 2"}},
        {"no numbers", {"no numbers", "no numbers"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.translation);
        ProgressTranslator translator{QString::fromUtf8(c.translation)};
        QCoreApplication::installTranslator(&translator);
        ScriptedPeer peer;
        ServeMailbox(peer, {{"Ann <ann@x>", "Hello"}, {"Bob <bob@x>", "Hi"}});
        peer.Start();
        WriteAccounts({AccountAt("me@x", peer.Port())});
        view.lines.clear();
        checker.CheckMail();
        QCoreApplication::removeTranslator(&translator);
        std::vector<std::string> progress;
        for (const std::string& line : view.lines)
            if (line.find("Hello") == std::string::npos && line.find('@') == std::string::npos &&
                line.find(':') == std::string::npos && !line.empty())
                progress.push_back(line);
        EXPECT_EQ(progress, c.lines);
        EXPECT_TRUE(peer.WaitDone());
    }
}

TEST_F(CheckRunTest, OneRowPerMessageWithTheLogAndTheResult)
{
    ScriptedPeer peer;
    ServeMailbox(peer, {{"Ann <ann@x>", "Hello"}, {"  Bob <bob@x>", "Re: Hi"}});
    peer.Start();
    WriteAccounts({AccountAt("me@x", peer.Port())});
    const QDateTime now = QDateTime::fromString("2026-12-12T12:00:00Z", Qt::ISODate);
    checker.Now = [now] { return now; };

    const TCheckResult result = checker.CheckMail();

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
                ElementsAre("@@@ - me@x - @@@", "12:00:00 Connecting to: 127.0.0.1",
                            "Warning: password sent unencrypted to 127.0.0.1", "Receiving message 1 of 2 ...",
                            "Receiving message 2 of 2 ...", "12:00:00 Finished.", ""));
    // The result lists the rows the view saw as they came, and how the account fared.
    EXPECT_EQ(result.AccountsFile, TAccountsFileState::Ok);
    ASSERT_EQ(result.Rows.size(), 2u);
    EXPECT_EQ(result.Rows[1].UniqueId, view.rows[1].UniqueId);
    EXPECT_EQ(result.Rows[1].Subject, view.rows[1].Subject);
    ASSERT_EQ(result.Accounts.size(), 1u);
    EXPECT_EQ(result.Accounts[0].Address, "me@x");
    EXPECT_EQ(result.Accounts[0].Result, TAccountResult::Checked);
    EXPECT_EQ(result.Accounts[0].Messages, 2);
    EXPECT_EQ(result.Accounts[0].Health.LastSuccess, now);
    EXPECT_EQ(result.Ended, now);
    EXPECT_TRUE(peer.WaitDone());
    EXPECT_EQ(peer.Failures(), std::vector<std::string>{});
}

TEST_F(CheckRunTest, AFailingAccountIsLoggedAndTheNextAccountIsStillChecked)
{
    ScriptedPeer refusing;
    Pop3Script(refusing).Greet();
    refusing.Expect("USER bob\r\n")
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

    const TCheckResult result = checker.CheckMail();

    ASSERT_EQ(view.rows.size(), 1u);
    EXPECT_EQ(view.rows[0].Account, "second@x");
    EXPECT_THAT(view.lines,
                testing::IsSupersetOf({"Authentification failed, Check you password.", "Error Connecting to first@x"}));
    EXPECT_THAT(view.lines, testing::Contains("12:00:00 Finished."));
    ASSERT_EQ(result.Accounts.size(), 2u);
    EXPECT_EQ(result.Accounts[0].Result, TAccountResult::Failed);
    EXPECT_EQ(result.Accounts[0].Reason, "-ERR wrong password");
    EXPECT_EQ(result.Accounts[0].Messages, 0);
    EXPECT_TRUE(result.Accounts[0].Health.Failing());
    EXPECT_EQ(result.Accounts[0].Health.LastError, "-ERR wrong password");
    EXPECT_EQ(result.Accounts[1].Result, TAccountResult::Checked);
    EXPECT_EQ(result.Accounts[1].Messages, 1);
    EXPECT_EQ(result.Rows.size(), 1u);
    // The view heard of each account as its check ended.
    ASSERT_EQ(view.done.size(), 2u);
    EXPECT_EQ(view.done[0].Address, "first@x");
    EXPECT_EQ(view.done[0].Reason, "-ERR wrong password");
    EXPECT_EQ(view.done[1].Result, TAccountResult::Checked);
    // The handler's cancel ends the retry before it is sent; the component logs out.
    EXPECT_TRUE(refusing.WaitDone());
    EXPECT_EQ(refusing.Failures(), std::vector<std::string>{});
    EXPECT_EQ(refusing.Received(), "CAPA\r\nUSER bob\r\nPASS pw\r\nQUIT\r\n");
}

// A server that falls silent fails its account after the time-out, with the reason; the run
// goes on, and the next run (the next timer tick) checks the same account again.
TEST_F(CheckRunTest, ASilentServerFailsItsAccountAndTheNextRunChecksAgain)
{
    pop.TimeOut = 1000;
    ScriptedPeer silent;
    Pop3Script(silent).Greet();
    silent.Expect("USER bob\r\n")
        .Reply("+OK\r\n")
        .Expect("PASS pw\r\n")
        .ReadUntilClosed()  // no answer to PASS, until the client gives up
        .Accept();
    ServeMailbox(silent, {{"a@x", "back again"}});
    silent.Start();
    ScriptedPeer other;
    ServeMailbox(other, {{"b@x", "other"}});
    other.Start();
    WriteAccounts({AccountAt("me@x", silent.Port()), AccountAt("other@x", other.Port())});

    const auto started = std::chrono::steady_clock::now();
    checker.CheckMail();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
    ASSERT_EQ(view.rows.size(), 1u);
    EXPECT_EQ(view.rows[0].Account, "other@x");
    EXPECT_THAT(view.lines, testing::IsSupersetOf(
                                {"Error Connecting to me@x", "Reason: No answer from the server within 1 second"}));
    EXPECT_FALSE(checker.Running());
    EXPECT_FALSE(pop.Connected());

    view.lines.clear();
    const TCheckResult next = checker.CheckMail();  // what the next tick does
    ASSERT_EQ(next.Rows.size(), 1u);
    EXPECT_EQ(next.Rows[0].Account, "me@x");
    EXPECT_EQ(next.Rows[0].Subject, " back again");
    EXPECT_THAT(view.lines, testing::Contains("12:00:00 Finished."));
    EXPECT_TRUE(silent.WaitDone());
    EXPECT_EQ(silent.Failures(), std::vector<std::string>{});
}

struct ReasonCase {
    const char* name;
    std::string greeting;  // empty: nothing listens
    std::string reason;
    bool closes = false;  // the server closes after its greeting instead of answering QUIT
};

class CheckRunReason : public CheckRunTest, public testing::WithParamInterface<ReasonCase> {};

// The line after "Error Connecting to" says why: the server's reply without its line end and
// with control characters written out, or the socket error.
TEST_P(CheckRunReason, FollowsTheErrorLine)
{
    const ReasonCase& c = GetParam();
    ScriptedPeer peer;
    uint16_t port = test::ClosedPort();
    if (c.closes) {
        peer.Send(c.greeting).CloseNow();
        peer.Start();
        port = peer.Port();
    } else if (!c.greeting.empty()) {
        peer.Send(c.greeting).Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
        peer.Start();
        port = peer.Port();
    }
    WriteAccounts({AccountAt("me@x", port)});
    checker.CheckMail();
    const auto error = std::find(view.lines.begin(), view.lines.end(), "Error Connecting to me@x");
    ASSERT_NE(error, view.lines.end());
    ASSERT_NE(error + 1, view.lines.end());
    EXPECT_EQ(error[1], "Reason: " + c.reason);
}

INSTANTIATE_TEST_SUITE_P(Table, CheckRunReason,
                         testing::Values(ReasonCase{"Refused", "", "Connection Failed (10061:Connection refused)"},
                                         ReasonCase{"ErrGreeting", "-ERR too busy\r\n", "-ERR too busy"},
                                         // No room for QUIT: the server's words, not "Connection closed".
                                         ReasonCase{"ErrGreetingThenClose", "-ERR go away\r\n", "-ERR go away", true},
                                         ReasonCase{"ControlCharacters",
                                                    "-ERR \x1b[2J\x07"
                                                    "bad\tx\rend\r\n",
                                                    "-ERR \\x1B[2J\\x07bad\\tx\\rend"},
                                         ReasonCase{"LongReply", "-ERR " + std::string(300, 'x') + "\r\n",
                                                    "-ERR " + std::string(195, 'x') + "..."}),
                         [](const auto& info) { return std::string(info.param.name); });

// The log is read by the user, in the user's language: a failed connect with its socket error,
// the component's own failures and the time-out are shown in German. The account's health,
// which scripts read, keeps the reason in English.
TEST_F(CheckRunTest, TheReasonIsShownInTheUsersLanguageAndRecordedInEnglish)
{
    const struct {
        const char* name;
        std::function<uint16_t(ScriptedPeer&)> serve;
        std::string shown;
        std::string recorded;
    } cases[] = {
        {"refused", [](ScriptedPeer&) { return test::ClosedPort(); },
         "Verbindung fehlgeschlagen (10061:Verbindung abgelehnt)", "Connection Failed (10061:Connection refused)"},
        {"closed after USER",
         [](ScriptedPeer& peer) {
             Pop3Script(peer).Greet("+OK");
             peer.Expect("USER bob\r\n").CloseNow();
             peer.Start();
             return peer.Port();
         },
         "Verbindung geschlossen", "Connection closed"},
        {"STAT without a count",
         [](ScriptedPeer& peer) {
             Pop3Script(peer).Greet("+OK").LogIn();
             peer.Expect("STAT\r\n").Reply("+OK lots many\r\n").Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
             peer.Start();
             return peer.Port();
         },
         "Die Antwort des Servers auf STAT ist keine Nachrichtenanzahl: +OK lots many",
         "The server's answer to STAT is not a message count: +OK lots many"},
        {"silent",
         [](ScriptedPeer& peer) {
             Pop3Script(peer).Greet("+OK");
             peer.Expect("USER bob\r\n").ReadUntilClosed();
             peer.Start();
             return peer.Port();
         },
         "Keine Antwort vom Server innerhalb von 1 Sekunde", "No answer from the server within 1 second"},
    };
    pop.TimeOut = 1000;
    const test::ScopedLanguage german("de");
    ASSERT_EQ(german.Installed(), "de");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view.lines.clear();
        ScriptedPeer peer;
        WriteAccounts({AccountAt("me@x", c.serve(peer))});
        const TCheckResult result = checker.CheckMail();
        EXPECT_THAT(view.lines, testing::IsSupersetOf(
                                    std::vector<std::string>{"Fehler beim Verbinden mit me@x", "Grund: " + c.shown}));
        ASSERT_EQ(result.Accounts.size(), 1u);
        EXPECT_EQ(result.Accounts[0].ReasonShown(), c.shown);
        EXPECT_EQ(result.Accounts[0].Reason, c.recorded);
        EXPECT_EQ(TAccountHealthBook::Read("me@x").LastError, c.recorded);
    }
}

TEST_F(CheckRunTest, ARefusedLogInGivesTheServersReplyAsTheReason)
{
    ScriptedPeer peer;
    Pop3Script(peer).Greet("+OK");
    peer.Expect("USER bob\r\n")
        .Reply("+OK\r\n")
        .Expect("PASS pw\r\n")
        .Reply("-ERR [AUTH] Invalid credentials\r\n")
        .Expect("QUIT\r\n")
        .Reply("+OK bye\r\n")
        .ReadUntilClosed();
    peer.Start();
    WriteAccounts({AccountAt("me@x", peer.Port())});
    checker.CheckMail();
    EXPECT_THAT(view.lines,
                testing::IsSupersetOf({"Authentification failed, Check you password.", "Error Connecting to me@x",
                                       "Reason: -ERR [AUTH] Invalid credentials"}));
}

// A server that refuses and closes at once leaves the log-out no room: its refusal is still
// the reason.
TEST_F(CheckRunTest, ALogInRefusalFollowedByACloseKeepsTheServersReply)
{
    ScriptedPeer peer;
    Pop3Script(peer).Greet("+OK");
    peer.Expect("USER bob\r\n").Reply("-ERR [IN-USE] go away\r\n").CloseNow();
    peer.Start();
    WriteAccounts({AccountAt("me@x", peer.Port())});
    checker.CheckMail();
    EXPECT_THAT(view.lines,
                testing::IsSupersetOf({"Mailbox in use by another client; it is tried again at the next check.",
                                       "Error Connecting to me@x", "Reason: -ERR [IN-USE] go away"}));
}

// A count the program cannot read is no empty mailbox: the account fails with the answer.
TEST_F(CheckRunTest, AStatAnswerThatIsNoCountFailsTheAccount)
{
    ScriptedPeer peer;
    Pop3Script(peer).Greet("+OK").LogIn();
    peer.Expect("STAT\r\n").Reply("+OK lots many\r\n").Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
    peer.Start();
    WriteAccounts({AccountAt("me@x", peer.Port())});
    checker.CheckMail();
    EXPECT_THAT(view.lines, testing::Not(testing::Contains("No Messages.")));
    EXPECT_THAT(view.lines,
                testing::IsSupersetOf({"Error Connecting to me@x",
                                       "Reason: The server's answer to STAT is not a message count: +OK lots many"}));
    EXPECT_TRUE(view.rows.empty());
    EXPECT_TRUE(peer.WaitDone());
    EXPECT_EQ(peer.Failures(), std::vector<std::string>{});
}

// A check deletes nothing, so a refused QUIT loses nothing: the listing stands, with a line
// that says so, and the account has not failed.
TEST_F(CheckRunTest, ARefusedQuitAfterTheListingIsALogLineNotAFailure)
{
    ScriptedPeer peer;
    ServeMailbox(peer, {{"a@x", "one"}}, "-ERR some deleted messages not removed");
    peer.Start();
    WriteAccounts({AccountAt("me@x", peer.Port())});
    const TCheckResult result = checker.CheckMail();
    ASSERT_EQ(view.rows.size(), 1u);
    EXPECT_THAT(view.lines,
                testing::Contains("The server did not accept the log-out: -ERR some deleted messages not removed"));
    EXPECT_THAT(view.lines, testing::Not(testing::Contains("Error Connecting to me@x")));
    ASSERT_EQ(result.Accounts.size(), 1u);
    EXPECT_EQ(result.Accounts[0].Result, TAccountResult::Checked);
    EXPECT_EQ(result.Rows.size(), 1u);
    EXPECT_FALSE(pop.Connected());
    EXPECT_TRUE(peer.WaitDone());
}

// A tampered accounts file: a user name or password that holds CR LF would send a command of
// its own ("DELE 1"). The account fails before anything is sent; the next one is checked.
TEST_F(CheckRunTest, LineBreaksInAStoredUserNameOrPasswordSendNothing)
{
    ScriptedPeer tampered;
    tampered.Accept().ReadUntilClosed();
    tampered.Start();
    ScriptedPeer good;
    ServeMailbox(good, {{"a@x", "one"}});
    good.Start();
    WriteAccounts({{"user@x", "ok\r\nDELE 1", ScramblePassword("pw"), "127.0.0.1", tampered.Port()},
                   {"pass@x", "bob", ScramblePassword("pw\r\nDELE 1"), "127.0.0.1", tampered.Port()},
                   AccountAt("good@x", good.Port())});
    checker.CheckMail();
    EXPECT_THAT(view.lines,
                testing::IsSupersetOf({"Error Connecting to user@x",
                                       "Reason: The user name contains a line break or a zero byte; nothing was sent",
                                       "Error Connecting to pass@x",
                                       "Reason: The password contains a line break or a zero byte; nothing was sent"}));
    ASSERT_EQ(view.rows.size(), 1u);
    EXPECT_EQ(view.rows[0].Account, "good@x");
    EXPECT_EQ(tampered.Connections(), 0);
    EXPECT_EQ(tampered.Received(), "");
}

TEST_F(CheckRunTest, AnEmptyMailboxSaysSoAndEndsWithQuit)
{
    ScriptedPeer peer;
    ServeMailbox(peer, {});
    peer.Start();
    WriteAccounts({AccountAt("me@x", peer.Port())});
    const TCheckResult result = checker.CheckMail();
    EXPECT_TRUE(view.rows.empty());
    EXPECT_THAT(view.lines, testing::Contains("No Messages."));
    ASSERT_EQ(result.Accounts.size(), 1u);
    EXPECT_EQ(result.Accounts[0].Result, TAccountResult::Checked);
    EXPECT_EQ(result.Accounts[0].Messages, 0);
    EXPECT_TRUE(peer.WaitDone());
    EXPECT_EQ(peer.Failures(), std::vector<std::string>{});
}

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

// Each account's connection is protected as the account's stored choice says, also on a port
// that is neither 110 nor 995.
struct SecurityCase {
    const char* name;
    TSecurityMode stored;
    std::function<void(ScriptedPeer&, const test::TestCertificate&)> script;
    std::string sent;    // everything the client sent (inside TLS where there is TLS)
    std::string reason;  // empty: the account is checked
    bool plainText;      // the log warns of the password sent unencrypted
};

class CheckRunSecurity : public CheckRunTest, public testing::WithParamInterface<SecurityCase> {};

TEST_P(CheckRunSecurity, TheAccountsStoredChoiceIsUsed)
{
    const SecurityCase& c = GetParam();
    test::TestPki pki;
    test::ScopedTrustStore trust(pki.CaFile(), pki.EmptyDir());
    const test::TestCertificate certificate = pki.Issue(test::TestPki::Kind::Valid);
    ScriptedPeer peer;
    c.script(peer, certificate);
    peer.Start();
    WriteAccounts({AccountAt("me@x", peer.Port())});
    TAccountSecurity::Write("me@x", c.stored);

    const TCheckResult result = checker.CheckMail();

    ASSERT_TRUE(peer.WaitDone());
    EXPECT_EQ(peer.Failures(), std::vector<std::string>{});
    EXPECT_EQ(peer.Received(), c.sent);
    ASSERT_EQ(result.Accounts.size(), 1u);
    if (c.reason.empty()) {
        EXPECT_EQ(result.Accounts[0].Result, TAccountResult::Checked);
    } else {
        EXPECT_EQ(result.Accounts[0].Result, TAccountResult::Failed);
        EXPECT_EQ(result.Accounts[0].Reason, c.reason);
    }
    EXPECT_EQ(testing::Value(view.lines, testing::Contains("Warning: password sent unencrypted to 127.0.0.1")),
              c.plainText);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CheckRunSecurity,
    testing::Values(
        // Plain text as chosen: no CAPA, no STLS.
        SecurityCase{"None", TSecurityMode::None,
                     [](ScriptedPeer& p, const test::TestCertificate&) {
                         p.Send("+OK ready\r\n");
                         Pop3Script(p).LogIn().Stat(0, 0).Quit().Peer().CloseNow();
                     },
                     "USER bob\r\nPASS pw\r\nSTAT\r\nQUIT\r\n", "", true},
        // Automatic on a plain port asks CAPA, and logs in in plain text where STLS is not offered.
        SecurityCase{"Automatic", TSecurityMode::Automatic,
                     [](ScriptedPeer& p, const test::TestCertificate&) {
                         Pop3Script(p).CheckConnect(0, 0).Quit().Peer().CloseNow();
                     },
                     "CAPA\r\nUSER bob\r\nPASS pw\r\nSTAT\r\nCAPA\r\nQUIT\r\n", "", true},
        // STLS as chosen, to a server that does not know it: nothing of the log-in is sent.
        SecurityCase{"StlsWhereTheServerHasNone", TSecurityMode::Stls,
                     [](ScriptedPeer& p, const test::TestCertificate&) {
                         p.Send("+OK ready\r\n").Expect("STLS\r\n").Reply("-ERR unknown command\r\n");
                         Pop3Script(p).Quit().Peer().ReadUntilClosed();
                     },
                     "STLS\r\nQUIT\r\n", "127.0.0.1 refused to encrypt the connection: -ERR unknown command", false},
        // TLS from the first byte on a port that is not 995: the handshake comes before the
        // greeting, and the whole conversation goes inside it.
        SecurityCase{"TlsOnAnyPort", TSecurityMode::Tls,
                     [](ScriptedPeer& p, const test::TestCertificate& certificate) {
                         p.StartTls(certificate.CertFile.toStdString(), certificate.KeyFile.toStdString());
                         Pop3Script(p).CheckConnect(0, 0).Quit().Peer().CloseNow();
                     },
                     "CAPA\r\nUSER bob\r\nPASS pw\r\nSTAT\r\nCAPA\r\nQUIT\r\n", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct FileCase {
    const char* name;
    int bytes;  // -1: no file
    TAccountsFileState state;
    const char* message;
};

class CheckRunAccountsFile : public CheckRunTest, public testing::WithParamInterface<FileCase> {};

TEST_P(CheckRunAccountsFile, IsTheResultAndNothingIsChecked)
{
    if (GetParam().bytes >= 0)
        test::WriteFileBytes(kAccountsFileName, QByteArray(GetParam().bytes, '\0'));
    const TCheckResult result = checker.CheckMail();
    EXPECT_EQ(result.AccountsFile, GetParam().state);
    // The designed text, then where the accounts belong and that the file is no text.
    EXPECT_EQ(AccountsFileMessage(result.AccountsFile),
              std::string(GetParam().message) + "\r\n\r\nSkywren keeps the accounts in " +
                  AccountsFileName().toStdString() +
                  ", a binary file: enter them under Settings or with \"skywren-cli accounts add\", not in an editor.");
    EXPECT_TRUE(result.Rows.empty());
    EXPECT_TRUE(result.Accounts.empty());
    EXPECT_TRUE(view.lines.empty());
    EXPECT_FALSE(checker.Running());
}

INSTANTIATE_TEST_SUITE_P(
    Files, CheckRunAccountsFile,
    testing::Values(FileCase{"Missing", -1, TAccountsFileState::Missing, kMsgErrorReadingFile},
                    FileCase{"OneByte", 1, TAccountsFileState::Damaged, kMsgFileCorrupted},
                    FileCase{"ShortOfOneRecord", 159, TAccountsFileState::Damaged, kMsgFileCorrupted},
                    FileCase{"TenRecords", 1600, TAccountsFileState::Damaged, kMsgFileCorrupted},
                    FileCase{"TwelveRecords", 1920, TAccountsFileState::Damaged, kMsgFileCorrupted}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CheckRunTest, AProgramThatIsEndingStopsBeforeTheNextAccount)
{
    ScriptedPeer peer;
    ServeMailbox(peer, {{"a@x", "one"}});
    peer.Start();
    WriteAccounts({AccountAt("me@x", peer.Port()), AccountAt("next@x", test::ClosedPort())});
    view.terminating = false;
    pop.OnDisconnect = [this](QObject*) { view.terminating = true; };
    const TCheckResult result = checker.CheckMail();
    EXPECT_EQ(view.rows.size(), 1u);
    ASSERT_EQ(result.Accounts.size(), 1u);  // the one worked through
    EXPECT_THAT(view.lines, testing::Not(testing::Contains("@@@ - next@x - @@@")));
}

}  // namespace
