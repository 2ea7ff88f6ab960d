#pragma once
// The main window's life in the notification area: the icon with its Show/Exit menu,
// minimising that hides the window, and Show or a double click that brings it back. Kept
// apart from the window so the window only deals with mail.

#include <QObject>
#include <functional>
#include <string>

class QAction;
class QMainWindow;
class QMenu;

namespace skywren {

class TNotificationIcon;

class TTrayIntegration : public QObject {
public:
    // window: the main window this icon stands for; exit: what "E&xit" does.
    TTrayIntegration(QMainWindow& window, std::function<void()> exit);

    // From now on minimising the window hides it (set at the end of the window's start-up,
    // so that showing the window for the first time is not taken for a minimise).
    void SetMinimizeHides(bool hides) { minimizeHides_ = hides; }

    // The icon's tooltip: the hint, how many messages wait, the accounts that failed.
    void ShowStatus(const std::string& tooltip);

    // Handlers.
    void FormShow();
    void mnuShowClick();
    void mnuExitClick();
    void NotificationIconDblClick(QObject* Sender);
    void AppMinimize();

    // Controls, by their designed names; owned by the window.
    TNotificationIcon* NotificationIcon;
    QMenu* PopIcon;
    QAction* mnuShow;
    QAction* mnuExit;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMainWindow& window_;
    std::function<void()> exit_;
    bool minimizeHides_ = false;
};

}  // namespace skywren
