/*
 * Exercises the main window built on its own, without the program's other windows, through its
 * widgets, menus and public handlers. Each test builds a fresh `TfrmMain` inside the `AppTest`
 * fixture, which records shown messages in `messages.shown`, answers yes/no questions from
 * `messages.yesNoAnswers` and reports termination through `Terminated()`. Modal dialogs are
 * reached by queueing a zero-delay single-shot timer before the click that opens them. The timer
 * then runs inside the dialog's own event loop, inspects the dialog and rejects it so the click
 * can return. The last two tests put scripted POP3 servers and stored account or OAuth state
 * behind the window and check what it shows and whether it is idle.
 */
#include "app/main_window.h"
#include "app/message_list_model.h"
#include "app/summary_window.h"
#include "app_fixture.h"
#include "notify/notification_icon.h"
#include "oauth/oauth_account.h"

#include "fakes/pop3_script.h"
#include "fakes/scripted_peer.h"
#include "platform/registry.h"
#include "pop3/pop3_client.h"
#include "settings/accounts_file.h"
#include "support/no_file_writes.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <gmock/gmock.h>

using namespace skywren;
using skywren::test::AppTest;

namespace {

// Puts a row straight into the list model with no server behind it. Only these fields are set; the
// others keep `TMessageRow`'s defaults, and the defaults here leave From and Subject empty and the
// size at 0.
void AddRow(TfrmMain& main, const std::string& account, int number, const std::string& from = "",
            const std::string& subject = "", int32_t bytes = 0)
{
    TMessageRow row;
    row.Account = account;
    row.Number = number;
    row.DisplayFrom = from;
    row.DisplaySubject = subject;
    row.Bytes = bytes;
    main.ListModel->Add(row);
}

}  // namespace

TEST_F(AppTest, ToolBarButtonsHaveTheirCaptionsHintsAndSize)
{
    TfrmMain main;
    // The object name looked up with `findChild`, and the caption and status tip that button must
    // carry.
    struct Button {
        const char* name;
        const char* caption;
        const char* hint;
    };
    const Button buttons[] = {{"btnReceive", "&Receive", "Receive headers"},
                              {"btnDelete", "&Delete", "Delete selected messages"},
                              {"btnSettings", "&Settings", "Display Settings window"},
                              {"btnAbout", "&About", "Display About window"},
                              {"btnQuit", "&Quit", "Quit the application"}};
    QList<QToolButton*> inOrder;
    for (const auto& b : buttons) {
        auto* button = main.findChild<QToolButton*>(b.name);
        ASSERT_NE(button, nullptr) << b.name;
        EXPECT_EQ(button->text(), b.caption);
        EXPECT_EQ(button->statusTip(), b.hint);
        EXPECT_EQ(button->size(), QSize(62, 36));
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        EXPECT_FALSE(button->icon().isNull()) << b.name;
        EXPECT_TRUE(button->font().bold());
        inOrder.push_back(button);
    }
    // The buttons are listed in toolbar order, so strictly increasing x positions prove they are
    // laid out left to right in that order.
    for (int i = 1; i < inOrder.size(); ++i)
        EXPECT_LT(inOrder[i - 1]->x(), inOrder[i]->x());
}

TEST_F(AppTest, HintsGoToTheStatusBarAndNeverPopUp)
{
    TfrmMain main;
    // A tooltip help event sent straight to a button: the window must swallow it, so no tooltip is
    // visible afterwards.
    QHelpEvent tip(QEvent::ToolTip, QPoint(5, 5), main.btnReceive->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(main.btnReceive, &tip);
    EXPECT_FALSE(QToolTip::isVisible());

    QStatusTipEvent hint(main.btnDelete->statusTip());
    QApplication::sendEvent(&main, &hint);
    EXPECT_EQ(main.StatusBar->currentMessage(), "Delete selected messages");
    // An empty status tip, as sent when the mouse leaves a hinted widget, must bring back the
    // program's name and version rather than a blank bar.
    QStatusTipEvent none{QString()};
    QApplication::sendEvent(&main, &none);
    EXPECT_EQ(main.StatusText(), "Skywren v2.0.0");
    EXPECT_EQ(main.ListView->statusTip(), "Right-Click to display popup menu");
}

TEST_F(AppTest, TheListHasItsFiveColumnsAndLooks)
{
    TfrmMain main;
    // The five designed columns, then the narrow one for the warning mark.
    const QStringList headers{"Account", "No", "From", "Subject", "Size", ""};
    ASSERT_EQ(main.ListView->model(), main.ListModel);
    // Six header sections: the five listed columns plus the unnamed warning-mark column.
    ASSERT_EQ(main.ListView->header()->count(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(main.ListModel->headerData(i, Qt::Horizontal).toString(), headers[i]);
    // At least the designed widths; the header sorts on a click, with no order until then.
    EXPECT_EQ(main.ListView->columnWidth(0), 100);
    // Columns 1 and 4 are checked as lower bounds because they may be widened; columns 0 and 2
    // must be exact.
    EXPECT_GE(main.ListView->columnWidth(1), 30);
    EXPECT_EQ(main.ListView->columnWidth(2), 100);
    EXPECT_GE(main.ListView->columnWidth(4), 75);
    EXPECT_TRUE(main.ListView->header()->sectionsClickable());
    // A sort indicator section of -1 means no column is sorted yet.
    EXPECT_EQ(main.ListView->header()->sortIndicatorSection(), -1);
    EXPECT_EQ(main.ListView->palette().color(QPalette::Base), QColor(255, 250, 215));
    EXPECT_TRUE(main.ListView->font().bold());
    EXPECT_EQ(main.ListView->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(main.ListView->selectionBehavior(), QAbstractItemView::SelectRows);
}

TEST_F(AppTest, CommandStateSwitchesReceiveDeleteSettingsAndOpenOnly)
{
    TfrmMain main;
    // Turning commands off leaves About and Quit usable and hides Open, and `Idle()` follows the
    // same state.
    main.DisableCommands();
    EXPECT_FALSE(main.Idle());
    EXPECT_FALSE(main.btnReceive->isEnabled());
    EXPECT_FALSE(main.btnDelete->isEnabled());
    EXPECT_FALSE(main.btnSettings->isEnabled());
    EXPECT_TRUE(main.btnAbout->isEnabled());
    EXPECT_TRUE(main.btnQuit->isEnabled());
    EXPECT_FALSE(main.mnuOpen->isVisible());
    main.EnableCommands();
    EXPECT_TRUE(main.Idle());
    EXPECT_TRUE(main.btnSettings->isEnabled());
    EXPECT_TRUE(main.mnuOpen->isVisible());
    EXPECT_TRUE(main.mnuOpen->isEnabled());
}

TEST_F(AppTest, CommandStateNeverMakesAGreyedOpenAvailable)
{
    // Set before the window is built, so Open is created greyed; re-enabling commands must show it
    // but leave it disabled.
    hasMailViewer = false;
    TfrmMain main;
    main.DisableCommands();
    main.EnableCommands();
    EXPECT_TRUE(main.mnuOpen->isVisible());
    EXPECT_FALSE(main.mnuOpen->isEnabled());
}

TEST_F(AppTest, PopupMenuOffersOpenOnlyForASelectedRowWhileIdle)
{
    TfrmMain main;
    // Open, Unsubscribe..., the separator, Show preview, Show summary window, Hide.
    ASSERT_EQ(main.popupmenu->actions(), (QList<QAction*>{main.mnuOpen, main.mnuUnsubscribe, main.N1, main.mnuPreview,
                                                          main.mnuShowSummary, main.mnuHide}));
    EXPECT_EQ(main.popupmenu->defaultAction(), main.mnuOpen);
    EXPECT_TRUE(main.mnuOpen->font().bold());
    EXPECT_TRUE(main.N1->isSeparator());
    EXPECT_EQ(main.mnuShowSummary->text(), "Show summary window");
    EXPECT_EQ(main.mnuHide->text(), "Hide");

    // Runs the menu's pre-show update directly, without showing the menu. With no current row,
    // Open and its separator are hidden.
    main.popupmenuPopup();  // no row at all
    EXPECT_FALSE(main.mnuOpen->isVisible());
    EXPECT_FALSE(main.N1->isVisible());

    AddRow(main, "me@x", 1, "Ann", "Hi", 128);
    main.ListView->setCurrentIndex(main.ListModel->index(0, 0));
    main.popupmenuPopup();
    EXPECT_TRUE(main.mnuOpen->isVisible());
    EXPECT_TRUE(main.N1->isVisible());

    // With commands off, Open and the separator stay hidden even though a row is current, while
    // Show summary window and Hide remain.
    main.DisableCommands();  // a check is running
    main.popupmenuPopup();
    EXPECT_FALSE(main.mnuOpen->isVisible());
    EXPECT_FALSE(main.N1->isVisible());
    EXPECT_TRUE(main.mnuShowSummary->isVisible());
    EXPECT_TRUE(main.mnuHide->isVisible());
}

TEST_F(AppTest, RowsHaveCheckBoxesAndTheRowUnderTheMouseIsSelected)
{
    TfrmMain main;
    // The window is sized so that rows have an on-screen area. `processEvents` lets the layout
    // settle before `visualRect` is read.
    main.resize(559, 283);
    AddRow(main, "a", 1);
    AddRow(main, "a", 2);
    QApplication::processEvents();
    const QRect second = main.ListView->visualRect(main.ListModel->index(1, 0));
    // Only a mouse move, with no click, must make row 1 current and the only selected row.
    QTest::mouseMove(main.ListView->viewport(), second.center());
    QApplication::processEvents();
    EXPECT_EQ(main.ListView->currentIndex().row(), 1);
    EXPECT_EQ(main.ListView->selectionModel()->selectedRows().size(), 1);
    EXPECT_TRUE(main.ListModel->flags(main.ListModel->index(1, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_EQ(main.ListModel->index(1, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
}

TEST_F(AppTest, QuitAndTheCloseBoxEndTheProgram)
{
    {
        TfrmMain main;
        main.btnQuit->click();
        EXPECT_TRUE(Terminated());
    }
    // Resets the flag left by the first window, so the close box is tested on its own.
    TApplication::Instance()->ClearTerminated();
    TfrmMain main;
    EXPECT_FALSE(Terminated());
    main.close();
    EXPECT_TRUE(Terminated());
}

// Without a notification area to come back from (the offscreen desktop has none), Hide
// minimises the window instead of hiding it where nobody could find it again.
TEST_F(AppTest, ShowSummaryWindowBringsItUpAndHideWithoutAnIconMinimises)
{
    TfrmMain main;
    TfrmSummary summary;
    // Links the summary window that Show summary window brings up.
    main.SetSummaryWindow(&summary);
    main.mnuShowSummary->trigger();
    EXPECT_TRUE(summary.isVisible());
    // Guards the precondition: the test is only meaningful when no notification icon is shown.
    ASSERT_FALSE(main.NotificationIcon->Shown());
    main.mnuHide->trigger();
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(main.isMinimized());
}

TEST_F(AppTest, SettingsOpensTheDialogModallyAndReportsAFailureToOpenIt)
{
    TfrmMain main;
    bool shown = false;
    // Queued before the click, this fires inside the dialog's modal loop, records its title and
    // rejects it so `click()` returns.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = dynamic_cast<QDialog*>(QApplication::activeModalWidget())) {
            shown = dialog->windowTitle() == "Accounts Settings";
            dialog->reject();
        }
    });
    main.btnSettings->click();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(messages.shown.empty());

    // A stored setting of the wrong type no longer keeps the dialog shut: it opens with no
    // choice selected.
    QFile store(TRegistry::StoreFileName());
    shown = false;
    QTimer::singleShot(0, [&] {
        if (auto* dialog = dynamic_cast<QDialog*>(QApplication::activeModalWidget())) {
            auto* combo = dialog->findChild<QComboBox*>("ComboAutoCheck");
            shown = combo && combo->currentIndex() == -1;
            dialog->reject();
        }
    });
    ASSERT_TRUE(store.open(QIODevice::WriteOnly));
    // `AutoCheck` is stored as a quoted string where the dialog expects another type; the combo
    // must then load with no entry selected (index -1).
    store.write("[Software\\Skywren]\nAutoCheck=\"4\"\n");
    store.close();
    main.btnSettings->click();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(messages.shown.empty());

    // A store that cannot take the missing value makes the dialog fail while loading.
    ASSERT_TRUE(store.open(QIODevice::WriteOnly));
    // The section has no values at all. With file writes blocked below, the dialog cannot store
    // the missing value and must fail while loading.
    store.write("[Software\\Skywren]\n");
    store.close();
    // Rejects the dialog only if it opened anyway, so a failure shows up as a wrong message
    // instead of a hang.
    QTimer::singleShot(0, &main, [] {  // only if it opened after all
        if (auto* dialog = dynamic_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    {
        test::ScopedNoFileWrites noWrites;
        main.btnSettings->click();
    }
    // Exactly one message, the opening error, and nothing from the dialog itself.
    EXPECT_EQ(messages.shown, std::vector<std::string>{"Error opening Settings form"});
}

// Delete and Open turn the commands off while they work and on again on every way out: before
// the message that says why they stopped, and before an error reaches the report.
TEST_F(AppTest, DeleteAndOpenTurnTheCommandsBackOnOnEveryWayOut)
{
    struct Case {
        const char* name;
        bool open;            // Open the row; otherwise Delete it
        bool accountRemoved;  // the row's account has left the accounts file
        const char* shown;    // the message, or the error's start
    };
    const Case cases[] = {
        {"OpenAccountGone", true, true, "Error getting account informations from file."},
        {"OpenServerDown", true, false, "Connection Failed"},
        {"DeleteAccountGone", false, true, "Error getting account informations from file."},
        {"DeleteServerDown", false, false, "Connection Failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedPeer peer;
        // Each case first runs a real check against a one-message server, so the list holds one
        // row before the command under test.
        test::Pop3Script(peer).CheckConnect(1, 50).Uidl({"a"});
        peer.Expect("TOP 1 0\r\n").Reply("+OK\r\nSubject: Hi\r\n\r\n.\r\n").Expect("LIST 1\r\n");
        peer.Reply("+OK 1 50\r\n").Expect("QUIT\r\n").Reply("+OK\r\n").CloseNow();
        peer.Start();
        std::array<TSlotTexts, kSlotCount> rows;
        rows[0] = {"me@x", "bob", "pw", "127.0.0.1", std::to_string(peer.Port())};
        ASSERT_EQ(WriteAccountsFile(rows, "").Result, TWriteResult::Ok);
        TfrmMain main;
        main.POP3->TimeOut = 5000;
        main.BalloonHint = [](const std::string&, const std::string&, int, int) {};
        main.CheckMail();
        ASSERT_EQ(main.ListModel->rowCount(), 1);
        // Waits until the server has finished its script before the accounts file is rewritten.
        ASSERT_TRUE(peer.WaitDone());
        // Now the account has left the file, or its server does not answer any more.
        rows[0] = {c.accountRemoved ? "other@x" : "me@x", "bob", "pw", "127.0.0.1", std::to_string(test::ClosedPort())};
        ASSERT_EQ(WriteAccountsFile(rows, "").Result, TWriteResult::Ok);

        messages.shown.clear();
        std::vector<bool> idleWhenShown;
        // Records `Idle()` at the moment each message is shown; it must already be true, meaning
        // commands were turned back on before the message.
        messages.onShow = [&](const std::string&) { idleWhenShown.push_back(main.Idle()); };
        if (c.open) {
            main.ListView->setCurrentIndex(main.ListModel->index(0, 0));
            main.popupmenuPopup();
            ASSERT_TRUE(main.mnuOpen->isEnabled());
            main.mnuOpen->trigger();
        } else {
            main.ListModel->setData(main.ListModel->index(0, 0), Qt::Checked, Qt::CheckStateRole);
            // Delete asks for confirmation; one "yes" is queued for it.
            messages.yesNoAnswers.push_back(true);
            main.btnDelete->click();
        }
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_THAT(messages.shown[0], testing::StartsWith(c.shown));
        EXPECT_EQ(idleWhenShown, std::vector<bool>{true});
        EXPECT_TRUE(main.Idle());
        // Still one row: neither way out triggers a refresh of the list.
        EXPECT_EQ(main.ListModel->rowCount(), 1);  // no refresh
        // Cleared because the callback captures `main` and `idleWhenShown`, which end with this
        // loop iteration.
        messages.onShow = nullptr;
    }
}

// An OAuth account whose sign-in the provider no longer takes gets one notice, not one at every
// check; it is not logged in to meanwhile (no server is listening).
TEST_F(AppTest, AnAccountThatNeedsSignInIsToldOfOnce)
{
    std::array<TSlotTexts, kSlotCount> rows;
    // An empty password and a closed port mean that any log-in attempt would fail, which is how
    // the test would notice one.
    rows[0] = {"me@x", "bob", "", "127.0.0.1", std::to_string(test::ClosedPort())};
    ASSERT_EQ(WriteAccountsFile(rows, "").Result, TWriteResult::Ok);
    oauth::TOAuthSettings settings;
    settings.Provider = "custom";
    settings.ClientId = "skywren-test";
    settings.TokenUrl = "http://127.0.0.1:1/token";
    oauth::WriteOAuthSettings("me@x", settings);
    // The sign-in need and its reason are stored before the window exists, so the first check
    // already finds them.
    oauth::RecordSignInNeed("me@x", {true, "invalid_grant"});

    TfrmMain main;
    std::vector<std::string> notices;
    main.BalloonHint = [&](const std::string& text, const std::string&, int, int) { notices.push_back(text); };
    main.CheckMail();
    main.CheckMail();
    // Two checks yield a single notice. It starts with the account, then the reason, then a line
    // break.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_THAT(notices[0], testing::StartsWith("me@x: needs sign-in: invalid_grant\n"));
    EXPECT_THAT(main.NotificationIcon->Hint().toStdString(), testing::HasSubstr("needs sign-in"));

    // Signed in with Settings (here: the need cleared while it is open): the tooltip says so at once.
    QTimer::singleShot(0, [] {
        // The need is cleared while Settings is open. After the dialog closes, the icon's hint
        // must drop the sign-in text without another check.
        oauth::RecordSignInNeed("me@x", {false, ""});
        if (auto* dialog = dynamic_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    main.btnSettings->click();
    EXPECT_THAT(main.NotificationIcon->Hint().toStdString(), testing::Not(testing::HasSubstr("needs sign-in")));
}
