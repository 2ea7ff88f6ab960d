#include "secrets/password_command.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <csignal>
#include <unistd.h>

namespace skywren {

namespace {

// The first line of the error output said in the reason is cut to this many bytes.
constexpr size_t kMostErrorLine = 200;
// A password line longer than this is no password (and is not kept in memory).
constexpr size_t kMostPasswordLine = 4096;

// The first line of text, cut, with control characters written out as '?'.
std::string FirstErrorLine(const QByteArray& output)
{
    std::string line;
    for (const char c : output) {
        if (c == '\n' || line.size() >= kMostErrorLine)
            break;
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r')
            continue;
        line += byte < 0x20 || byte == 0x7F ? '?' : c;
    }
    return line;
}

std::string WithErrorLine(std::string reason, const QByteArray& errors)
{
    const std::string line = FirstErrorLine(errors);
    return line.empty() ? reason : reason + ": " + line;
}

}  // namespace

std::string RunPasswordCommand(const std::string& command, int32_t timeOutMs)
{
    if (command.find('\0') != std::string::npos)
        throw EPasswordCommand("the password command holds a NUL byte");
    QProcess process;
    process.setProgram("/bin/sh");
    process.setArguments({"-c", QString::fromUtf8(command.data(), static_cast<qsizetype>(command.size()))});
    process.setStandardInputFile(QProcess::nullDevice());
    // A session of its own: no controlling terminal to prompt on, and one process group that
    // the time-out can end as a whole.
    process.setChildProcessModifier([] { ::setsid(); });

    QByteArray firstLine;  // of standard output, up to its line end
    bool lineEnded = false;
    bool tooLong = false;
    QByteArray errors;  // the start of the error output
    const auto takeOutput = [&] {
        const QByteArray chunk = process.readAllStandardOutput();
        if (lineEnded || tooLong)
            return;  // the rest of the output is not needed, only drained
        const qsizetype end = chunk.indexOf('\n');
        firstLine += end < 0 ? chunk : chunk.left(end);
        lineEnded = end >= 0;
        if (static_cast<size_t>(firstLine.size()) > kMostPasswordLine) {
            tooLong = true;
            firstLine.fill('\0');
            firstLine.clear();
        }
    };
    const auto takeErrors = [&] {
        const QByteArray chunk = process.readAllStandardError();
        if (static_cast<size_t>(errors.size()) < kMostErrorLine * 2)
            errors += chunk.left(static_cast<qsizetype>(kMostErrorLine * 2));
    };
    QObject::connect(&process, &QProcess::readyReadStandardOutput, takeOutput);
    QObject::connect(&process, &QProcess::readyReadStandardError, takeErrors);

    QEventLoop loop;
    bool ended = false;
    QObject::connect(&process, &QProcess::finished, &loop, [&] {
        ended = true;
        loop.quit();
    });
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            ended = true;
            loop.quit();
        }
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);

    process.start();
    if (process.error() != QProcess::FailedToStart && process.state() != QProcess::NotRunning) {
        limit.start(timeOutMs > 0 ? timeOutMs : 1);
        loop.exec();
    } else {
        ended = true;
    }

    if (process.error() == QProcess::FailedToStart)
        throw EPasswordCommand("the password command could not be started: " + process.errorString().toStdString());
    if (!ended) {
        // Its whole process group, so that nothing it started lives on.
        const qint64 pid = process.processId();
        if (pid > 0)
            ::kill(static_cast<pid_t>(-pid), SIGKILL);
        process.waitForFinished(5000);
        const int seconds = timeOutMs / 1000;
        throw EPasswordCommand("the password command gave no password within " + std::to_string(seconds) +
                               (seconds == 1 ? " second" : " seconds"));
    }
    // What arrived between the last notice and the end.
    takeOutput();
    takeErrors();

    if (process.exitStatus() == QProcess::CrashExit)
        throw EPasswordCommand(
            WithErrorLine("the password command was ended by signal " + std::to_string(process.exitCode()), errors));
    if (process.exitCode() != 0)
        throw EPasswordCommand(WithErrorLine(
            "the password command failed with exit status " + std::to_string(process.exitCode()), errors));
    if (tooLong)
        throw EPasswordCommand("the first line of the password command's output is longer than " +
                               std::to_string(kMostPasswordLine) + " bytes");
    if (firstLine.endsWith('\r'))
        firstLine.chop(1);
    if (firstLine.isEmpty())
        throw EPasswordCommand(WithErrorLine("the password command printed no password", errors));
    std::string password = firstLine.toStdString();
    firstLine.fill('\0');
    return password;
}

}  // namespace skywren
