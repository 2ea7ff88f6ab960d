#include "platform/desktop.h"

#include "platform/messages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <QDesktopServices>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include <fcntl.h>
#include <unistd.h>

namespace skywren {

namespace {
const char* const kPortalPath = "/org/freedesktop/portal/desktop";
const char* const kOpenUriInterface = "org.freedesktop.portal.OpenURI";
const char* const kRequestInterface = "org.freedesktop.portal.Request";
}  // namespace

// The portal's answer to one OpenFile: Response(u code, a{sv} results) on the request's own
// object. 0 opened, 1 the user cancelled the choice, anything else failed.
class TPortalRequest : public QObject {
    Q_OBJECT

public:
    TPortalRequest(QDBusConnection bus, QString path) : bus_(std::move(bus)), path_(std::move(path))
    {
        bus_.connect(QString::fromLatin1(kDesktopPortalService), path_, QString::fromLatin1(kRequestInterface),
                     QStringLiteral("Response"), this, SLOT(Response(uint, QVariantMap)));
    }
    ~TPortalRequest() override
    {
        bus_.disconnect(QString::fromLatin1(kDesktopPortalService), path_, QString::fromLatin1(kRequestInterface),
                        QStringLiteral("Response"), this, SLOT(Response(uint, QVariantMap)));
    }

public Q_SLOTS:
    void Response(uint code, const QVariantMap&)
    {
        if (code > 1)
            Messages().ShowMessage(kMsgOpenFileError);
        deleteLater();
    }

private:
    QDBusConnection bus_;
    QString path_;
};

namespace {

// How long the portal may take to take the file (it may have to be started first).
constexpr int kPortalCallTimeoutMs = 25000;

// The window a portal dialog (the choice of program) belongs to, as the portal names windows.
QString PortalParentWindow()
{
    const QWidget* window = QApplication::activeWindow();
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb"))
        return {};
    return QStringLiteral("x11:") + QString::number(window->winId(), 16);
}

// Hands the file to the portal as an open descriptor. When the portal cannot take it, the
// desktop's own way (xdg-open) is tried.
bool OpenThroughPortal(const QUrl& url)
{
    const int fd = ::open(QFile::encodeName(url.toLocalFile()).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const QDBusUnixFileDescriptor descriptor(fd);  // holds a copy of its own
    ::close(fd);

    QDBusConnection bus = QDBusConnection::sessionBus();
    static unsigned requests = 0;
    const QString token = QStringLiteral("skywren%1").arg(++requests);
    // The portal answers on an object named after the caller and the token; listening starts
    // before the call so that no answer is missed.
    QString sender = bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    auto* request =
        new TPortalRequest(bus, QStringLiteral("%1/request/%2/%3").arg(QLatin1String(kPortalPath), sender, token));
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kDesktopPortalService), QString::fromLatin1(kPortalPath),
                                       QString::fromLatin1(kOpenUriInterface), QStringLiteral("OpenFile"));
    call << PortalParentWindow() << QVariant::fromValue(descriptor)
         << QVariantMap{{QStringLiteral("handle_token"), token}};
    auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(call, kPortalCallTimeoutMs), request);
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, request, [request, url](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (!w->isError())
            return;
        request->deleteLater();
        if (!QDesktopServices::openUrl(url))
            Messages().ShowMessage(kMsgOpenFileError);
    });
    return true;
}

bool OpenWithDesktop(const QUrl& url)
{
    if (url.isLocalFile() && DesktopPortalAvailable())
        return OpenThroughPortal(url);
    return QDesktopServices::openUrl(url);
}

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
    return {QueryDefaultApplication, OpenWithDesktop};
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

bool DesktopPortalAvailable()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString name = QString::fromLatin1(kDesktopPortalService);
    const QDBusReply<bool> running = bus.interface()->isServiceRegistered(name);
    if (running.isValid() && running.value())
        return true;
    const QDBusReply<QStringList> startable = bus.interface()->activatableServiceNames();
    return startable.isValid() && startable.value().contains(name);
}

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
    // The portal lets the user choose a program even where none is the default.
    if (DesktopPortalAvailable()) {
        reply(true);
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

#include "desktop.moc"
#include "platform/translations.h"
