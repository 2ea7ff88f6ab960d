#pragma once
// Watches for a notification area to put the icon in, for as long as the program runs:
//  - a status-notifier host: org.kde.StatusNotifierWatcher on the session bus with a host
//    registered (KDE Plasma, waybar, GNOME's AppIndicator extension, ...);
//  - on X11, a system tray: the owner of the selection _NET_SYSTEM_TRAY_S<screen> (trayer,
//    stalonetray, xfce4-panel, ...).
// Panels often start after the programs of a log-in, and they restart; the icon is made when
// one appears and made again when one comes back.

#include <QDBusConnection>
#include <QObject>

#include <functional>
#include <memory>

namespace skywren {

inline constexpr const char* kStatusNotifierWatcherService = "org.kde.StatusNotifierWatcher";
inline constexpr const char* kStatusNotifierWatcherPath = "/StatusNotifierWatcher";
inline constexpr const char* kStatusNotifierWatcherInterface = "org.kde.StatusNotifierWatcher";

class TTrayHostWatcher : public QObject {
    Q_OBJECT

public:
    explicit TTrayHostWatcher(QObject* parent = nullptr, QDBusConnection bus = QDBusConnection::sessionBus());
    ~TTrayHostWatcher() override;

    // A status-notifier watcher runs and has a host.
    bool StatusNotifierHost() const { return statusNotifierHost_; }
    // An X11 system tray owns its selection.
    bool SystemTray() const { return systemTray_; }
    bool Present() const { return statusNotifierHost_ || systemTray_; }
    // The first answers are in (the bus has answered or given up).
    bool Settled() const { return settled_; }

    // After every change of the answers above, and once when they have settled.
    std::function<void()> OnChange;

    // How long a question to the bus may take before it counts as no.
    static constexpr int kBusTimeoutMs = 3000;

private Q_SLOTS:
    void HostRegistered();
    void WatcherOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

private:
    void AskWatcher();
    void SetStatusNotifierHost(bool present);
    void SystemTrayChanged(bool present);
    void Changed();

    class TSystemTrayWatch;
    QDBusConnection bus_;
    bool statusNotifierHost_ = false;
    bool systemTray_ = false;
    bool settled_ = false;
    bool busAnswered_ = false;
    unsigned question_ = 0;  // the last question to the watcher; older answers are dropped
    std::unique_ptr<TSystemTrayWatch> systemTrayWatch_;
};

}  // namespace skywren
