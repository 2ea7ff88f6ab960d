/*
 * Drives the accounts settings dialog, TfrmSettings, through GoogleTest cases and checks what it
 * shows, what it refuses and what it writes to the accounts file and the registry store. Each case
 * builds the fixture, which empties the shared accounts password and holds a scoped work directory
 * and a recorder for messages, questions and password prompts whose queued answers the dialog
 * consumes. Tests either call the dialog's handlers such as btnSaveClick directly or send real
 * clicks and keys through QTest. They then read results back with ReadAllSlots, the registry and
 * TAccountSecurity. Grid coordinates are given as column then row, with row 0 the header and rows
 * 1 to 10 the slots, matching the line numbers in error messages.
 */
#include "settings/settings_dialog.h"

#include "platform/exception.h"
#include "platform/registry.h"
#include "settings/account_security.h"
#include "settings/accounts_file.h"
#include "settings/auto_check.h"
#include "support/accounts_fixture.h"
#include "support/recording_messages.h"
#include "support/temp_environment.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace skywren;

namespace {

// Every case below uses this fixture or one derived from it, so each starts and ends with an empty
// shared password.
class SettingsDialogTest : public testing::Test {
protected:
    // AccountsPassword() is shared by every dialog in the process, so it is emptied both before
    // and after each case; a password agreed in one test would otherwise change what the next one
    // saves.
    SettingsDialogTest() { AccountsPassword().clear(); }
    ~SettingsDialogTest() override { AccountsPassword().clear(); }

    // Returns the raw accounts file as it is on disk, or an empty array when it cannot be opened,
    // so a missing file and an empty one compare equal; tests take a snapshot before a refused
    // save and compare afterwards to prove nothing was written.
    static QByteArray FileBytes()
    {
        QFile file(AccountsFileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Reads the auto-check index straight from the settings key, bypassing the dialog. The key is
    // opened with false, so it is not created here; the first-run case relies on the dialog having
    // created the value, which reads back as 0.
    static int32_t StoredAutoCheck()
    {
        TRegistry registry;
        registry.OpenKey(kSettingsKey, false);
        return registry.ReadInteger(kAutoCheckValue);
    }

    // Members are built before each test body runs and torn down after it, so messages stays
    // readable after the dialog has acted.
    test::ScopedWorkDir dir;
    test::RecordingMessages messages;
};

// Writes an accounts file whose header holds the scrambled form of password, followed by the given
// records; an empty password gives an unprotected file.
void WriteProtected(const std::string& password, const std::vector<test::RawRecord>& records = {})
{
    test::WriteFileBytes(kAccountsFileName, test::RawAccountsFile(ScramblePassword(password), records));
}

}  // namespace

TEST_F(SettingsDialogTest, FirstRunShowsAnEmptyGridAndCreatesTheSetting)
{
    TfrmSettings dialog;
    EXPECT_EQ(dialog.windowTitle(), "Accounts Settings");
    // The design's 531 with the Security column, 248 with the strip of the password command.
    EXPECT_EQ(dialog.size(), QSize(597, 276));
    // Cell(c, 0) reads the header row, so the titles sit in row 0 and the slots start at row 1.
    const QStringList headers{"Address", "Account", "Password", "Server", "Port", "Security"};
    // The six widths add up to 573 pixels.
    const int widths[] = {127, 74, 95, 158, 53, 66};
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(dialog.Cell(c, 0), headers[c]);
        EXPECT_EQ(dialog.GrdAccounts->columnWidth(c), widths[c]);
        for (int row = 1; row <= 10; ++row)
            EXPECT_TRUE(dialog.Cell(c, row).isEmpty());
    }
    EXPECT_FALSE(dialog.CheckPass->isChecked());
    EXPECT_EQ(dialog.ComboAutoCheck->currentText(), "No");
    // Eleven choices: index 0 is No and ten others follow; a stored index beyond them, such as 12
    // in a later case, selects nothing.
    EXPECT_EQ(dialog.ComboAutoCheck->count(), 11);
    // Only building the dialog, with no save, is enough to find the value 0 in the store on a
    // first run.
    EXPECT_EQ(StoredAutoCheck(), 0);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(messages.prompts.empty());
}

TEST_F(SettingsDialogTest, LoadsTheSlotsWithPasswordsInTheirMaskedEdits)
{
    // Slot 1 has a password, slot 2 is a default record and slot 3 has an empty password field, so
    // grid rows 1 to 3 show filled, empty and filled.
    WriteProtected("", {{"a@b", "alice", ScramblePassword("pw1"), "mail.b", 110}, {}, {"c@d", "c", "", "h", 995}});
    TfrmSettings dialog;
    dialog.show();
    EXPECT_EQ(dialog.Cell(0, 1), "a@b");
    // Column 2 reads back the plain password, so the scrambling applied on write is undone when
    // the dialog loads.
    EXPECT_EQ(dialog.Cell(2, 1), "pw1");
    EXPECT_EQ(dialog.Cell(4, 1), "110");
    EXPECT_EQ(dialog.Cell(4, 2), "0");  // an empty slot shows port 0
    EXPECT_EQ(dialog.Cell(0, 3), "c@d");
    // Each of the ten slots has its own masked QLineEdit laid over its Password cell; the cell's
    // rectangle is mapped from the viewport into dialog coordinates because edit->geometry() is
    // compared in those.
    for (int n = 1; n <= 10; ++n) {
        QLineEdit* edit = dialog.Edits[static_cast<size_t>(n - 1)];
        EXPECT_EQ(edit->objectName(), QString("Edit%1").arg(n));
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        // ClickFocus keeps Tab from landing on the edit by itself; the Tab case further down shows
        // the dialog moving focus into it from the Account cell.
        EXPECT_EQ(edit->focusPolicy(), Qt::ClickFocus);
        QRect cell = dialog.GrdAccounts->visualRect(dialog.GrdAccounts->model()->index(n - 1, 2));
        cell.moveTopLeft(dialog.GrdAccounts->viewport()->mapTo(&dialog, cell.topLeft()));
        EXPECT_TRUE(cell.contains(edit->geometry())) << n;
        // The edit may be one pixel narrower than its cell, no more.
        EXPECT_GE(edit->width(), cell.width() - 1);
    }
    EXPECT_EQ(dialog.Edits[0]->text(), "pw1");
}

TEST_F(SettingsDialogTest, SavingAnEmptyGridWritesElevenEmptyRecordsAndShowsPortZero)
{
    TfrmSettings dialog;
    dialog.btnSaveClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // An empty grid saves as the unprotected header plus ten empty records, byte for byte what the
    // helper builds from an empty password and no records.
    EXPECT_EQ(FileBytes(), test::RawAccountsFile("", {}));
    // Before the save these Port cells were empty (see the first-run case); the save puts the
    // stored port 0 into each, so the grid shows what the file now holds.
    for (int row = 1; row <= 10; ++row)
        EXPECT_EQ(dialog.Cell(4, row), "0");
}

// Types text into a cell of the grid as the user does: the cell's editor opens, takes the
// keys and is closed with Enter.
void TypeIntoCell(TfrmSettings& dialog, int column, int row, const QString& text)
{
    dialog.show();
    // The dialog must be the active window for focus to reach the grid and its editor;
    // processEvents lets the editor open before QApplication::focusWidget is read.
    QApplication::setActiveWindow(&dialog);
    dialog.GrdAccounts->setFocus();
    dialog.GrdAccounts->setCurrentCell(row - 1, column);
    dialog.GrdAccounts->editItem(dialog.GrdAccounts->item(row - 1, column));
    QApplication::processEvents();
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(qobject_cast<QLineEdit*>(editor), nullptr) << "no editor open on the cell";
    // Ctrl+A selects the editor's existing text so the typed keys replace it; Delete clears it
    // when text is empty, since typing an empty string would leave the old text.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(editor, Qt::Key_Delete);
    else
        QTest::keyClicks(editor, text);
    // Return commits the editor's text to the item; without it the cell keeps its old value.
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
}

TEST_F(SettingsDialogTest, TypedAccountIsSavedWithThePasswordFromItsEdit)
{
    TfrmSettings dialog;
    TypeIntoCell(dialog, 0, 1, "me@example.org");
    TypeIntoCell(dialog, 1, 1, "me");
    TypeIntoCell(dialog, 3, 1, "pop.example.org");
    // "$6E" is hexadecimal: 6 × 16 + 14 = 110, which the save accepts as port 110.
    TypeIntoCell(dialog, 4, 1, "$6E");  // the number forms of the port: 110
    // The password goes into the row's edit, not into grid column 2, and is saved from there.
    QTest::keyClicks(dialog.Edits[0], "s3cret");
    // A real mouse click on OK, rather than a direct handler call, checks that the button is wired
    // to the save.
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The streamed front() is only evaluated when the expectation fails, that is when shown is not
    // empty.
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front();
    const auto read = ReadAllSlots();
    ASSERT_EQ(read.Status, TAccountsStatus::Ok);
    EXPECT_EQ(read.Accounts[0].Address, "me@example.org");
    EXPECT_EQ(read.Accounts[0].AccountName, "me");
    EXPECT_EQ(read.Accounts[0].Password, "s3cret");
    EXPECT_EQ(read.Accounts[0].Server, "pop.example.org");
    EXPECT_EQ(read.Accounts[0].Port, 110);
}

// A row that could never be checked is refused with what is wrong: the dialog stays open with
// everything typed, the cursor on the cell to mend, and nothing is written.
struct BadRow {
    // Suffix of the generated test name.
    const char* name;
    // The texts put into row 2's address, account, password edit, server and port.
    QString address, user, password, server, port;
    // The single message the dialog must show.
    std::string shown;
    int column;  // where the cursor goes
};

// Each parameter fills row 2 beneath a valid account in row 1 and clicks OK.
class BadRowTest : public SettingsDialogTest, public testing::WithParamInterface<BadRow> {};

TEST_P(BadRowTest, IsRefusedWithItsReasonAndKeepsTheDialogAndTheTyping)
{
    const BadRow& bad = GetParam();
    WriteProtected("", {{"first@x", "u", ScramblePassword("pw"), "h", 110}});
    const QByteArray before = FileBytes();
    TfrmSettings dialog;
    // Index 4 is picked so a refused save can be seen to leave the stored auto-check at 0 and hand
    // back no interval.
    dialog.ComboAutoCheck->setCurrentIndex(4);
    dialog.SetCell(0, 2, bad.address);
    dialog.SetCell(1, 2, bad.user);
    // Edits is indexed from 0, so Edits[1] is row 2's password edit.
    dialog.Edits[1]->setText(bad.password);
    dialog.SetCell(3, 2, bad.server);
    dialog.SetCell(4, 2, bad.port);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    QApplication::processEvents();

    EXPECT_EQ(messages.shown, std::vector<std::string>{bad.shown});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Cell(0, 2), bad.address);
    EXPECT_EQ(dialog.Cell(1, 2), bad.user);
    EXPECT_EQ(dialog.Edits[1]->text(), bad.password);
    EXPECT_EQ(dialog.Cell(3, 2), bad.server);
    // A bad password puts focus on the row's edit instead of selecting the cell, since the
    // Password column cannot be selected; every other column selects its cell on row 2 and focuses
    // the grid.
    if (bad.column == TfrmSettings::colPassword) {
        EXPECT_EQ(QApplication::focusWidget(), dialog.Edits[1]);
    } else {
        EXPECT_EQ(dialog.Selection(), QPoint(bad.column, 2));
        EXPECT_EQ(QApplication::focusWidget(), dialog.GrdAccounts);
    }
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(StoredAutoCheck(), 0);
    EXPECT_EQ(dialog.SavedCheckInterval(), std::nullopt);
}

// 31 and 41 characters are one past the 30-byte address limit and the 40-byte account and password
// limits; the limit case below stores 30 and 40 whole.
const QString k31(31, 'a');
const QString k41(41, 'b');

// A row holding only a port is refused for its empty address, not for its port; the port message
// has its own "Error in port number" form, shared by text, empty, zero, above 65535 and negative.
INSTANTIATE_TEST_SUITE_P(
    Table, BadRowTest,
    testing::Values(
        BadRow{"LongAddress", k31, "u", "pw", "h", "110", "Error at line 2: the address is longer than 30 bytes", 0},
        BadRow{"NoAddress", "", "u", "pw", "h", "110", "Error at line 2: the address is empty", 0},
        BadRow{"NoUser", "a@x", "", "pw", "h", "110", "Error at line 2: the user name is empty", 1},
        BadRow{"LongUser", "a@x", k41, "pw", "h", "110", "Error at line 2: the user name is longer than 40 bytes", 1},
        BadRow{"NoServer", "a@x", "u", "pw", "", "110", "Error at line 2: the server is empty", 3},
        BadRow{"SpaceInServer", "a@x", "u", "pw", "pop x", "110", "Error at line 2: the server holds a space", 3},
        BadRow{"LongPassword", "a@x", "u", k41, "h", "110", "Error at line 2: the password is longer than 40 bytes", 2},
        BadRow{"PortNotANumber", "a@x", "u", "pw", "h", "abc",
               "Error in port number at line 2: the port must be a number from 1 to 65535", 4},
        BadRow{"PortEmpty", "a@x", "u", "pw", "h", "",
               "Error in port number at line 2: the port must be a number from 1 to 65535", 4},
        BadRow{"PortZero", "a@x", "u", "pw", "h", "0",
               "Error in port number at line 2: the port must be a number from 1 to 65535", 4},
        BadRow{"PortTooHigh", "a@x", "u", "pw", "h", "65536",
               "Error in port number at line 2: the port must be a number from 1 to 65535", 4},
        BadRow{"PortNegative", "a@x", "u", "pw", "h", "-5",
               "Error in port number at line 2: the port must be a number from 1 to 65535", 4},
        BadRow{"OnlyAPort", "", "", "", "", "110", "Error at line 2: the address is empty", 0}),
    [](const testing::TestParamInfo<BadRow>& info) { return std::string(info.param.name); });

TEST_F(SettingsDialogTest, TextsAtTheirLimitsAreStoredWhole)
{
    TfrmSettings dialog;
    // Each text sits exactly at its limit: 30 for the address, 40 for the account, password and
    // server, and 65535, the highest port.
    dialog.SetCell(0, 1, QString(30, 'a'));
    dialog.SetCell(1, 1, QString(40, 'u'));
    dialog.Edits[0]->setText(QString(40, 'p'));
    dialog.SetCell(3, 1, QString(40, 's'));
    dialog.SetCell(4, 1, "65535");
    dialog.btnSaveClick();
    // ASSERT stops the case if the save was refused, with the dialog's message as the reason.
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << messages.shown.front();
    // Accounts[0] is grid row 1.
    const Account stored = ReadAllSlots().Accounts[0];
    EXPECT_EQ(stored.Address, std::string(30, 'a'));
    EXPECT_EQ(stored.AccountName, std::string(40, 'u'));
    EXPECT_EQ(stored.Password, std::string(40, 'p'));
    EXPECT_EQ(stored.Server, std::string(40, 's'));
    EXPECT_EQ(stored.Port, 65535);
}

// The check stops at the first slot without an address: a filled row below one is asked
// about, and No goes back to the empty row with nothing written.
TEST_F(SettingsDialogTest, AFilledRowBelowAnEmptyAddressIsAskedAbout)
{
    WriteProtected("", {{"one@x", "u", ScramblePassword("pw"), "h", 110}});
    const QByteArray before = FileBytes();
    TfrmSettings dialog;
    // Row 4 is filled while rows 2 and 3 stay empty, leaving a gap below row 1.
    dialog.SetCell(0, 4, "four@x");
    dialog.SetCell(1, 4, "u");
    dialog.SetCell(3, 4, "h");
    dialog.SetCell(4, 4, "110");
    dialog.show();
    const std::string question = "Line 2 has no account: the mail check stops there and does not reach line 4 and "
                                 "the lines after it.\r\nSave anyway?";
    // The recorder answers the next question with No.
    messages.yesNoAnswers = {false};
    dialog.btnSaveClick();
    EXPECT_EQ(messages.questions, std::vector<std::string>{question});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.Selection(), QPoint(0, 2));
    EXPECT_EQ(FileBytes(), before);

    // Answering Yes on a second save writes row 4 into slot index 3 and leaves row 1 as it was.
    messages.yesNoAnswers = {true};
    dialog.btnSaveClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ReadAllSlots().Accounts[3].Address, "four@x");
    EXPECT_EQ(ReadAllSlots().Accounts[0].Address, "one@x");
    EXPECT_TRUE(messages.shown.empty());
}

// Texts are bytes in the file; the dialog shows them as text. What the user did not change
// goes back byte for byte, whatever its encoding (Latin-1 here, and a password of any bytes).
TEST_F(SettingsDialogTest, CellsNotEditedKeepTheirBytesExactly)
{
    // These are raw bytes; the comparisons below are byte for byte on std::string.
    const std::string latin1Address = "caf\xE9@x";
    const std::string oddPassword = "\xFF\x80p\xC3";
    const std::string latin1User = "J\xFCrgen";
    WriteProtected("", {{latin1Address, latin1User, ScramblePassword(oddPassword), "h\xE9", 110},
                        {"two@x", "u2", ScramblePassword("\xE9t\xE9"), "h2", 995}});
    TfrmSettings dialog;
    // Changing one cell of row 1 must not re-encode the other cells of that same row.
    dialog.SetCell(4, 1, "111");  // row 1: only the port changes
    dialog.btnSaveClick();
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << messages.shown.front();
    const auto read = ReadAllSlots();
    EXPECT_EQ(read.Accounts[0].Address, latin1Address);
    EXPECT_EQ(read.Accounts[0].AccountName, latin1User);
    EXPECT_EQ(read.Accounts[0].Password, oddPassword);
    EXPECT_EQ(read.Accounts[0].Server, "h\xE9");
    EXPECT_EQ(read.Accounts[0].Port, 111);
    // Row 2 was not touched at all, and its password keeps its bytes too.
    EXPECT_EQ(read.Accounts[1].Password, "\xE9t\xE9");

    // A cell the user typed into is stored as UTF-8.
    TfrmSettings again;
    // A second dialog reads the file just saved; only row 1's account cell is replaced, and the
    // address beside it keeps its bytes.
    again.SetCell(1, 1, QString::fromUtf8("J\xC3\xB6rg"));
    again.btnSaveClick();
    EXPECT_EQ(ReadAllSlots().Accounts[0].AccountName, "J\xC3\xB6rg");
    EXPECT_EQ(ReadAllSlots().Accounts[0].Address, latin1Address);
}

// Another program changes the file while the dialog is open: Save reads it again and keeps
// what the user did not change in the dialog.
TEST_F(SettingsDialogTest, SaveKeepsAnAccountAddedWhileTheDialogWasOpen)
{
    WriteProtected("", {{"one@x", "u", ScramblePassword("pw"), "h", 110}});
    TfrmSettings dialog;
    // The dialog's edit is made before the file changes underneath it.
    dialog.SetCell(3, 1, "changed.example.org");
    // ChangeAccountsFile hands the callback the file's current contents; returning true asks for
    // them to be written, reported as Written.
    ASSERT_EQ(ChangeAccountsFile([](TAccountsStatus, TAccountsContents& contents) {
                  contents.Slots[1] = {"added@x", "a", "pw2", "h2", 995};
                  return true;
              }),
              TChangeResult::Written);
    // The save merges: row 1's server comes from the dialog, slot index 1 from the file as it now
    // is.
    dialog.btnSaveClick();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    const auto read = ReadAllSlots();
    EXPECT_EQ(read.Accounts[0].Server, "changed.example.org");
    EXPECT_EQ(read.Accounts[1].Address, "added@x");
    EXPECT_EQ(read.Accounts[1].Password, "pw2");
}

TEST_F(SettingsDialogTest, ABadPortKeepsTheDialogAndEverythingTyped)
{
    // An unprotected file with every slot empty.
    WriteProtected("");
    const QByteArray before = FileBytes();
    TfrmSettings dialog;
    dialog.ComboAutoCheck->setCurrentIndex(4);
    dialog.SetCell(0, 2, "typed@x");
    dialog.SetCell(1, 2, "user");
    dialog.SetCell(3, 2, "host");
    dialog.SetCell(4, 2, "110");
    dialog.Edits[1]->setText("secret");
    dialog.SetCell(0, 4, "four@x");
    dialog.SetCell(1, 4, "user");
    dialog.SetCell(3, 4, "host");
    dialog.SetCell(4, 4, "abc");
    dialog.show();
    dialog.btnSaveClick();
    EXPECT_EQ(messages.shown,
              std::vector<std::string>{"Error in port number at line 4: the port must be a number from 1 to 65535"});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Cell(0, 2), "typed@x");
    EXPECT_EQ(dialog.Edits[1]->text(), "secret");
    EXPECT_EQ(dialog.Cell(4, 4), "abc");
    EXPECT_EQ(dialog.Selection(), QPoint(4, 4));
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(StoredAutoCheck(), 0);  // nothing is saved, so no interval is handed back
    EXPECT_EQ(dialog.SavedCheckInterval(), std::nullopt);

    dialog.SetCell(4, 4, "995");  // mended, the save goes through (line 3 is empty: saved anyway)
    // The Yes answer is queued for the question about the empty lines between filled ones.
    messages.yesNoAnswers = {true};
    dialog.btnSaveClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ReadAllSlots().Accounts[3].Port, 995);
}

TEST_F(SettingsDialogTest, EveryFortyFiveMinutesIsStoredAsFourAndSetsTheTimerAtOnce)
{
    TfrmSettings dialog;
    // Picking by text selects index 4; a save stores that index and hands back 45 × 60 × 1000 =
    // 2,700,000 milliseconds for the timer.
    dialog.ComboAutoCheck->setCurrentText("Every 45 minutes");
    dialog.btnSaveClick();
    EXPECT_EQ(StoredAutoCheck(), 4);
    EXPECT_EQ(dialog.SavedCheckInterval(), 2700000);
}

TEST_F(SettingsDialogTest, AnUnknownStoredIndexShowsNoItemAndSavesMinusOne)
{
    // Stores 12, which matches none of the eleven items, so the combo opens with no current item.
    WriteAutoCheck(12);
    TfrmSettings dialog;
    EXPECT_EQ(dialog.ComboAutoCheck->currentIndex(), -1);
    dialog.btnSaveClick();
    // With no current item currentIndex is -1, and that is what the save stores.
    EXPECT_EQ(StoredAutoCheck(), -1);
    EXPECT_EQ(dialog.SavedCheckInterval(), std::nullopt);  // the timer keeps its interval
}

// A stored value of the wrong type must not lock the user out of the dialog: it opens with no
// choice, Cancel leaves the value alone, and Save writes a proper integer over it.
class DamagedAutoCheck : public SettingsDialogTest, public testing::WithParamInterface<const char*> {};

TEST_P(DamagedAutoCheck, OpensWithNoChoiceAndSaveRepairsIt)
{
    {
        // Writes the store file directly with an AutoCheck value that is not read as an integer;
        // the inner scope closes the file so the bytes are on disk before ReadAutoCheck runs.
        QFile store(TRegistry::StoreFileName());
        QDir().mkpath(QFileInfo(store).absolutePath());
        ASSERT_TRUE(store.open(QIODevice::WriteOnly));
        store.write(QByteArray("[Software\\Skywren]\nAutoCheck=") + GetParam() + "\n");
    }
    // Confirms each damaged form really makes the plain read throw before the dialog is tried.
    ASSERT_THROW(ReadAutoCheck(), ERegistryException);
    {
        // The first dialog lives in its own scope so it is destroyed before the value is read
        // again.
        TfrmSettings dialog;
        EXPECT_EQ(dialog.ComboAutoCheck->currentIndex(), -1);
        EXPECT_TRUE(messages.shown.empty());
        dialog.btnCancelClick();
    }
    EXPECT_THROW(ReadAutoCheck(), ERegistryException);  // Cancel writes nothing

    TfrmSettings dialog;
    EXPECT_EQ(dialog.ComboAutoCheck->currentIndex(), -1);
    // Index 5 saves as the integer 5 and hands back 60 × 60 × 1000 = 3,600,000 milliseconds.
    dialog.ComboAutoCheck->setCurrentIndex(5);
    dialog.btnSaveClick();
    EXPECT_EQ(StoredAutoCheck(), 5);
    EXPECT_EQ(dialog.SavedCheckInterval(), 3600000);
}

// The parameters cover a quoted string, two dword forms and an empty value.
INSTANTIATE_TEST_SUITE_P(Values, DamagedAutoCheck, testing::Values("\"4\"", "dword:4", "dword:zzzzzzzz", ""));

TEST_F(SettingsDialogTest, SavingWithoutAChoiceOverADamagedValueStoresMinusOne)
{
    {
        QFile store(TRegistry::StoreFileName());
        QDir().mkpath(QFileInfo(store).absolutePath());
        ASSERT_TRUE(store.open(QIODevice::WriteOnly));
        store.write("[Software\\Skywren]\nAutoCheck=\"4\"\n");
    }
    TfrmSettings dialog;
    // No choice was made, so the damaged value is replaced by the integer -1.
    dialog.btnSaveClick();
    EXPECT_EQ(StoredAutoCheck(), -1);
    EXPECT_EQ(dialog.SavedCheckInterval(), std::nullopt);
}

// A file too short to hold even its header record: the dialog opens, says the file is
// corrupt once, comes up unprotected, and Save writes a fresh file.
class ShortAccountsFile : public SettingsDialogTest, public testing::WithParamInterface<int> {};

TEST_P(ShortAccountsFile, OpensTheDialogWithAnEmptyGridAndSaveWritesAFreshFile)
{
    // Writes GetParam() bytes of 'x'; sizes 1, 80 and 159 are all too short for the header record.
    test::WriteFileBytes(kAccountsFileName, QByteArray(GetParam(), 'x'));
    TfrmSettings dialog;
    // The corrupt message is shown once, while the dialog is built and before any save.
    EXPECT_EQ(messages.shown, std::vector<std::string>{"Accounts file corrupt."});
    EXPECT_FALSE(dialog.CheckPass->isChecked());
    EXPECT_TRUE(messages.prompts.empty());
    EXPECT_TRUE(dialog.Cell(0, 1).isEmpty());
    dialog.SetCell(0, 1, "a@x");
    dialog.SetCell(1, 1, "a");
    dialog.SetCell(3, 1, "h");
    dialog.SetCell(4, 1, "110");
    dialog.btnSaveClick();
    // A fresh file is 1760 bytes whatever the short input was, and its protection password is
    // empty.
    EXPECT_EQ(FileBytes().size(), 1760);
    EXPECT_EQ(ReadProtectionPassword(), "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, ShortAccountsFile, testing::Values(1, 80, 159));

TEST_F(SettingsDialogTest, CancelWritesNothing)
{
    TfrmSettings dialog;
    dialog.SetCell(0, 1, "x@y");
    dialog.ComboAutoCheck->setCurrentIndex(3);
    dialog.show();
    // Escape closes the dialog like Cancel; the explicit btnCancelClick after it must not write
    // either.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    dialog.btnCancelClick();
    // No accounts file is created, and the auto-check keeps the 0 the dialog created on opening.
    EXPECT_FALSE(QFile::exists(AccountsFileName()));
    EXPECT_EQ(StoredAutoCheck(), 0);
    EXPECT_EQ(dialog.SavedCheckInterval(), std::nullopt);
}

TEST_F(SettingsDialogTest, ACorruptFileIsReportedAndSaveWritesAFreshOne)
{
    // 1600 zero bytes is 160 short of the 1760 a save writes, and it is still reported corrupt.
    test::WriteFileBytes(kAccountsFileName, QByteArray(1600, '\0'));
    TfrmSettings dialog;
    EXPECT_EQ(messages.shown, std::vector<std::string>{"Accounts file corrupt."});
    EXPECT_TRUE(dialog.Cell(0, 1).isEmpty());
    dialog.btnSaveClick();
    EXPECT_EQ(FileBytes().size(), 1760);
}

struct PromptCase {
    // Password answers fed, in order, to the prompts.
    std::vector<std::string> answers;
    // Whether the box must end up checked.
    bool checked;
    // Messages expected after the click.
    std::vector<std::string> shown;
};

class PasswordSetup : public SettingsDialogTest, public testing::WithParamInterface<PromptCase> {};

TEST_P(PasswordSetup, CheckingTheBoxAsksTwiceAndKeepsOnlyAnAgreedPassword)
{
    TfrmSettings dialog;
    messages.passwords.assign(GetParam().answers.begin(), GetParam().answers.end());
    // Clicking the unchecked box asks for a password and then for it again; the box stays checked
    // only when both answers match, and an empty answer leaves it unchecked without the mismatch
    // message.
    dialog.CheckPass->click();
    EXPECT_EQ(dialog.CheckPass->isChecked(), GetParam().checked);
    EXPECT_EQ(messages.shown, GetParam().shown);
    dialog.btnSaveClick();
    // After Save, both the file's header and the shared AccountsPassword() hold Pass or nothing.
    EXPECT_EQ(UnscramblePassword(ReadProtectionPassword()), GetParam().checked ? "Pass" : "");
    EXPECT_EQ(AccountsPassword(), GetParam().checked ? "Pass" : "");
}

INSTANTIATE_TEST_SUITE_P(Answers, PasswordSetup,
                         testing::Values(PromptCase{{"Pass", "Pass"}, true, {}},
                                         PromptCase{{"Pass", "pass"}, false, {"Passwords don't match."}},
                                         PromptCase{{""}, false, {}}, PromptCase{{"Pass", ""}, false, {}}));

TEST_F(SettingsDialogTest, ThePromptsAreAskedInOrder)
{
    TfrmSettings dialog;
    // Two different answers are queued so the second prompt is reached; the mismatch does not
    // matter here.
    messages.passwords = {"a", "b"};
    dialog.CheckPass->click();
    EXPECT_EQ(messages.prompts, (std::vector<std::string>{"Enter a password", "Verify your password"}));
}

TEST_F(SettingsDialogTest, AProtectedFileKeepsItsPasswordUnlessTheBoxIsUnchecked)
{
    // The shared password differs from the file's, showing that a save keeps the password read
    // from the file.
    AccountsPassword() = "agreed in an earlier dialog";
    WriteProtected("Held");
    {
        TfrmSettings dialog;
        // A file with a password opens with the box checked.
        EXPECT_TRUE(dialog.CheckPass->isChecked());
        EXPECT_TRUE(messages.prompts.empty());  // loading never asks
        dialog.btnSaveClick();
    }
    EXPECT_EQ(UnscramblePassword(ReadProtectionPassword()), "Held");
    {
        TfrmSettings dialog;
        dialog.CheckPass->click();  // unchecks, asks nothing
        EXPECT_TRUE(messages.prompts.empty());
        dialog.btnSaveClick();
    }
    EXPECT_EQ(ReadProtectionPassword(), "");
}

TEST_F(SettingsDialogTest, TabFromTheAccountCellGoesIntoTheRowsEditAndOnToItsServerCell)
{
    WriteProtected("", {});
    TfrmSettings dialog;
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    dialog.GrdAccounts->setFocus();
    dialog.GrdAccounts->setCurrentCell(2, 1);  // Account cell of row 3
    // Tab from the Account cell skips grid column 2 and moves into row 3's edit, Edits[2].
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), dialog.Edits[2]);
    EXPECT_EQ(dialog.Selection(), QPoint(1, 3));  // the Password cell was never selected
    // A second Tab leaves the edit for the Server cell of the same row, column 3, and focus is
    // then on no password edit.
    QTest::keyClick(dialog.Edits[2], Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(dialog.Selection(), QPoint(3, 3));
    EXPECT_EQ(QApplication::focusWidget()->objectName().startsWith("Edit"), false);
}

TEST_F(SettingsDialogTest, ClickingAPasswordCellNeverSelectsIt)
{
    TfrmSettings dialog;
    dialog.GrdAccounts->setCurrentCell(0, 0);
    bool canSelect = true;
    // Arguments are column then row: column 2, the Password column, is refused, and column 3 is
    // allowed.
    dialog.GrdAccountsSelectCell(2, 1, canSelect);
    EXPECT_FALSE(canSelect);
    canSelect = true;
    dialog.GrdAccountsSelectCell(3, 1, canSelect);
    EXPECT_TRUE(canSelect);
}

// ---------------------------------------------------------------- the Security column

TEST_F(SettingsDialogTest, EachAccountsSecurityIsShownAndChosenFromTheList)
{
    test::WriteFileBytes(kAccountsFileName,
                         test::RawAccountsFile("", {{"a@x.org", "ann", ScramblePassword("pw"), "pop.x.org", 110},
                                                    {"b@x.org", "ben", ScramblePassword("pw"), "pop.x.org", 2995}}));
    TAccountSecurity::Write("b@x.org", TSecurityMode::Tls);
    TfrmSettings dialog;
    EXPECT_EQ(dialog.Cell(TfrmSettings::colSecurity, 1), "Automatic");
    EXPECT_EQ(dialog.Cell(TfrmSettings::colSecurity, 2), "TLS");
    EXPECT_EQ(dialog.Cell(TfrmSettings::colSecurity, 3), "");  // no account

    // The cell opens a list, not a text editor.
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    dialog.GrdAccounts->setFocus();
    dialog.GrdAccounts->setCurrentCell(0, TfrmSettings::colSecurity);
    dialog.GrdAccounts->editItem(dialog.GrdAccounts->item(0, TfrmSettings::colSecurity));
    QApplication::processEvents();
    // The editor on a Security cell is a QComboBox named CmbSecurity with four entries, where
    // index 2 is STLS.
    auto* list = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_NE(list, nullptr) << "no list open on the cell";
    EXPECT_EQ(list->objectName(), "CmbSecurity");
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->currentText(), "Automatic");
    list->setCurrentIndex(2);
    // Tab commits the list's choice into the cell as it leaves.
    QTest::keyClick(list, Qt::Key_Tab);  // leaves the cell: the choice goes into it
    QApplication::processEvents();
    EXPECT_EQ(dialog.Cell(TfrmSettings::colSecurity, 1), "STLS");

    // Row 2 is set back to Automatic so the save must overwrite its stored TLS.
    dialog.SetCell(TfrmSettings::colSecurity, 2, "Automatic");
    const QByteArray before = FileBytes();
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front();
    EXPECT_EQ(TAccountSecurity::Read("a@x.org"), TSecurityMode::Stls);
    EXPECT_EQ(TAccountSecurity::Read("b@x.org"), TSecurityMode::Automatic);
    // The security is no field of the accounts file: the file stays as it was.
    EXPECT_EQ(FileBytes(), before);
}

TEST_F(SettingsDialogTest, TheSecurityGoesWithItsAccountAndAnUnknownOneIsRefused)
{
    test::WriteFileBytes(kAccountsFileName,
                         test::RawAccountsFile("", {{"a@x.org", "ann", ScramblePassword("pw"), "pop.x.org", 110},
                                                    {"b@x.org", "ben", ScramblePassword("pw"), "pop.x.org", 995}}));
    TAccountSecurity::Write("a@x.org", TSecurityMode::None);
    TAccountSecurity::Write("b@x.org", TSecurityMode::Stls);
    {
        TfrmSettings dialog;
        // "Plain" is not one of the four names, so the save is refused with the cursor on row 1's
        // Security cell and the stored None left as it was.
        dialog.SetCell(TfrmSettings::colSecurity, 1, "Plain");
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(messages.shown, std::vector<std::string>{"Error at line 1: the security is Automatic, TLS, "
                                                           "STLS or None"});
        EXPECT_EQ(dialog.Selection(), QPoint(TfrmSettings::colSecurity, 1));
        EXPECT_EQ(TAccountSecurity::Read("a@x.org"), TSecurityMode::None);
    }
    // Cleared so the second dialog's check of shown starts empty.
    messages.shown.clear();

    // Row 1 renamed, row 2 emptied, a new row 3 with a choice of its own.
    TfrmSettings dialog;
    // Renaming row 1's address carries its stored security, None, over to the new address.
    dialog.SetCell(TfrmSettings::colAddress, 1, "ann@x.org");
    for (int column : {TfrmSettings::colAddress, TfrmSettings::colAccount, TfrmSettings::colServer,
                       TfrmSettings::colPort, TfrmSettings::colSecurity})
        dialog.SetCell(column, 2, "");
    // Row 2 is emptied and then refilled in place with a new account, its password and TLS.
    dialog.Edits[1]->clear();
    dialog.SetCell(TfrmSettings::colAddress, 2, "c@x.org");
    dialog.SetCell(TfrmSettings::colAccount, 2, "cy");
    dialog.Edits[1]->setText("pw");
    dialog.SetCell(TfrmSettings::colServer, 2, "pop.x.org");
    dialog.SetCell(TfrmSettings::colPort, 2, "2995");
    dialog.SetCell(TfrmSettings::colSecurity, 2, "TLS");
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front();
    EXPECT_EQ(TAccountSecurity::Read("ann@x.org"), TSecurityMode::None);
    EXPECT_EQ(TAccountSecurity::Read("c@x.org"), TSecurityMode::Tls);
    TRegistry registry;
    EXPECT_FALSE(registry.KeyExists(std::string(TAccountSecurity::kRootKey) + "\\a@x.org"));
    EXPECT_FALSE(registry.KeyExists(std::string(TAccountSecurity::kRootKey) + "\\b@x.org"));
}
