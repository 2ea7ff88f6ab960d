#pragma once
// TStatusService: the window program's status on the session bus (status/status_bus.h has the
// name, the object and the interface), so that status bars read what the program found
// instead of logging in to every server themselves. Only the session's own user can reach
// the session bus.

#include "status/status_state.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QVariantMap>

#include <functional>

namespace skywren {

class TfrmMain;

// The desktop's interface for a program that runs once per session
// (org.freedesktop.Application, on the same object): a second start of Skywren calls
// Activate, and the running one shows its window.
class TApplicationAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    TApplicationAdaptor(QObject* parent, std::function<void()> activate);

public Q_SLOTS:
    void Activate(const QVariantMap& platformData);
    // Skywren opens no files and has no actions of its own here: both show the window.
    void Open(const QStringList& uris, const QVariantMap& platformData);
    void ActivateAction(const QString& name, const QVariantList& parameter, const QVariantMap& platformData);

private:
    std::function<void()> activate_;
};

class TStatusService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.skywren.Skywren.Status")

public:
    // Offers the window's state on `bus` under the well-known name. When the bus is missing
    // or another program owns the name, the window works on without it (Registered() false).
    explicit TStatusService(TfrmMain& window, QDBusConnection bus = QDBusConnection::sessionBus());
    ~TStatusService() override;
    TStatusService(const TStatusService&) = delete;
    TStatusService& operator=(const TStatusService&) = delete;

    bool Registered() const { return registered_; }
    // The state as the bus sees it now.
    TStatusState State() const;

public Q_SLOTS:
    // The interface's methods.
    Q_SCRIPTABLE QVariantMap GetState();
    Q_SCRIPTABLE void Check();

Q_SIGNALS:
    Q_SCRIPTABLE void StateChanged(const QVariantMap& state);

private:
    // A check ended: its rows, each account's health and check, the time.
    void CheckEnded(const TCheckResult& result);
    bool Busy() const;

    TfrmMain& window_;
    QDBusConnection bus_;
    bool registered_ = false;
    bool checkAsked_ = false;  // Check was accepted and the check has not started yet
    int checksEnded_ = 0;
    TStatusState last_;  // as of the end of the last check
};

}  // namespace skywren
