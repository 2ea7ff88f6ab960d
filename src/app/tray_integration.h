#pragma once
// The main window's life in the notification area: the icon with its Show/Receive/Exit menu,
// minimising that hides the window while the icon is in a notification area, and Show or a
// double click that brings it back. Kept apart from the window so the window only deals with
// mail.

#include <QCoreApplication>
#include <QObject>
#include <functional>
#include <string>

class QAction;
class QMainWindow;
class QMenu;

namespace skywren {

class TNotificationIcon;

class TTrayIntegration : public QObject {
    Q_DECLARE_TR_FUNCTIONS(TTrayIntegration)

public:
    // window: the main window this icon stands for; exit: what "E&xit" does; receive: what
    // "&Receive" does.
    TTrayIntegration(QMainWindow& window, std::function<void()> exit, std::function<void()> receive = {});

    // From now on minimising the window hides it while the icon is shown (set at the end of
    // the window's start-up, so that showing the window for the first time is not taken for a
    // minimise).
    void SetMinimizeHides(bool hides) { minimizeHides_ = hides; }

    // The icon's tooltip: the hint, how many messages wait, the accounts that failed.
    void ShowStatus(const std::string& tooltip);

    // The window goes to the notification area: hidden while the icon is in one, otherwise
    // minimised, so that it can always be found again.
    void HideWindow();
    // A start with only the icon: the window stays hidden while the icon is shown, and comes
    // up minimised when there turns out to be no notification area.
    void StartHidden();

    // Handlers.
    void FormShow();
    void mnuShowClick();
    void mnuReceiveClick();
    void mnuExitClick();
    void NotificationIconDblClick(QObject* Sender);
    void AppMinimize();
    // The icon went into a notification area or out of one.
    void NotificationIconShownChange(QObject* Sender);

    // Controls, by their designed names; owned by the window.
    TNotificationIcon* NotificationIcon;
    QMenu* PopIcon;
    QAction* mnuShow;
    QAction* mnuReceive;
    QAction* mnuExit;

    // How long a start with only the icon waits for a notification area to answer before the
    // window comes up minimised.
    static constexpr int kStartHiddenWaitMs = 4000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowMinimized();

    QMainWindow& window_;
    std::function<void()> exit_;
    std::function<void()> receive_;
    bool minimizeHides_ = false;
    bool showingMinimized_ = false;  // the window is being shown minimised on purpose
};

}  // namespace skywren
