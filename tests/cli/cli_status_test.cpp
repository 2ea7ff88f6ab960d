// skywren-cli status with no window program to ask (no session bus at all): it makes one
// check of its own, prints one line in the chosen format, and exits as check would.

#include "fakes/pop3_script.h"
#include "fakes/scripted_peer.h"
#include "settings/accounts_file.h"
#include "support/accounts_fixture.h"
#include "support/process_run.h"
#include "support/temp_environment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace skywren::test {
namespace {

// Prepends the subcommand so each test passes only the status options. The arguments are taken by
// value, so the caller's list is left as it was. Returns the built program's exit code, standard
// output and standard error as RunProcess gathers them.
ProcessRun Status(QStringList args)
{
    args.prepend("status");
    return RunProcess(QStringLiteral(SKYWREN_CLI_PATH), args);
}

// A server with `count` messages (Ann's "Hello") for the user bob.
void Serve(ScriptedPeer& peer, int count)
{
    // The caller starts the peer afterwards, and the Expect/Reply pairs must follow the order in
    // which the client sends its commands. The tests call this only with 0 or 1, so one UIDL row
    // is enough.
    Pop3Script(peer, std::nullopt).Connect(count, 100);
    if (count > 0) {
        // An empty mailbox gets no UIDL, TOP or LIST in the script, so the session goes straight
        // from the log-in to QUIT. The size that LIST gives is the one a row would show.
        peer.Expect("UIDL\r\n").Reply("+OK\r\n1 uid-one\r\n.\r\n");
        peer.Expect("TOP 1 0\r\n")
            .Reply("+OK\r\nFrom: Ann <ann@x>\r\nSubject: Hello\r\n.\r\n")
            .Expect("LIST 1\r\n")
            .Reply("+OK 1 2048\r\n");
    }
    // ReadUntilClosed keeps the session open until the client hangs up, so that WaitDone reports a
    // finished session.
    peer.Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
}

RawRecord Slot(const std::string& address, uint16_t port)
{
    // The user, password and loopback server are the same for every account. Only the address and
    // port vary, so a test can put a failing account and a working one side by side.
    return {address, "bob", ScramblePassword("pw"), "127.0.0.1", port};
}

QJsonObject JsonOf(const std::string& line)
{
    // If the line is not a JSON object, fromJson gives a null document and object() an empty
    // object. Field lookups then yield empty strings and 0, and the expectations fail rather than
    // crash.
    return QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
}

// Each test gets its own work directory for the accounts file, plus a session bus address that
// cannot be reached, which the child process inherits.
class CliStatus : public testing::Test {
protected:
    // No session bus: nothing runs that status could ask.
    void SetUp() override
    {
        // qgetenv returns a null byte array when the variable is unset, so TearDown can tell
        // "unset" from "set but empty".
        bus_ = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        // The path does not exist, so the program finds no window program to ask and must make its
        // own check.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/skywren-test-bus");
    }
    void TearDown() override
    {
        // If the variable was unset before, it is removed again; putting back an empty value would
        // leave it set.
        if (bus_.isNull())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", bus_);
    }
    void WriteAccounts(const std::vector<RawRecord>& records)
    {
        // The file is rewritten each time, so each loop iteration's account points at that
        // iteration's peer.
        WriteFileBytes(kAccountsFileName, RawAccountsFile("", records));
    }
    ScopedWorkDir dir_;
    QByteArray bus_;
};

// With one waiting message, every format prints exactly one line and exits 0. Each line is matched
// byte for byte, including its newline.
TEST_F(CliStatus, OwnCheckInEveryFormat)
{
    const struct {
        QStringList args;
        std::string out;
    } cases[] = {
        {{}, "1\n"},
        {{"--format", "plain"}, "1\n"},
        {{"--format=polybar"}, "1\n"},
        {{"--format", "waybar"},
         R"({"alt":"new","class":"new","text":"1","tooltip":"Skywren by Varrow\n1 message waiting"})"
         "\n"},
        {{"--watch", "--hide-zero"}, "1\n"},  // no bus to follow: the one line, and done
    };
    // Each case needs a fresh peer, because a peer serves the one scripted session. The accounts
    // file is rewritten to the new port.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        ScriptedPeer peer;
        Serve(peer, 1);
        peer.Start();
        WriteAccounts({Slot("me@x", peer.Port())});
        const ProcessRun run = Status(c.args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_TRUE(peer.WaitDone());
        EXPECT_EQ(peer.Failures(), std::vector<std::string>{});
        // Exactly one connection: status checks once, even with --watch, when there is no bus to
        // follow.
        EXPECT_EQ(peer.Connections(), 1);
    }

    // JSON is checked field by field rather than as a fixed string, because its times change from
    // run to run.
    ScriptedPeer peer;
    Serve(peer, 1);
    peer.Start();
    WriteAccounts({Slot("me@x", peer.Port())});
    const ProcessRun run = Status({"--format", "json"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const QJsonObject json = JsonOf(run.out);
    EXPECT_EQ(json["count"].toInt(), 1) << run.out;
    EXPECT_EQ(json["class"].toString(), "new");
    EXPECT_FALSE(json["last_check"].toString().isEmpty());
    // With only one account, which succeeded, its last_success must equal the overall last_check
    // time.
    EXPECT_EQ(json["accounts"].toArray().at(0).toObject()["last_success"].toString(), json["last_check"].toString());
}

// One account fails: the others' messages still count, the class says "error", and the exit
// status is check's.
TEST_F(CliStatus, AFailedAccountIsAnErrorAndThree)
{
    // Both formats run the same two-account setup; only the way the result is read differs.
    for (const char* format : {"waybar", "polybar"}) {
        SCOPED_TRACE(format);
        ScriptedPeer peer;
        Serve(peer, 1);
        peer.Start();
        // The failing account comes first. The working account is still checked afterwards and
        // contributes its one message.
        WriteAccounts({Slot("bad@x", ClosedPort()), Slot("good@x", peer.Port())});
        const ProcessRun run = Status({"--format", format, "--hide-zero"});
        // 3 is the status check gives when an account failed, even though a count was printed.
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_EQ(run.err, "skywren-cli: bad@x: Connection Failed (10061:Connection refused)\n");
        if (std::string(format) == "polybar") {
            // polybar marks the error with " !" after the count; --hide-zero has no effect because
            // the count is 1.
            EXPECT_EQ(run.out, "1 !\n");
        } else {
            const QJsonObject json = JsonOf(run.out);
            EXPECT_EQ(json["class"].toString(), "error") << run.out;
            EXPECT_EQ(json["text"].toString(), "1");
            const std::string tooltip = json["tooltip"].toString().toStdString();
            // The tooltip line holds a clock time that varies, so only its start and end are
            // matched.
            EXPECT_THAT(tooltip, testing::HasSubstr("\nbad@x failed at "));
            EXPECT_THAT(tooltip, testing::EndsWith(": Connection Failed (10061:Connection refused)"));
        }
    }
}

// What scripts read (rows, JSON, exit statuses) is the same in every language; only what people
// read (standard error) follows the catalogue.
TEST_F(CliStatus, MachineOutputIsTheSameInEveryLanguage)
{
    // The test's own LANGUAGE is saved so it can be put back after the last run.
    const QByteArray language = qgetenv("LANGUAGE");
    // One closed port serves every run, so the failing account's line is the same in each.
    const uint16_t closed = ClosedPort();
    // LANGUAGE is set in this process, and the child inherits it. When serve is false the peer is
    // never started, and the working account is given port 1.
    auto runIn = [closed](const char* lang, const QStringList& args, bool serve) {
        qputenv("LANGUAGE", lang);
        ScriptedPeer peer;
        Serve(peer, 1);
        if (serve)
            peer.Start();
        WriteFileBytes(kAccountsFileName,
                       RawAccountsFile("", {Slot("bad@x", closed), Slot("good@x", serve ? peer.Port() : 1)}));
        // The arguments are passed as they stand, so the first one names the subcommand (unlike
        // Status).
        ProcessRun run = RunProcess(QStringLiteral(SKYWREN_CLI_PATH), args);
        // The times of the checks differ from run to run, not by language.
        static const QRegularExpression kTimes(QStringLiteral(R"re("last_(check|success|failure)":"[^"]*")re"));
        // (and the tooltip's "failed at 12:44:15").
        static const QRegularExpression kClock(QStringLiteral(R"re(\d\d:\d\d:\d\d)re"));
        // kTimes runs first and replaces whole JSON time pairs. kClock then masks any clock time
        // left, as in the tooltip. For example, "failed at 12:44:15" becomes "failed at TIME".
        run.out = QString::fromStdString(run.out)
                      .replace(kTimes, QStringLiteral("TIME"))
                      .replace(kClock, QStringLiteral("TIME"))
                      .toStdString();
        return run;
    };
    // Each case gives the command line, whether a server answers, and the exit status expected in
    // every language.
    const struct {
        QStringList args;
        bool serve;
        int exitCode;
    } cases[] = {
        {{"accounts", "list"}, false, 0},          {{"check"}, true, 3},
        {{"check", "--format", "json"}, true, 3},  {{"check", "--count"}, true, 3},
        {{"status", "--format", "json"}, true, 3}, {{"status", "--format", "waybar"}, true, 3},
    };
    // Each case runs three times: English, German and the plain "C" setting.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ProcessRun english = runIn("en", c.args, c.serve);
        const ProcessRun german = runIn("de", c.args, c.serve);
        const ProcessRun plain = runIn("C", c.args, c.serve);
        EXPECT_EQ(english.exitCode, c.exitCode) << english.err;
        EXPECT_EQ(german.exitCode, english.exitCode);
        EXPECT_EQ(plain.exitCode, english.exitCode);
        EXPECT_FALSE(english.out.empty());
        // QJsonObject equality ignores key order, so only the values of the remaining keys must
        // match.
        if (c.args.contains("waybar")) {
            // waybar shows its tooltip to people: only that may change.
            QJsonObject german_ = JsonOf(german.out), english_ = JsonOf(english.out);
            german_.remove("tooltip");
            english_.remove("tooltip");
            EXPECT_EQ(german_, english_);
        } else {
            EXPECT_EQ(german.out, english.out);
        }
        // The plain setting must match English byte for byte, the waybar tooltip included.
        EXPECT_EQ(plain.out, english.out);
    }
    // The account lines on standard error are in the catalogue's language.
    EXPECT_THAT(runIn("en", {"check"}, true).err, testing::HasSubstr("good@x: checked, 1 message\n"));
    // The German run is kept so that two of its lines can be checked on the same standard error.
    const ProcessRun germanCheck = runIn("de", {"check"}, true);
    EXPECT_THAT(germanCheck.err, testing::HasSubstr("good@x: abgerufen, 1 Nachricht\n"));
    // A socket error too, while the JSON's last_error above stayed English.
    EXPECT_THAT(germanCheck.err, testing::HasSubstr("bad@x: Verbindung fehlgeschlagen (10061:Verbindung abgelehnt)\n"));
    EXPECT_THAT(runIn("en", {"check"}, true).err,
                testing::HasSubstr("bad@x: Connection Failed (10061:Connection refused)\n"));
    // An unknown command still gets its hint on standard error in the chosen language. Its exit
    // status is not checked here.
    EXPECT_THAT(runIn("de", {"bogus"}, false).err, testing::HasSubstr("(skywren-cli --help nennt"));
    qputenv("LANGUAGE", language);
}

TEST_F(CliStatus, HideZeroOnlyWhenAllIsWell)
{
    // An empty mailbox and a successful check: --hide-zero prints an empty line, not no output at
    // all.
    ScriptedPeer peer;
    Serve(peer, 0);
    peer.Start();
    WriteAccounts({Slot("me@x", peer.Port())});
    ProcessRun run = Status({"--format", "waybar", "--hide-zero"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "\n");

    // No accounts file: nothing waits, but that is not "all is well".
    QFile::remove(kAccountsFileName);
    // With the accounts file gone, the run is an error, so --hide-zero shows the error class
    // instead of hiding it.
    run = Status({"--format", "waybar", "--hide-zero"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(JsonOf(run.out)["class"].toString(), "error") << run.out;
    EXPECT_THAT(run.err, testing::HasSubstr("Error reading from file."));
}

TEST_F(CliStatus, AWrongCommandLineIsTwo)
{
    // Each entry is a bad command line: a missing or unknown format value, an empty format, an
    // unknown option, an extra word, a value given to --watch, a zero timeout and a missing
    // timeout value.
    const std::vector<QStringList> wrong = {{"--format"},     {"--format", "xml"}, {"--format="},
                                            {"--format", ""}, {"--bogus"},         {"extra"},
                                            {"--watch=yes"},  {"--timeout", "0"},  {"--timeout"}};
    // Every bad line must give exit 2, the usage text on standard error and nothing on standard
    // output.
    for (const QStringList& args : wrong) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const ProcessRun run = Status(args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_THAT(run.err, testing::HasSubstr("usage: skywren-cli status"));
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
}  // namespace skywren::test
