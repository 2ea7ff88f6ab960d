// One Skywren per session, and the commands that need no display: the real program started
// as a process of its own, on a private session bus, next to a first Skywren in this test.

#include "app/main_window.h"
#include "app/single_instance.h"
#include "app/status_service.h"
#include "app_fixture.h"
#include "notify/fake_shell.h"
#include "platform/autostart.h"
#include "platform/registry.h"
#include "status/status_bus.h"
#include "support/private_bus.h"

#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>

using namespace skywren;
using skywren::test::AppTest;
using testing::HasSubstr;

namespace {

struct Started {
    int exitCode = -1;  // -1: crashed or did not end
    std::string out, err;
};

// The program with `environment`, in `folder`. The event loop runs meanwhile, so that a
// Skywren of this test answers it.
Started RunSkywren(const QStringList& arguments, const QProcessEnvironment& environment, const QString& folder,
                   int timeoutMs = 30000)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(SKYWREN_PROGRAM), arguments);
    if (!process.waitForStarted(10000))
        return {};
    const bool ended = QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    if (!ended) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
}

class SingleInstanceTest : public test::AppTest {
protected:
    SingleInstanceTest()
    {
        // An icon in a notification area, so that a hidden window is where a user left it.
        NotifyShellFactory() = [](TNotificationIcon&) { return std::make_unique<test::FakeShell>(); };
    }
    ~SingleInstanceTest() override { ResetNotifyShellFactory(); }
    void SetUp() override { ASSERT_TRUE(bus.Ready()) << "no private bus (dbus-daemon)"; }

    // The environment of a start in this session: the private bus, no real display.
    QProcessEnvironment Session() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DBUS_SESSION_BUS_ADDRESS", bus.Address());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_CONFIG_HOME", dir.File("config"));
        return environment;
    }

    test::PrivateBus bus;
};

// The environment of a terminal without any display.
QProcessEnvironment NoDisplay(const QString& config)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS"})
        environment.remove(variable);
    environment.insert("XDG_CONFIG_HOME", config);
    return environment;
}

}  // namespace

TEST_F(SingleInstanceTest, ASecondStartShowsTheFirstsWindowAndEnds)
{
    TfrmMain main;
    const TStatusService first(main, bus.Connect("first"));
    ASSERT_TRUE(first.Registered());
    main.hide();

    const Started second = RunSkywren({}, Session(), dir.Path());
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.err, "");
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(main.isMinimized());
    // The first still owns the name: the second never took it.
    EXPECT_TRUE(InstanceRunning(bus.Connect("look")));
}

TEST_F(SingleInstanceTest, ASecondStartAtLogInLeavesTheFirstAlone)
{
    TfrmMain main;
    const TStatusService first(main, bus.Connect("first"));
    main.hide();
    const Started second = RunSkywren({"--minimized"}, Session(), dir.Path());
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_FALSE(main.isVisible());
}

// The first owns the name but is still making its windows: the second waits for it.
TEST_F(SingleInstanceTest, ASecondStartWaitsForAFirstThatIsStillStarting)
{
    QDBusConnection connection = bus.Connect("first");
    ASSERT_EQ(ClaimInstanceName(connection), TInstanceClaim::Ours);
    std::unique_ptr<TfrmMain> main;
    std::unique_ptr<TStatusService> first;
    QTimer::singleShot(800, [&] {
        main = std::make_unique<TfrmMain>();
        main->hide();
        first = std::make_unique<TStatusService>(*main, connection);
    });
    const Started second = RunSkywren({}, Session(), dir.Path());
    EXPECT_EQ(second.exitCode, 0) << second.err;
    ASSERT_TRUE(main);
    EXPECT_TRUE(main->isVisible());
}

TEST_F(SingleInstanceTest, ANameOwnerThatNeverAnswersIsAFailureWithItsReason)
{
    QDBusConnection squatter = bus.Connect("squatter");
    ASSERT_TRUE(squatter.registerService(kStatusService));
    QDBusConnection mine = bus.Connect("mine");
    EXPECT_TRUE(InstanceRunning(mine));
    EXPECT_FALSE(InstanceRunning(squatter));  // its own name is no other Skywren
    EXPECT_EQ(ClaimInstanceName(mine), TInstanceClaim::Taken);
    std::string error;
    EXPECT_FALSE(ActivateRunningInstance(mine, error, 600));
    EXPECT_THAT(error, HasSubstr("/org/skywren/Skywren"));
}

TEST_F(SingleInstanceTest, WithoutABusTheProgramRunsAlone)
{
    const QDBusConnection none(QStringLiteral("no-such-connection"));
    EXPECT_FALSE(InstanceRunning(none));
    EXPECT_EQ(ClaimInstanceName(none), TInstanceClaim::NoBus);
}

// --help, --version, -u, --autostart and wrong usage, on a terminal without any display:
// the answers come, nothing dumps core.
TEST_F(AppTest, CommandsWithoutADisplay)
{
    const QProcessEnvironment environment = NoDisplay(dir.File("config"));
    struct Case {
        QStringList arguments;
        int exitCode;
        const char* out;
        const char* err;
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: skywren", ""},
        {{"--version"}, 0, "Skywren 2.0.0", ""},
        {{"--bogus"}, 2, "", "unknown option '--bogus'"},
        {{"--autostart", "maybe"}, 2, "", "--autostart needs on or off"},
        {{}, 1, "", "no display"},
        {{"--minimized"}, 1, "", "DISPLAY is not set"},
    };
    for (const Case& c : cases) {
        const Started run = RunSkywren(c.arguments, environment, dir.Path());
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments.join(' ').toStdString() << "\n" << run.err;
        EXPECT_THAT(run.out, HasSubstr(c.out)) << c.arguments.join(' ').toStdString();
        EXPECT_THAT(run.err, HasSubstr(c.err)) << c.arguments.join(' ').toStdString();
        if (*c.out == '\0') {
            EXPECT_EQ(run.out, "") << c.arguments.join(' ').toStdString();
        }
    }

    // An X display that cannot be reached is no display either.
    QProcessEnvironment unreachable = environment;
    unreachable.insert("DISPLAY", ":4321");
    const Started away = RunSkywren({}, unreachable, dir.Path());
    EXPECT_EQ(away.exitCode, 1);
    EXPECT_THAT(away.err, HasSubstr("cannot connect to the X display :4321"));
}

TEST_F(AppTest, UninstallWithoutADisplaySaysSoOnTheTerminal)
{
    TRegistry().OpenKey("Software\\Skywren\\Deeper", true);
    const Started run = RunSkywren({"-u"}, NoDisplay(dir.File("config")), dir.Path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Uninstalling\n");
    EXPECT_FALSE(TRegistry().KeyExists("Software\\Skywren"));
}

TEST_F(AppTest, AutostartOnAndOffWithoutADisplay)
{
    const QProcessEnvironment environment = NoDisplay(dir.File("config"));
    const Started on = RunSkywren({"--autostart", "on"}, environment, dir.Path());
    EXPECT_EQ(on.exitCode, 0) << on.err;
    EXPECT_THAT(on.out, HasSubstr(AutostartFileName().toStdString()));
    QFile entry(AutostartFileName());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    // The accounts file this start would use: none in the folder, so the one in the configuration.
    EXPECT_THAT(text.toStdString(), HasSubstr("Exec=" SKYWREN_PROGRAM " --minimized --accounts " +
                                              dir.File("config/skywren/Ferrolin.dat").toStdString() + "\n"));
    entry.close();

    // A file named with --accounts goes in with its full path.
    const Started named = RunSkywren({"--autostart", "on", "--accounts", "mine.dat"}, environment, dir.Path());
    EXPECT_EQ(named.exitCode, 0) << named.err;
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_THAT(entry.readAll().toStdString(),
                HasSubstr(" --minimized --accounts " + dir.File("mine.dat").toStdString() + "\n"));
    entry.close();

    const Started off = RunSkywren({"--autostart=off"}, environment, dir.Path());
    EXPECT_EQ(off.exitCode, 0) << off.err;
    EXPECT_FALSE(QFile::exists(AutostartFileName()));
}
