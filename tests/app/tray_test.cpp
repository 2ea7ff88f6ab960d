// The main window in the notification area: the icon and its menu, hiding on minimise and
// Hide, coming back on Show and double click, Exit.

#include "app/main_window.h"
#include "app/tray_integration.h"
#include "app_fixture.h"
#include "fakes/scripted_peer.h"
#include "notify/fake_shell.h"
#include "platform/registry.h"
#include "settings/account_health.h"
#include "settings/accounts_file.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>

using namespace skywren;
using testing::ElementsAre;

namespace {

class TrayBehaviourTest : public skywren::test::AppTest {
protected:
    TrayBehaviourTest()
    {
        NotifyShellFactory() = [this](TNotificationIcon&) {
            auto made = std::make_unique<skywren::test::FakeShell>();
            shell = made.get();
            return std::unique_ptr<TNotifyShell>(std::move(made));
        };
    }
    ~TrayBehaviourTest() override { ResetNotifyShellFactory(); }

    void Minimise(TfrmMain& main)
    {
        main.setWindowState(main.windowState() | Qt::WindowMinimized);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !main.isVisible(); }, 5000));
    }

    skywren::test::FakeShell* shell = nullptr;
};

}  // namespace

TEST_F(TrayBehaviourTest, IconIsInTheAreaWithHintPictureAndMenu)
{
    TfrmMain main;
    ASSERT_EQ(main.findChild<TNotificationIcon*>("NotificationIcon"), main.NotificationIcon);
    TNotificationIcon& icon = *main.NotificationIcon;
    EXPECT_TRUE(icon.Active());
    EXPECT_TRUE(icon.Shown());
    // The hint, then the state of the accounts (none here).
    EXPECT_EQ(icon.Hint(), "Skywren by Varrow\nNo accounts set up");
    EXPECT_FALSE(icon.Icon().isNull());
    EXPECT_EQ(icon.Icon().pixmap(16).toImage(), main.windowIcon().pixmap(16).toImage());
    EXPECT_THAT(shell->Ops(), testing::Contains("add"));
    EXPECT_EQ(shell->calls.back().data.Tip, icon.Hint());

    ASSERT_EQ(icon.PopupMenu(), main.PopIcon);
    EXPECT_EQ(main.PopIcon->objectName(), "PopIcon");
    ASSERT_EQ(main.PopIcon->actions().size(), 3);
    EXPECT_EQ(main.PopIcon->actions()[0], main.mnuShow);
    EXPECT_EQ(main.PopIcon->actions()[1], main.mnuReceive);
    EXPECT_EQ(main.PopIcon->actions()[2], main.mnuExit);
    EXPECT_EQ(main.mnuShow->text(), "&Show");
    EXPECT_EQ(main.mnuReceive->text(), "&Receive");
    EXPECT_EQ(main.mnuExit->text(), "E&xit");
    EXPECT_EQ(main.PopIcon->defaultAction(), main.mnuShow);
    EXPECT_TRUE(main.mnuShow->font().bold());
    EXPECT_FALSE(main.mnuExit->font().bold());
}

// After a check, the tooltip counts the waiting messages and names the account that failed;
// the icon is updated in place, not added again.
TEST_F(TrayBehaviourTest, TheTooltipFollowsEachCheck)
{
    std::array<TSlotTexts, kSlotCount> rows;
    rows[0] = {"down@x", "bob", "pw", "127.0.0.1", std::to_string(skywren::test::ClosedPort())};
    ASSERT_EQ(WriteAccountsFile(rows, "").Result, TWriteResult::Ok);
    TfrmMain main;
    EXPECT_EQ(main.NotificationIcon->Hint(), "Skywren by Varrow\nNo messages waiting");
    shell->calls.clear();
    main.CheckMail();
    const std::string hint = main.NotificationIcon->Hint().toStdString();
    EXPECT_THAT(hint, testing::StartsWith("Skywren by Varrow\nNo messages waiting\ndown@x failed at "));
    EXPECT_THAT(hint, testing::EndsWith(": Connection Failed (10061:Connection refused)"));
    ASSERT_FALSE(shell->calls.empty());
    EXPECT_EQ(shell->Ops().back(), "modify");
    EXPECT_EQ(shell->calls.back().data.Tip.toStdString(), hint);
}

// The tooltip says what the check found, also when the settings store cannot keep it.
TEST_F(TrayBehaviourTest, TheTooltipNamesAFailureTheStoreCouldNotKeep)
{
    std::array<TSlotTexts, kSlotCount> rows;
    rows[0] = {"down@x", "bob", "pw", "127.0.0.1", std::to_string(skywren::test::ClosedPort())};
    ASSERT_EQ(WriteAccountsFile(rows, "").Result, TWriteResult::Ok);
    TfrmMain main;
    QFile::remove(TRegistry::StoreFileName());
    ASSERT_TRUE(QDir().mkpath(TRegistry::StoreFileName()));  // a folder where the file should be
    main.CheckMail();
    EXPECT_THAT(main.NotificationIcon->Hint().toStdString(),
                testing::StartsWith("Skywren by Varrow\nNo messages waiting\ndown@x failed at "));
    EXPECT_FALSE(TAccountHealthBook::Read("down@x").Failing());  // not kept
}

TEST_F(TrayBehaviourTest, MinimiseHidesAndADoubleClickBringsItBackNormal)
{
    TfrmMain main;
    ASSERT_TRUE(main.isVisible());
    shell->calls.clear();
    Minimise(main);
    EXPECT_TRUE(shell->calls.empty());  // the icon stays
    EXPECT_TRUE(main.NotificationIcon->Shown());

    // The double click runs the menu's default item, "&Show".
    int dblClickHandlerRuns = 0;
    main.NotificationIcon->OnDblClick = [&](QObject*) { ++dblClickHandlerRuns; };
    for (int code : {NotifyLButtonDown, NotifyLButtonUp, NotifyLButtonDblClk, NotifyLButtonUp})
        main.NotificationIcon->HandleNotification(code);
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(main.isMinimized());
    EXPECT_EQ(dblClickHandlerRuns, 0);
}

TEST_F(TrayBehaviourTest, WithoutAnEnabledDefaultItemTheDoubleClickHandlerShowsTheWindow)
{
    TfrmMain main;
    main.Tray->mnuShowClick();
    main.mnuHideClick();
    ASSERT_FALSE(main.isVisible());
    main.mnuShow->setEnabled(false);
    main.NotificationIcon->HandleNotification(NotifyLButtonDblClk);
    EXPECT_TRUE(main.isVisible());
}

TEST_F(TrayBehaviourTest, HideThenShowBringsTheWindowBackToTheFront)
{
    TfrmMain main;
    main.mnuHide->trigger();
    EXPECT_FALSE(main.isVisible());
    EXPECT_FALSE(main.isMinimized());
    EXPECT_FALSE(Terminated());

    main.mnuShow->trigger();
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(main.isMinimized());
    EXPECT_TRUE(QTest::qWaitForWindowActive(&main, 5000));
}

TEST_F(TrayBehaviourTest, ExitWhileHiddenEndsTheProgram)
{
    TfrmMain main;
    Minimise(main);
    ASSERT_FALSE(Terminated());
    main.mnuExit->trigger();
    EXPECT_TRUE(Terminated());
}

TEST_F(TrayBehaviourTest, RightClickOpensTheIconsMenuWithShowAsTheDefault)
{
    TfrmMain main;
    QCursor::setPos(300, 200);
    QWidget* opened = nullptr;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            watch.stop();
            opened = popup;
            popup->close();
        }
    });
    watch.start(5);
    QTimer::singleShot(3000, &watch, [&] {  // never hang: close whatever is open
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    main.NotificationIcon->HandleNotification(NotifyRButtonDown);
    main.NotificationIcon->HandleNotification(NotifyRButtonUp);
    EXPECT_EQ(opened, main.PopIcon);
    EXPECT_EQ(main.PopIcon->defaultAction(), main.mnuShow);
    EXPECT_FALSE(Terminated());
    EXPECT_TRUE(main.isVisible());
}

// Receive from the icon's menu runs the check as the button does, and is offered only while
// the window is idle.
TEST_F(TrayBehaviourTest, ReceiveInTheIconsMenuChecksLikeTheButton)
{
    std::array<TSlotTexts, kSlotCount> rows;
    rows[0] = {"down@x", "bob", "pw", "127.0.0.1", std::to_string(skywren::test::ClosedPort())};
    ASSERT_EQ(WriteAccountsFile(rows, "").Result, TWriteResult::Ok);
    TfrmMain main;
    main.mnuHide->trigger();
    ASSERT_FALSE(main.isVisible());
    int checks = 0;
    main.CheckEnded = [&](const TCheckResult&) { ++checks; };
    main.DisableCommands();
    EXPECT_FALSE(main.mnuReceive->isEnabled());
    main.mnuReceive->trigger();
    EXPECT_EQ(checks, 0);
    main.EnableCommands();
    EXPECT_TRUE(main.mnuReceive->isEnabled());
    main.mnuReceive->trigger();
    EXPECT_EQ(checks, 1);
    EXPECT_THAT(main.NotificationIcon->Hint().toStdString(), testing::HasSubstr("down@x failed at"));
    EXPECT_FALSE(main.isVisible());  // the check ran without bringing the window back
}

// Minimising hides the window only while the icon is in a notification area; otherwise the
// window stays minimised where the desktop keeps minimised windows.
TEST_F(TrayBehaviourTest, WithoutANotificationAreaMinimiseMinimisesAndHideToo)
{
    TfrmMain main;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));  // the platform's own state has arrived
    shell->Report(false);
    ASSERT_FALSE(main.NotificationIcon->Shown());
    main.setWindowState(main.windowState() | Qt::WindowMinimized);
    QTest::qWait(50);
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(main.isMinimized());
    main.Tray->mnuShowClick();
    main.mnuHide->trigger();
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(main.isMinimized());
}

// A panel that starts after the program: the minimised window goes into it. A panel that
// ends while the window is hidden: the window comes back minimised.
TEST_F(TrayBehaviourTest, ANotificationAreaThatComesAndGoesTakesOrGivesBackTheWindow)
{
    shell = nullptr;
    NotifyShellFactory() = [this](TNotificationIcon&) {
        auto made = std::make_unique<skywren::test::FakeShell>();
        made->acceptAdd = false;  // no panel yet
        shell = made.get();
        return std::unique_ptr<TNotifyShell>(std::move(made));
    };
    TfrmMain main;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    ASSERT_FALSE(main.NotificationIcon->Shown());
    main.setWindowState(main.windowState() | Qt::WindowMinimized);
    QTest::qWait(50);
    ASSERT_TRUE(main.isVisible());

    shell->Report(true);
    EXPECT_TRUE(main.NotificationIcon->Shown());
    EXPECT_FALSE(main.isVisible());

    shell->Report(false);
    EXPECT_FALSE(main.NotificationIcon->Shown());
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(main.isMinimized());

    // A window the user is looking at stays where it is when a panel comes.
    main.Tray->mnuShowClick();
    shell->Report(true);
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(main.isMinimized());
}

// Started at log-in with --minimized: only the icon, or the minimised window where the
// desktop has no notification area.
TEST_F(TrayBehaviourTest, AMinimizedStartShowsOnlyTheIconOrAMinimisedWindow)
{
    {
        TfrmMain main(nullptr, true);
        shell->Report(true);
        QTest::qWait(50);
        EXPECT_FALSE(main.isVisible());
        EXPECT_TRUE(main.NotificationIcon->Shown());
        main.mnuShow->trigger();
        EXPECT_TRUE(main.isVisible());
        EXPECT_FALSE(main.isMinimized());
    }
    {
        TfrmMain main(nullptr, true);
        EXPECT_FALSE(main.isVisible());
        shell->Report(false);  // the desktop has none
        EXPECT_TRUE(main.isVisible());
        EXPECT_TRUE(main.isMinimized());
    }
}

// The tooltip names every failing account, however long it gets: no cut at the classic 127
// characters.
TEST_F(TrayBehaviourTest, TheTooltipKeepsEveryFailingAccount)
{
    std::array<TSlotTexts, kSlotCount> rows;
    const std::string port = std::to_string(skywren::test::ClosedPort());
    for (int i = 0; i < 4; ++i)
        rows[static_cast<size_t>(i)] = {"account" + std::to_string(i) + "@example.org", "bob", "pw", "127.0.0.1", port};
    ASSERT_EQ(WriteAccountsFile(rows, "").Result, TWriteResult::Ok);
    TfrmMain main;
    main.CheckMail();
    const QString tip = shell->calls.back().data.Tip;
    EXPECT_GT(tip.size(), 127);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(tip.contains(QString("account%1@example.org failed at").arg(i))) << tip.toStdString();
    EXPECT_TRUE(tip.endsWith("Connection refused)")) << tip.toStdString();
}
