// The settings dialog from the keyboard and for a screen reader: Tab through the grid and out of
// it, the tab order below it, the mnemonics, and the names of the cells, their editors and
// the password edits.

#include "settings/settings_dialog.h"

#include "settings/accounts_file.h"
#include "support/accounts_fixture.h"
#include "support/recording_messages.h"
#include "support/temp_environment.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace skywren;

namespace {

// Each test starts with a shown, active dialog over an accounts file in which only the first two
// slots are filled. The dir and messages members are declared before dialog, so they exist before
// this constructor body writes the file, and they outlive the dialog when the fixture is
// destroyed. A failed write is recorded by EXPECT_EQ, but the dialog is still built.
class SettingsKeyboardTest : public testing::Test {
protected:
    SettingsKeyboardTest()
    {
        // Only rows 0 and 1 are set. The other kSlotCount slots keep their default TSlotTexts, and
        // these show as the grid's empty rows, such as row 3 in the naming test.
        std::array<TSlotTexts, kSlotCount> rows;
        rows[0] = {"ann@example.org", "ann", "secret", "pop.example.org", "110"};
        rows[1] = {"bob@example.net", "bob", "hunter2", "127.0.0.1", "1100"};
        EXPECT_EQ(WriteAccountsFile(rows, "").Result, TWriteResult::Ok);
        dialog = std::make_unique<TfrmSettings>();
        dialog->show();
        // Without an active window, focusWidget() can be null. processEvents then lets the show
        // and the activation settle before a test reads the focus.
        QApplication::setActiveWindow(dialog.get());
        QApplication::processEvents();
    }

    // Null when no widget of the application has the focus. EditingCell checks for this before it
    // uses the result.
    QWidget* Focus() const { return QApplication::focusWidget(); }
    // Presses key on the focused control and lets queued moves of the focus happen.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The key goes to whatever widget holds the focus now. A chain of presses therefore
        // follows the focus as it moves, rather than sending every key to one fixed widget.
        QTest::keyClick(Focus(), key, modifiers);
        QApplication::processEvents();
    }
    // The grid's current cell as (column, row), rows from 1, and whether its editor has the
    // focus.
    QPoint Cell() const { return dialog->Selection(); }
    // isAncestorOf also holds for the grid itself, so this is true when the focus is on the grid
    // or on any widget inside it, such as a cell's editor, as long as no window boundary comes in
    // between.
    bool EditingCell() const { return Focus() && dialog->GrdAccounts->isAncestorOf(Focus()); }
    // Rows are counted from 1 here and from 0 in the widget. For example, GoToCell(colSecurity,
    // 10) calls setCurrentCell(9, colSecurity). The grid takes the focus first, and the tests then
    // expect its editor to be open on the new cell.
    void GoToCell(int column, int row)
    {
        dialog->GrdAccounts->setFocus();
        dialog->GrdAccounts->setCurrentCell(row - 1, column);
        QApplication::processEvents();
    }

    test::ScopedWorkDir dir;
    test::RecordingMessages messages;
    std::unique_ptr<TfrmSettings> dialog;
};

}  // namespace

// On opening, the current cell is the Address cell of the first row, and its editor already has
// the focus.
TEST_F(SettingsKeyboardTest, TheDialogOpensInTheFirstCellBeingEdited)
{
    EXPECT_EQ(Cell(), QPoint(TfrmSettings::colAddress, 1));
    EXPECT_TRUE(EditingCell());
}

// The password column is not visited inside the grid. Tab from Account reaches Edits[1], which is
// row 2's separate password edit (Edits counts rows from 0). From Server, two presses pass through
// Port to Security, and one more press wraps to Address in row 3.
TEST_F(SettingsKeyboardTest, TabGoesAlongARowThroughItsPasswordEditAndOnToTheNextRow)
{
    GoToCell(TfrmSettings::colAddress, 2);
    Press(Qt::Key_Tab);
    EXPECT_EQ(Cell(), QPoint(TfrmSettings::colAccount, 2));
    Press(Qt::Key_Tab);
    EXPECT_EQ(Focus(), dialog->Edits[1]);
    Press(Qt::Key_Tab);
    EXPECT_EQ(Cell(), QPoint(TfrmSettings::colServer, 2));
    EXPECT_TRUE(EditingCell());
    Press(Qt::Key_Tab);
    Press(Qt::Key_Tab);
    EXPECT_EQ(Cell(), QPoint(TfrmSettings::colSecurity, 2));
    Press(Qt::Key_Tab);
    EXPECT_EQ(Cell(), QPoint(TfrmSettings::colAddress, 3));
}

// This is the reverse of the Tab trace. From row 2's Server cell, Shift+Tab reaches Edits[1]
// first, and only the next press returns into the grid at Account.
TEST_F(SettingsKeyboardTest, ShiftTabGoesBackAlongARowThroughItsPasswordEdit)
{
    GoToCell(TfrmSettings::colServer, 2);
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focus(), dialog->Edits[1]);
    // Back in the row, not forward to its Server cell again (which would keep Shift+Tab there).
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Cell(), QPoint(TfrmSettings::colAccount, 2));
    EXPECT_TRUE(EditingCell());
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Cell(), QPoint(TfrmSettings::colAddress, 2));
}

// Row 10 is treated as the grid's last row: Tab from its Security cell leaves the grid. The array
// gives the order of the controls below the grid, and the loop reports the expected and the actual
// object name when they differ.
TEST_F(SettingsKeyboardTest, TabLeavesTheGridAfterItsLastCellAndGoesOnInTheOrderSeen)
{
    GoToCell(TfrmSettings::colSecurity, 10);
    ASSERT_TRUE(EditingCell());
    const QWidget* expected[] = {dialog->CheckPass,         dialog->CheckKeyring, dialog->ComboAutoCheck,
                                 dialog->CheckAutostart,    dialog->btnCancel,    dialog->btnOK,
                                 dialog->EdtPasswordCommand};
    for (const QWidget* next : expected) {
        Press(Qt::Key_Tab);
        EXPECT_EQ(Focus(), next) << next->objectName().toStdString() << " expected, "
                                 << (Focus() ? Focus()->objectName().toStdString() : "none");
    }
    // Round again into the grid's first cell.
    Press(Qt::Key_Tab);
    EXPECT_EQ(Cell(), QPoint(TfrmSettings::colAddress, 1));
    EXPECT_TRUE(EditingCell());
}

// Six presses from btnOK go through btnCancel, CheckAutostart, ComboAutoCheck, CheckKeyring and
// CheckPass, and the sixth lands back in the grid's last cell, the Security cell of row 10.
TEST_F(SettingsKeyboardTest, ShiftTabLeavesTheGridBeforeItsFirstCellAndComesBackAtItsLast)
{
    GoToCell(TfrmSettings::colAddress, 1);
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focus(), dialog->EdtPasswordCommand);  // the first row's command
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focus(), dialog->btnOK);
    for (int i = 0; i < 6; ++i)
        Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Cell(), QPoint(TfrmSettings::colSecurity, 10));
    EXPECT_TRUE(EditingCell());
}

// Ctrl+Tab skips the rest of the grid, whether it starts in a cell editor or in a password edit,
// and lands on CheckPass, the first control below the grid. Ctrl+Shift+Tab from a cell goes back
// to EdtPasswordCommand.
TEST_F(SettingsKeyboardTest, CtrlTabLeavesTheGridFromAnyCellOrPasswordEdit)
{
    GoToCell(TfrmSettings::colServer, 4);
    ASSERT_TRUE(EditingCell());
    Press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(Focus(), dialog->CheckPass);

    // The focus is put straight onto row 2's password edit, without using the keyboard path.
    dialog->Edits[1]->setFocus(Qt::MouseFocusReason);
    Press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(Focus(), dialog->CheckPass);

    GoToCell(TfrmSettings::colPort, 5);
    Press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Focus(), dialog->EdtPasswordCommand);
}

TEST_F(SettingsKeyboardTest, AShortcutFromAPasswordEditKeepsItsTarget)
{
    // Edits[2] is row 3's password edit.
    dialog->Edits[2]->setFocus(Qt::MouseFocusReason);
    // Alt+A is the mnemonic of lblAutoCheck, whose buddy is ComboAutoCheck, so the focus must
    // reach that combo box and must not stay in the password edit.
    Press(Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(Focus(), dialog->ComboAutoCheck);
    EXPECT_EQ(Cell(), QPoint(TfrmSettings::colServer, 3));  // the grid went on to the row's server
}

TEST_F(SettingsKeyboardTest, MnemonicsReachTheirControlsAndCancelCloses)
{
    Press(Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(Focus(), dialog->CheckPass);
    Press(Qt::Key_M, Qt::AltModifier);
    EXPECT_EQ(Focus(), dialog->EdtPasswordCommand);
    // Alt+A works through the label's buddy, so this checks that link and the label's ampersand
    // directly, without a key press.
    EXPECT_EQ(dialog->lblAutoCheck->buddy(), dialog->ComboAutoCheck);
    EXPECT_EQ(dialog->lblAutoCheck->text(), "&Auto-Check :");
    // Alt+C is Cancel's alone (the password command's label had it too).
    Press(Qt::Key_C, Qt::AltModifier);
    QTest::qWait(200);  // a mnemonic clicks its button after a short animation
    EXPECT_FALSE(dialog->isVisible());
    // Cancel closes the dialog with a Rejected result, not an Accepted one.
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(SettingsKeyboardTest, CellsEditorsAndPasswordEditsAreNamedAndNoPasswordIsRead)
{
    // This reads a cell through the grid's accessible table interface. The row is counted from 1
    // and turned into a 0-based index, and the text kind defaults to the Name.
    const auto cell = [this](int column, int row, QAccessible::Text text = QAccessible::Name) {
        QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(dialog->GrdAccounts);
        return grid->tableInterface()->cellAt(row - 1, column)->text(text);
    };
    EXPECT_EQ(cell(TfrmSettings::colAddress, 1), "ann@example.org");
    // An empty cell is named by its column and row with ", empty" added, not by an empty string.
    EXPECT_EQ(cell(TfrmSettings::colAddress, 3), "Address, row 3, empty");
    EXPECT_EQ(cell(TfrmSettings::colPassword, 1), "Password, row 1");  // never "secret"
    EXPECT_EQ(cell(TfrmSettings::colPassword, 3), "Password, row 3");
    EXPECT_EQ(cell(TfrmSettings::colPort, 2), "1100");
    // The Description of a cell comes from ColumnDescription, the same source that the cell
    // editor's accessibleDescription uses below.
    EXPECT_EQ(cell(TfrmSettings::colPort, 2, QAccessible::Description), TfrmSettings::ColumnDescription(4));
    EXPECT_FALSE(TfrmSettings::ColumnDescription(TfrmSettings::colSecurity).isEmpty());

    GoToCell(TfrmSettings::colServer, 2);
    ASSERT_TRUE(EditingCell());
    // The editor carries its cell's name in the form "column, row N", so a screen reader announces
    // where the editor is.
    EXPECT_EQ(Focus()->accessibleName(), "Server, row 2");
    EXPECT_EQ(Focus()->accessibleDescription(), TfrmSettings::ColumnDescription(TfrmSettings::colServer));

    QAccessibleInterface* edit = QAccessible::queryAccessibleInterface(dialog->Edits[0]);
    EXPECT_EQ(edit->text(QAccessible::Name), "Password, row 1");
    // The password edit's accessible Value must not give out the stored password.
    EXPECT_NE(edit->text(QAccessible::Value), "secret");
    // The grid as a whole has its own accessible name, separate from the names of its cells.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(dialog->GrdAccounts)->text(QAccessible::Name), "Accounts");
}
