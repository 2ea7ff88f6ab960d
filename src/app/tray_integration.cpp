#include "app/tray_integration.h"

#include "notify/notification_icon.h"
#include "platform/error_report.h"
#include "status/status_text.h"

#include <QAction>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QTimer>

namespace skywren {

TTrayIntegration::TTrayIntegration(QMainWindow& window, std::function<void()> exit, std::function<void()> receive)
    : QObject(&window), window_(window), exit_(std::move(exit)), receive_(std::move(receive))
{
    setObjectName("TrayIntegration");
    PopIcon = new QMenu(&window);
    PopIcon->setObjectName("PopIcon");
    PopIcon->setAccessibleName(QStringLiteral("Skywren"));
    PopIcon->setAccessibleDescription(tr("Shows the window, receives headers or ends Skywren"));
    mnuShow = PopIcon->addAction(tr("&Show"));
    mnuShow->setObjectName("mnuShow");
    QFont bold = PopIcon->font();
    bold.setBold(true);
    mnuShow->setFont(bold);
    PopIcon->setDefaultAction(mnuShow);
    mnuReceive = PopIcon->addAction(tr("&Receive"));
    mnuReceive->setObjectName("mnuReceive");
    mnuExit = PopIcon->addAction(tr("E&xit"));
    mnuExit->setObjectName("mnuExit");
    connect(mnuShow, &QAction::triggered, this, [this] { Guarded([this] { mnuShowClick(); }); });
    connect(mnuReceive, &QAction::triggered, this, [this] { Guarded([this] { mnuReceiveClick(); }); });
    connect(mnuExit, &QAction::triggered, this, [this] { Guarded([this] { mnuExitClick(); }); });

    // In the notification area from now until the program ends, shown or hidden.
    NotificationIcon = new TNotificationIcon(&window);
    NotificationIcon->setObjectName("NotificationIcon");
    NotificationIcon->SetHint(kIconHint);
    NotificationIcon->SetIcon(window.windowIcon());
    NotificationIcon->SetPopupMenu(PopIcon);
    NotificationIcon->OnDblClick = [this](QObject* sender) { NotificationIconDblClick(sender); };
    NotificationIcon->OnShownChange = [this](QObject* sender) { NotificationIconShownChange(sender); };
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
    // Without an icon to come back from, the window stays minimised where the desktop keeps
    // minimised windows.
    if (window_.isMinimized() && NotificationIcon->Shown())
        window_.hide();
}

void TTrayIntegration::HideWindow()
{
    if (NotificationIcon->Shown())
        window_.hide();
    else
        ShowMinimized();
}

void TTrayIntegration::StartHidden()
{
    if (NotificationIcon->Shown())
        return;
    // The notification area's answer comes through NotificationIconShownChange; a bus that
    // does not answer at all must not keep the window away for ever.
    QTimer::singleShot(kStartHiddenWaitMs, this, [this] {
        Guarded([this] {
            if (!window_.isVisible() && !NotificationIcon->Shown())
                ShowMinimized();
        });
    });
}

void TTrayIntegration::ShowMinimized()
{
    showingMinimized_ = true;
    window_.showMinimized();
    showingMinimized_ = false;
}

void TTrayIntegration::NotificationIconShownChange(QObject*)
{
    if (!minimizeHides_)
        return;
    if (NotificationIcon->Shown()) {
        // A notification area came: a minimised window goes into it, as a minimise now would.
        if (window_.isVisible() && window_.isMinimized())
            window_.hide();
    } else if (!window_.isVisible()) {
        // The notification area went (or there is none): a hidden window could not be found
        // again, so it comes back minimised.
        ShowMinimized();
    }
}

void TTrayIntegration::FormShow()
{
    // Back from the notification area in the normal state, not as an icon.
    if (!showingMinimized_ && (window_.windowState() & Qt::WindowMinimized))
        window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
}

void TTrayIntegration::mnuShowClick()
{
    // A window left minimised (no notification area to hide it in) comes back too.
    if (window_.isVisible() && window_.isMinimized())
        window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
    window_.show();
    window_.raise();
    window_.activateWindow();
}

void TTrayIntegration::mnuReceiveClick()
{
    if (receive_)
        receive_();
}

void TTrayIntegration::NotificationIconDblClick(QObject*)
{
    if (window_.isVisible() && window_.isMinimized())
        window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
    window_.show();
}

void TTrayIntegration::mnuExitClick()
{
    if (exit_)
        exit_();
}

}  // namespace skywren
