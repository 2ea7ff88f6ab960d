#pragma once
// The main window: tool bar, the list of waiting messages, status bar, the list's popup menu,
// the command state that keeps two mail operations apart, and the automatic-check timer.

#include "platform/timer.h"

#include <QMainWindow>
#include <string>

class QAction;
class QMenu;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QLabel;

namespace skywren {

class TfrmSummary;

inline constexpr const char* kVersionText = "Skywren v2.0.0";

class TfrmMain : public QMainWindow {
public:
    // Creating the window runs FormCreate: the access password, Open's availability, the
    // automatic check, and showing the window. When the password is refused the application
    // is asked to end and the window is not shown.
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The other windows, created after this one.
    void SetSummaryWindow(TfrmSummary* summary);
    void SetAboutWindow(QDialog* about) { frmAbout_ = about; }

    void DisableCommands();
    void EnableCommands();
    bool Idle() const;

    // One line into the summary window's log; never shows the window.
    void AddSummaryLine(const std::string& text);
    // The status bar's own text (not a hint shown over it).
    QString StatusText() const;

    // Handlers.
    void FormCreate();
    void btnReceiveClick();
    void btnDeleteClick();
    void btnSettingsClick();
    void btnAboutClick();
    void btnQuitClick();
    void mnuOpenClick();
    void mnuShowSummaryClick();
    void mnuHideClick();
    void popupmenuPopup();
    void CheckTimerTimer();

    // Controls, by their designed names.
    QToolBar* ToolBar;
    QToolButton* btnReceive;
    QToolButton* btnDelete;
    QToolButton* btnSettings;
    QToolButton* btnAbout;
    QToolButton* btnQuit;
    QTreeWidget* ListView;
    QStatusBar* StatusBar;
    QMenu* popupmenu;
    QAction* mnuOpen;
    QAction* N1;
    QAction* mnuShowSummary;
    QAction* mnuHide;
    TTimer CheckTimer;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QToolButton* AddToolButton(const char* name, const char* caption, const char* hint, const char* icon,
                               void (TfrmMain::*handler)());
    void CreateListView();
    void CreatePopupMenu();
    void SetOpenVisible(bool visible);

    QLabel* statusLabel_;
    TfrmSummary* frmSummary_ = nullptr;
    QDialog* frmAbout_ = nullptr;
    bool openAvailable_ = true;  // the desktop can show mail files
};

}  // namespace skywren
