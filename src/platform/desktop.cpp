#include "platform/desktop.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

namespace skywren {

namespace {

bool QueryDefaultApplication(const QString& mimeType)
{
    const QString tool = QStandardPaths::findExecutable("xdg-mime");
    if (tool.isEmpty())
        return false;
    QProcess process;
    process.start(tool, {"query", "default", mimeType});
    // A desktop query that hangs must not keep the program from starting.
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
           !process.readAllStandardOutput().trimmed().isEmpty();
}

TDesktop RealDesktop()
{
    return {QueryDefaultApplication, [](const QUrl& url) { return QDesktopServices::openUrl(url); }};
}

TDesktop gDesktop = RealDesktop();

}  // namespace

TDesktop& Desktop()
{
    return gDesktop;
}

void ResetDesktop()
{
    gDesktop = RealDesktop();
}

}  // namespace skywren
