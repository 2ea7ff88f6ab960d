#pragma once
// The desktop's side of the notification icon: the tray through QSystemTrayIcon, and the
// freedesktop notification service (org.freedesktop.Notifications on the session bus) for
// the balloons the shell draws itself.

#include "notify/notification_icon.h"
#include "notify/tray_host_watcher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QSystemTrayIcon>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace skywren {

// The notification codes a tray activation stands for. The tray reports whole clicks, so a
// click becomes its button-down and button-up, and a double click the double-click code and
// the button-up that ends it, as the classic shell sends them.
std::vector<int> NotificationCodes(QSystemTrayIcon::ActivationReason reason);

// True when a notification service owns its name on the session bus now. This asks the
// bus and waits for its answer: for diagnostics and tests, never on the way to a notice.
bool NotificationServiceRunning();

// True when the text holds characters that a service reading markup would take as markup.
bool HoldsMarkup(const QString& text);

// The service's Notify call for a balloon record: application name, the information,
// warning or error icon, title, text (escaped where the service reads markup), the record's
// actions where the service shows actions, and time-out (the service's own default for none).
QDBusMessage BalloonNotifyMessage(const TNotifyIconData& data, bool bodyMarkup, bool withActions = false);

// The actions chosen on notices the service shows: the service's ActionInvoked signal, by the
// notice's id, until the notice is closed.
class TNoticeActions : public QObject {
    Q_OBJECT

public:
    TNoticeActions(QDBusConnection bus, QObject* parent);
    ~TNoticeActions() override;
    TNoticeActions(const TNoticeActions&) = delete;
    TNoticeActions& operator=(const TNoticeActions&) = delete;

    void Expect(uint id, std::function<void(const QString& key)> onAction);
    std::size_t Waiting() const { return waiting_.size(); }

private Q_SLOTS:
    void ActionInvoked(uint id, const QString& key);
    void NotificationClosed(uint id, uint reason);

private:
    QDBusConnection bus_;
    std::map<uint, std::function<void(const QString&)>> waiting_;
};

// The icon goes into the desktop's notification area through QSystemTrayIcon. The toolkit
// decides once, when the first tray icon is made, between a status-notifier host and an X11
// system tray, and never again: an icon made before any panel runs would never appear. So the
// QSystemTrayIcon is made only when a host is there (TTrayHostWatcher), and made anew when a
// host appears again after one went.
class TTrayShell : public TNotifyShell {
public:
    explicit TTrayShell(TNotificationIcon& owner);
    ~TTrayShell() override;

    bool Add(const TNotifyIconData& data) override;
    void Modify(const TNotifyIconData& data) override;
    void Delete(const TNotifyIconData& data) override;
    bool HasBalloons() override;
    QRect IconGeometry() override;

    // The tray icon now; none before a notification area was found.
    QSystemTrayIcon* Tray() { return tray_.get(); }
    // What the tray icon's activation does: the notification codes it stands for reach the
    // component from the event loop, after the tray's own mouse handling has returned (so
    // that a menu opened by the handler runs its loop outside the tray's event).
    void Activated(QSystemTrayIcon::ActivationReason reason);
    TTrayHostWatcher& Hosts() { return *hosts_; }

    // How long a notice waits for the service's answer before it counts as refused.
    static constexpr int kNotifyReplyTimeoutMs = 10000;

private:
    void SetIconAndTip(const TNotifyIconData& data);
    void SendBalloon(const TNotifyIconData& data);
    // A host of the kind the toolkit uses is there.
    bool HostForIcon() const;
    void HostsChanged();
    void MakeTray();

    TNotificationIcon& owner_;
    QObject context_;                    // owns the watcher and the pending bus calls
    TNoticeActions* actions_ = nullptr;  // made with the first notice that offers actions
    TTrayHostWatcher* hosts_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    TNotifyIconData data_;  // the icon and tip last given
    bool added_ = false;    // added and not deleted since
    bool hostWasThere_ = false;
    bool pendingHide_ = false;
};

}  // namespace skywren
