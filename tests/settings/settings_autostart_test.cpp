// Start at log-in in the settings dialog: the box shows whether the desktop's autostart entry
// is there, and Save writes or removes it.

#include "platform/autostart.h"
#include "settings/accounts_file.h"
#include "settings/settings_dialog.h"
#include "support/recording_messages.h"
#include "support/temp_environment.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace skywren;

namespace {

// Clears the accounts password before and after each test, so no test starts with one left behind
// by another.
class SettingsAutostartTest : public testing::Test {
protected:
    SettingsAutostartTest() { AccountsPassword().clear(); }
    ~SettingsAutostartTest() override { AccountsPassword().clear(); }

    // Reads the autostart entry, or gives an empty array when there is none.
    static QByteArray Entry()
    {
        QFile file(AutostartFileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    test::ScopedWorkDir dir;
    test::RecordingMessages messages;
};

}  // namespace

TEST_F(SettingsAutostartTest, SaveWritesTheEntryForThisAccountsFileAndRemovesItAgain)
{
    {
        TfrmSettings dialog;
        EXPECT_EQ(dialog.CheckAutostart->text(), "Start at &log-in");
        EXPECT_FALSE(dialog.CheckAutostart->isChecked());
        dialog.CheckAutostart->setChecked(true);
        dialog.btnOK->click();
    }
    EXPECT_TRUE(messages.shown.empty());
    const std::string entry = Entry().toStdString();
    // The entry starts the program minimized with this accounts file, at the end of its line.
    EXPECT_THAT(entry, testing::HasSubstr(" --minimized --accounts " + AccountsFileName().toStdString() + "\n"));

    {
        TfrmSettings dialog;
        // A new dialog shows the box as on because the entry now exists; unchecking it and saving
        // removes the entry.
        EXPECT_TRUE(dialog.CheckAutostart->isChecked());
        dialog.CheckAutostart->setChecked(false);
        dialog.btnOK->click();
    }
    EXPECT_FALSE(QFileInfo::exists(AutostartFileName()));
}

TEST_F(SettingsAutostartTest, CancelLeavesTheEntryAsItWas)
{
    TfrmSettings dialog;
    dialog.CheckAutostart->setChecked(true);
    // Cancel writes no entry, even with the box checked.
    dialog.btnCancel->click();
    EXPECT_FALSE(QFileInfo::exists(AutostartFileName()));
}

// The entry's folder is taken by a file: the accounts are saved, and the box's failure is said.
TEST_F(SettingsAutostartTest, AnEntryThatCannotBeWrittenIsReportedAndTheAccountsAreSaved)
{
    ASSERT_TRUE(QDir().mkpath(dir.File("config")));
    // A plain file where the autostart folder should be makes writing the entry fail.
    QFile blocker(dir.File("config/autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TfrmSettings dialog;
    dialog.CheckAutostart->setChecked(true);
    dialog.btnOK->click();
    // The dialog still closes as saved, with one message naming the entry's file, and the accounts
    // file is written.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_THAT(messages.shown[0], testing::HasSubstr("org.skywren.Skywren.desktop"));
    EXPECT_TRUE(QFileInfo::exists(AccountsFileName()));
}
