#include "settings/settings_dialog.h"

#include "oauth/account_sign_in.h"
#include "oauth/http_client.h"
#include "oauth/oauth_account.h"
#include "oauth/oauth_error.h"
#include "platform/autostart.h"
#include "platform/convert.h"
#include "platform/desktop.h"
#include "platform/exception.h"
#include "platform/fonts.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "platform/translations.h"
#include "secrets/account_password.h"
#include "secrets/password_moves.h"
#include "secrets/secret_service.h"
#include "settings/account_security.h"
#include "settings/accounts_file.h"
#include "settings/auto_check.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <algorithm>
#include <iterator>

static void InitSettingsResources()
{
    Q_INIT_RESOURCE(settings);
}

namespace skywren {

namespace {

constexpr int kRowPitch = 16;       // row height 15 plus the grid line
constexpr int kSecurityWidth = 66;  // the Security column
// Frameless edits on the pale yellow get a frame while they have the focus.
constexpr const char* kFocusFrame = "QLineEdit { border: 0px; background: rgb(255, 250, 215); }"
                                    "QLineEdit:focus { border: 1px solid palette(highlight); }";
constexpr const char* kSecurityHelp = QT_TRANSLATE_NOOP(
    "TfrmSettings",
    "Automatic: TLS on port 995, elsewhere STLS when the server offers it. TLS: TLS from the first byte, on any "
    "port. STLS: STLS, or the account fails. None: plain text.");

QFont NavyBoldFont()
{
    return DesignFont(true);
}

void MakeNavy(QWidget* widget)
{
    widget->setFont(NavyBoldFont());
    QPalette palette = widget->palette();
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(role, kNavy);
    palette.setColor(QPalette::Base, kPaleYellow);
    widget->setPalette(palette);
}

// The grid refuses to select a Password cell: the row's password edit takes the focus. Tab
// goes from cell to cell, and on out of the grid after the last one (Shift+Tab before the
// first); coming in with Tab starts at the first cell, with Shift+Tab at the last.
class TAccountsGrid : public QTableWidget {
public:
    TAccountsGrid(TfrmSettings* owner, int rows, int columns) : QTableWidget(rows, columns, owner), owner_(owner) {}

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        // An open editor hands its Tab over to here: the grid is left once the editor has
        // closed.
        if (AtEdge(action)) {
            QMetaObject::invokeMethod(
                this, [this, forward = action == MoveNext] { owner_->LeaveGrid(forward); }, Qt::QueuedConnection);
            return currentIndex();
        }
        const QModelIndex next = QTableWidget::moveCursor(action, modifiers);
        if (!next.isValid())
            return next;
        bool canSelect = true;
        owner_->GrdAccountsSelectCell(next.column(), next.row() + 1, canSelect);
        return canSelect ? next : currentIndex();
    }

    bool focusNextPrevChild(bool next) override
    {
        if (AtEdge(next ? MoveNext : MovePrevious)) {
            owner_->LeaveGrid(next);
            return true;
        }
        return QTableWidget::focusNextPrevChild(next);
    }

    // A cell's editor opens once the grid has the focus, never while it takes it: the editor
    // takes the focus after the grid, so that a screen reader hears of the cell last.
    void focusInEvent(QFocusEvent* event) override
    {
        takingFocus_ = true;
        QTableWidget::focusInEvent(event);
        takingFocus_ = false;
        const Qt::FocusReason reason = event->reason();
        const int arrival = ++focusChanges_;
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason && reason != Qt::ActiveWindowFocusReason)
            return;
        QMetaObject::invokeMethod(
            this,
            [this, reason, arrival] {
                // Only while the grid still has the focus it took then.
                if (!hasFocus() || arrival != focusChanges_)
                    return;
                // Coming in with Tab starts at the first cell, with Shift+Tab at the last.
                if (reason == Qt::TabFocusReason)
                    EditCell(0, 0);
                else if (reason == Qt::BacktabFocusReason)
                    EditCell(rowCount() - 1, columnCount() - 1);
                else if (currentIndex().isValid())
                    EditCell(currentRow(), currentColumn());
            },
            Qt::QueuedConnection);
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        ++focusChanges_;
        QTableWidget::focusOutEvent(event);
    }

    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override
    {
        if (takingFocus_ && trigger == CurrentChanged)
            return false;
        return QTableWidget::edit(index, trigger, event);
    }

    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override
    {
        if (index.isValid() && index.column() == TfrmSettings::colPassword)
            return QItemSelectionModel::NoUpdate;
        return QTableWidget::selectionCommand(index, event);
    }

public:
    // Makes the cell current and opens its editor, also when it was current already.
    void EditCell(int row, int column)
    {
        setCurrentCell(row, column);
        if (state() != EditingState && column != TfrmSettings::colPassword)
            QTableWidget::edit(currentIndex(), AllEditTriggers, nullptr);
    }

private:
    bool AtEdge(CursorAction action) const
    {
        const QModelIndex current = currentIndex();
        if (!current.isValid())
            return false;
        if (action == MoveNext)
            return current.row() == rowCount() - 1 && current.column() == columnCount() - 1;
        if (action == MovePrevious)
            return current.row() == 0 && current.column() == 0;
        return false;
    }

    TfrmSettings* owner_;
    bool takingFocus_ = false;
    int focusChanges_ = 0;  // the grid's focus came or went this many times
};

// A cell of the grid, named for a screen reader: by its text, or by its column and row when it
// is empty. A Password cell never gives its text: the row's edit covers it.
class TAccountsCell : public QTableWidgetItem {
public:
    TAccountsCell(int row, int column) : row_(row), column_(column) {}

    QVariant data(int role) const override
    {
        if (role == Qt::AccessibleTextRole) {
            const QString text = QTableWidgetItem::data(Qt::DisplayRole).toString();
            const QString place = TfrmSettings::tr("%1, row %2").arg(TfrmSettings::ColumnName(column_)).arg(row_);
            if (column_ == TfrmSettings::colPassword)
                return place;
            return text.isEmpty() ? place + TfrmSettings::tr(", empty") : text;
        }
        if (role == Qt::AccessibleDescriptionRole)
            return TfrmSettings::ColumnDescription(column_);
        return QTableWidgetItem::data(role);
    }

private:
    int row_;  // 1..10
    int column_;
};

// Names the editor of a cell by its column and row; the editor's text is the cell's.
class TCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = CreateEditorOnly(parent, option, index);
        // The cell being typed in is framed: a caret alone is hard to find in an empty cell.
        if (qobject_cast<QLineEdit*>(editor))
            editor->setStyleSheet(kFocusFrame);
        editor->setAccessibleName(
            TfrmSettings::tr("%1, row %2").arg(TfrmSettings::ColumnName(index.column())).arg(index.row() + 1));
        editor->setAccessibleDescription(TfrmSettings::ColumnDescription(index.column()));
        return editor;
    }

protected:
    virtual QWidget* CreateEditorOnly(QWidget* parent, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
    {
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
};

// The Security column is chosen from a list, never typed.
class TSecurityDelegate : public TCellDelegate {
public:
    using TCellDelegate::TCellDelegate;

    QWidget* CreateEditorOnly(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* combo = new QComboBox(parent);
        combo->setObjectName("CmbSecurity");
        for (TSecurityMode choice :
             {TSecurityMode::Automatic, TSecurityMode::Tls, TSecurityMode::Stls, TSecurityMode::None})
            combo->addItem(TfrmSettings::SecurityText(choice));
        combo->setToolTip(kSecurityHelp);
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const auto choice = TfrmSettings::SecurityOfText(index.data().toString());
        static_cast<QComboBox*>(editor)->setCurrentIndex(static_cast<int>(choice.value_or(TSecurityMode::Automatic)));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText());
    }
};

}  // namespace

QString TfrmSettings::SecurityText(TSecurityMode choice)
{
    switch (choice) {
    case TSecurityMode::Tls:
        return QStringLiteral("TLS");
    case TSecurityMode::Stls:
        return QStringLiteral("STLS");
    case TSecurityMode::None:
        return QStringLiteral("None");
    case TSecurityMode::Automatic:
        break;
    }
    return QStringLiteral("Automatic");
}

std::optional<TSecurityMode> TfrmSettings::SecurityOfText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return TSecurityMode::Automatic;
    for (TSecurityMode choice :
         {TSecurityMode::Automatic, TSecurityMode::Tls, TSecurityMode::Stls, TSecurityMode::None}) {
        if (trimmed.compare(SecurityText(choice), Qt::CaseInsensitive) == 0)
            return choice;
    }
    return SecurityFromWord(trimmed.toStdString());
}

std::string& AccountsPassword()
{
    static std::string password;
    return password;
}

TfrmSettings::TfrmSettings(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    InitSettingsResources();
    setObjectName("frmSettings");
    setWindowTitle(tr("Accounts Settings"));
    setFont(DesignFont());
    // The design's 248 pixels with the Security column to the right of the grid, and a strip
    // below for the row's password command.
    setFixedSize(531 + kSecurityWidth, 276);

    GrdAccounts = new TAccountsGrid(this, static_cast<int>(kSlotCount), colCount);
    GrdAccounts->setObjectName("GrdAccounts");
    GrdAccounts->setGeometry(8, 8, 516 + kSecurityWidth, 180);
    MakeNavy(GrdAccounts);
    GrdAccounts->verticalHeader()->hide();
    GrdAccounts->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    GrdAccounts->verticalHeader()->setDefaultSectionSize(kRowPitch);
    GrdAccounts->verticalHeader()->setMinimumSectionSize(kRowPitch);
    GrdAccounts->horizontalHeader()->setFixedHeight(kRowPitch);
    GrdAccounts->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    GrdAccounts->horizontalHeader()->setSectionsClickable(false);
    GrdAccounts->horizontalHeader()->setHighlightSections(false);
    GrdAccounts->horizontalHeader()->setStyleSheet("QHeaderView::section { background-color: silver; color: navy; "
                                                   "border: 0px; border-right: 1px solid gray; "
                                                   "border-bottom: 1px solid gray; padding-left: 2px; }");
    const int widths[colCount] = {127, 74, 95, 158, 53, kSecurityWidth};
    for (int c = 0; c < colCount; ++c)
        GrdAccounts->setColumnWidth(c, widths[c]);
    GrdAccounts->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    GrdAccounts->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    GrdAccounts->setShowGrid(true);
    GrdAccounts->setSelectionMode(QAbstractItemView::SingleSelection);
    GrdAccounts->setSelectionBehavior(QAbstractItemView::SelectItems);
    GrdAccounts->setTabKeyNavigation(true);
    GrdAccounts->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::AnyKeyPressed |
                                 QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked);
    GrdAccounts->setItemDelegate(new TCellDelegate(GrdAccounts));
    GrdAccounts->setItemDelegateForColumn(colSecurity, new TSecurityDelegate(GrdAccounts));
    for (int r = 0; r < GrdAccounts->rowCount(); ++r) {
        GrdAccounts->setRowHeight(r, kRowPitch);
        for (int c = 0; c < colCount; ++c)
            GrdAccounts->setItem(r, c, new TAccountsCell(r + 1, c));
    }

    for (int n = 1; n <= static_cast<int>(kSlotCount); ++n) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString("Edit%1").arg(n));
        edit->setFrame(false);
        edit->setEchoMode(QLineEdit::Password);
        edit->setFocusPolicy(Qt::ClickFocus);  // not reachable with Tab
        edit->setStyleSheet(kFocusFrame);
        edit->setGeometry(213, 26 + kRowPitch * (n - 1), 95, 15);
        MakeNavy(edit);
        edit->installEventFilter(this);
        Edits[static_cast<size_t>(n - 1)] = edit;
    }

    CheckPass = new QCheckBox(tr("Password protected."), this);
    CheckPass->setObjectName("CheckPass");
    CheckPass->setGeometry(8, 192, 153, 17);
    CheckPass->setChecked(true);
    MakeNavy(CheckPass);
    connect(CheckPass, &QCheckBox::toggled, this, [this] { Guarded([this] { CheckPassClick(); }); });

    CheckKeyring = new QCheckBox(tr("Keep passwords in the desktop's keyring"), this);
    CheckKeyring->setObjectName("CheckKeyring");
    CheckKeyring->setGeometry(170, 192, 354, 17);
    MakeNavy(CheckKeyring);
    connect(CheckKeyring, &QCheckBox::toggled, this, [this] { Guarded([this] { CheckKeyringClick(); }); });

    lblPasswordCommand = new QLabel(this);
    lblPasswordCommand->setObjectName("lblPasswordCommand");
    lblPasswordCommand->setGeometry(8, 252, 178, 15);
    MakeNavy(lblPasswordCommand);
    EdtPasswordCommand = new QLineEdit(this);
    EdtPasswordCommand->setObjectName("EdtPasswordCommand");
    EdtPasswordCommand->setGeometry(188, 249, 336 + kSecurityWidth, 21);
    EdtPasswordCommand->setPlaceholderText(tr("none: the password above, or from the keyring"));
    EdtPasswordCommand->setToolTip(tr("A command whose first line of output is the row's password "
                                      "(for example: pass show mail/me); it runs at each log-in."));
    MakeNavy(EdtPasswordCommand);
    lblPasswordCommand->setBuddy(EdtPasswordCommand);
    connect(EdtPasswordCommand, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (commandRow_ >= 1)
            commands_[static_cast<size_t>(commandRow_ - 1)] = FromDisplay(text);
    });
    connect(GrdAccounts, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        ShowCommandOfRow(row + 1);
        ShowSignInOfRow(row + 1);
    });

    CheckAutostart = new QCheckBox(tr("Start at log-in"), this);
    CheckAutostart->setObjectName("CheckAutostart");
    CheckAutostart->setGeometry(238, 216, 97, 17);
    CheckAutostart->setToolTip(tr("Starts Skywren minimised when you log in, with this accounts file"));
    MakeNavy(CheckAutostart);
    CheckAutostart->setFont(DesignFont());  // the room beside the interval fits it only in plain type

    lblAutoCheck = new QLabel(tr("Auto-Check :"), this);
    lblAutoCheck->setObjectName("lblAutoCheck");
    lblAutoCheck->move(8, 216);
    MakeNavy(lblAutoCheck);
    lblAutoCheck->adjustSize();

    ComboAutoCheck = new QComboBox(this);
    ComboAutoCheck->setObjectName("ComboAutoCheck");
    ComboAutoCheck->setGeometry(88, 214, 145, 21);
    for (const char* item : kAutoCheckItems)
        ComboAutoCheck->addItem(tr(item));

    btnCancel = new QPushButton(tr("&Cancel"), this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setGeometry(336 + kSecurityWidth, 208, 83, 33);
    btnCancel->setAutoDefault(false);
    MakeNavy(btnCancel);
    connect(btnCancel, &QPushButton::clicked, this, [this] { Guarded([this] { btnCancelClick(); }); });

    btnOK = new QPushButton(QIcon(":/settings/save.png"), tr("&Save"), this);
    btnOK->setObjectName("btnOK");
    btnOK->setGeometry(440 + kSecurityWidth, 208, 83, 33);
    btnOK->setAutoDefault(false);
    MakeNavy(btnOK);
    connect(btnOK, &QPushButton::clicked, this, [this] { Guarded([this] { btnSaveClick(); }); });

    btnSignIn = new QPushButton(tr("Sign &in..."), this);
    btnSignIn->setObjectName("btnSignIn");
    // At the end of the strip of the row's password command: both belong to the chosen row.
    btnSignIn->setGeometry(441 + kSecurityWidth, 248, 83, 23);
    btnSignIn->setAutoDefault(false);
    btnSignIn->setToolTip(tr("Signs the selected account in with its provider (OAuth 2.0) in the browser."));
    btnSignIn->hide();
    MakeNavy(btnSignIn);
    {
        // Disabled on the rows of password accounts, and it has to look so.
        QPalette palette = btnSignIn->palette();
        palette.setColor(QPalette::Disabled, QPalette::ButtonText, Qt::gray);
        btnSignIn->setPalette(palette);
    }
    connect(btnSignIn, &QPushButton::clicked, this, [this] { Guarded([this] { btnSignInClick(); }); });

    SetUpKeyboardAndNames();
    FormCreate();
}

void TfrmSettings::SetUpKeyboardAndNames()
{
    // In the order they are seen: the grid, the two boxes under it, the line below them from
    // left to right, then the row's password command and its sign-in.
    QWidget* const order[] = {GrdAccounts, CheckPass, CheckKeyring,       ComboAutoCheck, CheckAutostart,
                              btnCancel,   btnOK,     EdtPasswordCommand, btnSignIn};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Mnemonics that are not there by design, none twice in the dialog.
    CheckPass->setText(tr("&Password protected."));
    CheckKeyring->setText(tr("&Keep passwords in the desktop's keyring"));
    CheckAutostart->setText(tr("Start at &log-in"));
    lblAutoCheck->setText(tr("&Auto-Check :"));
    lblAutoCheck->setBuddy(ComboAutoCheck);

    GrdAccounts->setAccessibleName(tr("Accounts"));
    GrdAccounts->setAccessibleDescription(
        tr("One account a row: address, account, password, server, port and security. Tab moves from "
           "cell to cell; Ctrl+Tab leaves the grid."));
    for (int row = 1; row <= static_cast<int>(kSlotCount); ++row) {
        QLineEdit* edit = Edits[static_cast<size_t>(row - 1)];
        edit->setAccessibleName(tr("Password, row %1").arg(row));
        edit->setAccessibleDescription(ColumnDescription(colPassword));
    }
    CheckPass->setAccessibleDescription(tr("Asks for a password at every start of Skywren"));
    ComboAutoCheck->setAccessibleName(tr("Auto-Check"));
    ComboAutoCheck->setAccessibleDescription(tr("How often the mail is checked without being asked"));
    EdtPasswordCommand->setAccessibleDescription(EdtPasswordCommand->toolTip());
    btnSignIn->setAccessibleDescription(btnSignIn->toolTip());
    btnCancel->setAccessibleDescription(tr("Closes the window without saving"));
    btnOK->setAccessibleDescription(tr("Saves the accounts and the settings, and closes the window"));

    // Out of the grid at once, from any of its cells.
    for (const bool forward : {true, false}) {
        auto* leave = new QShortcut(
            forward ? QKeySequence(Qt::CTRL | Qt::Key_Tab) : QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), this);
        leave->setObjectName(forward ? "ShortcutLeaveGrid" : "ShortcutLeaveGridBack");
        connect(leave, &QShortcut::activated, this, [this, forward] {
            if (InGrid(QApplication::focusWidget()))
                LeaveGrid(forward);
            else
                focusNextPrevChild(forward);
        });
    }
}

QString TfrmSettings::ColumnName(int column)
{
    static const char* const kNames[colCount] = {QT_TR_NOOP("Address"), QT_TR_NOOP("Account"), QT_TR_NOOP("Password"),
                                                 QT_TR_NOOP("Server"),  QT_TR_NOOP("Port"),    QT_TR_NOOP("Security")};
    return column >= 0 && column < colCount ? tr(kNames[column]) : QString();
}

QString TfrmSettings::ColumnDescription(int column)
{
    switch (column) {
    case colAddress:
        return tr("The account's e-mail address, at most 30 bytes; the list names the account by it");
    case colAccount:
        return tr("The user name on the POP3 server, at most 40 bytes");
    case colPassword:
        return tr("The password on the POP3 server, at most 40 bytes, shown as stars");
    case colServer:
        return tr("The POP3 server's name or address, at most 40 bytes, without blanks");
    case colPort:
        return tr("The POP3 server's port, 1 to 65535: usually 110, or 995 for TLS");
    case colSecurity:
        return tr(kSecurityHelp);
    default:
        return {};
    }
}

bool TfrmSettings::InGrid(const QWidget* widget) const
{
    if (!widget)
        return false;
    if (widget == GrdAccounts || GrdAccounts->isAncestorOf(widget))
        return true;
    return std::find(Edits.begin(), Edits.end(), widget) != Edits.end();
}

void TfrmSettings::LeaveGrid(bool forward)
{
    // The next control in the tab order that is neither the grid nor one of its editors or
    // password edits, and takes the focus now.
    QWidget* next = GrdAccounts;
    do {
        next = forward ? next->nextInFocusChain() : next->previousInFocusChain();
    } while (next != GrdAccounts && (InGrid(next) || !next->isEnabled() || !next->isVisibleTo(this) ||
                                     !(next->focusPolicy() & Qt::TabFocus) || next->focusProxy()));
    if (next != GrdAccounts)
        next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

QString TfrmSettings::Cell(int column, int row) const
{
    if (row == 0)
        return GrdAccounts->horizontalHeaderItem(column) ? GrdAccounts->horizontalHeaderItem(column)->text()
                                                         : QString();
    return GrdAccounts->item(row - 1, column)->text();
}

void TfrmSettings::SetCell(int column, int row, const QString& text)
{
    if (row == 0)
        GrdAccounts->setHorizontalHeaderItem(column, new QTableWidgetItem(text));
    else
        GrdAccounts->item(row - 1, column)->setText(text);
}

QPoint TfrmSettings::Selection() const
{
    return {GrdAccounts->currentColumn(), GrdAccounts->currentRow() + 1};
}

void TfrmSettings::FormCreate()
{
    CheckAutostart->setChecked(AutostartEnabled());

    // 1. The automatic-check setting; an absent value is written as 0. A value of the wrong
    // type selects nothing, like an unknown index, and Save writes a proper one over it.
    const int32_t index = ReadAutoCheckIfValid(true).value_or(-1);
    ComboAutoCheck->setCurrentIndex(index >= 0 && index < ComboAutoCheck->count() ? index : -1);

    // 2. The check box follows the file's protection; loading never asks for a password. A
    // file too short for its header holds no password; loading the slots reports it below.
    std::string protection;
    try {
        protection = ReadProtectionPassword();
    } catch (const EInOutError&) {
        protection.clear();
    }
    loadedChecked_ = !protection.empty();
    loadedProtection_ = UnscramblePassword(protection);
    {
        const QSignalBlocker quiet(CheckPass);
        CheckPass->setChecked(loadedChecked_);
    }

    // 3. The header row.
    for (int c = 0; c < colCount; ++c)
        SetCell(c, 0, ColumnName(c));

    // 4 and 5. The slots, and the password edits over their cells.
    LoadSlots();

    // Where the passwords are kept, and each row's password command.
    keyringAtLoad_ = KeyringPasswordsChosen();
    {
        const QSignalBlocker quiet(CheckKeyring);
        CheckKeyring->setChecked(keyringAtLoad_);
    }
    for (size_t slot = 0; slot < kSlotCount; ++slot) {
        const Account& account = loaded_.Slots[slot];
        if (account.Address.empty())
            continue;
        commands_[slot] = ReadPasswordCommand(account.Address);
        oauth_[slot] = oauth::ReadOAuthSettings(account.Address).has_value();
        // An empty field is no missing password: say where it comes from. An OAuth account has
        // none: its Password cell stays empty.
        if (oauth_[slot]) {
            Edits[slot]->setPlaceholderText("OAuth");
            Edits[slot]->setReadOnly(true);
        } else if (account.Password.empty()) {
            Edits[slot]->setPlaceholderText(!commands_[slot].empty() ? "command" : keyringAtLoad_ ? "keyring" : "");
        }
    }
    const bool anyOAuth = std::find(oauth_.begin(), oauth_.end(), true) != oauth_.end();
    btnSignIn->setVisible(anyOAuth);
    EdtPasswordCommand->setGeometry(188, 249, (anyOAuth ? 247 : 336) + kSecurityWidth, 21);
    ShowCommandOfRow(GrdAccounts->currentRow() + 1);
    ShowSignInOfRow(GrdAccounts->currentRow() + 1);
}

void TfrmSettings::ShowSignInOfRow(int row)
{
    if (signingIn_)
        return;  // the button stops the sign-in under way
    btnSignIn->setEnabled(row >= 1 && row <= static_cast<int>(kSlotCount) && oauth_[static_cast<size_t>(row - 1)]);
}

void TfrmSettings::btnSignInClick()
{
    if (signingIn_) {
        signInStopped_ = true;
        return;
    }
    const int row = GrdAccounts->currentRow() + 1;
    if (row < 1 || row > static_cast<int>(kSlotCount) || !oauth_[static_cast<size_t>(row - 1)])
        return;
    // The account as the file holds it: its tokens belong to its server, port and user.
    const Account account = loaded_.Slots[static_cast<size_t>(row - 1)];
    const std::optional<oauth::TOAuthSettings> settings = oauth::ReadOAuthSettings(account.Address);
    if (!settings)
        return;

    signingIn_ = true;
    signInStopped_ = false;
    btnSignIn->setText(tr("Stop sign-&in"));
    btnOK->setEnabled(false);
    btnCancel->setEnabled(false);
    struct TRestore {
        TfrmSettings& dialog;
        ~TRestore()
        {
            dialog.signingIn_ = false;
            dialog.btnSignIn->setText(TfrmSettings::tr("Sign &in..."));
            dialog.btnOK->setEnabled(true);
            dialog.btnCancel->setEnabled(true);
            dialog.ShowSignInOfRow(dialog.GrdAccounts->currentRow() + 1);
        }
    } restore{*this};

    // The dialog closed (Escape) or the button pressed again: the sign-in stops.
    const auto stopped = [this] { return signInStopped_ || !isVisible(); };
    try {
        oauth::THttpClient http;
        http.Cancelled = stopped;
        TSecretService keyring(KeyringMayPrompt() ? TUnlockPolicy::Prompt : TUnlockPolicy::Refuse);
        oauth::TBrowserSignIn how;
        how.Cancelled = stopped;
        how.OpenBrowser = [](const std::string& url) {
            if (!Desktop().OpenUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode)))
                ShowMessage(tr("No browser could be opened. To sign in, open this address in one:").toStdString() +
                            "\r\n\r\n" + url);
        };
        oauth::SignInAccount(account, *settings, keyring, http, how);
        ShowMessage(FromDisplay(tr("%1 is signed in.").arg(ToDisplay(account.Address))));
    } catch (const oauth::EOAuthError& error) {
        if (error.Kind != oauth::TOAuthErrorKind::Cancelled)
            ShowMessage(FromDisplay(
                tr("The sign-in of %1 failed: %2").arg(ToDisplay(account.Address), ToDisplay(error.Message()))));
    } catch (const ESecretError& error) {
        ShowMessage(FromDisplay(tr("The sign-in of %1 worked, but the desktop's keyring cannot keep it: %2")
                                    .arg(ToDisplay(account.Address), ToDisplay(error.Message()))));
    } catch (const Exception& error) {
        ShowMessage(FromDisplay(tr("The sign-in of %1 worked, but it could not be kept: %2")
                                    .arg(ToDisplay(account.Address), ToDisplay(error.Message()))));
    }
}

void TfrmSettings::ShowCommandOfRow(int row)
{
    commandRow_ = row >= 1 && row <= static_cast<int>(kSlotCount) ? row : 0;
    lblPasswordCommand->setText(commandRow_ ? tr("Password co&mmand, row %1:").arg(commandRow_)
                                            : tr("Password co&mmand:"));
    // An account that signs in with OAuth 2.0 has no password, nor a command for one.
    const bool oauth = commandRow_ != 0 && oauth_[static_cast<size_t>(commandRow_ - 1)];
    EdtPasswordCommand->setEnabled(commandRow_ != 0 && !oauth);
    EdtPasswordCommand->setPlaceholderText(oauth ? tr("none: the account signs in with OAuth (Sign in...)")
                                                 : tr("none: the password above, or from the keyring"));
    EdtPasswordCommand->setText(commandRow_ ? ToDisplay(commands_[static_cast<size_t>(commandRow_ - 1)]) : QString());
}

void TfrmSettings::CheckKeyringClick()
{
    // Out of the keyring only with the user's word: the file can be read by anything that runs
    // as the user.
    if (CheckKeyring->isChecked() || !keyringAtLoad_)
        return;
    if (!Messages().AskYesNo(kMoveToFileQuestion)) {
        const QSignalBlocker quiet(CheckKeyring);
        CheckKeyring->setChecked(true);
    }
}

bool TfrmSettings::SavePasswordCommands(const std::vector<Account>& accounts)
{
    try {
        for (size_t slot = 0; slot < kSlotCount && slot < accounts.size(); ++slot)
            if (!accounts[slot].Address.empty())
                WritePasswordCommand(accounts[slot].Address, commands_[slot]);
    } catch (const ERegistryException& error) {
        ShowMessage(tr("The password commands could not be saved:").toStdString() + " " + error.what());
        return false;
    }
    return true;
}

void TfrmSettings::LoadSlots()
{
    const TAccountsStatus status = ReadAccountsFile(loaded_);
    if (status == TAccountsStatus::Corrupt)
        ShowMessage(TrMarked("skywren", kMsgAccountsFileCorrupt));
    if (status == TAccountsStatus::Ok) {
        for (int row = 1; row <= static_cast<int>(kSlotCount); ++row) {
            const Account& account = loaded_.Slots[static_cast<size_t>(row - 1)];
            SetCell(colAddress, row, ToDisplay(account.Address));
            SetCell(colAccount, row, ToDisplay(account.AccountName));
            SetCell(colPassword, row, ToDisplay(account.Password));
            SetCell(colServer, row, ToDisplay(account.Server));
            SetCell(colPort, row, QString::number(account.Port));
            SetCell(colSecurity, row,
                    account.Address.empty() ? QString() : SecurityText(TAccountSecurity::Read(account.Address)));
            Edits[static_cast<size_t>(row - 1)]->setText(Cell(colPassword, row));
            for (int column = 0; column < colCount; ++column)
                shown_[static_cast<size_t>(row - 1)][static_cast<size_t>(column)] = Cell(column, row);
        }
    } else {
        loaded_ = {};
    }
    PlaceEdits();
}

void TfrmSettings::PlaceEdits()
{
    for (int row = 1; row <= static_cast<int>(kSlotCount); ++row) {
        QRect cell = GrdAccounts->visualRect(GrdAccounts->model()->index(row - 1, colPassword));
        cell.moveTopLeft(GrdAccounts->viewport()->mapTo(this, cell.topLeft()));
        // Leave the grid lines on the right and below visible.
        Edits[static_cast<size_t>(row - 1)]->setGeometry(cell.adjusted(0, 0, -1, -1));
    }
}

void TfrmSettings::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    PlaceEdits();  // the grid's header is laid out by now
}

int TfrmSettings::RowOfEdit(const QLineEdit* edit) const
{
    // The row is the number in the edit's name: the characters from the fifth on.
    return edit->objectName().mid(4, 2).toInt();
}

void TfrmSettings::GrdAccountsSelectCell(int column, int row, bool& canSelect)
{
    (void)row;
    if (column != colPassword)
        return;
    canSelect = false;
    const int current = GrdAccounts->currentRow() + 1;
    if (current < 1 || current > static_cast<int>(kSlotCount))
        return;
    // After the grid has finished its own move (it refocuses itself when closing an editor).
    QLineEdit* edit = Edits[static_cast<size_t>(current - 1)];
    QMetaObject::invokeMethod(
        edit, [edit] { edit->setFocus(Qt::TabFocusReason); }, Qt::QueuedConnection);
}

void TfrmSettings::Edit1Exit(QLineEdit* edit, bool byKeyboard, bool backwards)
{
    const int row = RowOfEdit(edit);
    if (row < 1 || row > static_cast<int>(kSlotCount))
        return;
    auto* grid = static_cast<TAccountsGrid*>(GrdAccounts);
    const int column = backwards ? colAccount : colServer;
    if (byKeyboard) {
        // Moving on with the keyboard continues in the grid, with Shift+Tab backwards in the
        // row: the grid takes the focus, then the cell's editor opens in it.
        grid->setFocus(Qt::OtherFocusReason);
        grid->EditCell(row - 1, column);
        return;
    }
    // A click or a shortcut elsewhere keeps its target: the cell becomes current, its editor
    // does not open.
    const QAbstractItemView::EditTriggers triggers = grid->editTriggers();
    grid->setEditTriggers(triggers & ~QAbstractItemView::CurrentChanged);
    grid->setCurrentCell(row - 1, column);
    grid->setEditTriggers(triggers);
}

bool TfrmSettings::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && event->type() == QEvent::KeyPress) {
        // Tab and Shift+Tab go on in the grid before the focus moves anywhere else.
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = (key->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier;
        if (plain && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            Edit1Exit(edit, true, key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    // The grid's own moves (Edit1Exit above) give the focus for no other reason.
    if (edit && event->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(event)->reason() != Qt::OtherFocusReason)
        Edit1Exit(edit, false);
    return QDialog::eventFilter(watched, event);
}

void TfrmSettings::CheckPassClick()
{
    if (!CheckPass->isChecked())
        return;
    const std::string first = AskPassword(tr("Enter a password").toStdString());
    if (first.empty()) {
        CheckPass->setChecked(false);
        return;
    }
    const std::string second = AskPassword(tr("Verify your password").toStdString());
    if (second.empty()) {
        CheckPass->setChecked(false);
        return;
    }
    if (first != second) {
        ShowMessage(tr("Passwords don't match.").toStdString());
        CheckPass->setChecked(false);
        return;
    }
    AccountsPassword() = first;
    agreedHere_ = true;
}

void TfrmSettings::GoToCell(int column, int row)
{
    if (column == colPassword) {
        Edits[static_cast<size_t>(row - 1)]->setFocus(Qt::OtherFocusReason);
        return;
    }
    GrdAccounts->setCurrentCell(row - 1, column);
    GrdAccounts->setFocus();
}

std::optional<std::array<std::optional<Account>, kSlotCount>> TfrmSettings::TypedAccounts()
{
    std::array<std::optional<Account>, kSlotCount> accounts;
    int firstEmpty = 0;  // the first row without an address; 0 while none was seen
    int firstBehindEmpty = 0;
    for (int row = 1; row <= static_cast<int>(kSlotCount); ++row) {
        const auto& shown = shown_[static_cast<size_t>(row - 1)];
        const Account& read = loaded_.Slots[static_cast<size_t>(row - 1)];
        auto changed = [&](int column) { return Cell(column, row) != shown[static_cast<size_t>(column)]; };
        auto text = [&](int column, const std::string& bytes) {
            return changed(column) ? FromDisplay(Cell(column, row)) : bytes;
        };
        Account account{text(colAddress, read.Address), text(colAccount, read.AccountName),
                        text(colPassword, read.Password), text(colServer, read.Server), read.Port};
        bool anyChanged = false;  // in the accounts file's fields; the security is not one
        for (int column = 0; column < kFileColumns; ++column)
            anyChanged = anyChanged || changed(column);

        if (Cell(colPort, row).isEmpty())
            SetCell(colPort, row, "0");
        if (changed(colPort) && !TryStrToInt(FromDisplay(Cell(colPort, row)), account.Port)) {
            ShowMessage(TrMarked("skywren", kMsgPortError) + std::to_string(row) + ": " +
                        TrMarked("skywren", kMsgPortRange));
            GoToCell(colPort, row);
            return std::nullopt;
        }
        const bool filled = !account.Address.empty() || !account.AccountName.empty() || !account.Password.empty() ||
                            !account.Server.empty() || account.Port != 0;
        if (filled) {
            if (const auto problem = AccountProblem(account, false)) {
                static constexpr int kColumnOf[] = {colAddress, colAccount, colPassword, colServer, colPort};
                const int column = kColumnOf[static_cast<int>(problem->Field)];
                ShowMessage(
                    (column == colPort ? TrMarked("skywren", kMsgPortError) : tr("Error at line ").toStdString()) +
                    std::to_string(row) + ": " + problem->Text);
                GoToCell(column, row);
                return std::nullopt;
            }
            if (firstEmpty != 0 && firstBehindEmpty == 0)
                firstBehindEmpty = row;
        } else if (firstEmpty == 0) {
            firstEmpty = row;
        }
        if (anyChanged)
            accounts[static_cast<size_t>(row - 1)] = filled ? account : Account{};
    }
    if (firstBehindEmpty != 0 &&
        !Messages().AskYesNo(tr("Line %1 has no account: the mail check stops there and does not reach line %2 and "
                                "the lines after it.\r\nSave anyway?")
                                 .arg(firstEmpty)
                                 .arg(firstBehindEmpty)
                                 .toStdString())) {
        GoToCell(colAddress, firstEmpty);
        return std::nullopt;
    }
    return accounts;
}

void TfrmSettings::btnSaveClick()
{
    for (int row = 1; row <= static_cast<int>(kSlotCount); ++row)
        SetCell(colPassword, row, Edits[static_cast<size_t>(row - 1)]->text());
    // Every row is checked first: a row that is wrong keeps the dialog open with everything
    // typed, the cursor on the cell to mend.
    auto typed = TypedAccounts();
    if (!typed)
        return;
    const auto security = TypedSecurity();
    if (!security)
        return;

    // The passwords go into the keyring, or come back from it, before the file is written; a
    // slot whose password moves is written as this dialog holds it.
    const bool keepInKeyring = CheckKeyring->isChecked();
    std::vector<Account> planned = loaded_.Slots;
    for (size_t slot = 0; slot < kSlotCount; ++slot)
        if ((*typed)[slot])
            planned[slot] = *(*typed)[slot];
    const std::vector<Account> asTyped = planned;
    TSecretService keyring(KeyringMayPrompt() ? TUnlockPolicy::Prompt : TUnlockPolicy::Refuse);
    TPasswordMoves moves(loaded_.Slots, keyringAtLoad_);
    try {
        moves.Prepare(keyring, planned, keepInKeyring);
    } catch (const std::exception& error) {
        ShowMessage((keepInKeyring ? tr("The passwords could not be kept in the desktop's keyring:")
                                   : tr("The passwords could not be taken from the desktop's keyring:"))
                        .toStdString() +
                    " " + error.what() + "\r\n" + tr("Nothing was saved.").toStdString());
        return;
    }
    for (size_t slot = 0; slot < kSlotCount; ++slot)
        if (planned[slot].Password != asTyped[slot].Password)
            (*typed)[slot] = planned[slot];
    if (!SavePasswordCommands(planned))
        return;

    // The file is read again under its lock: a row changed here replaces its slot, the others
    // keep what the file holds now, so an account another program added meanwhile survives.
    const bool boxTouched = agreedHere_ || CheckPass->isChecked() != loadedChecked_;
    bool unreadable = false;
    const TChangeResult result = ChangeAccountsFile([&](TAccountsStatus status, TAccountsContents& contents) {
        if (status == TAccountsStatus::CannotOpen &&
            (QFileInfo(AccountsFileName()).exists() || QFileInfo(AccountsFileName()).isSymLink())) {
            unreadable = true;  // there, but not for us: never replaced by what this dialog holds
            return false;
        }
        for (size_t slot = 0; slot < kSlotCount; ++slot)
            if ((*typed)[slot])
                contents.Slots[slot] = *(*typed)[slot];
        // The access password follows the box: a password agreed here, or none; a box nobody
        // touched keeps what the file holds (what its header held, when it is damaged).
        if (boxTouched)
            contents.AccessPassword = CheckPass->isChecked() ? AccountsPassword() : std::string();
        else if (status != TAccountsStatus::Ok)
            contents.AccessPassword = loadedProtection_;
        return true;
    });
    if (unreadable) {
        ShowMessage(EFOpenError(FromDisplay(AccountsFileName())).Message());
        return;
    }
    if (result == TChangeResult::CannotWrite) {
        ShowMessage(TrMarked("skywren", kMsgWriteError));
        return;
    }
    SaveSecurity(*security, *typed);
    CarryOAuthSettings(*typed);

    // The keyring forgets only what the written file no longer needs of it; what it could not
    // forget is an unused item, no danger to any password.
    moves.Finish(keyring);
    ChooseKeyringPasswords(keepInKeyring);
    for (const Account& before : loaded_.Slots) {
        const bool kept = std::any_of(planned.begin(), planned.end(),
                                      [&before](const Account& account) { return account.Address == before.Address; });
        if (!before.Address.empty() && !kept)
            ForgetAccountPasswordSettings(before.Address);
    }

    const int index = ComboAutoCheck->currentIndex();
    WriteAutoCheck(index);
    savedCheckInterval_ = AutoCheckInterval(index);
    SaveAutostart();
    accept();
}

std::optional<std::array<TSecurityMode, kSlotCount>> TfrmSettings::TypedSecurity()
{
    std::array<TSecurityMode, kSlotCount> security{};
    for (int row = 1; row <= static_cast<int>(kSlotCount); ++row) {
        const auto choice = SecurityOfText(Cell(colSecurity, row));
        if (!choice) {
            ShowMessage(tr("Error at line %1: the security is Automatic, TLS, STLS or None").arg(row).toStdString());
            GoToCell(colSecurity, row);
            return std::nullopt;
        }
        security[static_cast<size_t>(row - 1)] = *choice;
    }
    return security;
}

void TfrmSettings::SaveSecurity(const std::array<TSecurityMode, kSlotCount>& security,
                                const std::array<std::optional<Account>, kSlotCount>& typed)
{
    std::array<std::string, kSlotCount> addresses;
    for (size_t slot = 0; slot < kSlotCount; ++slot)
        addresses[slot] = typed[slot] ? typed[slot]->Address : loaded_.Slots[slot].Address;
    try {
        for (size_t slot = 0; slot < kSlotCount; ++slot) {
            const int row = static_cast<int>(slot) + 1;
            const bool moved = addresses[slot] != loaded_.Slots[slot].Address;
            const bool chosen = Cell(colSecurity, row) != shown_[slot][colSecurity];
            // An account that left its row, or was renamed: its choice goes with it, unless
            // another row has the address now.
            const std::string& old = loaded_.Slots[slot].Address;
            if (moved && !old.empty() && std::find(addresses.begin(), addresses.end(), old) == addresses.end())
                TAccountSecurity::Forget(old);
            if (!addresses[slot].empty() && (moved || chosen))
                TAccountSecurity::Write(addresses[slot], security[slot]);
        }
    } catch (const Exception& error) {
        // The accounts are saved; what could not be stored is automatic.
        ShowMessage(tr("The security of the accounts could not be stored:").toStdString() + " " + error.what());
    }
}

void TfrmSettings::CarryOAuthSettings(const std::array<std::optional<Account>, kSlotCount>& typed)
{
    std::array<std::string, kSlotCount> addresses;
    for (size_t slot = 0; slot < kSlotCount; ++slot)
        addresses[slot] = typed[slot] ? typed[slot]->Address : loaded_.Slots[slot].Address;
    try {
        for (size_t slot = 0; slot < kSlotCount; ++slot) {
            const std::string& old = loaded_.Slots[slot].Address;
            if (!oauth_[slot] || addresses[slot] == old)
                continue;
            // A renamed account keeps its provider (it signs in again under its new address); an
            // account that left the dialog takes its provider with it.
            const std::optional<oauth::TOAuthSettings> settings = oauth::ReadOAuthSettings(old);
            if (settings && !addresses[slot].empty() && !oauth::ReadOAuthSettings(addresses[slot]))
                oauth::WriteOAuthSettings(addresses[slot], *settings);
            if (std::find(addresses.begin(), addresses.end(), old) == addresses.end())
                oauth::ForgetOAuthSettings(old);
        }
    } catch (const Exception& error) {
        ShowMessage(tr("The sign-in settings of the accounts could not be stored:").toStdString() + " " + error.what());
    }
}

void TfrmSettings::SaveAutostart()
{
    if (CheckAutostart->isChecked() == AutostartEnabled())
        return;
    try {
        // The entry names the accounts file this dialog edits, so that the start at log-in
        // works on it whatever its working folder.
        SetAutostart(CheckAutostart->isChecked(), RunningProgramPath(), {"--accounts", AccountsFileName()});
    } catch (const std::exception& error) {
        // The accounts are saved; only the start at log-in is not what the box says.
        ShowMessage(error.what());
    }
}

void TfrmSettings::btnCancelClick()
{
    reject();
}

}  // namespace skywren
