#pragma once
// The desktop's side of the notification icon: the tray through QSystemTrayIcon, and the
// freedesktop notification service (org.freedesktop.Notifications on the session bus) for
// the balloons the shell draws itself.

#include "notify/notification_icon.h"

#include <QDBusMessage>
#include <QSystemTrayIcon>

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
// warning or error icon, title, text (escaped where the service reads markup) and time-out
// (the service's own default for none).
QDBusMessage BalloonNotifyMessage(const TNotifyIconData& data, bool bodyMarkup);

class TTrayShell : public TNotifyShell {
public:
    explicit TTrayShell(TNotificationIcon& owner);
    ~TTrayShell() override;

    bool Add(const TNotifyIconData& data) override;
    void Modify(const TNotifyIconData& data) override;
    void Delete(const TNotifyIconData& data) override;
    bool HasBalloons() override;
    QRect IconGeometry() override;

    QSystemTrayIcon& Tray() { return tray_; }

    // How long a notice waits for the service's answer before it counts as refused.
    static constexpr int kNotifyReplyTimeoutMs = 10000;

private:
    void SetIconAndTip(const TNotifyIconData& data);
    void SendBalloon(const TNotifyIconData& data);

    QSystemTrayIcon tray_;
    bool pendingHide_ = false;
};

}  // namespace skywren
