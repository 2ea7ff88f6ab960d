// The settings dialog's "Keep passwords in the desktop's keyring" against a real keyring
// (GNOME Keyring on a private bus), and each row's password command.

#include "oauth/oauth_account.h"
#include "platform/desktop.h"
#include "secrets/account_password.h"
#include "settings/accounts_file.h"
#include "settings/settings_dialog.h"
#include "support/accounts_fixture.h"
#include "support/fake_oauth.h"
#include "support/keyring_session.h"
#include "support/recording_messages.h"
#include "support/temp_environment.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace skywren {
namespace {

using test::KeyringSession;
using ::testing::HasSubstr;

// Raw bytes of the accounts file, or empty if it cannot be opened; the tests use it to show that a
// failed save changed nothing.
QByteArray FileBytes()
{
    QFile file(AccountsFileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The stored password of each of the ten slots, as ReadAllSlots hands them back unscrambled.
std::vector<std::string> FilePasswords()
{
    std::vector<std::string> passwords;
    for (const Account& account : ReadAllSlots().Accounts)
        passwords.push_back(account.Password);
    return passwords;
}

class SettingsKeyringTest : public testing::Test {
protected:
    SettingsKeyringTest() { AccountsPassword().clear(); }

    // Returns false when the keyring programs are not there, and the test is then skipped; a
    // session that starts but reports an error also fails the test.
    bool Start(KeyringSession::TState state)
    {
        std::string whyNot;
        if (!KeyringSession::Available(whyNot))
            return false;
        keyring_ = std::make_unique<KeyringSession>(state);
        EXPECT_TRUE(keyring_->Ok()) << keyring_->Error();
        return keyring_->Ok();
    }
    // Asks secret-tool for the item with these attributes; a nonzero exit, as when no item
    // matches, gives (none).
    std::string Lookup(const char* user, const char* server = "pop.example.org") const
    {
        const auto run = keyring_->SecretTool({"lookup", "application", "skywren", "server", server, "user", user});
        return run.ExitCode == 0 ? run.Out : "(none)";
    }
    // Two accounts with their passwords in the file.
    static void WriteTwoAccounts()
    {
        test::WriteFileBytes(
            kAccountsFileName,
            test::RawAccountsFile("", {{"ann@x", "ann", ScramblePassword("ann pw"), "pop.example.org", 110},
                                       {"bob@x", "bob", ScramblePassword("bob pw"), "pop.example.org", 995}}));
    }
    // Saves with the keyring box on, so that both passwords are in the keyring.
    void SaveIntoTheKeyring()
    {
        TfrmSettings dialog;
        dialog.CheckKeyring->setChecked(true);
        dialog.btnSaveClick();
        // Prints the messages shown, so a failed save says why.
        ASSERT_EQ(dialog.result(), QDialog::Accepted) << testing::PrintToString(messages_.shown);
    }

    test::ScopedWorkDir dir_;
    test::RecordingMessages messages_;
    std::unique_ptr<KeyringSession> keyring_;
};

// Used first in a test: when no session can start, the test is skipped rather than failed.
#define START(state)                                                                                                   \
    if (!Start(state))                                                                                                 \
    GTEST_SKIP() << "needs dbus-daemon and gnome-keyring-daemon"

TEST_F(SettingsKeyringTest, SavingWithTheBoxOnPutsThePasswordsIntoTheKeyringAndEmptiesTheFields)
{
    START(KeyringSession::TState::Unlocked);
    WriteTwoAccounts();
    {
        TfrmSettings dialog;
        // The box starts off while the passwords are in the file.
        EXPECT_FALSE(dialog.CheckKeyring->isChecked());
        EXPECT_EQ(dialog.CheckKeyring->text(), "&Keep passwords in the desktop's keyring");
        // Below the grid.
        EXPECT_GE(dialog.CheckKeyring->geometry().top(), dialog.GrdAccounts->geometry().bottom());
        dialog.CheckKeyring->setChecked(true);
        // Turning the box on asks nothing; only turning it off asks a question.
        EXPECT_TRUE(messages_.questions.empty());
        dialog.Edits[1]->setText("bob new");  // typed now: that one goes in
        // Saving moves ann's password from the file and bob's newly typed one into the keyring,
        // and empties both in the file.
        dialog.btnSaveClick();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(FilePasswords()[0], "");
    EXPECT_EQ(FilePasswords()[1], "");
    EXPECT_EQ(Lookup("ann"), "ann pw");
    EXPECT_EQ(Lookup("bob"), "bob new");
    // Items can be found by the user attribute and carry the address in their label.
    EXPECT_THAT(keyring_->SecretTool({"search", "user", "ann"}).Out, HasSubstr("label = Skywren: ann@x"));
    EXPECT_TRUE(KeyringPasswordsChosen());

    // Opened again: the box is on and the empty fields say where the passwords are.
    TfrmSettings again;
    EXPECT_TRUE(again.CheckKeyring->isChecked());
    EXPECT_EQ(again.Edits[0]->text(), "");
    EXPECT_EQ(again.Edits[0]->placeholderText(), "keyring");
    // Row 3 has no account, so it gets no keyring hint.
    EXPECT_EQ(again.Edits[2]->placeholderText(), "");  // no account in that row
}

TEST_F(SettingsKeyringTest, TurningTheBoxOffAsksAndMovesThePasswordsBackOnlyOnYes)
{
    START(KeyringSession::TState::Unlocked);
    WriteTwoAccounts();
    SaveIntoTheKeyring();

    {
        TfrmSettings dialog;
        // The first yes/no question is answered no.
        messages_.yesNoAnswers = {false};
        dialog.CheckKeyring->setChecked(false);
        EXPECT_EQ(messages_.questions, std::vector<std::string>{kMoveToFileQuestion});
        EXPECT_THAT(messages_.questions[0], HasSubstr("anything that runs as you can read them"));
        EXPECT_TRUE(dialog.CheckKeyring->isChecked());  // no: it stays on
        dialog.btnSaveClick();
    }
    // After the no, saving leaves ann's password in the keyring and out of the file.
    EXPECT_EQ(FilePasswords()[0], "");
    EXPECT_EQ(Lookup("ann"), "ann pw");

    {
        TfrmSettings dialog;
        // This time the answer is yes: saving writes both passwords back into the file and deletes
        // both keyring items.
        messages_.yesNoAnswers = {true};
        dialog.CheckKeyring->setChecked(false);
        EXPECT_FALSE(dialog.CheckKeyring->isChecked());
        dialog.btnSaveClick();
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << testing::PrintToString(messages_.shown);
    }
    EXPECT_EQ(FilePasswords()[0], "ann pw");
    EXPECT_EQ(FilePasswords()[1], "bob pw");
    EXPECT_EQ(Lookup("ann"), "(none)");
    EXPECT_EQ(Lookup("bob"), "(none)");
    EXPECT_FALSE(KeyringPasswordsChosen());
}

// The item follows its account to another server; a removed account's item goes.
TEST_F(SettingsKeyringTest, TheKeyringKeepsExactlyWhatTheAccountsTakeFromIt)
{
    START(KeyringSession::TState::Unlocked);
    WriteTwoAccounts();
    SaveIntoTheKeyring();
    {
        TfrmSettings dialog;
        // SetCell counts rows from 1, so row 1 is ann and row 2 is bob. Ann moves to another
        // server, and bob's row is emptied with port 0, which removes his account.
        dialog.SetCell(TfrmSettings::colServer, 1, "mail.example.net");
        for (int column : {TfrmSettings::colAddress, TfrmSettings::colAccount, TfrmSettings::colServer})
            dialog.SetCell(column, 2, "");
        dialog.SetCell(TfrmSettings::colPort, 2, "0");
        dialog.btnSaveClick();
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << testing::PrintToString(messages_.shown);
    }
    // Ann's item is now found only under the new server, and bob's item is gone with his account.
    EXPECT_EQ(Lookup("ann", "mail.example.net"), "ann pw");
    EXPECT_EQ(Lookup("ann"), "(none)");
    EXPECT_EQ(Lookup("bob"), "(none)");
}

// The window lets the keyring prompt; nobody answers here. Nothing is saved, the dialog stays
// with everything typed, and nothing falls back to the file.
TEST_F(SettingsKeyringTest, AKeyringThatStaysLockedSavesNothing)
{
    START(KeyringSession::TState::Locked);
    WriteTwoAccounts();
    const QByteArray before = FileBytes();
    // Lets the keyring show its unlock prompt; nobody answers it, so the keyring stays locked.
    // Prompting is turned off again right after the save.
    SetKeyringMayPrompt(true);
    TfrmSettings dialog;
    dialog.show();
    dialog.CheckKeyring->setChecked(true);
    dialog.btnSaveClick();
    SetKeyringMayPrompt(false);
    ASSERT_EQ(messages_.shown.size(), 1U);
    EXPECT_EQ(messages_.shown[0],
              "The passwords could not be kept in the desktop's keyring: the keyring was not unlocked\r\n"
              "Nothing was saved.");
    // The dialog stays open with the box still on, the file is unchanged and the keyring choice is
    // not recorded.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.CheckKeyring->isChecked());
    EXPECT_EQ(FileBytes(), before);
    EXPECT_FALSE(KeyringPasswordsChosen());
}

TEST_F(SettingsKeyringTest, WithoutASecretServiceThePasswordsStayWhereTheyAre)
{
    START(KeyringSession::TState::Unlocked);
    WriteTwoAccounts();
    SaveIntoTheKeyring();
    // The Secret Service is taken off the bus after the passwords went into the keyring.
    ASSERT_TRUE(keyring_->Restart(KeyringSession::TState::Absent));
    const QByteArray before = FileBytes();

    TfrmSettings dialog;
    messages_.yesNoAnswers = {true};
    dialog.CheckKeyring->setChecked(false);
    // Yes is answered, but with no service the passwords cannot be fetched back.
    dialog.btnSaveClick();
    ASSERT_EQ(messages_.shown.size(), 1U);
    EXPECT_THAT(messages_.shown[0], HasSubstr("The passwords could not be taken from the desktop's keyring: no "
                                              "Secret Service (org.freedesktop.secrets) on the session bus"));
    EXPECT_EQ(FileBytes(), before);
    // The keyring choice stays recorded, and the file was not touched.
    EXPECT_TRUE(KeyringPasswordsChosen());
}

TEST_F(SettingsKeyringTest, EachRowHasItsPasswordCommand)
{
    // This test does not use START and needs no keyring.
    WriteTwoAccounts();
    WritePasswordCommand("bob@x", "pass show mail/bob");
    {
        TfrmSettings dialog;
        // The command field is enabled only once a row is chosen; the grid counts rows from 0, so
        // its row 1 is bob, labelled row 2.
        EXPECT_FALSE(dialog.EdtPasswordCommand->isEnabled());  // no row chosen yet
        dialog.GrdAccounts->setCurrentCell(1, TfrmSettings::colAddress);
        EXPECT_EQ(dialog.lblPasswordCommand->text(), "Password co&mmand, row 2:");
        EXPECT_EQ(dialog.EdtPasswordCommand->text(), "pass show mail/bob");
        EXPECT_EQ(dialog.Edits[1]->placeholderText(), "");  // bob's password is in the file

        dialog.GrdAccounts->setCurrentCell(0, TfrmSettings::colAddress);
        EXPECT_EQ(dialog.EdtPasswordCommand->text(), "");
        // Text typed into the field becomes ann's command and is still shown when row 1 is chosen
        // again.
        QTest::keyClicks(dialog.EdtPasswordCommand, "echo 'ann pw'");
        dialog.GrdAccounts->setCurrentCell(1, TfrmSettings::colServer);
        dialog.EdtPasswordCommand->clear();
        QTest::keyClicks(dialog.EdtPasswordCommand, "x");
        QTest::keyClick(dialog.EdtPasswordCommand, Qt::Key_Backspace);  // bob's command taken away
        dialog.GrdAccounts->setCurrentCell(0, TfrmSettings::colServer);
        EXPECT_EQ(dialog.EdtPasswordCommand->text(), "echo 'ann pw'");
        dialog.btnSaveClick();
    }
    EXPECT_EQ(ReadPasswordCommand("ann@x"), "echo 'ann pw'");
    EXPECT_EQ(ReadPasswordCommand("bob@x"), "");

    // A renamed account takes its command along; the old name keeps nothing.
    {
        TfrmSettings dialog;
        // Changes ann's address in row 1 from ann@x to ann@y.
        dialog.SetCell(TfrmSettings::colAddress, 1, "ann@y");
        dialog.btnSaveClick();
    }
    EXPECT_EQ(ReadPasswordCommand("ann@y"), "echo 'ann pw'");
    EXPECT_EQ(ReadPasswordCommand("ann@x"), "");
}

// An account that signs in with OAuth 2.0: its Password cell stays empty, and "Sign in..."
// signs it in through the browser (here a stand-in that follows the address), keeping the
// refresh token in the keyring. A second click while it waits stops the sign-in.
TEST_F(SettingsKeyringTest, SignInButtonSignsTheSelectedOAuthAccountIn)
{
    START(KeyringSession::TState::Unlocked);
    test::FakeOAuthServer server;
    ASSERT_TRUE(server.Running());
    WriteTwoAccounts();
    // Makes bob@x an OAuth account that uses the fake server's authorize and token addresses, and
    // marks it as needing a sign-in.
    oauth::TOAuthSettings settings;
    settings.Provider = "custom";
    settings.ClientId = "skywren-test";
    settings.AuthorizeUrl = server.Url("/authorize");
    settings.TokenUrl = server.Url("/token");
    oauth::WriteOAuthSettings("bob@x", settings);
    oauth::RecordSignInNeed("bob@x", {true, "invalid_grant"});

    std::vector<QUrl> opened;
    // Records each address and has curl fetch it, following redirects, in place of a browser.
    Desktop().OpenUrl = [&opened](const QUrl& url) {
        opened.push_back(url);
        QProcess::startDetached("curl", {"-s", "-L", "--max-time", "20", "-o", "/dev/null", url.toString()});
        return true;
    };
    {
        TfrmSettings dialog;
        dialog.show();
        EXPECT_TRUE(dialog.btnSignIn->isVisible());
        EXPECT_EQ(dialog.btnSignIn->text(), "Sign &in...");
        dialog.GrdAccounts->setCurrentCell(0, TfrmSettings::colAddress);
        // Ann has no OAuth settings, so the button is off and her password field has no hint.
        EXPECT_FALSE(dialog.btnSignIn->isEnabled());  // ann logs in with a password
        EXPECT_EQ(dialog.Edits[0]->placeholderText(), "");
        dialog.GrdAccounts->setCurrentCell(1, TfrmSettings::colAddress);
        EXPECT_TRUE(dialog.btnSignIn->isEnabled());
        EXPECT_EQ(dialog.Edits[1]->placeholderText(), "OAuth");
        // Bob's password field is read-only and hinted OAuth, because he signs in without a
        // password.
        EXPECT_TRUE(dialog.Edits[1]->isReadOnly());

        // The click returns only once the sign-in has ended, so its result can be checked right
        // after.
        QTest::mouseClick(dialog.btnSignIn, Qt::LeftButton);
        EXPECT_EQ(messages_.shown, std::vector<std::string>{"bob@x is signed in."});
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_TRUE(opened[0].toString().startsWith(QString::fromStdString(server.Url("/authorize?"))));
        // The login_hint carries bob's account name, not his address.
        EXPECT_TRUE(QUrlQuery(opened[0]).queryItemValue("login_hint") == "bob");
        EXPECT_TRUE(dialog.btnOK->isEnabled());
        EXPECT_EQ(dialog.btnSignIn->text(), "Sign &in...");
    }
    // The refresh token is now in the keyring as an oauth-refresh item for bob, and the sign-in
    // need is cleared.
    EXPECT_NE(keyring_->SecretTool({"lookup", "application", "skywren", "kind", "oauth-refresh", "user", "bob"}).Out,
              "");
    EXPECT_FALSE(oauth::ReadSignInNeed("bob@x").Needed);

    // Nobody comes back from the browser: the second click stops the wait, and nothing is said.
    Desktop().OpenUrl = [](const QUrl&) { return true; };
    messages_.shown.clear();
    {
        TfrmSettings dialog;
        dialog.show();
        dialog.GrdAccounts->setCurrentCell(1, TfrmSettings::colAddress);
        // 200 ms into the wait, before the first click has returned, the button reads Stop sign-in
        // and OK is disabled; the second click ends the wait.
        QTimer::singleShot(200, &dialog, [&dialog] {
            EXPECT_EQ(dialog.btnSignIn->text(), "Stop sign-&in");
            EXPECT_FALSE(dialog.btnOK->isEnabled());
            QTest::mouseClick(dialog.btnSignIn, Qt::LeftButton);
        });
        QTest::mouseClick(dialog.btnSignIn, Qt::LeftButton);
        // Stopping shows no message, and OK is enabled again.
        EXPECT_TRUE(messages_.shown.empty()) << testing::PrintToString(messages_.shown);
        EXPECT_TRUE(dialog.btnOK->isEnabled());
    }
    // Puts the desktop's OpenUrl back as it was for later tests.
    ResetDesktop();
}

// Without OAuth accounts the dialog shows no Sign in... at all.
TEST_F(SettingsKeyringTest, NoSignInButtonWithoutOAuthAccounts)
{
    WriteTwoAccounts();
    TfrmSettings dialog;
    dialog.show();
    // Bob has no OAuth settings here, so the button is hidden.
    EXPECT_FALSE(dialog.btnSignIn->isVisible());
}

// A renamed OAuth account stays one under its new address; one taken out of the dialog takes
// its provider along, so no stale key makes a later account of that address an OAuth one.
TEST_F(SettingsKeyringTest, ARenamedOAuthAccountKeepsItsProviderAndARemovedOneTakesItAlong)
{
    WriteTwoAccounts();
    oauth::TOAuthSettings settings;
    settings.Provider = "custom";
    settings.ClientId = "skywren-test";
    settings.TokenUrl = "http://127.0.0.1:1/token";
    oauth::WriteOAuthSettings("bob@x", settings);
    {
        TfrmSettings dialog;
        // Renaming bob's row moves his OAuth settings to bob@y, leaving none under bob@x and none
        // on ann.
        dialog.SetCell(TfrmSettings::colAddress, 2, "bob@y");
        dialog.btnSaveClick();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    const std::optional<oauth::TOAuthSettings> moved = oauth::ReadOAuthSettings("bob@y");
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(moved->Provider, "custom");
    EXPECT_EQ(moved->ClientId, "skywren-test");
    EXPECT_FALSE(oauth::ReadOAuthSettings("bob@x").has_value());
    EXPECT_FALSE(oauth::ReadOAuthSettings("ann@x").has_value());
    {
        TfrmSettings dialog;
        // Emptying every cell of row 2, and its password too, removes the account, and its OAuth
        // settings go with it.
        for (int column : {TfrmSettings::colAddress, TfrmSettings::colAccount, TfrmSettings::colServer,
                           TfrmSettings::colPort, TfrmSettings::colSecurity})
            dialog.SetCell(column, 2, "");
        dialog.Edits[1]->clear();
        dialog.btnSaveClick();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_FALSE(oauth::ReadOAuthSettings("bob@y").has_value());
    // Neither save shows a message.
    EXPECT_TRUE(messages_.shown.empty()) << messages_.shown.front();
}

}  // namespace
}  // namespace skywren
