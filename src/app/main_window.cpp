#include "app/main_window.h"

#include "app/summary_window.h"
#include "app/tray_integration.h"
#include "app/wake_watcher.h"
#include "mail/list_texts.h"
#include "mail/message_actions.h"
#include "mail/message_fetch.h"
#include "notify/notification_icon.h"
#include "platform/application.h"
#include "platform/desktop.h"
#include "platform/fonts.h"
#include "platform/messages.h"
#include "platform/private_folder.h"
#include "platform/text.h"
#include "pop3/pop3_client.h"
#include "settings/accounts_file.h"
#include "settings/auto_check.h"
#include "settings/settings_dialog.h"
#include "status/status_text.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

// A row's link back to its message, kept beside the row's texts.
Q_DECLARE_METATYPE(skywren::TMessageKey)

// The pictures live in this static library; its resources must be registered by hand.
static void InitAppResources()
{
    Q_INIT_RESOURCE(app);
}

namespace skywren {

namespace {

// How often a check that is due after waking looks again whether the window is idle.
constexpr int kWakeRetryMs = 5000;

// Hints appear only in the status bar, never as pop-up tips.
class NoToolTips : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::ToolTip; }
};

}  // namespace

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent)
{
    InitAppResources();
    setObjectName("frmMain");
    setWindowTitle(kApplicationTitle);
    setWindowIcon(QIcon(":/icons/skywren.png"));
    setFont(DesignFont());
    resize(559, 283);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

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
    btnReceive = AddToolButton("btnReceive", "&Receive", "Receive headers", "receive", &TfrmMain::btnReceiveClick);
    btnDelete = AddToolButton("btnDelete", "&Delete", "Delete selected messages", "delete", &TfrmMain::btnDeleteClick);
    btnSettings =
        AddToolButton("btnSettings", "&Settings", "Display Settings window", "settings", &TfrmMain::btnSettingsClick);
    btnAbout = AddToolButton("btnAbout", "&About", "Display About window", "about", &TfrmMain::btnAboutClick);
    btnQuit = AddToolButton("btnQuit", "&Quit", "Quit the application", "quit", &TfrmMain::btnQuitClick);
    for (QToolButton* button : {btnReceive, btnDelete, btnSettings, btnAbout, btnQuit})
        button->installEventFilter(noToolTips);

    CreateListView();
    ListView->viewport()->installEventFilter(noToolTips);
    ListView->installEventFilter(noToolTips);
    CreatePopupMenu();

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setFixedHeight(19);
    statusLabel_ = new QLabel(kVersionText, StatusBar);
    StatusBar->addWidget(statusLabel_, 1);
    setStatusBar(StatusBar);

    CheckTimer.OnTimer = [this] { Guarded([this] { CheckTimerTimer(); }); };
    Tray = new TTrayIntegration(*this, [this] { btnQuitClick(); });
    NotificationIcon = Tray->NotificationIcon;
    PopIcon = Tray->PopIcon;
    mnuShow = Tray->mnuShow;
    mnuExit = Tray->mnuExit;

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
    // The last Open's files go with the program: the private folder keeps no mail.
    RemoveFiles(openedFiles_);
}

QToolButton* TfrmMain::AddToolButton(const char* name, const char* caption, const char* hint, const char* icon,
                                     void (TfrmMain::*handler)())
{
    auto* action = new QAction(QIcon(QString(":/icons/%1.png").arg(icon)), caption, this);
    action->setObjectName(QString(name).replace("btn", "act"));
    action->setIconText(caption);  // keeps the "&" so that Alt+letter presses the button
    action->setStatusTip(hint);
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
    ListView = new QTreeWidget(this);
    ListView->setObjectName("ListView");
    ListView->setColumnCount(5);
    ListView->setHeaderLabels({"Account", "No", "From", "Subject", "Size"});
    const int widths[] = {100, 30, 100, 200, 75};
    for (int i = 0; i < 5; ++i)
        ListView->setColumnWidth(i, widths[i]);
    ListView->header()->setSectionsClickable(false);
    ListView->header()->setStretchLastSection(false);
    ListView->setRootIsDecorated(false);
    ListView->setItemsExpandable(false);
    ListView->setUniformRowHeights(true);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setFont(DesignFont(true));
    ListView->setStatusTip("Right-Click to display popup menu");
    ListView->viewport()->setStatusTip("Right-Click to display popup menu");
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
    connect(ListView, &QTreeWidget::itemEntered, this,
            [this](QTreeWidgetItem* item) { ListView->setCurrentItem(item); });
    setCentralWidget(ListView);
}

void TfrmMain::CreatePopupMenu()
{
    popupmenu = new QMenu(this);
    popupmenu->setObjectName("popupmenu");
    mnuOpen = popupmenu->addAction(QIcon(":/icons/open.png"), "Open");
    mnuOpen->setObjectName("mnuOpen");
    QFont bold = popupmenu->font();
    bold.setBold(true);
    mnuOpen->setFont(bold);
    popupmenu->setDefaultAction(mnuOpen);
    N1 = popupmenu->addSeparator();
    N1->setObjectName("N1");
    mnuShowSummary = popupmenu->addAction("Show summary window");
    mnuShowSummary->setObjectName("mnuShowSummary");
    mnuHide = popupmenu->addAction("Hide");
    mnuHide->setObjectName("mnuHide");
    connect(mnuOpen, &QAction::triggered, this, [this] { Guarded([this] { mnuOpenClick(); }); });
    connect(mnuShowSummary, &QAction::triggered, this, [this] { Guarded([this] { mnuShowSummaryClick(); }); });
    connect(mnuHide, &QAction::triggered, this, [this] { Guarded([this] { mnuHideClick(); }); });

    // The menu opens on a right click anywhere in the list, also over the empty area.
    connect(ListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        Guarded([this, pos] {
            popupmenuPopup();
            popupmenu->popup(ListView->viewport()->mapToGlobal(pos));
        });
    });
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
    // A check run goes on with its next account after Stop: the commands stay disabled until
    // the run ends, so nothing can start a second operation on the component meanwhile.
    summary->OnStopped = [this] { checker_->EnableCommandsUnlessRunning(); };
}

void TfrmMain::FormCreate()
{
    // Open needs a desktop program that shows mail files. The desktop is asked in the
    // background, so a slow answer never holds up the window; Open stays greyed until it
    // has answered yes.
    openAvailable_ = false;
    mnuOpen->setEnabled(false);
    AskMailViewer(this, [this](bool available) {
        openAvailable_ = available;
        mnuOpen->setEnabled(mnuOpen->isVisible() && available);
    });

    // The automatic check. A damaged setting is reported and leaves the check off.
    try {
        if (const auto interval = AutoCheckInterval(ReadAutoCheck()))
            CheckTimer.SetInterval(*interval);
    } catch (const std::exception& error) {
        ReportException(error);
    }

    ShowStatus();  // an account that failed in the last session is named from the start
    show();
    Tray->SetMinimizeHides(true);
}

void TfrmMain::DisableCommands()
{
    for (QToolButton* button : {btnReceive, btnDelete, btnSettings})
        button->defaultAction()->setEnabled(false);
    SetOpenVisible(false);
}

void TfrmMain::EnableCommands()
{
    for (QToolButton* button : {btnReceive, btnDelete, btnSettings})
        button->defaultAction()->setEnabled(true);
    SetOpenVisible(true);
}

bool TfrmMain::Idle() const
{
    return btnReceive->isEnabled();
}

void TfrmMain::AddSummaryLine(const std::string& text)
{
    if (frmSummary_)
        frmSummary_->AddLine(text);
}

QString TfrmMain::StatusText() const
{
    return statusLabel_->text();
}

void TfrmMain::popupmenuPopup()
{
    const bool offerOpen = !ListView->selectedItems().isEmpty() && Idle();
    SetOpenVisible(offerOpen);
    N1->setVisible(offerOpen);
}

void TfrmMain::SetOpenVisible(bool visible)
{
    // A hidden QAction also reports itself disabled; the greyed state is kept apart.
    mnuOpen->setVisible(visible);
    mnuOpen->setEnabled(visible && openAvailable_);
}

void TfrmMain::btnReceiveClick()
{
    if (frmSummary_) {
        frmSummary_->show();
        frmSummary_->raise();
    }
    CheckMail();
    if (frmSummary_)
        frmSummary_->hide();
}

void TfrmMain::CheckMail()
{
    checker_->CheckMail();
    ShowStatus();
    if (CheckEnded)
        CheckEnded();
}

void TfrmMain::ShowStatus()
{
    Tray->ShowStatus(StatusTooltip(RowCount(), ReadAccountStatuses()));
}

TMessageKey TfrmMain::RowKey(const QTreeWidgetItem* item)
{
    return item->data(0, kRowKeyRole).value<TMessageKey>();
}

void TfrmMain::btnDeleteClick()
{
    AddSummaryLine(TimeOfDay() + " Connecting...");
    // The keys are taken before the first wait: changes to the list meanwhile do not matter.
    std::vector<TMessageKey> keys;
    for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ListView->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            keys.push_back(RowKey(item));
    }
    if (keys.empty()) {
        ShowMessage("No message selected.");
        return;
    }
    if (!Messages().AskYesNo(std::to_string(keys.size()) + " message(s) selected.\r\nConfirm deletion ?"))
        return;

    DisableCommands();
    TDeleteResult result;
    try {
        result = DeleteMessages(*POP3, keys, TIdentityMode::IdOrContents,
                                [this](const std::string& line) { AddSummaryLine(line); });
    } catch (...) {
        EnableCommands();
        throw;
    }
    if (result == TDeleteResult::AccountNotFound) {
        EnableCommands();
        ShowMessage(kMsgAccountInfoError);
        return;
    }
    AddSummaryLine("Refreshing...");
    CheckMail();
    EnableCommands();
}

void TfrmMain::mnuOpenClick()
{
    const QList<QTreeWidgetItem*> selected = ListView->selectedItems();
    if (selected.isEmpty())
        return;
    const TMessageKey key = RowKey(selected.front());

    DisableCommands();
    if (frmSummary_) {
        frmSummary_->show();
        frmSummary_->raise();
    }
    // Only this Open's files stay in the private folder: the previous one's go now.
    RemoveFiles(openedFiles_);
    openedFiles_.clear();
    std::string mailFile;
    try {
        const std::string folder = PrivateTempFolder();
        Account account;
        account.Address = key.Account;
        int found = frCannotOpen;
        try {
            found = FindAccount(key.Account, account.AccountName, account.Port, account.Password, account.Server);
        } catch (const std::exception&) {  // a damaged file: shorter than its records
            found = frCannotOpen;
        }
        if (found != frFound) {
            EnableCommands();
            ShowMessage(kMsgAccountInfoError);
            return;
        }
        if (!RetrieveListedMessage(*POP3, account, key, folder,
                                   [this](const std::string& line) { AddSummaryLine(line); })) {
            EnableCommands();
            return;
        }
        EnableCommands();
        openedFiles_ = FilesOfOpen(*POP3, folder, {});
        mailFile = WriteMailFile(POP3->MailMessage(), folder);
        openedFiles_.push_back(mailFile);
    } catch (...) {
        EnableCommands();
        throw;
    }
    AddSummaryLine("Opening Mail message...");
    if (frmSummary_)
        frmSummary_->hide();
    if (!Desktop().OpenUrl(QUrl::fromLocalFile(QString::fromLocal8Bit(mailFile))))
        ShowMessage("Error opening message file.");
}

void TfrmMain::CheckTimerTimer()
{
    // A tick while an operation runs is dropped, not remembered.
    if (!Idle())
        return;
    DisableCommands();
    AddSummaryLine("Refreshing mail list.");
    CheckMail();
    EnableCommands();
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

void TfrmMain::ShowMessage(const std::string& text)
{
    skywren::ShowMessage(text);
}

int TfrmMain::RowCount() const
{
    return ListView->topLevelItemCount();
}

void TfrmMain::ClearRows()
{
    ListView->clear();
    rows_.clear();
}

void TfrmMain::AddRow(const TMessageRow& row)
{
    auto* item =
        new QTreeWidgetItem(QStringList{ToDisplay(row.Account), QString::number(row.Number), ToDisplay(row.DisplayFrom),
                                        ToDisplay(row.DisplaySubject), ToDisplay(SizeText(row.Bytes))});
    item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
    item->setCheckState(0, Qt::Unchecked);
    const TMessageKey key{row.Account, row.Number, row.UniqueId, row.Bytes, row.From, row.Subject, row.MessageId};
    item->setData(0, kRowKeyRole, QVariant::fromValue(key));
    ListView->addTopLevelItem(item);
    rows_.push_back(row);
}

std::string TfrmMain::TimeOfDay() const
{
    return skywren::TimeOfDay();
}

bool TfrmMain::Terminating() const
{
    const TApplication* app = TApplication::Instance();
    return app && app->Terminated();
}

void TfrmMain::ShowBalloonHint(const std::string& text, const std::string& title, int kind, int timeout)
{
    if (BalloonHint)
        BalloonHint(text, title, kind, timeout);
    else
        NotificationIcon->ShowBalloonHint(ToDisplay(text), ToDisplay(title), static_cast<std::uint8_t>(kind), timeout);
}

void TfrmMain::btnSettingsClick()
{
    try {
        TfrmSettings frmSettings(this);
        frmSettings.exec();
        if (const auto interval = frmSettings.SavedCheckInterval())
            CheckTimer.SetInterval(*interval);
    } catch (const std::exception&) {
        ShowMessage("Error opening Settings form");
    }
}

void TfrmMain::btnAboutClick()
{
    if (frmAbout_)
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

void TfrmMain::mnuHideClick()
{
    hide();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // The close box ends the program, like Quit.
    event->accept();
    TApplication::Instance()->Terminate();
}

}  // namespace skywren
