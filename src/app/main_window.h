#pragma once
// The main window: tool bar, the list of waiting messages with the preview pane below it,
// status bar, the list's popup menu, the command state that keeps two mail operations apart,
// and the automatic-check timer.

#include "mail/check_run.h"
#include "mail/mail_notice.h"
#include "platform/timer.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QToolBar;
class QToolButton;
class QTreeView;
class QLabel;

namespace skywren {

class TListKeyboard;
class TListLayout;
class TMessageListModel;
class TNMPOP3;
struct TStatusState;
class TNotificationIcon;
class TPreviewLoader;
class TTrayIntegration;
class TfrmSummary;
class TWakeWatcher;

inline constexpr const char* kVersionText = "Skywren v2.0.0";
// The tooltips of a greyed Unsubscribe: the list offers no one-click unsubscription.
inline constexpr const char* kMsgUnsubscribeByMail =
    QT_TRANSLATE_NOOP("skywren", "This list takes unsubscriptions by mail only; Skywren sends no mail for you");
inline constexpr const char* kMsgUnsubscribeWebPage =
    QT_TRANSLATE_NOOP("skywren", "This list offers only a web page to leave it; Skywren opens no page from a message");
// The tooltip of a greyed Open.
inline constexpr const char* kMsgNoMailViewer =
    QT_TRANSLATE_NOOP("skywren", "No program on this desktop opens mail files (message/rfc822)");
// Whether the preview pane is shown: a 32-bit integer under kSettingsKey, 1 when absent.
inline constexpr const char* kPreviewPaneValue = "PreviewPane";

class TfrmMain : public QMainWindow, private TCheckRunView {
    Q_DECLARE_TR_FUNCTIONS(TfrmMain)

public:
    // Creating the window runs FormCreate: Open's availability, the automatic check, and
    // showing the window. (The access password is asked before, at the program's start.)
    // startMinimized: only the icon at first (the window hidden; minimised where the desktop
    // has no notification area).
    explicit TfrmMain(QWidget* parent = nullptr, bool startMinimized = false);
    ~TfrmMain() override;

    // The other windows, created after this one.
    void SetSummaryWindow(TfrmSummary* summary);
    void SetAboutWindow(QDialog* about) { frmAbout_ = about; }

    void DisableCommands();
    void EnableCommands();
    bool Idle() const;

    // Turns the commands off while it lives, so that they come on again on every way out of an
    // operation (an error included). Nested ones leave them off until the outermost ends.
    class TCommandsOff {
    public:
        explicit TCommandsOff(TfrmMain& window);
        ~TCommandsOff() { End(); }
        TCommandsOff(const TCommandsOff&) = delete;
        TCommandsOff& operator=(const TCommandsOff&) = delete;
        // Its part ends before the scope does (a message that follows finds the commands on).
        void End();

    private:
        TfrmMain* window_;
    };

    // One line into the summary window's log; never shows the window.
    void AddSummaryLine(const std::string& text) override;
    // The status bar's own text (not a hint shown over it).
    QString StatusText() const;

    // Handlers.
    void FormCreate();
    void btnReceiveClick();
    // Receive: the summary window shows while the check runs. Requested is the user's; the
    // check asked for on the session bus waits out the servers' log-in delays.
    void Receive(TCheckKind kind);
    void btnDeleteClick();
    void btnSettingsClick();
    void btnAboutClick();
    void btnQuitClick();
    void mnuOpenClick();
    // After a question naming the list and the host, the one-click unsubscription of the
    // selected row's list; the summary window's log says what the host answered.
    void mnuUnsubscribeClick();
    // Shows or hides the preview pane, and remembers it.
    void mnuPreviewClick();
    // A row was selected, or none is: the preview pane asks for the row's first lines.
    void ListViewSelectItem();
    void mnuShowSummaryClick();
    void mnuHideClick();
    // Enter on the list, or a double click on a row: opens the selected message as Open does,
    // when Open could be chosen now.
    void ListViewDblClick();
    void popupmenuPopup();
    void CheckTimerTimer();
    // After waking from sleep or the network's return: the automatic check runs now, or as
    // soon as the operation in progress has ended. Nothing when automatic checking is off.
    void WakeCheck();
    // The check run over all accounts (Receive and the refresh after Delete: Requested; the
    // timer and waking: Automatic): the list shows the rows as they come, the notice says when
    // the accounts listed anew hold more rows than before (MoreMailThanBefore), the tooltip
    // follows the result.
    void CheckMail(TCheckKind kind = TCheckKind::Automatic);
    // Runs after every check run with its result (the status on the session bus follows it).
    std::function<void(const TCheckResult&)> CheckEnded;
    // The list's rows as the check added them.
    const std::vector<TMessageRow>& Rows() const;

    // The notice at the notification icon. "You've got mail !" gains the senders and subjects
    // of the messages no list showed before.
    void ShowBalloonHint(const std::string& text, const std::string& title, int kind, int timeout);
    // Where notices go; tests put a recorder here.
    std::function<void(const std::string& text, const std::string& title, int kind, int timeout)> BalloonHint;
    // An action chosen on the notice: "show" (or "default", a click on it) shows the window,
    // "open" also opens the message with that key (NoticeKey) when the list holds it.
    void NoticeAction(const QString& action, const std::string& key);

    // Controls, by their designed names.
    QToolBar* ToolBar;
    QToolButton* btnReceive;
    QToolButton* btnDelete;
    QToolButton* btnSettings;
    QToolButton* btnAbout;
    QToolButton* btnQuit;
    QSplitter* Splitter;  // the list above, the preview pane below
    QTreeView* ListView;
    TMessageListModel* ListModel;  // what ListView shows: the rows themselves
    TListKeyboard* ListKeyboard;   // Space, Enter, double click and Shift+F10 on the list
    QPlainTextEdit* MemoPreview;   // the selected row's first lines, as plain text only
    TPreviewLoader* Previews;      // fetches them, one at a time, in the background
    QStatusBar* StatusBar;
    QMenu* popupmenu;
    QAction* mnuOpen;
    QAction* mnuUnsubscribe;
    QAction* N1;
    QAction* mnuPreview;
    QAction* mnuShowSummary;
    QAction* mnuHide;
    TTimer CheckTimer;
    // Sleep, waking and the network's return.
    TWakeWatcher* WakeWatcher;
    // The one POP3 component: port 110, report level 2, no parsing, no delete on read.
    std::unique_ptr<TNMPOP3> POP3;
    // The notification area: the icon and its menu, minimising and coming back.
    TTrayIntegration* Tray;
    TNotificationIcon* NotificationIcon;  // the Tray's controls, by their designed names
    QMenu* PopIcon;
    QAction* mnuShow;
    QAction* mnuReceive;
    QAction* mnuExit;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QToolButton* AddToolButton(const char* name, const char* caption, const char* hint, const char* icon,
                               void (TfrmMain::*handler)());
    void CreateListView();
    void CreatePopupMenu();
    // Shortcuts, the tab order, and the names and descriptions a screen reader gives.
    void SetUpKeyboardAndNames();
    void CreatePreviewPane();
    // The preview pane as the setting says (shown when it cannot be read).
    void LoadPreviewPaneState();
    void ShowPreview(const TMessageRow& row, const std::string& text);
    void SetOpenVisible(bool visible);
    // The notification icon's tooltip: how many messages wait and which accounts failed.
    void ShowStatus(const TStatusState& state);
    // The row selected in the list, as the check found it: the actions never read a message's
    // identity back from the texts shown.
    std::optional<TMessageRow> SelectedRow() const;
    // Asks the desktop in the background whether it can show mail files; Open follows.
    void AskForMailViewer();

    void ShowMessage(const std::string& text);
    // A text of this window in the user's language, as UTF-8 bytes for the log and messages.
    static std::string Tr(const char* text, int n = -1);
    int RowCount() const;
    void ClearRows();
    // The check run's view of this window: its log, and the rows as they come.
    void AddRow(const TMessageRow& row) override;
    bool Terminating() const override;

    QLabel* statusLabel_;
    TfrmSummary* frmSummary_ = nullptr;
    QDialog* frmAbout_ = nullptr;
    bool startMinimized_ = false;
    bool openAvailable_ = true;  // the desktop can show mail files
    bool askingViewer_ = false;  // the desktop is being asked about mail files now
    bool wakeCheckWaiting_ = false;
    bool previewShown_ = true;
    int commandsOff_ = 0;  // the TCommandsOff alive now
    std::unique_ptr<TMailChecker> checker_;
    // The files the last Open wrote (its attachments and the mail file), full paths.
    std::vector<std::string> openedFiles_;
    TListLayout* listLayout_ = nullptr;  // a child of this window
    TNoticeMemory notices_;              // the messages the list showed so far
    TSignInNotices signInNotices_;       // the accounts the user was told to sign in again
};

}  // namespace skywren
