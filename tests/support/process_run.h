#pragma once
// Runs one of the project's programs (skywren-cli) as a process of its own, in the test's
// current folder and environment, with input on a pipe (closed after it).

#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>

namespace skywren::test {

struct ProcessRun {
    int exitCode = -1;  // -1: did not start, crashed, or did not end in time (then killed)
    std::string out, err;
};

inline ProcessRun RunProcess(const QString& program, const QStringList& args, const QByteArray& input = {},
                             int timeoutMs = 60000)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted(10000))
        return {};
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
}

}  // namespace skywren::test
