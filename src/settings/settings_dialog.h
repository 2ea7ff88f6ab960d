#pragma once
// The "Accounts Settings" dialog: the ten account slots in a grid, the access password,
// and the automatic-check interval. The only writer of the accounts file.

#include "settings/account_security.h"
#include "settings/accounts_file.h"

#include <QCoreApplication>
#include <QDialog>
#include <array>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace skywren {

// The access password agreed in this dialog during this run of the program; it outlives
// the dialog (also when it is cancelled).
std::string& AccountsPassword();

class TfrmSettings : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(TfrmSettings)

public:
    explicit TfrmSettings(QWidget* parent = nullptr);

    // After a Save: the check interval (ms) of the automatic-check choice saved, for the
    // caller to apply to its timer; none when nothing was saved or the choice has no interval.
    std::optional<int> SavedCheckInterval() const { return savedCheckInterval_; }

    // Grid columns. The first five are the accounts file's fields; Security is kept in the
    // settings store (settings/account_security.h) and chosen from a list.
    enum { colAddress, colAccount, colPassword, colServer, colPort, colSecurity, colCount };
    static constexpr int kFileColumns = colPort + 1;
    // The texts of the Security column; an empty cell is Automatic.
    static QString SecurityText(TSecurityMode choice);
    static std::optional<TSecurityMode> SecurityOfText(const QString& text);

    // The grid's text at (column, row); row 0 is the header row, rows 1..10 the slots.
    QString Cell(int column, int row) const;
    void SetCell(int column, int row, const QString& text);
    // The cell the grid has selected, as (column, row) with rows counted from 1.
    QPoint Selection() const;

    void FormCreate();
    void GrdAccountsSelectCell(int column, int row, bool& canSelect);
    // byKeyboard: Tab or Shift+Tab (backwards) left the edit, and the grid takes the focus.
    void Edit1Exit(QLineEdit* edit, bool byKeyboard, bool backwards = false);
    void CheckPassClick();
    void CheckKeyringClick();
    void btnSaveClick();
    void btnCancelClick();
    // Signs the selected row's account in with OAuth 2.0 in the browser (as skywren-cli
    // accounts sign-in does); while the sign-in waits for the browser, a second click stops it.
    void btnSignInClick();

    // Tab from the grid's last cell, Shift+Tab from its first, and Ctrl+Tab (Ctrl+Shift+Tab)
    // from any of its cells or password edits go on to the next control outside the grid.
    void LeaveGrid(bool forward);
    // A column's name and what it holds, as a screen reader gives them.
    static QString ColumnName(int column);
    static QString ColumnDescription(int column);

    QTableWidget* GrdAccounts;
    std::array<QLineEdit*, 10> Edits;  // Edit1 .. Edit10
    QCheckBox* CheckPass;
    // Start at log-in: the desktop's autostart entry, written or removed on Save.
    QCheckBox* CheckAutostart;
    // "Keep passwords in the desktop's keyring", and the password command of the grid's row.
    QCheckBox* CheckKeyring;
    QLabel* lblPasswordCommand;
    QLineEdit* EdtPasswordCommand;
    QLabel* lblAutoCheck;
    QComboBox* ComboAutoCheck;
    QPushButton* btnCancel;
    QPushButton* btnOK;
    // "Sign in...": shown when an account of the file signs in with OAuth 2.0, enabled on its row.
    QPushButton* btnSignIn;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void PlaceEdits();
    void LoadSlots();
    int RowOfEdit(const QLineEdit* edit) const;
    // Rows 1..10 as they would be written, or why not (the message has been shown and the
    // cursor put on the cell). A row the user did not change is the account as read.
    std::optional<std::array<std::optional<Account>, kSlotCount>> TypedAccounts();
    // Puts the cursor on a cell (the Password column: its edit).
    void GoToCell(int column, int row);
    // The security of each row, or why not (shown, the cursor put on the cell).
    std::optional<std::array<TSecurityMode, kSlotCount>> TypedSecurity();
    // After the accounts file is written: each row's security under its address now, and
    // none left under an address no row has any more.
    void SaveSecurity(const std::array<TSecurityMode, kSlotCount>& security,
                      const std::array<std::optional<Account>, kSlotCount>& typed);
    // Likewise for the OAuth provider of an account that signs in with OAuth 2.0.
    void CarryOAuthSettings(const std::array<std::optional<Account>, kSlotCount>& typed);

    void SaveAutostart();
    // Names the controls for a screen reader and sets the tab order and the shortcuts.
    void SetUpKeyboardAndNames();
    bool InGrid(const QWidget* widget) const;

    std::optional<int> savedCheckInterval_;
    TAccountsContents loaded_;  // the file as the dialog read it (empty when it could not)
    // The texts each row showed when the dialog opened: a cell that still shows its text is
    // written with the bytes read, whatever their encoding.
    std::array<std::array<QString, colCount>, kSlotCount> shown_;
    bool loadedChecked_ = false;    // the box's state when the dialog opened
    std::string loadedProtection_;  // the access password the header held then
    bool agreedHere_ = false;       // a password was agreed in this dialog

    // Passwords outside the file.
    void ShowCommandOfRow(int row);
    bool SavePasswordCommands(const std::vector<Account>& accounts);
    bool keyringAtLoad_ = false;
    std::array<std::string, kSlotCount> commands_;  // each row's password command
    int commandRow_ = 0;                            // the row EdtPasswordCommand shows (1..10), 0: none

    // Accounts that sign in with OAuth 2.0 (as the file was read): no password of their own.
    std::array<bool, kSlotCount> oauth_{};
    void ShowSignInOfRow(int row);
    bool signingIn_ = false;
    bool signInStopped_ = false;
};

}  // namespace skywren
