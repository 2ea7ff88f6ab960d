/*
 * Runs a real Dovecot for tests by driving an external Python script: every action (start, stop,
 * add-message, count) goes through Run, which starts the script with a subcommand and the
 * temporary folder's path, waits for it and records any failure in error_. StartServer makes a
 * fresh folder, writes users.in into it, runs "start" and parses the ports the script prints. Stop
 * runs "stop" only while both dir_ and started_ are set, so repeated calls do nothing. AddMessage
 * and MessageCount need the folder that a Start created. The script and the sample messages are
 * found through the source tree path compiled in as SKYWREN_SOURCE_DIR.
 */
#include "integration/dovecot_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace skywren::test {

namespace {

// Bounds the whole "start" run; kCommandTimeoutMs bounds the other subcommands, the start of each
// process and the wait after a kill.
constexpr int kStartTimeoutMs = 60000;  // the script gives up on its own well before this
constexpr int kCommandTimeoutMs = 30000;

// Looks in PATH first, then in the sbin folders, which a user's PATH may leave out but which can
// hold the dovecot binary; empty when neither has the program.
QString FindProgram(const QString& name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(
            name, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin"), QStringLiteral("/sbin")});
    return path;
}

}  // namespace

QString DovecotServer::PythonPath()
{
    // The system's interpreter first: a per-user shim in PATH (pyenv and the like) can cost a
    // third of a second on every call, and the fixture calls the program once per message.
    for (const QString& dir : {QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin")}) {
        // Each folder is searched on its own so /usr/bin wins over /usr/local/bin; only when
        // neither holds python3 does the PATH and sbin search of FindProgram run.
        const QString path = QStandardPaths::findExecutable(QStringLiteral("python3"), {dir});
        if (!path.isEmpty())
            return path;
    }
    return FindProgram(QStringLiteral("python3"));
}

DovecotServer::~DovecotServer()
{
    // Stop does nothing unless a server was started, so an unused object runs no script; dir_ is
    // destroyed with the object and QTemporaryDir then removes the folder.
    Stop();
}

QString DovecotServer::ScriptPath()
{
    // SKYWREN_SOURCE_DIR must expand to a string literal, since it is joined to the next literal
    // at compile time; the path points into the source tree, not the build folder.
    return QStringLiteral(SKYWREN_SOURCE_DIR "/scripts/dovecot_local.py");
}

QString DovecotServer::DataDir()
{
    return QStringLiteral(SKYWREN_SOURCE_DIR "/tests/integration/data");
}

QByteArray DovecotServer::Sample(const QString& fileName)
{
    // A file that cannot be opened yields an empty array, the same as an empty file.
    QFile file(QDir(DataDir()).filePath(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QStringList DovecotServer::SampleNames()
{
    // Only regular files matching *.eml, sorted by name, so callers get the same order on every
    // run.
    return QDir(DataDir()).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name);
}

QString DovecotServer::MissingReason()
{
    // Checked in order dovecot, python3, script; the first one missing is reported, and an empty
    // string means all three are present.
    if (FindProgram(QStringLiteral("dovecot")).isEmpty())
        return QStringLiteral("dovecot is not installed (Debian: dovecot-core and dovecot-pop3d)");
    if (PythonPath().isEmpty())
        return QStringLiteral("python3 is not installed; the Dovecot script needs it");
    if (!QFileInfo(ScriptPath()).isFile())
        return QStringLiteral("the script %1 is missing").arg(ScriptPath());
    return {};
}

QString DovecotServer::Directory() const
{
    // Empty before the first Start and after a Start whose folder could not be created.
    return dir_ ? dir_->path() : QString();
}

QByteArray DovecotServer::Log() const
{
    if (!dir_)
        return {};
    // The whole log is read at once; empty when no folder exists or the log file is absent.
    QFile file(dir_->filePath(QStringLiteral("dovecot.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool DovecotServer::Run(const QStringList& arguments, QByteArray* output, int timeoutMs)
{
    QProcess process;
    // The child inherits this process's environment plus the two variables below.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Lets the script's watcher stop the server should this program die before Stop() ...
    environment.insert(QStringLiteral("DOVECOT_LOCAL_PARENT_PID"), QString::number(QCoreApplication::applicationPid()));
    // ... and remove its folder, which our QTemporaryDir would have removed.
    environment.insert(QStringLiteral("DOVECOT_LOCAL_REMOVE_WITH_PARENT"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    // The script path comes first, then the subcommand, e.g. python3 dovecot_local.py start
    // /tmp/skywren-dovecot-abc123 --ipv6.
    process.start(PythonPath(), QStringList{ScriptPath()} + arguments);
    if (!process.waitForStarted(kCommandTimeoutMs)) {
        error_ = QStringLiteral("cannot run %1: %2").arg(ScriptPath(), process.errorString());
        return false;
    }
    if (!process.waitForFinished(timeoutMs)) {
        // After a timeout the child is killed and waited for again, so no running process is left
        // when QProcess goes out of scope; stderr then holds what the script wrote before the
        // kill.
        process.kill();
        process.waitForFinished(kCommandTimeoutMs);
        error_ = QStringLiteral("%1 %2 did not finish in time\n%3")
                     .arg(ScriptPath(), arguments.join(QLatin1Char(' ')),
                          QString::fromLocal8Bit(process.readAllStandardError()));
        return false;
    }
    // Output is handed back even when the script then fails, so callers can see what it printed.
    const QByteArray out = process.readAllStandardOutput();
    if (output)
        *output = out;
    // A crash counts as failure just like a nonzero exit code.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        error_ = QStringLiteral("%1 %2 failed (exit code %3)\n%4")
                     .arg(ScriptPath(), arguments.join(QLatin1Char(' ')))
                     .arg(process.exitCode())
                     .arg(QString::fromLocal8Bit(process.readAllStandardError()));
        return false;
    }
    return true;
}

bool DovecotServer::Start(const std::vector<User>& users)
{
    return StartServer(users, {});
}

bool DovecotServer::StartWithTls(const std::vector<User>& users, const QString& certFile, const QString& keyFile,
                                 bool onIPv6)
{
    // onIPv6 appends --ipv6, which StartServer looks for to set ipv6_.
    QStringList arguments{QStringLiteral("--tls-cert"), certFile, QStringLiteral("--tls-key"), keyFile};
    if (onIPv6)
        arguments << QStringLiteral("--ipv6");
    return StartServer(users, arguments);
}

bool DovecotServer::StartOnIPv6(const std::vector<User>& users)
{
    return StartServer(users, {QStringLiteral("--ipv6")});
}

bool DovecotServer::StartWithOAuth(const std::vector<User>& users, const QString& keyFile, const QString& mechanisms)
{
    return StartServer(users,
                       {QStringLiteral("--oauth-key"), keyFile, QStringLiteral("--oauth-mechanisms"), mechanisms});
}

bool DovecotServer::StartWithSessionLock(const std::vector<User>& users)
{
    return StartServer(users, {QStringLiteral("--lock-session")});
}

bool DovecotServer::StartServer(const std::vector<User>& users, const QStringList& extraArguments)
{
    // Stopping first lets a second Start replace a running server; error_ is cleared after Stop
    // because Stop keeps an earlier error.
    Stop();
    error_.clear();
    if (const QString why = MissingReason(); !why.isEmpty()) {
        error_ = why;
        return false;
    }
    // Assigning the new QTemporaryDir destroys the previous one and removes its folder, after Stop
    // has stopped the server in it.
    dir_ = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("skywren-dovecot-XXXXXX")));
    if (!dir_->isValid()) {
        error_ = QStringLiteral("cannot create a temporary folder: %1").arg(dir_->errorString());
        dir_.reset();
        return false;
    }
    // One "name:password" line per user in UTF-8, e.g. "alice:secret"; the ':' separator is why a
    // password holding ':' cannot be written here unambiguously.
    QFile usersIn(dir_->filePath(QStringLiteral("users.in")));
    if (!usersIn.open(QIODevice::WriteOnly)) {
        error_ = QStringLiteral("cannot write %1").arg(usersIn.fileName());
        return false;
    }
    for (const User& user : users)
        usersIn.write(user.name.toUtf8() + ':' + user.password.toUtf8() + '\n');
    usersIn.close();

    QByteArray output;
    started_ = true;  // from here on Stop() has something to clean up, even after a failure
    if (!Run(QStringList{QStringLiteral("start"), dir_->path()} + extraArguments, &output, kStartTimeoutMs)) {
        // Stop runs "stop" in the folder so a partly started server is cleaned up; it keeps the
        // error Run just set.
        Stop();
        return false;
    }
    // The port is the first line (a second one would be the TLS port).
    bool ok = false;
    // For output "40123\n40124\n" the first line gives 40123; empty output gives an empty first
    // line, toUInt fails and ok stays false.
    const uint port = output.split('\n').value(0).trimmed().toUInt(&ok);
    if (!ok || port == 0 || port > 65535) {
        error_ = QStringLiteral("the script printed no port: '%1'").arg(QString::fromLocal8Bit(output));
        Stop();
        return false;
    }
    port_ = static_cast<quint16>(port);
    // Derived from the arguments, not from the script's output; only ListenAddress reads it.
    ipv6_ = extraArguments.contains(QStringLiteral("--ipv6"));
    if (extraArguments.contains(QStringLiteral("--tls-cert"))) {
        // The second line is parsed only when --tls-cert was passed; with the output above it
        // gives 40124.
        const uint tlsPort = output.split('\n').value(1).trimmed().toUInt(&ok);
        if (!ok || tlsPort == 0 || tlsPort > 65535) {
            error_ = QStringLiteral("the script printed no TLS port: '%1'").arg(QString::fromLocal8Bit(output));
            Stop();
            return false;
        }
        tlsPort_ = static_cast<quint16>(tlsPort);
    }
    return true;
}

void DovecotServer::Stop()
{
    // dir_ is null after a failed folder creation, and started_ is false after an earlier Stop, so
    // either makes this a no-op.
    if (!dir_ || !started_)
        return;
    // Cleared before Run so that even a failing "stop" leaves the object stopped and a second call
    // returns at once.
    started_ = false;
    port_ = 0;
    tlsPort_ = 0;
    // Run overwrites error_ on failure; the saved text is put back only when nonempty, so after a
    // successful start a failing stop leaves its own message in error_.
    const QString error = error_;  // keep the reason a start failed
    Run({QStringLiteral("stop"), dir_->path()}, nullptr, kCommandTimeoutMs);
    if (!error.isEmpty())
        error_ = error;
}

bool DovecotServer::AddMessage(const QString& user, const QByteArray& message)
{
    if (!dir_) {
        error_ = QStringLiteral("the server has not been started");
        return false;
    }
    // Staged outside the Maildir; the script copies it in with the right owner.
    QFile staged(dir_->filePath(QStringLiteral("message-%1.eml").arg(++messageSerial_)));
    // A short write counts as failure as well as a failed open.
    if (!staged.open(QIODevice::WriteOnly) || staged.write(message) != message.size()) {
        error_ = QStringLiteral("cannot write %1").arg(staged.fileName());
        return false;
    }
    staged.close();
    const bool ok =
        Run({QStringLiteral("add-message"), dir_->path(), user, staged.fileName()}, nullptr, kCommandTimeoutMs);
    // The staged copy is removed whether or not the script succeeded.
    staged.remove();
    return ok;
}

int DovecotServer::MessageCount(const QString& user)
{
    if (!dir_) {
        error_ = QStringLiteral("the server has not been started");
        return -1;
    }
    QByteArray output;
    if (!Run({QStringLiteral("count"), dir_->path(), user}, &output, kCommandTimeoutMs))
        return -1;
    bool ok = false;
    // The script's output such as "2\n" is trimmed to 2; text that does not parse gives -1, the
    // same value as a failed run.
    const int count = output.trimmed().toInt(&ok);
    return ok ? count : -1;
}

}  // namespace skywren::test
