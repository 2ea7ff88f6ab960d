/*
 * Runs a private dbus-daemon and a gnome-keyring-daemon on it, both in an environment whose HOME
 * and XDG folders lie in a temporary directory. The constructor starts the bus, points
 * DBUS_SESSION_BUS_ADDRESS and the keyring code at it, starts the keyring unlocked once so that
 * the login keyring is created, and restarts it without the password for the locked state. A
 * failing step stops the sequence and leaves its reason in error_. The destructor undoes the steps
 * in reverse: keyring, keyring bus, named connection, daemon, then the variable.
 */
#include "support/keyring_session.h"

#include "secrets/secret_service.h"

#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QStandardPaths>
#include <QThread>
#include <atomic>

namespace skywren::test {

namespace {

QString SessionBusConfig()
{
    return QStringLiteral(SKYWREN_SOURCE_DIR "/tests/notify/session_bus.conf");
}

}  // namespace

bool KeyringSession::Available(std::string& whyNot)
{
    // Only these two daemons are checked here; secret-tool is checked when SecretTool runs.
    for (const char* program : {"dbus-daemon", "gnome-keyring-daemon"}) {
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            whyNot = std::string(program) + " is not installed (Debian packages dbus, gnome-keyring)";
            return false;
        }
    }
    return true;
}

KeyringSession::KeyringSession(TState state)
{
    // The process-wide counter gives each session a connection name of its own, so sessions
    // created one after another each get a separate named connection to their own bus.
    static std::atomic<int> sessions{0};
    connectionName_ = QString("skywren-test-keyring-%1").arg(++sessions);
    // Whether the variable was set is kept apart from its value, so the destructor can unset it
    // instead of leaving it set to an empty value.
    hadAddress_ = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
    previousAddress_ = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    for (const char* folder : {"share", "runtime", "config", "cache"})
        QDir(home_.path()).mkpath(folder);
    // The runtime folder is made owner-only, as an XDG runtime directory must be.
    QFile::setPermissions(home_.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!StartBus())
        return;
    // The address is exported only after the bus came up; a failed start leaves the process
    // environment untouched.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
    SetKeyringBus(Bus());
    if (state == TState::Absent)
        return;
    // The login keyring is made, with the test password, the first time the keyring starts
    // unlocked; a locked keyring is that one after a start without the password.
    if (!StartKeyring(TState::Unlocked))
        return;
    if (state == TState::Locked)
        Restart(TState::Locked);
}

KeyringSession::~KeyringSession()
{
    StopKeyring();
    SetKeyringBus(QDBusConnection::sessionBus());
    QDBusConnection::disconnectFromBus(connectionName_);
    // The daemon is asked to terminate first and killed only after 5 seconds without exiting.
    if (bus_.state() != QProcess::NotRunning) {
        bus_.terminate();
        if (!bus_.waitForFinished(5000)) {
            bus_.kill();
            bus_.waitForFinished();
        }
    }
    if (hadAddress_)
        qputenv("DBUS_SESSION_BUS_ADDRESS", previousAddress_);
    else
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

QProcessEnvironment KeyringSession::Environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The environment is rebuilt on each call, so once address_ is set it replaces any inherited
    // bus address.
    environment.insert("HOME", home_.path());
    environment.insert("XDG_DATA_HOME", home_.filePath("share"));
    environment.insert("XDG_RUNTIME_DIR", home_.filePath("runtime"));
    environment.insert("XDG_CONFIG_HOME", home_.filePath("config"));
    environment.insert("XDG_CACHE_HOME", home_.filePath("cache"));
    if (!address_.isEmpty())
        environment.insert("DBUS_SESSION_BUS_ADDRESS", address_);
    // No display: a prompt of the keyring's can never appear on the tester's screen.
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    return environment;
}

bool KeyringSession::StartBus()
{
    bus_.setProcessEnvironment(Environment());
    bus_.start("dbus-daemon", {"--nofork", "--print-address=1", "--config-file=" + SessionBusConfig()});
    if (!bus_.waitForStarted(10000)) {
        error_ = "dbus-daemon did not start";
        return false;
    }
    QDeadlineTimer deadline(10000);
    QByteArray line;
    // dbus-daemon prints its address as one line, which can arrive in pieces; the loop waits for a
    // line feed, the daemon's exit or 10 seconds.
    while (!line.contains('\n') && !deadline.hasExpired() && bus_.state() == QProcess::Running) {
        bus_.waitForReadyRead(200);
        line += bus_.readAllStandardOutput();
    }
    address_ = QString::fromUtf8(line.trimmed());
    if (address_.isEmpty()) {
        error_ = "dbus-daemon gave no address";
        return false;
    }
    return true;
}

QDBusConnection KeyringSession::Bus() const
{
    // connectToBus returns the QDBusConnection even when connecting failed, so callers get an
    // unconnected connection rather than an error.
    QDBusConnection bus = QDBusConnection::connectToBus(address_, connectionName_);
    return bus;
}

bool KeyringSession::StartKeyring(TState state)
{
    keyring_.setProcessEnvironment(Environment());
    // With --unlock the daemon reads the password from standard input; closing the write channel
    // ends that input in both states.
    QStringList args{"--foreground", "--components=secrets"};
    if (state == TState::Unlocked)
        args << "--unlock";
    keyring_.start("gnome-keyring-daemon", args);
    if (!keyring_.waitForStarted(10000)) {
        error_ = "gnome-keyring-daemon did not start";
        return false;
    }
    if (state == TState::Unlocked) {
        keyring_.write(kPassword);
        keyring_.waitForBytesWritten(5000);
    }
    keyring_.closeWriteChannel();
    // Ready once it owns its name on the bus.
    QDBusConnection bus = Bus();
    QDeadlineTimer deadline(15000);
    // Readiness is polled every 20 ms through waitForFinished, which also notices the daemon
    // dying, for at most 15 seconds.
    while (!bus.interface()->isServiceRegistered(kSecretServiceName)) {
        if (deadline.hasExpired() || keyring_.state() != QProcess::Running) {
            // The daemon's standard error goes into the message to show why it failed.
            error_ = "gnome-keyring-daemon did not come onto the bus: " + keyring_.readAllStandardError().toStdString();
            return false;
        }
        keyring_.waitForFinished(20);
    }
    return true;
}

void KeyringSession::StopKeyring()
{
    if (keyring_.state() == QProcess::NotRunning)
        return;
    keyring_.terminate();
    if (!keyring_.waitForFinished(5000)) {
        keyring_.kill();
        keyring_.waitForFinished();
    }
    // Until the bus has seen it go, a new one could not take the name.
    QDBusConnection bus = Bus();
    QDeadlineTimer deadline(5000);
    // The wait is bounded at 5 seconds; StopKeyring returns afterwards whether or not the name is
    // gone.
    while (bus.interface()->isServiceRegistered(kSecretServiceName) && !deadline.hasExpired())
        QThread::msleep(20);
}

bool KeyringSession::Restart(TState state)
{
    StopKeyring();
    // Absent only stops the daemon; its files stay in the temporary home, so a later Restart finds
    // the same items.
    if (state == TState::Absent)
        return true;
    return StartKeyring(state);
}

KeyringSession::TToolRun KeyringSession::SecretTool(const QStringList& args, const QByteArray& input) const
{
    QProcess tool;
    tool.setProcessEnvironment(Environment());
    tool.start("secret-tool", args);
    TToolRun run;
    if (!tool.waitForStarted(10000)) {
        run.Err = "secret-tool did not start (Debian package libsecret-tools)";
        return run;
    }
    tool.write(input);
    tool.closeWriteChannel();
    // A run that does not end within 30 seconds is killed and reported through Err, with ExitCode
    // left at -1.
    if (!tool.waitForFinished(30000)) {
        tool.kill();
        tool.waitForFinished();
        run.Err = "secret-tool did not end";
        return run;
    }
    // A crash counts as -1, the same value as a tool that never started.
    run.ExitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    run.Out = tool.readAllStandardOutput().toStdString();
    run.Err = tool.readAllStandardError().toStdString();
    return run;
}

}  // namespace skywren::test
