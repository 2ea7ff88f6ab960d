// The status on the session bus, against a real Dovecot: the window's service as the window
// works (Check, Busy, Delete), and the whole program with skywren-cli status readers beside
// it. Dovecot's log names every log-in, so the tests count them: one per check, however
// many readers. Run on a session bus of its own (tests/support/bus_session.sh).

#include "app/main_window.h"
#include "app/message_list_model.h"
#include "app/program.h"
#include "app/status_service.h"
#include "app/summary_window.h"
#include "integration/dovecot_test.h"
#include "platform/application.h"
#include "pop3/pop3_client.h"
#include "settings/accounts_file.h"
#include "status/status_bus.h"
#include "support/recording_messages.h"
#include "support/temp_environment.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

using namespace skywren;
using skywren::test::DovecotServer;

namespace {

constexpr int kWaitMs = 30000;

// Records the StateChanged signals one connection receives.
class StateRecorder : public QObject {
    Q_OBJECT

public:
    std::vector<TStatusState> states;

public Q_SLOTS:
    void Record(const QVariantMap& state) { states.push_back(StatusFromBus(state)); }
};

bool NameOwned(const QDBusConnection& bus)
{
    return bus.interface()->isServiceRegistered(QString::fromLatin1(kStatusService)).value();
}

QDBusMessage Call(const QDBusConnection& bus, const char* method)
{
    // BlockWithGui: the service may live in this very process and must answer meanwhile.
    return bus.call(QDBusMessage::createMethodCall(kStatusService, kStatusPath, kStatusInterface, method),
                    QDBus::BlockWithGui, kWaitMs);
}

// One skywren-cli run, with this process's event loop running meanwhile.
struct CliRun {
    int exitCode = -1;
    std::string out, err;
};

CliRun RunCli(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral(SKYWREN_CLI_PATH), args);
    if (!process.waitForStarted(10000))
        return {};
    process.closeWriteChannel();
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, kWaitMs)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
}

// A skywren-cli status --watch that runs beside the test; its lines are read as they come.
class Watcher {
public:
    explicit Watcher(const QStringList& options)
    {
        process_.start(QStringLiteral(SKYWREN_CLI_PATH), QStringList{"status", "--watch"} + options);
        process_.closeWriteChannel();
    }
    ~Watcher()
    {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    // Waits until `count` lines have come.
    bool WaitForLines(size_t count)
    {
        return QTest::qWaitFor(
            [&] {
                Read();
                return lines_.size() >= count;
            },
            kWaitMs);
    }
    const std::vector<std::string>& Lines()
    {
        Read();
        return lines_;
    }
    std::string Errors() { return process_.readAllStandardError().toStdString(); }

private:
    void Read()
    {
        while (process_.canReadLine())
            lines_.push_back(process_.readLine().trimmed().toStdString());
    }
    QProcess process_;
    std::vector<std::string> lines_;
};

QJsonObject JsonOf(const std::string& line)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
}

class StatusDovecot : public test::DovecotTest {
protected:
    void SetUp() override
    {
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus: run under tests/support/bus_session.sh";
        DovecotTest::SetUp();
        if (IsSkipped())
            return;
        TApplication::Instance()->ClearTerminated();
        ASSERT_TRUE(server.Start({{"alice", "secret"}})) << server.Error().toStdString();
        ASSERT_NO_FATAL_FAILURE(WriteAccounts({Slot("alice@localhost", "alice", "secret")}));
    }

    void Deliver(const QString& sample) { DovecotTest::Deliver("alice", sample); }

    // Log-ins so far, as Dovecot's log names them. Its log process writes a moment after the
    // log-in, so this waits until there are `expected` of them (or more) first.
    int Logins(int expected) const
    {
        const auto count = [this] { return static_cast<int>(server.Log().count("Login: user=<alice>")); };
        // Too few after the wait: the count below tells.
        (void)QTest::qWaitFor([&] { return count() >= expected; }, 5000);
        return count();
    }

    test::RecordingMessages messages;
};

// The service in this process, on the window the test drives.
TEST_F(StatusDovecot, TheServiceFollowsTheWindow)
{
    Deliver("plain.eml");
    Deliver("folded.eml");
    TProgramWindows windows = CreateProgramWindows();
    TfrmMain& main = *windows.frmMain;
    main.POP3->TimeOut = 20000;
    main.BalloonHint = [](const std::string&, const std::string&, int, int) {};
    TStatusService service(main);
    ASSERT_TRUE(service.Registered());

    QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "status-test-client");
    StateRecorder recorder;
    ASSERT_TRUE(client.connect(kStatusService, kStatusPath, kStatusInterface, "StateChanged", &recorder,
                               SLOT(Record(QVariantMap))));

    QDBusMessage reply = Call(client, "GetState");
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    TStatusState state = StatusFromBus(qdbus_cast<QVariantMap>(reply.arguments().at(0)));
    EXPECT_FALSE(state.LastCheck.isValid());
    EXPECT_EQ(state.Count(), 0);
    ASSERT_EQ(state.Accounts.size(), 1u);

    // Check goes through Receive: the summary window shows while the check runs. Meanwhile
    // the state says so, and a second Check is refused.
    bool summaryShown = false;
    QDBusMessage duringCheck, stateDuringCheck;
    main.POP3->OnRetrieveStart = [&](QObject*) {
        if (summaryShown)
            return;
        summaryShown = windows.frmSummary->isVisible();
        duringCheck = Call(client, "Check");
        stateDuringCheck = Call(client, "GetState");
    };
    reply = Call(client, "Check");
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.states.empty(); }, kWaitMs));
    EXPECT_TRUE(summaryShown);
    EXPECT_EQ(duringCheck.errorName().toStdString(), kStatusBusyError);
    ASSERT_EQ(stateDuringCheck.type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(StatusFromBus(qdbus_cast<QVariantMap>(stateDuringCheck.arguments().at(0))).Checking);
    EXPECT_EQ(Logins(1), 1);
    state = recorder.states.back();
    EXPECT_FALSE(state.Checking);
    EXPECT_TRUE(state.LastCheck.isValid());
    ASSERT_EQ(state.Count(), 2);
    EXPECT_EQ(state.Rows[1].Number, 2);
    EXPECT_EQ(state.Rows[1].DisplaySubject,
              "Re: Quarterly report for the regional offices: the numbers for April, May and June are attached");
    EXPECT_EQ(state.MessagesOf("alice@localhost"), 2);

    // Taken but not started yet: a second request is refused, and one check runs.
    service.Check();
    EXPECT_TRUE(service.State().Checking);
    service.Check();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.states.size() == 2; }, kWaitMs));
    EXPECT_EQ(Logins(2), 2);

    // Refused whenever Receive could not be pressed either.
    QDialog modal(&main);
    const struct {
        const char* name;
        std::function<void()> begin, end;
    } busy[] = {
        {"an operation runs", [&] { main.DisableCommands(); }, [&] { main.EnableCommands(); }},
        {"a modal window is open",
         [&] {
             modal.setModal(true);
             modal.show();
         },
         [&] { modal.hide(); }},
    };
    for (const auto& c : busy) {
        c.begin();
        reply = Call(client, "Check");
        EXPECT_EQ(reply.errorName().toStdString(), kStatusBusyError) << c.name;
        c.end();
    }
    QTest::qWait(100);
    EXPECT_EQ(recorder.states.size(), 2u);
    EXPECT_EQ(Logins(2), 2);

    // A reader sees the state without logging in.
    const CliRun run = RunCli({"status", "--format", "waybar"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(JsonOf(run.out)["text"].toString(), "2") << run.out;
    EXPECT_EQ(JsonOf(run.out)["class"].toString(), "new");
    EXPECT_EQ(Logins(2), 2);

    // Delete changes the list: one more state, with one message fewer.
    main.ListModel->setData(main.ListModel->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    messages.yesNoAnswers = {true};
    main.btnDelete->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.states.size() == 3; }, kWaitMs));
    EXPECT_EQ(recorder.states.back().Count(), 1);
    EXPECT_EQ(server.MessageCount("alice"), 1);

    // An account whose log-in is refused: the state says so, and so do the readers.
    std::array<TSlotTexts, kSlotCount> rows;
    rows[0] = {"alice@localhost", "alice", "secret", "127.0.0.1", std::to_string(server.Port())};
    rows[1] = {"wrong@localhost", "alice", "not-the-password", "127.0.0.1", std::to_string(server.Port())};
    ASSERT_EQ(WriteAccountsFile(rows, "").Result, TWriteResult::Ok);
    reply = Call(client, "Check");
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.states.size() == 4; }, kWaitMs));
    state = recorder.states.back();
    EXPECT_EQ(state.Count(), 1);
    EXPECT_EQ(state.Class(), TStatusClass::Error);
    ASSERT_EQ(state.Accounts.size(), 2u);
    EXPECT_TRUE(state.Accounts[1].Health.Failing());
    EXPECT_THAT(state.Accounts[1].Health.LastError, testing::StartsWith("-ERR "));
    const CliRun failing = RunCli({"status", "--format", "polybar"});
    EXPECT_EQ(failing.exitCode, 3) << failing.err;
    EXPECT_EQ(failing.out, "1 !\n");
    QDBusConnection::disconnectFromBus("status-test-client");
}

// The whole program, and status bars beside it.
TEST_F(StatusDovecot, ProgramAndReaders)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    Deliver("plain.eml");

    // No program yet: status checks on its own.
    CliRun run = RunCli({"status", "--format", "waybar"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(JsonOf(run.out)["text"].toString(), "1") << run.out;
    EXPECT_EQ(JsonOf(run.out)["class"].toString(), "new");
    EXPECT_EQ(Logins(1), 1);
    // A watcher with no program: its own check, then it waits for the program.
    Watcher plain({});
    ASSERT_TRUE(plain.WaitForLines(1)) << plain.Errors();
    EXPECT_EQ(plain.Lines()[0], "1");
    EXPECT_EQ(Logins(2), 2);

    // The program comes; the watcher follows it, and asks it for its first check.
    Deliver("folded.eml");
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(SKYWREN_PATH), {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return NameOwned(bus); }, kWaitMs)) << "the program never came on the bus";
    ASSERT_TRUE(plain.WaitForLines(2)) << plain.Errors();
    EXPECT_EQ(plain.Lines()[1], "2");
    EXPECT_EQ(Logins(3), 3);

    Watcher waybar({"--format", "waybar"});
    ASSERT_TRUE(waybar.WaitForLines(1)) << waybar.Errors();
    EXPECT_EQ(JsonOf(waybar.Lines()[0])["text"].toString(), "2") << waybar.Lines()[0];
    for (int i = 0; i < 3; ++i) {
        run = RunCli({"status", "--format", "json"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(JsonOf(run.out)["count"].toInt(), 2) << run.out;
        EXPECT_EQ(JsonOf(run.out)["class"].toString(), "new");
    }
    EXPECT_EQ(Logins(3), 3);

    // A new message and a check: every reader gets the change, from one log-in.
    Deliver("encoded-words.eml");
    QDBusMessage reply = Call(bus, "Check");
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    ASSERT_TRUE(plain.WaitForLines(3)) << plain.Errors();
    ASSERT_TRUE(waybar.WaitForLines(2)) << waybar.Errors();
    EXPECT_EQ(plain.Lines()[2], "3");
    EXPECT_EQ(JsonOf(waybar.Lines()[1])["text"].toString(), "3");
    EXPECT_EQ(JsonOf(waybar.Lines()[1])["class"].toString(), "new");
    EXPECT_EQ(Logins(4), 4);
    run = RunCli({"status", "--hide-zero"});
    EXPECT_EQ(run.out, "3\n");

    // The program ends: the readers log in nowhere; a new one comes and they follow it.
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !NameOwned(bus); }, kWaitMs));
    Deliver("attachment.eml");
    QProcess again;
    again.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    again.start(QStringLiteral(SKYWREN_PATH), {});
    ASSERT_TRUE(plain.WaitForLines(4)) << plain.Errors();
    ASSERT_TRUE(waybar.WaitForLines(3)) << waybar.Errors();
    EXPECT_EQ(plain.Lines()[3], "4");
    EXPECT_EQ(JsonOf(waybar.Lines()[2])["text"].toString(), "4");
    EXPECT_EQ(Logins(5), 5);
    EXPECT_EQ(plain.Lines().size(), 4u);
    again.terminate();
    again.waitForFinished(kWaitMs);
}

// A window program on another accounts file knows nothing of this one's accounts: status
// answers from it only for the file it works on, and checks on its own for any other.
TEST_F(StatusDovecot, OnlyAProgramOnTheSameAccountsFileIsAsked)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    Deliver("plain.eml");
    const QString other = dir.File("other/accounts.dat");
    QDir().mkpath(dir.File("other"));
    {
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1760, '\0'));  // eleven empty records: no accounts
    }
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(SKYWREN_PATH), {"--accounts", other});
    ASSERT_TRUE(QTest::qWaitFor([&] { return NameOwned(bus); }, kWaitMs)) << "the program never came on the bus";
    const QDBusMessage state = Call(bus, "GetState");
    ASSERT_EQ(state.type(), QDBusMessage::ReplyMessage) << state.errorMessage().toStdString();
    EXPECT_EQ(StatusFromBus(qdbus_cast<QVariantMap>(state.arguments().front())).AccountsFile, other);

    // This folder's file (alice's mailbox): the program is not asked, status checks itself.
    CliRun run = RunCli({"status", "--format", "json"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(JsonOf(run.out)["count"].toInt(), 1) << run.out;
    EXPECT_EQ(Logins(1), 1);
    // The program's own file, named through a link: the program answers, nobody logs in.
    ASSERT_TRUE(QFile::link(other, dir.File("link.dat")));
    run = RunCli({"--accounts", dir.File("link.dat"), "status", "--format", "json"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(JsonOf(run.out)["count"].toInt(), 0) << run.out;
    EXPECT_EQ(Logins(1), 1);

    // A watcher on this folder's file checks once on its own and ignores the program.
    Watcher watcher({});
    ASSERT_TRUE(watcher.WaitForLines(1)) << watcher.Errors();
    EXPECT_EQ(watcher.Lines()[0], "1");
    EXPECT_EQ(Logins(2), 2);
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(kWaitMs));
}

}  // namespace

#include "status_dovecot_test.moc"
