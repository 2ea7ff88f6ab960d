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
    ASSERT_EQ(main.PopIcon->actions().size(), 2);
    EXPECT_EQ(main.PopIcon->actions()[0], main.mnuShow);
    EXPECT_EQ(main.PopIcon->actions()[1], main.mnuExit);
    EXPECT_EQ(main.mnuShow->text(), "&Show");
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
