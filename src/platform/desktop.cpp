#include "platform/desktop.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace skywren {

namespace {

// "xdg-mime query default TYPE" names the desktop file of the default application, or
// nothing.
QString MimeTool()
{
    return QStandardPaths::findExecutable("xdg-mime");
}

bool NamesAnApplication(QProcess& process)
{
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
           !process.readAllStandardOutput().trimmed().isEmpty();
}

bool QueryDefaultApplication(const QString& mimeType)
{
    const QString tool = MimeTool();
    if (tool.isEmpty())
        return false;
    QProcess process;
    process.start(tool, {"query", "default", mimeType});
    // A desktop query that hangs must not keep the caller waiting for ever.
    if (!process.waitForFinished(kDesktopQueryTimeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    return NamesAnApplication(process);
}

TDesktop RealDesktop()
{
    return {QueryDefaultApplication, [](const QUrl& url) { return QDesktopServices::openUrl(url); }};
}

TDesktop gDesktop = RealDesktop();

// The hook still asks the real desktop (a test has not put its own answer there).
bool AsksTheRealDesktop()
{
    using Query = bool (*)(const QString&);
    const Query* query = gDesktop.HasDefaultApplication.target<Query>();
    return query && *query == &QueryDefaultApplication;
}

}  // namespace

TDesktop& Desktop()
{
    return gDesktop;
}

void ResetDesktop()
{
    gDesktop = RealDesktop();
}

void AskDefaultApplication(const QString& mimeType, QObject* context, std::function<void(bool)> answer)
{
    const QPointer<QObject> guard(context);
    auto reply = [guard, answer = std::move(answer), answered = false](bool value) mutable {
        if (answered)
            return;
        answered = true;
        if (guard && answer)
            answer(value);
    };
    if (!AsksTheRealDesktop()) {
        reply(gDesktop.HasDefaultApplication && gDesktop.HasDefaultApplication(mimeType));
        return;
    }
    const QString tool = MimeTool();
    if (tool.isEmpty()) {
        reply(false);
        return;
    }
    // The process goes when it has ended, also after a time-out has answered for it. It is
    // no child of the context: a window deletes its children before it stops counting as
    // alive, and the dying process would answer into the half-destroyed window. The
    // application holds it instead (and frees it at the end if it still runs then).
    auto* process = new QProcess(QCoreApplication::instance());
    auto shared = std::make_shared<decltype(reply)>(std::move(reply));
    if (context) {
        // A caller that goes first hears nothing, and the tool ends with it.
        QObject::connect(context, &QObject::destroyed, [running = QPointer<QProcess>(process)] {
            if (!running)
                return;
            running->disconnect();
            running->kill();
            running->waitForFinished(1000);
            delete running.data();
        });
    }
    QObject::connect(process, &QProcess::finished, process, [process, shared] {
        (*shared)(NamesAnApplication(*process));
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, shared](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        (*shared)(false);
        process->deleteLater();
    });
    QTimer::singleShot(kDesktopQueryTimeoutMs, process, [process, shared] {
        (*shared)(false);
        process->kill();  // finished follows and frees it
    });
    process->start(tool, {"query", "default", mimeType});
}

}  // namespace skywren
