#include "app/single_instance.h"

#include "status/status_bus.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QThread>
#include <QVariantMap>

namespace skywren {

namespace {

// Errors of a Skywren that owns its name but has not put its object on the bus yet.
bool StillStarting(const QDBusError& error)
{
    switch (error.type()) {
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
        return true;
    default:
        return false;
    }
}

}  // namespace

bool InstanceRunning(QDBusConnection bus)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QDBusReply<QString> owner = bus.interface()->serviceOwner(QString::fromLatin1(kStatusService));
    return owner.isValid() && !owner.value().isEmpty() && owner.value() != bus.baseService();
}

bool ActivateRunningInstance(QDBusConnection bus, std::string& error, int waitMs)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kStatusService), QString::fromLatin1(kStatusPath),
                                       QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
    QVariantMap platformData;
    // The launcher's start-up token lets the desktop give the window the focus.
    for (const char* variable : {"DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN"}) {
        const QString token = qEnvironmentVariable(variable);
        if (!token.isEmpty())
            platformData.insert(QString::fromLatin1(variable) == QLatin1String("DESKTOP_STARTUP_ID")
                                    ? QStringLiteral("desktop-startup-id")
                                    : QStringLiteral("activation-token"),
                                token);
    }
    call << platformData;
    call.setAutoStartService(false);
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        const QDBusMessage reply = bus.call(call, QDBus::Block, std::max<int>(1000, int(deadline.remainingTime())));
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
        const QDBusError failure(reply);
        if (!StillStarting(failure) || deadline.hasExpired()) {
            error = failure.message().toStdString();
            if (error.empty())
                error = "no answer";
            return false;
        }
        QThread::msleep(100);
    }
}

TInstanceClaim ClaimInstanceName(QDBusConnection bus)
{
    if (!bus.isConnected() || !bus.interface())
        return TInstanceClaim::NoBus;
    // Not queued: a second start that waited in line would take over the name when the
    // first ends, long after it has gone.
    if (bus.registerService(QString::fromLatin1(kStatusService)))
        return TInstanceClaim::Ours;
    return InstanceRunning(bus) ? TInstanceClaim::Taken : TInstanceClaim::NoBus;
}

}  // namespace skywren
