/*
 * Tests the program's start before and around the main window: the uninstall argument, the access
 * password gate, the --accounts option, a damaged accounts file, how the mail viewer question
 * greys or enables Open, and the AutoCheck setting that sets the check timer. Each test reads what
 * the program showed, prompted and was answered through the fixture's messages record, and drives
 * the start through UninstallIfAsked, PassAccessGate, RunProgram or by constructing TfrmMain
 * directly. Tests that call RunProgram also check its exit code, so each start path is tied to one
 * status.
 */
#include "app/main_window.h"
#include "app/message_list_model.h"
#include "app/program.h"
#include "app/summary_window.h"
#include "app_fixture.h"
#include "platform/registry.h"
#include "settings/accounts_file.h"
#include "settings/auto_check.h"
#include "support/accounts_fixture.h"
#include "support/fake_xdg_mime.h"
#include "support/no_file_writes.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <gmock/gmock.h>

using namespace skywren;
using skywren::test::AppTest;

namespace {

// Only account and number are set, which is enough for a row the list can show and make current
// for the popup menu.
TMessageRow Row(const std::string& account, int number)
{
    TMessageRow row;
    row.Account = account;
    row.Number = number;
    return row;
}

// Writes the store file by hand, so a value of the wrong type can be stored. WriteOnly truncates,
// so the file holds just this key and line. The folder is made first because open fails without
// it, and the ASSERT leaves this void helper early when open fails.
void WriteAutoCheckText(const QByteArray& valueLine)
{
    QFile file(TRegistry::StoreFileName());
    QDir().mkpath(QFileInfo(file).absolutePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Software\\Skywren]\n" + valueLine + "\n");
}

// An accounts file with this password and no accounts, so the gate has something to ask for.
void ProtectWith(const std::string& password)
{
    test::WriteFileBytes(kAccountsFileName, test::RawAccountsFile(ScramblePassword(password), {}));
}

}  // namespace

// The parameter is the second argument and whether it makes the start uninstall.
class Uninstall : public AppTest, public testing::WithParamInterface<std::pair<const char*, bool>> {};

TEST_P(Uninstall, OnlyAnExactDashUOrDashUpperUAsFirstArgumentUninstalls)
{
    // The argument list always ends in a real "-u". Cases such as "/u" followed by "-u" therefore
    // pass only if nothing but the first argument is looked at.
    const auto [argument, uninstalls] = GetParam();
    // An AutoCheck value, a subkey and a protected accounts file. The test can then see the whole
    // key tree go, subkey included, while the accounts file stays.
    WriteAutoCheck(5);
    TRegistry().OpenKey("Software\\Skywren\\Deeper", true);
    ProtectWith("pw");
    // Uninstalling returns exit code 0; any other argument returns nullopt, so the start goes on.
    EXPECT_EQ(UninstallIfAsked({"skywren", argument, "-u"}), uninstalls ? std::optional<int>(0) : std::nullopt);
    if (uninstalls) {
        EXPECT_EQ(messages.shown, std::vector<std::string>{"Uninstalling"});
        EXPECT_FALSE(TRegistry().KeyExists("Software\\Skywren"));
        EXPECT_FALSE(TRegistry().KeyExists("Software\\Skywren\\Deeper"));
        EXPECT_TRUE(QFile::exists(kAccountsFileName));  // the accounts file is left alone
    } else {
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_TRUE(TRegistry().KeyExists("Software\\Skywren"));
    }
}

// Only exactly "-u" or "-U" uninstall; slashes, a missing dash, a longer word, a double dash and
// an empty string all do not.
INSTANTIATE_TEST_SUITE_P(Arguments, Uninstall,
                         testing::Values(std::pair{"-u", true}, std::pair{"-U", true}, std::pair{"/u", false},
                                         std::pair{"u", false}, std::pair{"-uninstall", false}, std::pair{"--u", false},
                                         std::pair{"", false}));

// With no key at all, uninstall still reports and returns 0. A later plain start makes the key
// again through the window, but writes no AutoCheck value into it.
TEST_F(AppTest, UninstallWithoutAKeyOnlySaysSoAndANormalStartCreatesTheKeyAgain)
{
    EXPECT_EQ(UninstallIfAsked({"skywren", "-u"}), 0);
    EXPECT_EQ(messages.shown, std::vector<std::string>{"Uninstalling"});
    EXPECT_EQ(UninstallIfAsked({"skywren"}), std::nullopt);
    TfrmMain main;
    EXPECT_TRUE(TRegistry().KeyExists("Software\\Skywren"));
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("Software\\Skywren", false));
    EXPECT_FALSE(registry.ValueExists("AutoCheck"));
}

// A store that cannot be written keeps its key: the error is reported after "Uninstalling" and
// the program ends with a failure code, without a window.
TEST_F(AppTest, UninstallThatCannotWriteTheStoreReportsAndExitsNonZero)
{
    WriteAutoCheck(5);
    int code = -1;
    {
        // The block ends the write ban before the checks, so the second run below can write again.
        test::ScopedNoFileWrites noWrites;
        code = RunProgram(*TApplication::Instance(), {"skywren", "-U"});
    }
    EXPECT_EQ(code, kExitUninstallFailed);
    EXPECT_NE(code, 0);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0], "Uninstalling");
    EXPECT_THAT(messages.shown[1], testing::HasSubstr("settings store"));
    // The stored value is still 5, so the failed uninstall left the store as it was.
    EXPECT_EQ(ReadAutoCheck(), 5);
    // No top-level window is visible, which shows the failed uninstall returned before any window
    // came up.
    for (const QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();

    messages.shown.clear();
    EXPECT_EQ(RunProgram(*TApplication::Instance(), {"skywren", "-u"}), 0);  // writable again
    EXPECT_EQ(messages.shown, std::vector<std::string>{"Uninstalling"});
    EXPECT_FALSE(TRegistry().KeyExists("Software\\Skywren"));
}

// Without an accounts file, the start asks for no password and the window comes up idle with its
// plain title and version.
TEST_F(AppTest, WithoutAnAccountsFileNoPasswordIsAskedAndTheWindowShows)
{
    TfrmMain main;
    EXPECT_TRUE(messages.prompts.empty());
    EXPECT_FALSE(Terminated());
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(main.windowTitle(), "Skywren");
    EXPECT_EQ(main.StatusText(), "Skywren v2.0.0");
    EXPECT_TRUE(main.Idle());
}

// answer is what is typed at the prompt, starts is whether the gate lets the start go on, and
// saysInvalid is whether "Invalid password" is shown.
struct PasswordCase {
    const char* answer;
    bool starts;
    bool saysInvalid;
};

class AccessPassword : public AppTest, public testing::WithParamInterface<PasswordCase> {};

TEST_P(AccessPassword, IsAskedAtStartAndComparedExactly)
{
    ProtectWith("Secret");
    messages.passwords = {GetParam().answer};
    EXPECT_EQ(PassAccessGate(), GetParam().starts);
    EXPECT_EQ(messages.prompts, std::vector<std::string>{"Enter your password"});
    EXPECT_EQ(messages.shown,
              GetParam().saysInvalid ? std::vector<std::string>{"Invalid password"} : std::vector<std::string>{});
}

// The match is exact, so a different case or a trailing space fails with the message. An empty
// answer fails with no message.
INSTANTIATE_TEST_SUITE_P(Answers, AccessPassword,
                         testing::Values(PasswordCase{"Secret", true, false}, PasswordCase{"secret", false, true},
                                         PasswordCase{"Secret ", false, true}, PasswordCase{"", false, false}));

// Both a wrong answer and an empty one end the run with status 1. The file is rewritten for each
// answer so that both runs start alike.
TEST_F(AppTest, AProgramThatWasRefusedItsPasswordEndsWithAFailureStatus)
{
    for (const char* answer : {"wrong", ""}) {
        ProtectWith("Secret");
        messages.passwords = {answer};
        EXPECT_EQ(RunProgram(*TApplication::Instance(), {"skywren"}), 1) << answer;
    }
}

// --accounts names the file for the whole run: here its access password is asked, although
// the working folder holds no accounts file at all; the option stays with this run only.
TEST_F(AppTest, TheAccountsOptionNamesTheFileOfTheRun)
{
    // The named file lies in a subfolder, and the working folder holds no accounts file. Being
    // asked for its password therefore shows that the named file was read.
    QDir().mkpath("elsewhere");
    const QString named = QDir::current().absoluteFilePath("elsewhere/mine.dat");
    test::WriteFileBytes(named, test::RawAccountsFile(ScramblePassword("Secret"), {}));
    const QString before = AccountsFileName();
    // Both the relative form as a separate argument and the absolute form after "=" are accepted.
    for (const QStringList& args :
         {QStringList{"skywren", "--accounts", "elsewhere/mine.dat"}, QStringList{"skywren", "--accounts=" + named}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        messages.prompts.clear();
        messages.passwords = {"wrong"};
        EXPECT_EQ(RunProgram(*TApplication::Instance(), args), 1);
        EXPECT_EQ(messages.prompts, std::vector<std::string>{"Enter your password"});
        // After the run, the program's accounts file name is back to what it was before.
        EXPECT_EQ(AccountsFileName(), before);
    }
    messages.shown.clear();
    // --accounts as the last argument, with no name after it, is a bad option and reports why.
    EXPECT_EQ(RunProgram(*TApplication::Instance(), {"skywren", "--accounts"}), kExitBadOption);
    EXPECT_EQ(messages.shown, std::vector<std::string>{"--accounts needs the name of an accounts file"});
}

// Only the gate asks for the password; constructing the window alone never prompts, even with a
// protected file.
TEST_F(AppTest, TheWindowAsksNoPasswordItself)
{
    ProtectWith("Secret");
    TfrmMain main;
    EXPECT_TRUE(messages.prompts.empty());
    EXPECT_TRUE(main.isVisible());
}

class DamagedAccountsFile : public AppTest, public testing::WithParamInterface<int> {};

// The parameter is the length of a file of 'x' bytes. At each length the gate passes with no
// prompt and one non-empty message, and the window still shows.
TEST_P(DamagedAccountsFile, IsReportedAtTheGateAndTheStartGoesOn)
{
    test::WriteFileBytes(kAccountsFileName, QByteArray(GetParam(), 'x'));
    EXPECT_TRUE(PassAccessGate());
    EXPECT_TRUE(messages.prompts.empty());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_FALSE(messages.shown[0].empty());
    TfrmMain main;
    EXPECT_TRUE(main.isVisible());
}

INSTANTIATE_TEST_SUITE_P(ShortFiles, DamagedAccountsFile, testing::Values(1, 80, 159));

TEST_F(AppTest, WithoutAMailViewerOpenIsGreyedButStillShown)
{
    // The viewer question for message/rfc822 is asked while the window is made. Open stays in the
    // popup menu but greyed.
    hasMailViewer = false;
    TfrmMain main;
    EXPECT_EQ(askedMime, "message/rfc822");
    EXPECT_FALSE(main.mnuOpen->isEnabled());
    main.ListModel->Add(Row("a", 1));
    main.ListView->setCurrentIndex(main.ListModel->index(0, 0));
    main.popupmenuPopup();
    EXPECT_TRUE(main.mnuOpen->isVisible());
    EXPECT_FALSE(main.mnuOpen->isEnabled());
}

// A greyed Open says why; a mail program installed while Skywren runs is found the next
// time the menu opens.
TEST_F(AppTest, AGreyedOpenSaysWhyAndTheMenuAsksTheDesktopAgain)
{
    hasMailViewer = false;
    TfrmMain main;
    main.ListModel->Add(Row("a", 1));
    main.ListView->setCurrentIndex(main.ListModel->index(0, 0));
    main.popupmenuPopup();
    EXPECT_FALSE(main.mnuOpen->isEnabled());
    // The greyed item's tooltip gives the reason, and the menu has tooltips turned on so it can be
    // seen.
    EXPECT_EQ(main.mnuOpen->toolTip(), "No program on this desktop opens mail files (message/rfc822)");
    EXPECT_TRUE(main.popupmenu->toolTipsVisible());

    hasMailViewer = true;
    // askedMime is cleared so the check can show that this popup asked the desktop again and did
    // not reuse the first answer.
    askedMime.clear();
    main.popupmenuPopup();
    EXPECT_EQ(askedMime, "message/rfc822");
    EXPECT_TRUE(main.mnuOpen->isEnabled());
    EXPECT_NE(main.mnuOpen->toolTip(), "No program on this desktop opens mail files (message/rfc822)");

    hasMailViewer = false;  // and removed again
    main.popupmenuPopup();
    EXPECT_FALSE(main.mnuOpen->isEnabled());
}

// The desktop's answer about a mail viewer does not hold up the window: it comes up with Open
// greyed, and Open becomes available when the desktop names a viewer.
TEST_F(AppTest, TheMailViewerQuestionDoesNotHoldUpTheWindow)
{
    // The real desktop question is used here, with a tool that answers "thunderbird.desktop" and
    // exit code 0 only once released. The window is already visible before any answer comes.
    ResetDesktop();  // the real question, to a stand-in tool that answers when released
    test::FakeXdgMime tool("thunderbird.desktop\n", 0, /*waitForRelease=*/true);
    TfrmMain main;
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(main.mnuOpen->isEnabled());
    main.ListModel->Add(Row("a", 1));
    main.ListView->setCurrentIndex(main.ListModel->index(0, 0));

    tool.Release();
    // The answer arrives through the event loop, so the test waits up to 10 seconds for Open to
    // turn on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.mnuOpen->isEnabled(); }, 10000));
    EXPECT_EQ(tool.Asked(), QStringList{"query default message/rfc822"});
    // Disabling the commands turns Open off, and enabling them brings it back on now that a viewer
    // is known.
    main.DisableCommands();  // a hidden Open is never enabled, and comes back enabled
    EXPECT_FALSE(main.mnuOpen->isEnabled());
    main.EnableCommands();
    EXPECT_TRUE(main.mnuOpen->isEnabled());
}

TEST_F(AppTest, AnAnswerThatArrivesWhileOpenIsHiddenKeepsItHidden)
{
    ResetDesktop();
    test::FakeXdgMime tool("thunderbird.desktop\n", 0, /*waitForRelease=*/true);
    TfrmMain main;
    // Commands are disabled before the answer comes.
    main.DisableCommands();
    tool.Release();
    // With no QProcess left as a direct child of the application, the answer has been handled.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QCoreApplication::instance()->findChildren<QProcess*>(Qt::FindDirectChildrenOnly).isEmpty(); },
        10000));  // answered
    // Handling the answer did not show or enable the hidden Open; only EnableCommands does.
    EXPECT_FALSE(main.mnuOpen->isVisible());
    EXPECT_FALSE(main.mnuOpen->isEnabled());
    main.EnableCommands();
    EXPECT_TRUE(main.mnuOpen->isEnabled());
}

// stored is the raw value line, interval is the expected timer interval in milliseconds, and
// reportsError is whether a message about the value's type is shown.
struct AutoCheckCase {
    QByteArray stored;  // the value line, or empty for none
    int interval;
    bool reportsError;
};

class AutoCheckAtStart : public AppTest, public testing::WithParamInterface<AutoCheckCase> {};

TEST_P(AutoCheckAtStart, SetsTheCheckTimerFromTheTable)
{
    if (!GetParam().stored.isEmpty())
        WriteAutoCheckText(GetParam().stored);
    TfrmMain main;
    EXPECT_EQ(main.CheckTimer.Interval(), GetParam().interval);
    EXPECT_EQ(main.CheckTimer.Active(), GetParam().interval > 0);
    EXPECT_EQ(messages.shown.size(), GetParam().reportsError ? 1u : 0u);
    if (GetParam().reportsError) {
        EXPECT_EQ(messages.shown[0], "Invalid data type for 'AutoCheck'");
    }
    EXPECT_TRUE(main.isVisible());  // a damaged setting never keeps the program from starting
}

// 0 turns the timer off. 5 gives 3600000 ms, one hour, and 0x0a gives 21600000 ms, six hours. 12
// and 0xffffffff give 0 with no message. The string "5" is of the wrong type, so it reports an
// error and gives 0.
INSTANTIATE_TEST_SUITE_P(Values, AutoCheckAtStart,
                         testing::Values(AutoCheckCase{"", 0, false},
                                         AutoCheckCase{"AutoCheck=dword:00000000", 0, false},
                                         AutoCheckCase{"AutoCheck=dword:00000005", 3600000, false},
                                         AutoCheckCase{"AutoCheck=dword:0000000a", 21600000, false},
                                         AutoCheckCase{"AutoCheck=dword:0000000c", 0, false},
                                         AutoCheckCase{"AutoCheck=dword:ffffffff", 0, false},
                                         AutoCheckCase{"AutoCheck=\"5\"", 0, true}));

// Only the main window is shown at start. A summary line goes into the summary's memo without
// showing that window.
TEST_F(AppTest, TheWindowsAreCreatedInOrderAndTheSummaryAndAboutStartHidden)
{
    TProgramWindows windows = CreateProgramWindows();
    EXPECT_TRUE(windows.frmMain->isVisible());
    EXPECT_FALSE(windows.frmSummary->isVisible());
    EXPECT_FALSE(windows.frmAbout->isVisible());
    windows.frmMain->AddSummaryLine("first");
    EXPECT_FALSE(windows.frmSummary->isVisible());
    EXPECT_EQ(windows.frmSummary->Memo->toPlainText(), "first");
    auto* title = windows.frmAbout->findChild<QLabel*>("lblTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Skywren v2.0.0");
}

TEST_F(AppTest, AboutShowsTheAboutBoxModally)
{
    TProgramWindows windows = CreateProgramWindows();
    bool shownModally = false;
    // The timer runs only once the click has entered the dialog's own event loop. It records that
    // the box is visible and modal, then accepts it so the click can return.
    QTimer::singleShot(0, [&] {
        shownModally = windows.frmAbout->isVisible() && windows.frmAbout->isModal();
        windows.frmAbout->accept();
    });
    windows.frmMain->btnAbout->click();
    EXPECT_TRUE(shownModally);
    EXPECT_FALSE(windows.frmAbout->isVisible());
}
