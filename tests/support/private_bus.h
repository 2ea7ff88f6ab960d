#pragma once
// A session bus of the test's own: a dbus-daemon started for it (which starts no service on
// demand), ended with it. Connections to it are named, so that several can be open at once.

#include <QDBusConnection>
#include <QDir>
#include <QProcess>
#include <QString>

namespace skywren::test {

class PrivateBus {
public:
    PrivateBus()
    {
        daemon_.start("dbus-daemon", {"--config-file=" + QStringLiteral(SKYWREN_TESTS_DIR "/notify/session_bus.conf"),
                                      "--nofork", "--print-address=1"});
        if (daemon_.waitForStarted(10000) && daemon_.waitForReadyRead(10000))
            address_ = QString::fromUtf8(daemon_.readLine().trimmed());
    }
    ~PrivateBus()
    {
        for (const QString& name : names_)
            QDBusConnection::disconnectFromBus(name);
        daemon_.kill();
        daemon_.waitForFinished();
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool Ready() const { return !address_.isEmpty(); }
    // What DBUS_SESSION_BUS_ADDRESS says for a program that shall use this bus.
    const QString& Address() const { return address_; }

    // A new connection to the bus (each name one connection).
    QDBusConnection Connect(const QString& name)
    {
        names_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

}  // namespace skywren::test
