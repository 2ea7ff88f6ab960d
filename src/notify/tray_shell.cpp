#include "notify/tray_shell.h"

#include "platform/error_report.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

namespace skywren {

namespace {

const char* const kService = "org.freedesktop.Notifications";
const char* const kPath = "/org/freedesktop/Notifications";
const char* const kInterface = "org.freedesktop.Notifications";

QString IconName(std::int32_t infoFlags)
{
    switch (infoFlags) {
    case NIIF_INFO:
        return QStringLiteral("dialog-information");
    case NIIF_WARNING:
        return QStringLiteral("dialog-warning");
    case NIIF_ERROR:
        return QStringLiteral("dialog-error");
    default:
        return {};
    }
}

}  // namespace

std::vector<int> NotificationCodes(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        return {NotifyLButtonDown, NotifyLButtonUp};
    case QSystemTrayIcon::DoubleClick:
        return {NotifyLButtonDblClk, NotifyLButtonUp};
    case QSystemTrayIcon::Context:
        return {NotifyRButtonDown, NotifyRButtonUp};
    case QSystemTrayIcon::MiddleClick:
        return {NotifyMButtonDown, NotifyMButtonUp};
    default:
        return {};
    }
}

bool NotificationServiceRunning()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QDBusReply<bool> reply = bus.interface()->isServiceRegistered(QString::fromLatin1(kService));
    return reply.isValid() && reply.value();
}

bool HoldsMarkup(const QString& text)
{
    return text.contains(u'<') || text.contains(u'>') || text.contains(u'&');
}

QDBusMessage BalloonNotifyMessage(const TNotifyIconData& data, bool bodyMarkup, bool withActions)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QString appName = QGuiApplication::applicationDisplayName();
    if (appName.isEmpty())
        appName = QStringLiteral("Skywren");
    const QString body = bodyMarkup ? data.Info.toHtmlEscaped() : data.Info;
    // A time-out of 0 means "never expires" to the service; a balloon always goes away by
    // itself, so no time-out asks for the service's default instead.
    const std::int32_t timeout = data.Timeout > 0 ? data.Timeout : -1;
    QStringList actions;
    if (withActions) {
        for (const TBalloonAction& action : data.Actions)
            actions << action.Key << action.Label;
    }
    QVariantMap hints;
    hints.insert(QStringLiteral("category"), QStringLiteral("email.arrived"));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("org.skywren.Skywren"));
    call << appName << quint32(0) << IconName(data.InfoFlags) << data.InfoTitle << body << actions << hints << timeout;
    return call;
}

TNoticeActions::TNoticeActions(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus))
{
    bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(ActionInvoked(uint, QString)));
    bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                 SLOT(NotificationClosed(uint, uint)));
}

TNoticeActions::~TNoticeActions()
{
    bus_.disconnect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                    SLOT(ActionInvoked(uint, QString)));
    bus_.disconnect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                    SLOT(NotificationClosed(uint, uint)));
}

void TNoticeActions::Expect(uint id, std::function<void(const QString& key)> onAction)
{
    waiting_[id] = std::move(onAction);
}

void TNoticeActions::ActionInvoked(uint id, const QString& key)
{
    const auto found = waiting_.find(id);
    if (found == waiting_.end())
        return;
    // A notice is acted on once; the service closes it afterwards.
    const std::function<void(const QString&)> onAction = std::move(found->second);
    waiting_.erase(found);
    if (onAction)
        Guarded([&] { onAction(key); });
}

void TNoticeActions::NotificationClosed(uint id, uint)
{
    waiting_.erase(id);
}

namespace {

// The toolkit's choice between the two kinds of notification area, made once per process
// with the first tray icon.
enum class TTrayKind { None, StatusNotifier, SystemTray };
TTrayKind gTrayKind = TTrayKind::None;

}  // namespace

TTrayShell::TTrayShell(TNotificationIcon& owner) : owner_(owner)
{
    hosts_ = new TTrayHostWatcher(&context_);
    hosts_->OnChange = [this] { HostsChanged(); };
    // Without a bus to ask, the first answer is known already; it is told from the event loop,
    // once the owner is ready to hear it.
    if (hosts_->Settled())
        QTimer::singleShot(0, &context_, [this] { HostsChanged(); });
}

TTrayShell::~TTrayShell()
{
    hosts_->OnChange = nullptr;
}

bool TTrayShell::HostForIcon() const
{
    switch (gTrayKind) {
    case TTrayKind::StatusNotifier:
        return hosts_->StatusNotifierHost();
    case TTrayKind::SystemTray:
        return hosts_->SystemTray();
    default:
        return hosts_->Present();
    }
}

void TTrayShell::MakeTray()
{
    if (gTrayKind == TTrayKind::None)
        gTrayKind = hosts_->StatusNotifierHost() ? TTrayKind::StatusNotifier : TTrayKind::SystemTray;
    tray_.reset();
    tray_ = std::make_unique<QSystemTrayIcon>();
    QObject::connect(tray_.get(), &QSystemTrayIcon::activated, &context_,
                     [this](QSystemTrayIcon::ActivationReason reason) { Activated(reason); });
    // A status-notifier host shows the menu itself (over the bus), as its desktop draws menus;
    // an X11 tray reports the right click, and the component opens the menu at the cursor.
    if (gTrayKind == TTrayKind::StatusNotifier)
        tray_->setContextMenu(owner_.PopupMenu());
    tray_->setIcon(data_.Icon);
    tray_->setToolTip(data_.Tip);
    tray_->show();
}

void TTrayShell::Activated(QSystemTrayIcon::ActivationReason reason)
{
    QPointer<TNotificationIcon> icon(&owner_);
    QMetaObject::invokeMethod(
        &context_,
        [icon, reason] {
            for (int code : NotificationCodes(reason)) {
                if (!icon)
                    return;
                icon->HandleNotification(code);
            }
        },
        Qt::QueuedConnection);
}

void TTrayShell::HostsChanged()
{
    const bool there = HostForIcon();
    // A host that appears, or appears again: the icon is made (anew) in it.
    if (there && !hostWasThere_ && added_)
        MakeTray();
    hostWasThere_ = there;
    if (OnShownChange)
        OnShownChange(added_ && there && tray_);
}

void TTrayShell::SetIconAndTip(const TNotifyIconData& data)
{
    if (data.Flags & NIF_ICON)
        data_.Icon = data.Icon;
    if (data.Flags & NIF_TIP)
        data_.Tip = data.Tip;
    if (!tray_)
        return;
    if (data.Flags & NIF_ICON)
        tray_->setIcon(data.Icon);
    if (data.Flags & NIF_TIP)
        tray_->setToolTip(data.Tip);
}

bool TTrayShell::Add(const TNotifyIconData& data)
{
    // A delete just before (every add starts with one) is dropped: taking the icon out of
    // an X tray and putting it back at once races the tray's own embedding.
    pendingHide_ = false;
    added_ = true;
    SetIconAndTip(data);
    // Without a notification area nothing is made yet: the icon goes in when one appears.
    if (!HostForIcon())
        return false;
    if (!tray_)
        MakeTray();
    else if (!tray_->isVisible())
        tray_->show();
    hostWasThere_ = true;
    return true;
}

void TTrayShell::Modify(const TNotifyIconData& data)
{
    SetIconAndTip(data);
    if (data.Flags & NIF_INFO)
        SendBalloon(data);
}

void TTrayShell::Delete(const TNotifyIconData&)
{
    added_ = false;
    // Taken out when control returns to the event loop, unless an add came first.
    if (!tray_ || !tray_->isVisible() || pendingHide_)
        return;
    pendingHide_ = true;
    QTimer::singleShot(0, &context_, [this] {
        if (pendingHide_) {
            pendingHide_ = false;
            if (tray_)
                tray_->hide();
        }
    });
}

bool TTrayShell::HasBalloons()
{
    // Whether a service runs is found out by sending the notice: no question goes first,
    // and a refused notice comes back to the component's own balloon.
    return QDBusConnection::sessionBus().isConnected();
}

QRect TTrayShell::IconGeometry()
{
    return tray_ && tray_->isVisible() && !pendingHide_ ? tray_->geometry() : QRect();
}

void TTrayShell::SendBalloon(const TNotifyIconData& data)
{
    // Asynchronous all the way: the GUI thread never waits for the bus or the service.
    // An error answer (no service on the bus, a service that fails or does not answer in
    // time) hands the balloon back to the component.
    const bool offersActions = !data.Actions.empty() && data.OnAction;
    if (offersActions && !actions_)
        actions_ = new TNoticeActions(QDBusConnection::sessionBus(), &context_);
    QPointer<TNoticeActions> actions(actions_);
    auto notify = [this, data, actions](bool markup, bool withActions) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        auto* sent = new QDBusPendingCallWatcher(
            bus.asyncCall(BalloonNotifyMessage(data, markup, withActions), kNotifyReplyTimeoutMs), &context_);
        QObject::connect(sent, &QDBusPendingCallWatcher::finished, &context_,
                         [data, actions, withActions](QDBusPendingCallWatcher* w) {
                             w->deleteLater();
                             if (w->isError()) {
                                 if (data.BalloonRefused)
                                     data.BalloonRefused();
                                 return;
                             }
                             const QDBusPendingReply<uint> id = *w;
                             if (withActions && actions && id.isValid())
                                 actions->Expect(id.value(), data.OnAction);
                         });
    };
    if (!HoldsMarkup(data.Info) && !offersActions) {
        notify(false, false);  // the same text for services with and without markup
        return;
    }
    // A text that a markup-reading service would misread is escaped for such a service only;
    // actions go only to a service that shows them.
    const QDBusMessage capabilities =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto* asked = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(capabilities, kNotifyReplyTimeoutMs), &context_);
    QObject::connect(asked, &QDBusPendingCallWatcher::finished, &context_,
                     [notify, offersActions](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         const QDBusPendingReply<QStringList> reply = *w;
                         const QStringList offered = reply.isValid() ? reply.value() : QStringList();
                         notify(offered.contains(QStringLiteral("body-markup")),
                                offersActions && offered.contains(QStringLiteral("actions")));
                     });
}

}  // namespace skywren
