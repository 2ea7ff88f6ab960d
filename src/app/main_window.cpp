#include "app/main_window.h"

#include "app/list_keyboard.h"
#include "app/list_layout.h"
#include "app/message_list_model.h"
#include "app/summary_window.h"
#include "app/tray_integration.h"
#include "app/wake_watcher.h"
#include "mail/list_texts.h"
#include "mail/mail_notice.h"
#include "mail/message_actions.h"
#include "mail/message_fetch.h"
#include "mail/one_click_unsubscribe.h"
#include "mail/preview_loader.h"
#include "notify/notification_icon.h"
#include "platform/application.h"
#include "platform/desktop.h"
#include "platform/fonts.h"
#include "platform/messages.h"
#include "platform/private_folder.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/translations.h"
#include "pop3/hidden_characters.h"
#include "pop3/pop3_client.h"
#include "settings/accounts_file.h"
#include "settings/auto_check.h"
#include "settings/settings_dialog.h"
#include "status/status_state.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#ifdef __GLIBC__
#include <malloc.h>
#endif

// The pictures live in this static library; its resources must be registered by hand.
static void InitAppResources()
{
    Q_INIT_RESOURCE(app);
}

namespace skywren {

namespace {

// How often a check that is due after waking looks again whether the window is idle.
constexpr int kWakeRetryMs = 5000;
// How long after a check its freed memory goes back to the system.
constexpr int kFreeAfterCheckMs = 1000;

constexpr const char* kNoRowSelected = QT_TRANSLATE_NOOP("TfrmMain", "Select a message to see its first lines here.");

// A text from a message's header for a menu caption or a question: hidden characters shown,
// at most `most` bytes.
std::string Quoted(const std::string& text, std::size_t most)
{
    std::string shown = VisibleMarks(text);
    if (shown.size() > most)
        shown = CutBytes(shown, most) + "...";
    return shown;
}

// A row and the message the preview pane was asked for are the same listed message.
bool SameListedMessage(const TMessageRow& a, const TMessageRow& b)
{
    return a.Account == b.Account && a.Number == b.Number && a.UniqueId == b.UniqueId;
}

// Hands the heap's free pages back to the system. A check's passing copies (the result's rows,
// the listing, each message's header) are freed when it ends, but the allocator keeps their
// pages wherever rows and log lines that live on sit after them; checking every few minutes for
// months, the program would then keep the high-water mark of its busiest moment.
void ReturnFreeMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// Hints appear only in the status bar, never as pop-up tips.
class NoToolTips : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::ToolTip; }
};

}  // namespace

TfrmMain::TfrmMain(QWidget* parent, bool startMinimized) : QMainWindow(parent), startMinimized_(startMinimized)
{
    InitAppResources();
    setObjectName("frmMain");
    setWindowTitle(kApplicationTitle);
    setWindowIcon(QIcon(":/icons/skywren.png"));
    setFont(DesignFont());
    resize(559, 283);  // the designed size, unless the user's is kept (TListLayout)

    auto* noToolTips = new NoToolTips(this);

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName("ToolBar");
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setIconSize(QSize(16, 16));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    ToolBar->setFixedHeight(38);
    ToolBar->setContentsMargins(0, 0, 0, 0);
    ToolBar->layout()->setSpacing(0);
    ToolBar->setStyleSheet("QToolBar { border: 0px; spacing: 0px; padding: 1px; }");
    addToolBar(Qt::TopToolBarArea, ToolBar);
    btnReceive = AddToolButton("btnReceive", QT_TR_NOOP("&Receive"), QT_TR_NOOP("Receive headers"), "receive",
                               &TfrmMain::btnReceiveClick);
    btnDelete = AddToolButton("btnDelete", QT_TR_NOOP("&Delete"), QT_TR_NOOP("Delete selected messages"), "delete",
                              &TfrmMain::btnDeleteClick);
    btnSettings = AddToolButton("btnSettings", QT_TR_NOOP("&Settings"), QT_TR_NOOP("Display Settings window"),
                                "settings", &TfrmMain::btnSettingsClick);
    btnAbout = AddToolButton("btnAbout", QT_TR_NOOP("&About"), QT_TR_NOOP("Display About window"), "about",
                             &TfrmMain::btnAboutClick);
    btnQuit = AddToolButton("btnQuit", QT_TR_NOOP("&Quit"), QT_TR_NOOP("Quit the application"), "quit",
                            &TfrmMain::btnQuitClick);
    for (QToolButton* button : {btnReceive, btnDelete, btnSettings, btnAbout, btnQuit})
        button->installEventFilter(noToolTips);

    CreateListView();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // The list's only tips are the reasons of a row's warnings, which the model gives: the
    // viewport shows them, the list itself pops up nothing.
    ListView->installEventFilter(noToolTips);
    CreatePreviewPane();
    CreatePopupMenu();

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setFixedHeight(19);
    statusLabel_ = new QLabel(kVersionText, StatusBar);
    StatusBar->addWidget(statusLabel_, 1);
    setStatusBar(StatusBar);

    CheckTimer.OnTimer = [this] { Guarded([this] { CheckTimerTimer(); }); };
    Tray = new TTrayIntegration(
        *this, [this] { btnQuitClick(); },
        [this] {
            if (Idle())
                btnReceiveClick();
        });
    NotificationIcon = Tray->NotificationIcon;
    PopIcon = Tray->PopIcon;
    mnuShow = Tray->mnuShow;
    mnuReceive = Tray->mnuReceive;
    mnuExit = Tray->mnuExit;

    SetUpKeyboardAndNames();

    POP3 = std::make_unique<TNMPOP3>(this);
    POP3->Port = 110;
    POP3->ReportLevel = 2;
    POP3->TimeOut = kDefaultTimeOut;
    POP3->Parse = false;
    POP3->DeleteOnRead = false;
    // A certificate that cannot be verified: the user decides, once per certificate.
    POP3->OnUntrustedCertificate = [](const TCertificateInfo& certificate) {
        return Messages().AskYesNo(CertificateQuestion(certificate));
    };
    checker_ = std::make_unique<TMailChecker>(*POP3, static_cast<TCheckRunView&>(*this));
    WakeWatcher = new TWakeWatcher(this);
    WakeWatcher->OnSleep = [this] { checker_->MachineSleeps(); };
    WakeWatcher->OnWake = [this] { WakeCheck(); };

    FormCreate();
}

TfrmMain::~TfrmMain()
{
    // A layout change not yet written goes now, while the list and its model still exist.
    listLayout_->SavePending();
    // The last Open's files go with the program: the private folder keeps no mail.
    RemoveFiles(openedFiles_);
}

QToolButton* TfrmMain::AddToolButton(const char* name, const char* caption, const char* hint, const char* icon,
                                     void (TfrmMain::*handler)())
{
    auto* action = new QAction(QIcon(QString(":/icons/%1.png").arg(icon)), tr(caption), this);
    action->setObjectName(QString(name).replace("btn", "act"));
    action->setIconText(tr(caption));  // keeps the "&" so that Alt+letter presses the button
    action->setStatusTip(tr(hint));
    connect(action, &QAction::triggered, this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    ToolBar->addAction(action);
    auto* button = qobject_cast<QToolButton*>(ToolBar->widgetForAction(action));
    button->setObjectName(name);
    button->setFixedSize(62, 36);
    button->setAutoRaise(true);
    button->setFont(DesignFont(true));
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, kNavy);
    palette.setColor(QPalette::WindowText, kNavy);
    button->setPalette(palette);
    return button;
}

void TfrmMain::CreateListView()
{
    ListModel = new TMessageListModel(this);
    ListView = new QTreeView(this);
    ListView->setObjectName("ListView");
    ListView->setModel(ListModel);
    ListView->header()->setMinimumSectionSize(16);  // the warnings' column holds one small mark
    ListView->setRootIsDecorated(false);
    ListView->setItemsExpandable(false);
    ListView->setUniformRowHeights(true);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setFont(DesignFont(true));
    ListView->setStatusTip(tr("Right-Click to display popup menu"));
    ListView->viewport()->setStatusTip(tr("Right-Click to display popup menu"));
    ListView->setContextMenuPolicy(Qt::CustomContextMenu);

    QPalette palette = ListView->palette();
    palette.setColor(QPalette::Base, kPaleYellow);
    palette.setColor(QPalette::Text, Qt::black);
    // The selection stays visible when the list loses the focus.
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    ListView->setPalette(palette);

    // Hot tracking: the row under the resting mouse pointer becomes the selected row.
    ListView->setMouseTracking(true);
    connect(ListView, &QAbstractItemView::entered, this,
            [this](const QModelIndex& index) { ListView->setCurrentIndex(index); });
    // The columns, the window's size and the sort order as the user left them.
    listLayout_ = new TListLayout(*this, *ListView, *ListModel);
    connect(ListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { Guarded([this] { ListViewSelectItem(); }); });
}

void TfrmMain::CreatePreviewPane()
{
    MemoPreview = new QPlainTextEdit(this);
    MemoPreview->setObjectName("MemoPreview");
    MemoPreview->setReadOnly(true);
    MemoPreview->setUndoRedoEnabled(false);
    MemoPreview->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    MemoPreview->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    MemoPreview->setFont(DesignFont());
    MemoPreview->setPlaceholderText(tr(kNoRowSelected));
    MemoPreview->setStatusTip(tr("The first lines of the selected message, without downloading it"));

    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->setObjectName("Splitter");
    Splitter->setChildrenCollapsible(false);
    Splitter->addWidget(ListView);
    Splitter->addWidget(MemoPreview);
    Splitter->setStretchFactor(0, 3);
    Splitter->setStretchFactor(1, 2);
    setCentralWidget(Splitter);

    Previews = new TPreviewLoader(this);
    Previews->OnPreview = [this](const TMessageRow& row, const std::string& text) { ShowPreview(row, text); };
}

void TfrmMain::LoadPreviewPaneState()
{
    previewShown_ = true;
    try {
        TRegistry registry;
        if (registry.OpenKey(kSettingsKey, false) && registry.ValueExists(kPreviewPaneValue))
            previewShown_ = registry.ReadInteger(kPreviewPaneValue) != 0;
    } catch (const std::exception&) {
        // A value of another type is no choice the user made: the pane is shown.
    }
    mnuPreview->setChecked(previewShown_);
    MemoPreview->setVisible(previewShown_);
}

void TfrmMain::CreatePopupMenu()
{
    popupmenu = new QMenu(this);
    popupmenu->setObjectName("popupmenu");
    mnuOpen = popupmenu->addAction(QIcon(":/icons/open.png"), tr("Open"));
    mnuOpen->setObjectName("mnuOpen");
    QFont bold = popupmenu->font();
    bold.setBold(true);
    mnuOpen->setFont(bold);
    popupmenu->setDefaultAction(mnuOpen);
    mnuUnsubscribe = popupmenu->addAction(tr("Unsubscribe..."));
    mnuUnsubscribe->setObjectName("mnuUnsubscribe");
    popupmenu->setToolTipsVisible(true);  // only Open and Unsubscribe have one, when they are greyed
    N1 = popupmenu->addSeparator();
    N1->setObjectName("N1");
    mnuPreview = popupmenu->addAction(tr("Show preview"));
    mnuPreview->setObjectName("mnuPreview");
    mnuPreview->setCheckable(true);
    mnuPreview->setChecked(true);
    mnuShowSummary = popupmenu->addAction(tr("Show summary window"));
    mnuShowSummary->setObjectName("mnuShowSummary");
    mnuHide = popupmenu->addAction(tr("Hide"));
    mnuHide->setObjectName("mnuHide");
    connect(mnuOpen, &QAction::triggered, this, [this] { Guarded([this] { mnuOpenClick(); }); });
    connect(mnuUnsubscribe, &QAction::triggered, this, [this] { Guarded([this] { mnuUnsubscribeClick(); }); });
    connect(mnuPreview, &QAction::triggered, this, [this] { Guarded([this] { mnuPreviewClick(); }); });
    connect(mnuShowSummary, &QAction::triggered, this, [this] { Guarded([this] { mnuShowSummaryClick(); }); });
    connect(mnuHide, &QAction::triggered, this, [this] { Guarded([this] { mnuHideClick(); }); });

    // The menu opens on a right click anywhere in the list, also over the empty area, and on
    // the menu key or Shift+F10 at the focused row.
    connect(ListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        Guarded([this, pos] {
            popupmenuPopup();
            popupmenu->popup(ListView->viewport()->mapToGlobal(pos));
        });
    });
}

void TfrmMain::SetUpKeyboardAndNames()
{
    // The tool buttons are in the tab order before the list; the list has the focus first.
    // Each command has its mnemonic, the main ones a shortcut too.
    struct TCommand {
        QToolButton* button;
        QKeySequence key;
    };
    const TCommand commands[] = {{btnReceive, QKeySequence(Qt::Key_F5)},
                                 {btnDelete, QKeySequence(Qt::Key_Delete)},
                                 {btnSettings, QKeySequence(Qt::CTRL | Qt::Key_Comma)},
                                 {btnAbout, QKeySequence()},
                                 {btnQuit, QKeySequence(Qt::CTRL | Qt::Key_Q)}};
    QWidget* previous = nullptr;
    for (const TCommand& command : commands) {
        QAction* action = command.button->defaultAction();
        action->setShortcut(command.key);
        command.button->setFocusPolicy(Qt::TabFocus);
        command.button->setAccessibleName(action->text().remove('&'));
        QString description = command.button->statusTip();
        if (!command.key.isEmpty())
            description += QStringLiteral(" (%1)").arg(command.key.toString(QKeySequence::NativeText));
        command.button->setAccessibleDescription(description);
        if (previous)
            setTabOrder(previous, command.button);
        previous = command.button;
    }
    setTabOrder(previous, ListView);
    ToolBar->setAccessibleName(tr("Commands"));

    ListView->setAccessibleName(tr("Waiting messages"));
    ListView->setAccessibleDescription(
        tr("Each row: sender, subject, size, account. Space checks a message for Delete, Enter opens "
           "it, Shift+F10 shows the list's menu."));
    ListView->setAllColumnsShowFocus(true);  // the focus frame goes round the whole row
    ListKeyboard = new TListKeyboard(*ListView, TMessageListModel::colAccount);
    ListKeyboard->OnOpen = [this] { Guarded([this] { ListViewDblClick(); }); };
    ListView->setFocus();
    // Below the list, read with the arrows; Tab goes on.
    setTabOrder(ListView, MemoPreview);
    MemoPreview->setTabChangesFocus(true);
    MemoPreview->setAccessibleName(tr("Preview"));
    MemoPreview->setAccessibleDescription(MemoPreview->statusTip());

    // The list's menu: the summary window has its shortcut in the whole window, Open shows
    // Enter beside it.
    popupmenu->setAccessibleName(tr("Message list menu"));
    mnuOpen->setShortcut(QKeySequence(Qt::Key_Enter));
    mnuOpen->setShortcutContext(Qt::WidgetShortcut);
    mnuOpen->setShortcutVisibleInContextMenu(true);
    mnuShowSummary->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    mnuShowSummary->setShortcutVisibleInContextMenu(true);
    addAction(mnuShowSummary);

    StatusBar->setAccessibleName(tr("Status"));
}

void TfrmMain::SetSummaryWindow(TfrmSummary* summary)
{
    frmSummary_ = summary;
    if (!summary)
        return;
    // Stop: the operation that waits for its server gives up and the connection closes
    // without QUIT, so the server deletes nothing and nothing is left to refuse or report
    // here. The interrupted operation fails and enables the commands when it ends.
    summary->OnStop = [this] { POP3->Abort(); };
    // An operation goes on after Stop (a check run with its next account): the commands stay
    // off until it ends, so nothing can start a second operation on the component meanwhile.
    summary->OnStopped = [this] {
        if (commandsOff_ == 0)
            EnableCommands();
    };
}

void TfrmMain::FormCreate()
{
    // Open needs a desktop program that shows mail files. The desktop is asked in the
    // background, so a slow answer never holds up the window; Open stays greyed until it
    // has answered yes.
    openAvailable_ = false;
    mnuOpen->setEnabled(false);
    AskForMailViewer();

    // The automatic check. A damaged setting is reported and leaves the check off.
    try {
        if (const auto interval = AutoCheckInterval(ReadAutoCheck()))
            CheckTimer.SetInterval(*interval);
    } catch (const std::exception& error) {
        ReportException(error);
    }
    // The soak benchmark checks far more often than any setting allows; nothing else sets this.
    bool soak = false;
    const int soakInterval = qEnvironmentVariableIntValue("SKYWREN_SOAK_CHECK_MS", &soak);
    if (soak && soakInterval > 0)
        CheckTimer.SetInterval(soakInterval);

    LoadPreviewPaneState();

    // An account that failed in the last session is named from the start.
    ShowStatus(ReadStatusState({}));
    if (startMinimized_) {
        Tray->SetMinimizeHides(true);
        Tray->StartHidden();
    } else {
        show();
        Tray->SetMinimizeHides(true);
    }
}

void TfrmMain::DisableCommands()
{
    for (QToolButton* button : {btnReceive, btnDelete, btnSettings})
        button->defaultAction()->setEnabled(false);
    mnuReceive->setEnabled(false);
    SetOpenVisible(false);
    // No preview holds a mailbox while an operation works on it.
    Previews->SetPaused(true);
}

void TfrmMain::EnableCommands()
{
    for (QToolButton* button : {btnReceive, btnDelete, btnSettings})
        button->defaultAction()->setEnabled(true);
    mnuReceive->setEnabled(true);
    SetOpenVisible(true);
    Previews->SetPaused(false);
}

TfrmMain::TCommandsOff::TCommandsOff(TfrmMain& window) : window_(&window)
{
    if (window_->commandsOff_++ == 0)
        window_->DisableCommands();
}

void TfrmMain::TCommandsOff::End()
{
    if (!window_)
        return;
    if (--window_->commandsOff_ == 0)
        window_->EnableCommands();
    window_ = nullptr;
}

bool TfrmMain::Idle() const
{
    return btnReceive->isEnabled();
}

void TfrmMain::AddSummaryLine(const std::string& text)
{
    // A check run writes a line a message: in batches, or 50,000 lines would take seconds.
    if (frmSummary_ && checker_ && checker_->Running())
        frmSummary_->AddLineInBatch(text);
    else if (frmSummary_)
        frmSummary_->AddLine(text);
}

QString TfrmMain::StatusText() const
{
    return statusLabel_->text();
}

void TfrmMain::popupmenuPopup()
{
    const std::optional<TMessageRow> row = SelectedRow();
    const bool offerOpen = row.has_value() && Idle();
    SetOpenVisible(offerOpen);

    // Unsubscribe: one click where the list offers it (RFC 8058); any other way the header
    // names is shown as it is, greyed, and nothing is sent.
    const TUnsubscribeOffer offer = row ? row->Unsubscribe : TUnsubscribeOffer();
    mnuUnsubscribe->setVisible(offer.Offered());
    if (offer.CanPost()) {
        mnuUnsubscribe->setText(tr("Unsubscribe..."));
        mnuUnsubscribe->setToolTip(QString());
    } else if (!offer.Mailto.empty()) {
        mnuUnsubscribe->setText(
            tr("Unsubscribe by mail only: %1").arg(ToDisplay(Quoted(offer.Mailto, 60)).replace('&', "&&")));
        mnuUnsubscribe->setToolTip(ToDisplay(TrMarked("skywren", kMsgUnsubscribeByMail)));
    } else {
        mnuUnsubscribe->setText(tr("Unsubscribe on the list's web page only"));
        mnuUnsubscribe->setToolTip(ToDisplay(TrMarked("skywren", kMsgUnsubscribeWebPage)));
    }
    mnuUnsubscribe->setEnabled(offer.CanPost() && Idle());
    N1->setVisible(offerOpen || offer.Offered());
    // A mail program installed (or removed) since the last look counts from now on.
    if (offerOpen)
        AskForMailViewer();
}

void TfrmMain::AskForMailViewer()
{
    // One question at a time: a menu opened again meanwhile waits for the same answer.
    if (askingViewer_)
        return;
    askingViewer_ = true;
    AskMailViewer(this, [this](bool available) {
        askingViewer_ = false;
        openAvailable_ = available;
        SetOpenVisible(mnuOpen->isVisible());
    });
}

void TfrmMain::SetOpenVisible(bool visible)
{
    // A hidden QAction also reports itself disabled; the greyed state is kept apart.
    mnuOpen->setVisible(visible);
    mnuOpen->setEnabled(visible && openAvailable_);
    // A greyed Open says why.
    mnuOpen->setToolTip(openAvailable_ ? QString() : ToDisplay(TrMarked("skywren", kMsgNoMailViewer)));
}

void TfrmMain::btnReceiveClick()
{
    Receive(TCheckKind::Requested);
}

void TfrmMain::Receive(TCheckKind kind)
{
    if (frmSummary_) {
        frmSummary_->show();
        frmSummary_->raise();
    }
    CheckMail(kind);
    if (frmSummary_)
        frmSummary_->hide();
}

void TfrmMain::CheckMail(TCheckKind kind)
{
    const TAccountRowCounts rowsBefore(Rows());
    TCheckResult result;
    {
        TCommandsOff off(*this);
        ClearRows();
        result = checker_->CheckMail(kind);
        ListModel->Flush();  // the last rows and lines are shown before the commands come back
        if (frmSummary_)
            frmSummary_->FlushLines();
        if (result.AccountsFile != TAccountsFileState::Ok)
            ShowMessage(AccountsFileMessage(result.AccountsFile));
    }
    // The notice counts rows of the accounts listed anew: rows kept from an account's last
    // listing are no news.
    if (MoreMailThanBefore(rowsBefore, result))
        ShowBalloonHint(kGotMail, "Skywren", 0, 1);
    notices_.Remember(Rows());
    if (const std::string signIn = signInNotices_.Notice(result); !signIn.empty())
        ShowBalloonHint(signIn, "Skywren", 1, 1);
    ShowStatus(StatusStateOf(result));
    if (CheckEnded)
        CheckEnded(result);
    // Once the copies of this check are gone and the list, the log and the status have had their
    // turn in the event loop.
    QTimer::singleShot(kFreeAfterCheckMs, this, [] { Guarded([] { ReturnFreeMemory(); }); });
}

void TfrmMain::ShowStatus(const TStatusState& state)
{
    Tray->ShowStatus(StatusTooltip(state.Count(), state.Accounts));
}

const std::vector<TMessageRow>& TfrmMain::Rows() const
{
    return ListModel->Rows();
}

std::optional<TMessageRow> TfrmMain::SelectedRow() const
{
    const QModelIndexList selected = ListView->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return std::nullopt;
    return ListModel->Rows()[static_cast<size_t>(selected.front().row())];
}

void TfrmMain::btnDeleteClick()
{
    AddSummaryLine(skywren::TimeOfDay() + " " + Tr(QT_TR_NOOP("Connecting...")));
    // The rows are taken before the first wait: changes to the list meanwhile do not matter.
    const std::vector<TMessageRow> checked = ListModel->CheckedRows();
    if (checked.empty()) {
        ShowMessage(Tr(QT_TR_NOOP("No message selected.")));
        return;
    }
    if (!Messages().AskYesNo(
            Tr(QT_TR_N_NOOP("%n message(s) selected.\r\nConfirm deletion ?"), static_cast<int>(checked.size()))))
        return;

    TCommandsOff off(*this);
    // A refresh that cannot log in to an account keeps its other rows only.
    const TDeleteResult result = DeleteMessages(
        *POP3, checked, TIdentityMode::IdOrContents, [this](const std::string& line) { AddSummaryLine(line); },
        [this](const TMessageRow& gone) { checker_->Forget({gone}); });
    if (result == TDeleteResult::AccountNotFound) {
        off.End();
        ShowMessage(TrMarked("skywren", kMsgAccountInfoError));
        return;
    }
    AddSummaryLine(Tr(QT_TR_NOOP("Refreshing...")));
    CheckMail(TCheckKind::Requested);
}

void TfrmMain::mnuOpenClick()
{
    const std::optional<TMessageRow> row = SelectedRow();
    if (!row)
        return;

    TCommandsOff off(*this);
    if (frmSummary_) {
        frmSummary_->show();
        frmSummary_->raise();
    }
    // Only this Open's files stay in the private folder: the previous one's go now.
    RemoveFiles(openedFiles_);
    openedFiles_.clear();
    const std::string folder = PrivateTempFolder();
    const std::optional<Account> account = LookUpAccount(row->Account);
    if (!account) {
        off.End();
        ShowMessage(TrMarked("skywren", kMsgAccountInfoError));
        return;
    }
    const std::optional<TFetchedMessage> fetched = FetchListedMessage(
        *POP3, *account, *row, TIdentityMode::IdOrContents, folder,
        [this](const std::string& line) { AddSummaryLine(line); }, TMailFileName::Replace,
        [this](const std::string& line) {
            if (frmSummary_)
                frmSummary_->ReplaceLastLine(line);
        });
    off.End();
    if (!fetched)
        return;
    openedFiles_ = fetched->Attachments;
    openedFiles_.push_back(fetched->MailFile);
    AddSummaryLine(Tr(QT_TR_NOOP("Opening Mail message...")));
    if (frmSummary_)
        frmSummary_->hide();
    if (!Desktop().OpenUrl(QUrl::fromLocalFile(QString::fromLocal8Bit(fetched->MailFile))))
        ShowMessage(TrMarked("skywren", kMsgOpenFileError));
}

void TfrmMain::mnuUnsubscribeClick()
{
    const std::optional<TMessageRow> row = SelectedRow();
    if (!row || !row->Unsubscribe.CanPost() || !Idle())
        return;
    const TUnsubscribeOffer offer = row->Unsubscribe;
    std::string why;
    const std::optional<THttpsAddress> address = ParseHttpsAddress(offer.Https, why);
    if (!address) {
        ShowMessage(FromDisplay(
            tr("Nothing was sent: the list's unsubscribe address cannot be used (%1).").arg(ToDisplay(why))));
        return;
    }
    const std::string list =
        offer.ListName.empty()
            ? FromDisplay(tr("the list of the message \"%1\"").arg(ToDisplay(Quoted(row->DisplaySubject, 80))))
            : Quoted(offer.ListName, 120);
    if (!Messages().AskYesNo(
            FromDisplay(tr("Unsubscribe from %1?\r\nOne request goes to %2; nothing about you is sent with it.")
                            .arg(ToDisplay(list), ToDisplay(address->Host)))))
        return;

    TCommandsOff off(*this);
    if (frmSummary_) {
        frmSummary_->show();
        frmSummary_->raise();
    }
    AddSummaryLine(skywren::TimeOfDay() + " " +
                   FromDisplay(tr("Unsubscribing from %1 at %2").arg(ToDisplay(list), ToDisplay(address->Host))));
    const TUnsubscribeResult result =
        PostOneClickUnsubscribe(offer.Https, {}, [this](const std::string& line) { AddSummaryLine(line); });
    switch (result.Outcome) {
    case TUnsubscribeOutcome::Accepted:
        AddSummaryLine(Tr(QT_TR_NOOP("Unsubscribed: the host accepted the request.")));
        break;
    case TUnsubscribeOutcome::Refused:
        AddSummaryLine(Tr(QT_TR_NOOP("Not unsubscribed: the host refused the request.")));
        break;
    case TUnsubscribeOutcome::Failed:
        AddSummaryLine(Tr(QT_TR_NOOP("Not unsubscribed: the request did not reach the host, or it gave no answer.")));
        break;
    }
    // The summary window stays open: it holds the host's answer.
}

void TfrmMain::mnuPreviewClick()
{
    previewShown_ = mnuPreview->isChecked();
    MemoPreview->setVisible(previewShown_);
    ListViewSelectItem();
    TRegistry registry;
    registry.OpenKey(kSettingsKey, true);
    registry.WriteInteger(kPreviewPaneValue, previewShown_ ? 1 : 0);
}

void TfrmMain::ListViewSelectItem()
{
    const std::optional<TMessageRow> row = SelectedRow();
    if (!previewShown_ || !row) {
        Previews->Cancel();
        MemoPreview->clear();
        MemoPreview->setPlaceholderText(tr(kNoRowSelected));
        return;
    }
    MemoPreview->clear();
    MemoPreview->setPlaceholderText(
        tr("Loading the first lines of message %1 of %2...").arg(row->Number).arg(ToDisplay(row->Account)));
    Previews->Request(*row);
}

void TfrmMain::ShowPreview(const TMessageRow& row, const std::string& text)
{
    const std::optional<TMessageRow> selected = SelectedRow();
    if (!previewShown_ || !selected || !SameListedMessage(*selected, row))
        return;
    MemoPreview->setPlainText(ToDisplay(text));
}

void TfrmMain::CheckTimerTimer()
{
    // A tick while an operation runs is dropped, not remembered.
    if (!Idle())
        return;
    TCommandsOff off(*this);
    AddSummaryLine(Tr(QT_TR_NOOP("Refreshing mail list.")));
    CheckMail(TCheckKind::Automatic);
}

void TfrmMain::WakeCheck()
{
    if (!CheckTimer.Enabled() || CheckTimer.Interval() <= 0)
        return;
    if (!Idle()) {
        // A check that was running across the sleep ends with its time-out; then this one.
        if (!wakeCheckWaiting_) {
            wakeCheckWaiting_ = true;
            QTimer::singleShot(kWakeRetryMs, this, [this] {
                wakeCheckWaiting_ = false;
                Guarded([this] { WakeCheck(); });
            });
        }
        return;
    }
    CheckTimerTimer();
}

std::string TfrmMain::Tr(const char* text, int n)
{
    return tr(text, nullptr, n).toStdString();
}

void TfrmMain::ShowMessage(const std::string& text)
{
    skywren::ShowMessage(text);
}

int TfrmMain::RowCount() const
{
    return ListModel->rowCount();
}

void TfrmMain::ClearRows()
{
    ListModel->Clear();
    // A model reset clears the selection without saying so.
    ListViewSelectItem();
}

void TfrmMain::AddRow(const TMessageRow& row)
{
    // Rows kept from an earlier check come without a wait for the server in between: after
    // each batch the window handles what is waiting (a repaint, Stop) before the next.
    if (ListModel->AddInBatch(row))
        QCoreApplication::processEvents();
}

bool TfrmMain::Terminating() const
{
    const TApplication* app = TApplication::Instance();
    return app && app->Terminated();
}

void TfrmMain::ShowBalloonHint(const std::string& text, const std::string& title, int kind, int timeout)
{
    // The notice of new mail names who wrote what, for the messages no list showed before.
    std::string body = text;
    std::vector<TMessageRow> fresh;
    if (text == kGotMail) {
        fresh = notices_.Fresh(Rows());
        body = NewMailNotice(fresh);
    }
    if (BalloonHint) {
        BalloonHint(body, title, kind, timeout);
        return;
    }
    if (!fresh.empty()) {
        // Where the notification service shows actions: Show, and Open for the first message
        // named. A click on the notice itself shows the window.
        NotificationIcon->BalloonActions = {{"default", ""}, {"show", tr("Show")}, {"open", tr("Open")}};
        NotificationIcon->OnBalloonAction = [this, key = NoticeKey(fresh.front())](const QString& action) {
            NoticeAction(action, key);
        };
    }
    NotificationIcon->ShowBalloonHint(ToDisplay(body), ToDisplay(title), static_cast<std::uint8_t>(kind), timeout);
}

void TfrmMain::NoticeAction(const QString& action, const std::string& key)
{
    Tray->mnuShowClick();
    if (action != QLatin1String("open"))
        return;
    // The message as the notice named it, if the list still holds it and Open can run now.
    const std::vector<TMessageRow>& rows = Rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (NoticeKey(rows[i]) != key)
            continue;
        ListView->setCurrentIndex(ListModel->index(static_cast<int>(i), 0));
        if (Idle() && openAvailable_)
            mnuOpenClick();
        return;
    }
}

void TfrmMain::btnSettingsClick()
{
    try {
        // Over the summary window when that is up: a dialog of the main window would stay in
        // the main window's layer, underneath it.
        QWidget* owner = DialogParent();
        TfrmSettings frmSettings(owner ? owner : this);
        KeepAboveOnTopWindows(frmSettings);
        frmSettings.exec();
        if (const auto interval = frmSettings.SavedCheckInterval())
            CheckTimer.SetInterval(*interval);
        // A sign-in done there, or accounts changed, show in the tooltip before the next check.
        ShowStatus(ReadStatusState(Rows()));
    } catch (const std::exception&) {
        ShowMessage(Tr(QT_TR_NOOP("Error opening Settings form")));
    }
}

void TfrmMain::btnAboutClick()
{
    if (!frmAbout_)
        return;
    frmAbout_->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    KeepAboveOnTopWindows(*frmAbout_);
    frmAbout_->exec();
}

void TfrmMain::btnQuitClick()
{
    TApplication::Instance()->Terminate();
}

void TfrmMain::mnuShowSummaryClick()
{
    if (!frmSummary_)
        return;
    frmSummary_->show();
    frmSummary_->raise();
    frmSummary_->activateWindow();
}

void TfrmMain::ListViewDblClick()
{
    if (!Idle() || !SelectedRow())
        return;
    // Asked for by name: a greyed Open in the menu would say why in its tooltip.
    if (!openAvailable_) {
        ShowMessage(TrMarked("skywren", kMsgNoMailViewer));
        return;
    }
    mnuOpenClick();
}

void TfrmMain::mnuHideClick()
{
    Tray->HideWindow();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // The close box ends the program, like Quit.
    event->accept();
    TApplication::Instance()->Terminate();
}

}  // namespace skywren
