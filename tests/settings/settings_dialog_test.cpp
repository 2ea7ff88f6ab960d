#include "settings/settings_dialog.h"

#include "platform/exception.h"
#include "platform/registry.h"
#include "settings/accounts_file.h"
#include "settings/auto_check.h"
#include "support/accounts_fixture.h"
#include "support/recording_messages.h"
#include "support/temp_environment.h"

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

class SettingsDialogTest : public testing::Test {
protected:
    SettingsDialogTest() { AccountsPassword().clear(); }
    ~SettingsDialogTest() override { AccountsPassword().clear(); }

    static QByteArray FileBytes()
    {
        QFile file(kAccountsFileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static int32_t StoredAutoCheck()
    {
        TRegistry registry;
        registry.OpenKey(kSettingsKey, false);
        return registry.ReadInteger(kAutoCheckValue);
    }

    test::ScopedWorkDir dir;
    test::RecordingMessages messages;
};

void WriteProtected(const std::string& password, const std::vector<test::RawRecord>& records = {})
{
    test::WriteFileBytes(kAccountsFileName, test::RawAccountsFile(ScramblePassword(password), records));
}

}  // namespace

TEST_F(SettingsDialogTest, FirstRunShowsAnEmptyGridAndCreatesTheSetting)
{
    TfrmSettings dialog;
    EXPECT_EQ(dialog.windowTitle(), "Accounts Settings");
    EXPECT_EQ(dialog.size(), QSize(531, 276));  // with the strip of the password command
    const QStringList headers{"Address", "Account", "Password", "Server", "Port"};
    const int widths[] = {127, 74, 95, 158, 53};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(dialog.Cell(c, 0), headers[c]);
        EXPECT_EQ(dialog.GrdAccounts->columnWidth(c), widths[c]);
        for (int row = 1; row <= 10; ++row)
            EXPECT_TRUE(dialog.Cell(c, row).isEmpty());
    }
    EXPECT_FALSE(dialog.CheckPass->isChecked());
    EXPECT_EQ(dialog.ComboAutoCheck->currentText(), "No");
    EXPECT_EQ(dialog.ComboAutoCheck->count(), 11);
    EXPECT_EQ(StoredAutoCheck(), 0);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(messages.prompts.empty());
}

TEST_F(SettingsDialogTest, LoadsTheSlotsWithPasswordsInTheirMaskedEdits)
{
    WriteProtected("", {{"a@b", "alice", ScramblePassword("pw1"), "mail.b", 110}, {}, {"c@d", "c", "", "h", 995}});
    TfrmSettings dialog;
    dialog.show();
    EXPECT_EQ(dialog.Cell(0, 1), "a@b");
    EXPECT_EQ(dialog.Cell(2, 1), "pw1");
    EXPECT_EQ(dialog.Cell(4, 1), "110");
    EXPECT_EQ(dialog.Cell(4, 2), "0");  // an empty slot shows port 0
    EXPECT_EQ(dialog.Cell(0, 3), "c@d");
    for (int n = 1; n <= 10; ++n) {
        QLineEdit* edit = dialog.Edits[static_cast<size_t>(n - 1)];
        EXPECT_EQ(edit->objectName(), QString("Edit%1").arg(n));
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        EXPECT_EQ(edit->focusPolicy(), Qt::ClickFocus);
        QRect cell = dialog.GrdAccounts->visualRect(dialog.GrdAccounts->model()->index(n - 1, 2));
        cell.moveTopLeft(dialog.GrdAccounts->viewport()->mapTo(&dialog, cell.topLeft()));
        EXPECT_TRUE(cell.contains(edit->geometry())) << n;
        EXPECT_GE(edit->width(), cell.width() - 1);
    }
    EXPECT_EQ(dialog.Edits[0]->text(), "pw1");
}

TEST_F(SettingsDialogTest, SavingAnEmptyGridWritesElevenEmptyRecordsAndShowsPortZero)
{
    TfrmSettings dialog;
    dialog.btnSaveClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(FileBytes(), test::RawAccountsFile("", {}));
    for (int row = 1; row <= 10; ++row)
        EXPECT_EQ(dialog.Cell(4, row), "0");
}

TEST_F(SettingsDialogTest, SaveCutsTextsAndTakesPasswordsFromTheEdits)
{
    TfrmSettings dialog;
    dialog.SetCell(0, 1, QString(35, 'a'));
    dialog.SetCell(1, 1, "user");
    dialog.SetCell(3, 1, "pop.example.org");
    dialog.SetCell(4, 1, "110");
    dialog.SetCell(2, 1, "stale text under the edit");
    dialog.Edits[0]->setText(QString(45, 'p'));
    dialog.btnSaveClick();
    const auto read = ReadAllSlots();
    ASSERT_EQ(read.Status, TAccountsStatus::Ok);
    EXPECT_EQ(read.Accounts[0].Address, std::string(30, 'a'));
    EXPECT_EQ(read.Accounts[0].Password, std::string(40, 'p'));
    EXPECT_EQ(read.Accounts[0].Port, 110);
}

TEST_F(SettingsDialogTest, ABadPortKeepsTheDialogAndEverythingTyped)
{
    WriteProtected("");
    const QByteArray before = FileBytes();
    TfrmSettings dialog;
    dialog.ComboAutoCheck->setCurrentIndex(4);
    dialog.SetCell(0, 2, "typed@x");
    dialog.Edits[1]->setText("secret");
    dialog.SetCell(4, 4, "abc");
    dialog.show();
    dialog.btnSaveClick();
    EXPECT_EQ(messages.shown, std::vector<std::string>{"Error in port number at line 4"});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Cell(0, 2), "typed@x");
    EXPECT_EQ(dialog.Edits[1]->text(), "secret");
    EXPECT_EQ(dialog.Cell(4, 4), "abc");
    EXPECT_EQ(dialog.Selection(), QPoint(4, 4));
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(StoredAutoCheck(), 0);  // nothing is saved, so no interval is handed back
    EXPECT_EQ(dialog.SavedCheckInterval(), std::nullopt);

    dialog.SetCell(4, 4, "995");  // mended, the save goes through
    dialog.btnSaveClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ReadAllSlots().Accounts[3].Port, 995);
}

TEST_F(SettingsDialogTest, EveryFortyFiveMinutesIsStoredAsFourAndSetsTheTimerAtOnce)
{
    TfrmSettings dialog;
    dialog.ComboAutoCheck->setCurrentText("Every 45 minutes");
    dialog.btnSaveClick();
    EXPECT_EQ(StoredAutoCheck(), 4);
    EXPECT_EQ(dialog.SavedCheckInterval(), 2700000);
}

TEST_F(SettingsDialogTest, AnUnknownStoredIndexShowsNoItemAndSavesMinusOne)
{
    WriteAutoCheck(12);
    TfrmSettings dialog;
    EXPECT_EQ(dialog.ComboAutoCheck->currentIndex(), -1);
    dialog.btnSaveClick();
    EXPECT_EQ(StoredAutoCheck(), -1);
    EXPECT_EQ(dialog.SavedCheckInterval(), std::nullopt);  // the timer keeps its interval
}

// A stored value of the wrong type must not lock the user out of the dialog: it opens with no
// choice, Cancel leaves the value alone, and Save writes a proper integer over it.
class DamagedAutoCheck : public SettingsDialogTest, public testing::WithParamInterface<const char*> {};

TEST_P(DamagedAutoCheck, OpensWithNoChoiceAndSaveRepairsIt)
{
    {
        QFile store(TRegistry::StoreFileName());
        QDir().mkpath(QFileInfo(store).absolutePath());
        ASSERT_TRUE(store.open(QIODevice::WriteOnly));
        store.write(QByteArray("[Software\\Skywren]\nAutoCheck=") + GetParam() + "\n");
    }
    ASSERT_THROW(ReadAutoCheck(), ERegistryException);
    {
        TfrmSettings dialog;
        EXPECT_EQ(dialog.ComboAutoCheck->currentIndex(), -1);
        EXPECT_TRUE(messages.shown.empty());
        dialog.btnCancelClick();
    }
    EXPECT_THROW(ReadAutoCheck(), ERegistryException);  // Cancel writes nothing

    TfrmSettings dialog;
    EXPECT_EQ(dialog.ComboAutoCheck->currentIndex(), -1);
    dialog.ComboAutoCheck->setCurrentIndex(5);
    dialog.btnSaveClick();
    EXPECT_EQ(StoredAutoCheck(), 5);
    EXPECT_EQ(dialog.SavedCheckInterval(), 3600000);
}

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
    dialog.btnSaveClick();
    EXPECT_EQ(StoredAutoCheck(), -1);
    EXPECT_EQ(dialog.SavedCheckInterval(), std::nullopt);
}

// A file too short to hold even its header record: the dialog opens, says the file is
// corrupt once, comes up unprotected, and Save writes a fresh file.
class ShortAccountsFile : public SettingsDialogTest, public testing::WithParamInterface<int> {};

TEST_P(ShortAccountsFile, OpensTheDialogWithAnEmptyGridAndSaveWritesAFreshFile)
{
    test::WriteFileBytes(kAccountsFileName, QByteArray(GetParam(), 'x'));
    TfrmSettings dialog;
    EXPECT_EQ(messages.shown, std::vector<std::string>{"Accounts file corrupt."});
    EXPECT_FALSE(dialog.CheckPass->isChecked());
    EXPECT_TRUE(messages.prompts.empty());
    EXPECT_TRUE(dialog.Cell(0, 1).isEmpty());
    dialog.SetCell(0, 1, "a@x");
    dialog.btnSaveClick();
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
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    dialog.btnCancelClick();
    EXPECT_FALSE(QFile::exists(kAccountsFileName));
    EXPECT_EQ(StoredAutoCheck(), 0);
    EXPECT_EQ(dialog.SavedCheckInterval(), std::nullopt);
}

TEST_F(SettingsDialogTest, ACorruptFileIsReportedAndSaveWritesAFreshOne)
{
    test::WriteFileBytes(kAccountsFileName, QByteArray(1600, '\0'));
    TfrmSettings dialog;
    EXPECT_EQ(messages.shown, std::vector<std::string>{"Accounts file corrupt."});
    EXPECT_TRUE(dialog.Cell(0, 1).isEmpty());
    dialog.btnSaveClick();
    EXPECT_EQ(FileBytes().size(), 1760);
}

struct PromptCase {
    std::vector<std::string> answers;
    bool checked;
    std::vector<std::string> shown;
};

class PasswordSetup : public SettingsDialogTest, public testing::WithParamInterface<PromptCase> {};

TEST_P(PasswordSetup, CheckingTheBoxAsksTwiceAndKeepsOnlyAnAgreedPassword)
{
    TfrmSettings dialog;
    messages.passwords.assign(GetParam().answers.begin(), GetParam().answers.end());
    dialog.CheckPass->click();
    EXPECT_EQ(dialog.CheckPass->isChecked(), GetParam().checked);
    EXPECT_EQ(messages.shown, GetParam().shown);
    dialog.btnSaveClick();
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
    messages.passwords = {"a", "b"};
    dialog.CheckPass->click();
    EXPECT_EQ(messages.prompts, (std::vector<std::string>{"Enter a password", "Verify your password"}));
}

TEST_F(SettingsDialogTest, AProtectedFileKeepsItsPasswordUnlessTheBoxIsUnchecked)
{
    AccountsPassword() = "agreed in an earlier dialog";
    WriteProtected("Held");
    {
        TfrmSettings dialog;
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
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), dialog.Edits[2]);
    EXPECT_EQ(dialog.Selection(), QPoint(1, 3));  // the Password cell was never selected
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
    dialog.GrdAccountsSelectCell(2, 1, canSelect);
    EXPECT_FALSE(canSelect);
    canSelect = true;
    dialog.GrdAccountsSelectCell(3, 1, canSelect);
    EXPECT_TRUE(canSelect);
}
