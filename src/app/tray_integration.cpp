#include "app/tray_integration.h"

#include "notify/notification_icon.h"
#include "platform/error_report.h"
#include "status/status_text.h"

#include <QAction>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>

namespace skywren {

TTrayIntegration::TTrayIntegration(QMainWindow& window, std::function<void()> exit)
    : QObject(&window), window_(window), exit_(std::move(exit))
{
    setObjectName("TrayIntegration");
    PopIcon = new QMenu(&window);
    PopIcon->setObjectName("PopIcon");
    mnuShow = PopIcon->addAction("&Show");
    mnuShow->setObjectName("mnuShow");
    QFont bold = PopIcon->font();
    bold.setBold(true);
    mnuShow->setFont(bold);
    PopIcon->setDefaultAction(mnuShow);
    mnuExit = PopIcon->addAction("E&xit");
    mnuExit->setObjectName("mnuExit");
    connect(mnuShow, &QAction::triggered, this, [this] { Guarded([this] { mnuShowClick(); }); });
    connect(mnuExit, &QAction::triggered, this, [this] { Guarded([this] { mnuExitClick(); }); });

    // In the notification area from now until the program ends, shown or hidden.
    NotificationIcon = new TNotificationIcon(&window);
    NotificationIcon->setObjectName("NotificationIcon");
    NotificationIcon->SetHint(kIconHint);
    NotificationIcon->SetIcon(window.windowIcon());
    NotificationIcon->SetPopupMenu(PopIcon);
    NotificationIcon->OnDblClick = [this](QObject* sender) { NotificationIconDblClick(sender); };
    NotificationIcon->Loaded();

    window.installEventFilter(this);
}

bool TTrayIntegration::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &window_)
        return false;
    if (event->type() == QEvent::Show) {
        Guarded([this] { FormShow(); });
    } else if (event->type() == QEvent::WindowStateChange && window_.isMinimized() && minimizeHides_) {
        // Minimising the window minimises the application, whose handler hides the window once
        // the minimise has been handled.
        QMetaObject::invokeMethod(
            this, [this] { Guarded([this] { AppMinimize(); }); }, Qt::QueuedConnection);
    }
    return false;
}

void TTrayIntegration::ShowStatus(const std::string& tooltip)
{
    NotificationIcon->SetHint(QString::fromUtf8(tooltip));
}

void TTrayIntegration::AppMinimize()
{
    if (window_.isMinimized())
        window_.hide();
}

void TTrayIntegration::FormShow()
{
    // Back from the notification area in the normal state, not as an icon.
    if (window_.windowState() & Qt::WindowMinimized)
        window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
}

void TTrayIntegration::mnuShowClick()
{
    window_.show();
    window_.raise();
    window_.activateWindow();
}

void TTrayIntegration::NotificationIconDblClick(QObject*)
{
    window_.show();
}

void TTrayIntegration::mnuExitClick()
{
    if (exit_)
        exit_();
}

}  // namespace skywren
