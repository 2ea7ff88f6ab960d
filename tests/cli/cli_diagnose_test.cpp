// skywren-cli diagnose, run as the program it is against scripted servers: the report of a
// server that works without CAPA, the failures a server can cause (each with its advice, and
// never with the password or a control character in the output), a name that cannot be
// found, and the command line and accounts file errors.

#include "fakes/scripted_peer.h"
#include "net/known_servers.h"
#include "settings/accounts_file.h"
#include "support/accounts_fixture.h"
#include "support/console_output.h"
#include "support/process_run.h"
#include "support/scoped_language.h"
#include "support/temp_environment.h"

#include <QDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace skywren::test {
namespace {

using testing::HasSubstr;
using testing::Not;

using CliRun = ProcessRun;

// Runs "skywren-cli diagnose" with the given arguments. input goes to standard input, where the
// program reads an access password when the file has one.
CliRun Diagnose(QStringList args, const QByteArray& input = {})
{
    args.prepend("diagnose");
    return RunProcess(QStringLiteral(SKYWREN_CLI_PATH), args, input);
}

// One account record for user bob. The default password "pw" is the one the scripted servers
// expect in "PASS pw".
RawRecord Slot(const std::string& address, const std::string& server, int32_t port, const std::string& password = "pw")
{
    return {address, "bob", ScramblePassword(password), server, port};
}

class CliDiagnose : public testing::Test {
protected:
    // An empty access string writes a file without an access password. Any other string is stored
    // scrambled, and the program then asks for it on standard input.
    void WriteAccounts(const std::vector<RawRecord>& records, const std::string& access = "")
    {
        WriteFileBytes(kAccountsFileName, RawAccountsFile(access.empty() ? "" : ScramblePassword(access), records));
    }
    ScopedWorkDir dir_;
};

// A server from before CAPA: every step is still reported, UIDL and TOP are tried instead of
// looked up, and the plain-text log-in is a warning, not a failure.
TEST_F(CliDiagnose, AServerWithoutCapaIsDiagnosedStepByStep)
{
    ScriptedPeer peer;
    // The script must be met exactly in order. CAPA is refused both before and after log-in, so
    // UIDL and "TOP 1 0" are sent to find out whether they work. LIST 1 then asks for the size of
    // message 1 alone.
    peer.Send("+OK POP3 ready\r\n")
        .Expect("CAPA\r\n")
        .Reply("-ERR unknown command\r\n")
        .Expect("USER bob\r\n")
        .Reply("+OK\r\n")
        .Expect("PASS pw\r\n")
        .Reply("+OK\r\n")
        .Expect("STAT\r\n")
        .Reply("+OK 2 300\r\n")
        .Expect("CAPA\r\n")
        .Reply("-ERR unknown command\r\n")
        .Expect("UIDL\r\n")
        .Reply("+OK\r\n1 a1\r\n2 b2\r\n.\r\n")
        .Expect("TOP 1 0\r\n")
        .Reply("+OK\r\nSubject: x\r\n\r\n.\r\n")
        .Expect("LIST 1\r\n")
        .Reply("+OK 1 100\r\n")
        .Expect("QUIT\r\n")
        .Reply("+OK bye\r\n")
        .ReadUntilClosed();
    peer.Start();
    WriteAccounts({Slot("me@x", "127.0.0.1", peer.Port())});

    const CliRun run = Diagnose({"me@x"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(peer.WaitDone());
    EXPECT_EQ(peer.Failures(), std::vector<std::string>{});
    // The report shows the peer's port, which changes from run to run.
    const std::string port = std::to_string(peer.Port());
    // Appears twice in the expected report, once before and once after log-in.
    const std::string noCapa = "the server does not answer CAPA (-ERR unknown command): it is older than RFC 2449, so "
                               "what it supports is tried instead\n";
    // Every step line starts with a mark padded to eight characters: "ok", "note", "warning" or
    // "FAILED". StartsWith is used because the advice goes on past the text given here.
    EXPECT_THAT(
        run.out,
        testing::StartsWith(
            "Diagnosis of me@x: user bob at 127.0.0.1, port " + port + "\n\n" +
            "ok      Password: from the accounts file\n"
            "ok      Name look-up: 127.0.0.1 is an address: nothing to look up\n"
            "ok      Connection: connected to 127.0.0.1 port " +
            port +
            "\n"
            "ok      Greeting: +OK POP3 ready\n"
            "note    Capabilities before log-in: " +
            noCapa +
            "warning Encryption: none: the server does not offer STLS, so the password goes to it in plain "
            "text, as in the check\n"
            "ok      Log-in: user name and password accepted; the password went in plain text\n"
            "ok      Mailbox: 2 messages, 300 bytes\n"
            "note    Capabilities after log-in: " +
            noCapa +
            "ok      UIDL: supported: 2 unique ids\n"
            "ok      TOP: supported: the header of message 1 was read\n"
            "note    PIPELINING: unknown: the server has no CAPA (the check then asks about one message at a time)\n"
            "ok      Log-out: +OK bye\n\n"
            "Everything the check needs worked.\n\n"
            "What to do:\n"
            "  - Anybody on the way to 127.0.0.1 can read the password."));
    // A working diagnosis writes nothing to standard error.
    EXPECT_EQ(run.err, "");
}

using Texts = std::vector<std::string>;

// What one hostile or failing server does to the diagnosis.
struct FailureCase {
    const char* name;
    // Sets up the scripted peer before Start(). It must end in ReadUntilClosed so the peer stays
    // until the client hangs up.
    std::function<void(ScriptedPeer&)> script;
    // Stored scrambled in the account slot, and what the program sends in PASS.
    std::string password = "pw";
    // Appended after the address, as in --timeout 1 or --timeout=1.
    QStringList options;
    std::vector<std::string> shown;     // in the report
    std::vector<std::string> notShown;  // never in the report
    std::vector<std::string> notSent;   // never sent to the server
    bool stlsKnownBefore = false;       // the server is remembered as offering STLS
    // No case in the table changes this, so every failure case here must exit 3.
    int exitCode = 3;
};

// Lets gtest print a case by its name rather than dumping the bytes of a struct that holds a
// std::function.
void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

// Builds a long text by plain repetition. For example, ("X\r\n", 1200) gives 1200 capability
// lines.
std::string Repeated(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

// Each case names only the members it needs; GCC would warn about every one left out.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
const FailureCase kFailureCases[] = {
    {.name = "PasswordRepeatedByTheServer",
     .script =
         [](ScriptedPeer& p) {
             // The server puts the password into its refusal. The report must mask it as ********
             // and print it nowhere (notShown). The [AUTH] code chooses the advice about a wrong
             // name or password.
             p.Send("+OK\r\n")
                 .Expect("CAPA\r\n")
                 .Reply("-ERR\r\n")
                 .Expect("USER bob\r\n")
                 .Reply("+OK\r\n")
                 .Expect("PASS s3cret-pw\r\n")
                 .Reply("-ERR [AUTH] password s3cret-pw is wrong\r\n")
                 .Expect("QUIT\r\n")
                 .Reply("+OK\r\n")
                 .ReadUntilClosed();
         },
     .password = "s3cret-pw",
     .shown = {"FAILED  Log-in: the server refused the log-in: -ERR [AUTH] password ******** is wrong\n",
               "The server says the user name or the password is wrong ([AUTH])",
               "Check the user name and the password"},
     .notShown = {"s3cret-pw"}},
    {.name = "MailboxInUse",
     .script =
         [](ScriptedPeer& p) {
             // The [IN-USE] code gives the advice about another program being logged in. notShown
             // makes sure the password advice is not given as well.
             p.Send("+OK\r\n")
                 .Expect("CAPA\r\n")
                 .Reply("-ERR\r\n")
                 .Expect("USER bob\r\n")
                 .Reply("+OK\r\n")
                 .Expect("PASS pw\r\n")
                 .Reply("-ERR [IN-USE] mailbox locked\r\n")
                 .Expect("QUIT\r\n")
                 .Reply("+OK\r\n")
                 .ReadUntilClosed();
         },
     .shown = {"FAILED  Log-in: the server refused the log-in: -ERR [IN-USE] mailbox locked\n",
               "another program is logged in to this mailbox"},
     .notShown = {"Check the user name and the password"}},
    {.name = "OAuthOnly",
     .script =
         [](ScriptedPeer& p) {
             // CAPA lists SASL mechanisms and UIDL but not USER. The server refuses USER, so PASS
             // must never be sent, and the advice points to OAuth2 and to the missing USER.
             p.Send("+OK\r\n")
                 .Expect("CAPA\r\n")
                 .Reply("+OK\r\nSASL XOAUTH2 OAUTHBEARER\r\nUIDL\r\n.\r\n")
                 .Expect("USER bob\r\n")
                 .Reply("-ERR [AUTH] Use OAuth\r\n")
                 .Expect("QUIT\r\n")
                 .Reply("+OK\r\n")
                 .ReadUntilClosed();
         },
     .shown = {"ok      Capabilities before log-in: SASL XOAUTH2 OAUTHBEARER, UIDL\n",
               "FAILED  Log-in: the server refused the user name: -ERR [AUTH] Use OAuth\n",
               "The server offers OAuth2 log-ins", "does not list USER"},
     .notSent = {"PASS"}},
    {.name = "EncryptionTakenAway",
     .script =
         [](ScriptedPeer& p) {
             // CAPA has no STLS, while the stored record of known servers says this host and port
             // offered it before (stlsKnownBefore). The program must quit before sending USER.
             p.Send("+OK\r\n")
                 .Expect("CAPA\r\n")
                 .Reply("+OK\r\nUSER\r\n.\r\n")
                 .Expect("QUIT\r\n")
                 .Reply("+OK\r\n")
                 .ReadUntilClosed();
         },
     .shown = {"FAILED  Encryption: 127.0.0.1 offered STLS before and does not now: the password was not sent\n",
               "Somebody between this computer and the server"},
     .notSent = {"USER", "PASS"},
     .stlsKnownBefore = true},
    {.name = "StlsRefused",
     .script =
         [](ScriptedPeer& p) {
             // STLS is offered but refused. The program quits instead of logging in without
             // encryption.
             p.Send("+OK\r\n")
                 .Expect("CAPA\r\n")
                 .Reply("+OK\r\nSTLS\r\nUSER\r\n.\r\n")
                 .Expect("STLS\r\n")
                 .Reply("-ERR not now\r\n")
                 .Expect("QUIT\r\n")
                 .Reply("+OK\r\n")
                 .ReadUntilClosed();
         },
     .shown = {"FAILED  STLS: refused: -ERR not now\n", "Skywren never falls back to plain text"},
     .notSent = {"USER", "PASS"}},
    {.name = "ImapServer",
     .script =
         [](ScriptedPeer& p) {
             // A greeting that does not start with "+OK" ends the diagnosis before CAPA. The
             // program still sends QUIT, and the "* BAD" answer does not change the result.
             p.Send("* OK [CAPABILITY IMAP4rev1] ready\r\n").Expect("QUIT\r\n").Reply("* BAD\r\n").ReadUntilClosed();
         },
     .shown = {"FAILED  Greeting: not a POP3 welcome: * OK [CAPABILITY IMAP4rev1] ready\n", "This is an IMAP server"},
     .notSent = {"CAPA", "USER"}},
    {.name = "TopRefusedAndNoUniqueIds",
     .script =
         [](ScriptedPeer& p) {
             // A refused UIDL is only a warning, but a refused TOP is FAILED. The advice says
             // delete cannot work without unique ids. PIPELINING comes from the second CAPA, after
             // log-in.
             p.Send("+OK\r\n")
                 .Expect("CAPA\r\n")
                 .Reply("+OK\r\nUSER\r\n.\r\n")
                 .Expect("USER bob\r\n")
                 .Reply("+OK\r\n")
                 .Expect("PASS pw\r\n")
                 .Reply("+OK\r\n")
                 .Expect("STAT\r\n")
                 .Reply("+OK 1 10\r\n")
                 .Expect("CAPA\r\n")
                 .Reply("+OK\r\nUSER\r\nPIPELINING\r\n.\r\n")
                 .Expect("UIDL\r\n")
                 .Reply("-ERR no\r\n")
                 .Expect("TOP 1 0\r\n")
                 .Reply("-ERR no TOP here\r\n")
                 .Expect("QUIT\r\n")
                 .Reply("+OK\r\n")
                 .ReadUntilClosed();
         },
     .shown = {"ok      Mailbox: 1 message, 10 bytes\n", "warning UIDL: not supported: -ERR no\n",
               "FAILED  TOP: the header of message 1 could not be read: -ERR no TOP here\n",
               "ok      PIPELINING: offered: the check sends the questions about many messages at once\n",
               "ok      Log-out: +OK\n", "skywren-cli delete cannot delete from it"}},
    {.name = "EscapesFromTheServer",
     .script =
         [](ScriptedPeer& p) {
             p.Send("+OK \x1b]0;owned\x07 \x1b[2J\xc2\x9b\x9b hi\r\n")
                 .Expect("CAPA\r\n")
                 .Reply("+OK\r\n\x1b[31mEVIL\x7f\r\n.\r\n")
                 .Expect("USER bob\r\n")
                 .Reply("+OK\r\n")
                 .Expect("PASS pw\r\n")
                 .Reply("-ERR \x1b[5mno\x01\r\n")
                 .Expect("QUIT\r\n")
                 .Reply("+OK\r\n")
                 .ReadUntilClosed();
         },
     .shown = {"ok      Greeting: +OK \\x1B]0;owned\\x07 \\x1B[2J\\u009B\\x9B hi\n",
               "ok      Capabilities before log-in: \\x1B[31mEVIL\\x7F\n",
               "FAILED  Log-in: the server refused the log-in: -ERR \\x1B[5mno\\x01\n"}},
    {.name = "GreetingTooLong",
     .script = [](ScriptedPeer& p) { p.Send(std::string("+OK ").append(70000, 'A').append("\r\n")).ReadUntilClosed(); },
     .shown = {"FAILED  Greeting: no greeting: Line from the server longer than 65,536 bytes\n",
               "sent what no POP3 server sends"},
     .notSent = {"CAPA"}},
    {.name = "CapabilitiesThatNeverEnd",
     .script =
         [](ScriptedPeer& p) {
             // A capability list of 1200 lines that never gets its closing "." line. The program
             // must stop reading and report that the list does not end, without going on to log
             // in.
             p.Send("+OK\r\n").Expect("CAPA\r\n").Reply("+OK\r\n" + Repeated("X\r\n", 1200)).ReadUntilClosed();
         },
     .shown = {"FAILED  Capabilities before log-in: CAPA failed: The capability list of 127.0.0.1 does not end\n"},
     .notSent = {"USER", "PASS"}},
    {.name = "SilentAfterTheGreeting",
     .script = [](ScriptedPeer& p) { p.Send("+OK\r\n").Expect("CAPA\r\n").ReadUntilClosed(); },
     .options = {"--timeout", "1"},
     .shown = {"FAILED  Capabilities before log-in: CAPA failed: no answer within 1 second\n",
               "a slow server may need a longer --timeout"},
     .notSent = {"USER"}},
    {.name = "SilentFromTheStart",
     .script = [](ScriptedPeer& p) { p.ReadUntilClosed(); },
     .options = {"--timeout=1"},
     .shown = {"FAILED  Greeting: no greeting: no answer within 1 second\n", "took the connection but said nothing"},
     .notSent = {"CAPA"}},
    // Each line comes just within the time-out, for ever: the whole diagnosis has a limit too.
    {.name = "CapabilitiesTrickleIn",
     .script =
         [](ScriptedPeer& p) {
             // Each of the 30 lines comes 600 ms after the last, which is under the 1-second
             // time-out for a single answer. Only the limit on the whole diagnosis stops it, which
             // the report gives as 3 seconds. Without that limit, the segments alone would take 18
             // seconds.
             p.Send("+OK\r\n")
                 .Expect("CAPA\r\n")
                 .Send("+OK\r\n")
                 .SendInSegments(std::vector<std::string>(30, "X\r\n"), std::chrono::milliseconds(600))
                 .ReadUntilClosed();
         },
     .options = {"--timeout", "1"},
     .shown =
         {"FAILED  Capabilities before log-in: CAPA failed: stopped, as the diagnosis took longer than 3 seconds in "
          "all\n",
          "The server answers too slowly"},
     .notSent = {"USER"}},
};
#pragma GCC diagnostic pop

class CliDiagnoseFailures : public CliDiagnose, public testing::WithParamInterface<FailureCase> {};

TEST_P(CliDiagnoseFailures, AreReportedWithAdviceAndNothingUnsafe)
{
    const FailureCase& c = GetParam();
    ScriptedPeer peer;
    c.script(peer);
    peer.Start();
    WriteAccounts({Slot("me@x", "127.0.0.1", peer.Port(), c.password)});
    // Puts the earlier STLS offer into the record before the run. The last check of the test shows
    // that the run did not change it.
    if (c.stlsKnownBefore)
        StoredKnownServers().RememberStls("127.0.0.1", peer.Port());

    const auto started = std::chrono::steady_clock::now();
    const CliRun run = Diagnose(QStringList{"me@x"} + c.options);
    // Fails a diagnosis that ignores its time-outs, where a script would otherwise keep it
    // waiting.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    const std::string report = Unwrapped(run.out);
    for (const std::string& text : c.shown)
        EXPECT_THAT(report, HasSubstr(text));
    for (const std::string& text : c.notShown)
        EXPECT_THAT(report, Not(HasSubstr(text)));
    // FirstControl gives npos when the text has no control character. Escaped makes a failing
    // output readable in the test log.
    EXPECT_EQ(FirstControl(run.out), std::string::npos) << Escaped(run.out);
    EXPECT_EQ(FirstControl(run.err), std::string::npos) << Escaped(run.err);
    // The result is not checked. The wait only gives the client's last bytes time to arrive before
    // Received() is searched for commands that must not be there.
    peer.WaitDone(std::chrono::milliseconds(2000));
    for (const std::string& command : c.notSent)
        EXPECT_THAT(peer.Received(), Not(HasSubstr(command))) << Escaped(peer.Received());
    // What the program remembers about the server is as it was.
    EXPECT_EQ(StoredKnownServers().OffersStls("127.0.0.1", peer.Port()), c.stlsKnownBefore);
}

// Each test is named after its case, as in CliDiagnoseFailures/Table.ImapServer.
INSTANTIATE_TEST_SUITE_P(Table, CliDiagnoseFailures, testing::ValuesIn(kFailureCases),
                         [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(CliDiagnose, ANameThatCannotBeFoundStopsAtTheLookUp)
{
    // Names under .invalid are reserved and never resolve, so the look-up fails without depending
    // on the network.
    WriteAccounts({Slot("me@x", "no-such-host.invalid", 110)});
    const CliRun run = Diagnose({"me@x"});
    EXPECT_EQ(run.exitCode, 3) << run.err;
    EXPECT_THAT(run.out, HasSubstr("FAILED  Name look-up: no address for no-such-host.invalid ("));
    EXPECT_THAT(Unwrapped(run.out), HasSubstr("The server name no-such-host.invalid cannot be found"));
    // After a failed look-up, no connection step is tried or reported.
    EXPECT_THAT(run.out, Not(HasSubstr("Connection")));
}

// A protected file asks for its access password first; an account behind an empty slot is
// diagnosed, with a note that the check never reaches it.
TEST_F(CliDiagnose, AsksForTheAccessPasswordAndNotesAnUnreachableSlot)
{
    // Slot 0 is an empty record and slot 1 is me@x on a port where nothing listens. The file is
    // protected with the access password "open".
    WriteAccounts({RawRecord{}, Slot("me@x", "127.0.0.1", ClosedPort())}, "open");
    // A wrong access password ends with status 4 and prints nothing on standard output.
    CliRun run = Diagnose({"me@x"}, "wrong\n");
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_EQ(run.err, "skywren-cli: Invalid password\n");
    EXPECT_EQ(run.out, "");

    // No input at all, so no password can be read, is also 4.
    run = Diagnose({"me@x"});
    EXPECT_EQ(run.exitCode, 4);

    // With the right password the diagnosis runs and fails at the connection, with status 3 rather
    // than 4.
    run = Diagnose({"me@x"}, "open\n");
    EXPECT_EQ(run.exitCode, 3) << run.err;
    EXPECT_THAT(run.out, HasSubstr("Note: an empty account slot comes before this account"));
    EXPECT_THAT(run.out, HasSubstr("FAILED  Connection: no connection to 127.0.0.1 port"));
    EXPECT_THAT(run.out, HasSubstr("(10061:Connection refused)"));
    EXPECT_THAT(Unwrapped(run.out), HasSubstr("Nothing accepts connections on port"));
}

// The report is the user's to read, in their language: the steps, the socket layer's errors
// and the advice. The step marks, the server's own words, the syntax of the usage and the exit
// status are the same in every language.
TEST_F(CliDiagnose, TheReportIsInTheUsersLanguage)
{
    const struct {
        const char* name;
        // Sets up whatever the account points at and returns its port. The "refused" case hands
        // back a closed port without starting the peer.
        std::function<uint16_t(ScriptedPeer&)> serve;
        std::vector<std::string> german;
        std::vector<std::string> english;
    } cases[] = {
        {"refused",
         [](ScriptedPeer&) { return ClosedPort(); },
         {"Diagnose von me@x: Benutzer bob auf 127.0.0.1, Port ", "ok      Passwort: aus der Kontendatei\n",
          "FAILED  Verbindung: keine Verbindung zu 127.0.0.1 Port ",
          ": Verbindung fehlgeschlagen (10061:Verbindung abgelehnt)\n", "Was zu tun ist:\n", "Auf Port "},
         {"FAILED  Connection: no connection to 127.0.0.1 port ", ": Connection Failed (10061:Connection refused)\n",
          "Nothing accepts connections on port "}},
        {"log-in refused",
         [](ScriptedPeer& peer) {
             peer.Send("+OK POP3 ready\r\n")
                 .Expect("CAPA\r\n")
                 .Reply("+OK\r\nUSER\r\n.\r\n")
                 .Expect("USER bob\r\n")
                 .Reply("+OK\r\n")
                 .Expect("PASS pw\r\n")
                 .Reply("-ERR [AUTH] no\r\n")
                 .Expect("QUIT\r\n")
                 .Reply("+OK\r\n")
                 .ReadUntilClosed();
             // This case starts its own peer, because serve is the only place that knows whether a
             // server is needed.
             peer.Start();
             return peer.Port();
         },
         {"ok      Begrüßung: +OK POP3 ready\n", "ok      Fähigkeiten vor der Anmeldung: USER\n",
          "warning Verschlüsselung: keine: Der Server bietet kein STLS an",
          "FAILED  Anmeldung: der Server lehnte die Anmeldung ab: -ERR [AUTH] no\n",
          "Der Abruf dieses Kontos schlägt fehl: siehe die mit FAILED markierten Schritte.\n",
          "Der Server meldet, dass der Benutzername oder das Passwort falsch ist ([AUTH])."},
         {"ok      Greeting: +OK POP3 ready\n", "FAILED  Log-in: the server refused the log-in: -ERR [AUTH] no\n",
          "The check of this account fails: see the steps marked FAILED.\n",
          "The server says the user name or the password is wrong ([AUTH])."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each language gets a fresh peer and a fresh accounts file, because a scripted peer
        // serves only one conversation. ScopedLanguage sets the language for that one run.
        const auto runIn = [&](const char* language) {
            const ScopedLanguage scoped(language);
            ScriptedPeer peer;
            WriteAccounts({Slot("me@x", "127.0.0.1", c.serve(peer))});
            CliRun run = Diagnose({"me@x"});
            run.out = Unwrapped(run.out);
            return run;
        };
        const CliRun english = runIn("en");
        const CliRun german = runIn("de");
        EXPECT_EQ(english.exitCode, 3) << english.out << english.err;
        // The exit status does not depend on the language.
        EXPECT_EQ(german.exitCode, english.exitCode);
        // Each English text must be missing from the German report, which shows it was translated
        // and not left in English.
        for (const std::string& text : c.english) {
            EXPECT_THAT(english.out, HasSubstr(text));
            EXPECT_THAT(german.out, Not(HasSubstr(text)));
        }
        for (const std::string& text : c.german)
            EXPECT_THAT(german.out, HasSubstr(text)) << german.out;
    }
    // Only "usage:" is in German; the syntax is what the user types.
    const ScopedLanguage german("de");
    // Running without an address gives the usage line.
    const CliRun run = Diagnose({});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "Aufruf: skywren-cli diagnose ADDRESS [--timeout SECONDS]\n");
}

TEST_F(CliDiagnose, AccountsFileProblemsAreOne)
{
    // The working directory has no accounts file yet, so the error names the path the program
    // looked for.
    CliRun run = Diagnose({"me@x"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "skywren-cli: no accounts file at " + AccountsFileName().toStdString() + "\n");

    WriteAccounts({Slot("me@x", "127.0.0.1", 110)});
    const std::string here = QDir::current().absoluteFilePath(kAccountsFileName).toStdString();
    // Addresses must match exactly: ME@x does not find me@x.
    run = Diagnose({"ME@x"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
              "skywren-cli: no account with the address ME@x in " + here + " (skywren-cli accounts list shows them)\n");

    // A file of 1600 zero bytes is reported as corrupt, with its full path, and the status is 1.
    WriteFileBytes(kAccountsFileName, QByteArray(1600, '\0'));
    run = Diagnose({"me@x"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "skywren-cli: " + here + ": Accounts file corrupt.\n");
}

TEST_F(CliDiagnose, AWrongCommandLineIsTwo)
{
    // A valid file is written so that only the command line can be wrong. An empty reason means
    // the usage line is all that standard error holds.
    WriteAccounts({Slot("me@x", "127.0.0.1", 110)});
    // The arguments, and why they are wrong when the command says so before its usage.
    const std::vector<std::pair<QStringList, std::string>> wrong = {
        {{}, ""},
        {{"me@x", "other@x"}, ""},
        {{"--bogus", "me@x"}, ""},
        {{"me@x", "--timeout"}, "skywren-cli: --timeout needs a number of seconds (1 to 86400)\n"},
        {{"me@x", "--timeout", "0"}, "skywren-cli: --timeout takes 1 to 86400 seconds, not 0\n"},
        {{"me@x", "--timeout=86401"}, "skywren-cli: --timeout takes 1 to 86400 seconds, not 86401\n"},
        {{"--timeout", "5"}, ""}};
    // A second address, an unknown option, a missing address, and a time-out outside 1 to 86400 in
    // either the "--timeout N" or the "--timeout=N" form all exit 2 and print nothing on standard
    // output.
    for (const auto& [args, why] : wrong) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const CliRun run = Diagnose(args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, why + "usage: skywren-cli diagnose ADDRESS [--timeout SECONDS]\n");
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
}  // namespace skywren::test
