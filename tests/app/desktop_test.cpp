// The program's windows on a real X display with a real window manager (openbox) and real
// panels, run through tests/notify/desktop_session.sh --wm:
//  - every box and question comes up above the summary window, which stays on top;
//  - the icon appears in a panel that starts after the program, goes with it, and comes
//    back with the next one: an X11 system tray (trayer) and a status-notifier watcher (a
//    stand-in on the session bus);
// Screenshots go to SKYWREN_SCREENSHOT_DIR when it is set.

#include "app/main_window.h"
#include "app/program.h"
#include "app/summary_window.h"
#include "app/tray_integration.h"
#include "notify/notification_icon.h"
#include "notify/tray_shell.h"
#include "platform/application.h"
#include "platform/messages.h"
#include "platform/password_prompt.h"
#include "support/temp_environment.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace skywren;
using testing::HasSubstr;

namespace {

void Screenshot(const QString& name)
{
    const QString dir = qEnvironmentVariable("SKYWREN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(QDir(dir).filePath(name));
}

// The place of a window in the X server's stacking order (bottom first): the place of the
// window manager's frame around it, which is the root window's child that holds it.
int StackingIndex(WId window)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    int index = -1;
    xcb_window_t top = static_cast<xcb_window_t>(window);
    xcb_window_t root = XCB_WINDOW_NONE;
    for (;;) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, top), nullptr);
        if (!tree)
            break;
        root = tree->root;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == root || parent == XCB_WINDOW_NONE)
            break;
        top = parent;
    }
    if (root != XCB_WINDOW_NONE) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
                if (children[i] == top)
                    index = i;
            }
            std::free(tree);
        }
    }
    xcb_disconnect(connection);
    return index;
}

// Whether the window manager has put `window` into the stacking order and drawn it.
bool Mapped(QWidget& window)
{
    return window.isVisible() && QTest::qWaitForWindowExposed(&window, 5000) && StackingIndex(window.winId()) >= 0;
}

// While `trigger` runs a modal loop, `look` gets the modal window once the window manager has
// shown it, then the window is closed. Never hangs: a window that does not come fails.
void WhileModal(const std::function<void()>& trigger, const std::function<void(QWidget&)>& look)
{
    bool looked = false;
    QTimer::singleShot(0, [&] {
        QWidget* modal = nullptr;
        const bool came = QTest::qWaitFor(
            [&] {
                modal = QApplication::activeModalWidget();
                return modal && modal->isVisible();
            },
            10000);
        if (!came || !modal) {
            ADD_FAILURE() << "no modal window came up";
            return;
        }
        if (Mapped(*modal)) {
            QTest::qWait(400);  // let the window manager settle and the window paint
            look(*modal);
            looked = true;
        }
        if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->defaultButton())
            box->defaultButton()->click();
        else if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
    });
    trigger();
    EXPECT_TRUE(looked);
}

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != "xcb" || qEnvironmentVariable("SKYWREN_WM") != "1")
            GTEST_SKIP() << "needs an X display with a window manager (desktop_session.sh --wm)";
        TApplication::Instance()->ClearTerminated();
        ResetNotifyShellFactory();
        SetMessageService(nullptr);  // the real boxes
    }
    void TearDown() override { TApplication::Instance()->ClearTerminated(); }

    test::ScopedWorkDir dir;
};

using QuestionsOnTop = DesktopTest;

// A panel that the test starts, ends and starts again, as a log-in and a panel restart do.
class Panel {
public:
    explicit Panel(QString program, QStringList arguments)
        : program_(std::move(program)), arguments_(std::move(arguments))
    {
        process_.setProcessChannelMode(QProcess::SeparateChannels);
    }
    ~Panel() { Stop(); }
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    bool Start()
    {
        output_.clear();
        process_.start(program_, arguments_);
        return process_.waitForStarted(10000);
    }
    void Stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    // Everything the panel printed since it was started (read as it comes).
    const QByteArray& Output()
    {
        output_ += process_.readAllStandardOutput();
        return output_;
    }
    // Waits until the panel has printed a line that starts with one of `prefixes` (or has
    // ended); the line, or empty.
    QByteArray WaitForLine(const QByteArrayList& prefixes, int timeoutMs = 10000)
    {
        QByteArray found;
        (void)QTest::qWaitFor(
            [&] {
                for (const QByteArray& line : Output().split('\n')) {
                    for (const QByteArray& prefix : prefixes) {
                        if (line.startsWith(prefix)) {
                            found = line;
                            return true;
                        }
                    }
                }
                return !Running();
            },
            timeoutMs);
        return found;
    }
    QByteArray WaitForLine(const QByteArray& prefix, int timeoutMs = 10000)
    {
        return WaitForLine(QByteArrayList{prefix}, timeoutMs);
    }
    int ExitCode() const { return process_.exitCode(); }
    bool Running() const { return process_.state() != QProcess::NotRunning; }

private:
    QString program_;
    QStringList arguments_;
    QProcess process_;
    QByteArray output_;
};

Panel Trayer()
{
    return Panel("trayer",
                 {"--edge", "bottom", "--align", "right", "--widthtype", "request", "--height", "24", "--SetDockType",
                  "true", "--expand", "false", "--transparent", "false", "--tint", "0x404040"});
}

class LateTray : public DesktopTest {
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        if (IsSkipped())
            return;
        windows = CreateProgramWindows();
        ASSERT_TRUE(Mapped(*windows.frmMain));
    }

    TfrmMain& Main() { return *windows.frmMain; }
    bool Shown() { return Main().NotificationIcon->Shown(); }
    void Minimise()
    {
        Main().setWindowState(Main().windowState() | Qt::WindowMinimized);
        QTest::qWait(300);
    }

    TProgramWindows windows;
};

}  // namespace

// Receive with no accounts file: the error comes up over the summary window that Receive
// shows, not underneath it where nobody sees it and the program seems to hang.
TEST_F(QuestionsOnTop, AFirstReceiveWithoutAnAccountsFileShowsItsErrorAboveTheSummary)
{
    TProgramWindows windows = CreateProgramWindows();
    TfrmMain& main = *windows.frmMain;
    TfrmSummary& summary = *windows.frmSummary;
    ASSERT_TRUE(Mapped(main));
    WhileModal([&] { main.btnReceive->click(); },
               [&](QWidget& box) {
                   ASSERT_TRUE(summary.isVisible());
                   ASSERT_TRUE(Mapped(summary));
                   Screenshot("questions-receive-without-accounts.png");
                   auto* messageBox = qobject_cast<QMessageBox*>(&box);
                   ASSERT_NE(messageBox, nullptr);
                   EXPECT_THAT(messageBox->text().toStdString(), HasSubstr("Error reading from file."));
                   EXPECT_GT(StackingIndex(box.winId()), StackingIndex(summary.winId()));
                   EXPECT_GT(StackingIndex(box.winId()), StackingIndex(main.winId()));
                   EXPECT_TRUE(box.frameGeometry().intersects(summary.frameGeometry()))
                       << "the box is not where the summary window is: the test shows nothing";
               });
    // The summary window still stays on top of the main window.
    EXPECT_TRUE(summary.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

// The certificate question (and every Yes/No) during a check: above the summary window,
// its Yes button included.
TEST_F(QuestionsOnTop, TheCertificateQuestionIsAboveTheSummaryWithItsYesButton)
{
    TProgramWindows windows = CreateProgramWindows();
    TfrmSummary& summary = *windows.frmSummary;
    windows.frmMain->mnuShowSummaryClick();
    ASSERT_TRUE(Mapped(summary));
    bool answer = true;
    WhileModal(
        [&] { answer = Messages().AskYesNo("The certificate of 127.0.0.1:995 cannot be verified.\r\nTrust it?"); },
        [&](QWidget& box) {
            Screenshot("questions-certificate.png");
            EXPECT_GT(StackingIndex(box.winId()), StackingIndex(summary.winId()));
            QAbstractButton* yes = nullptr;
            for (QAbstractButton* button : box.findChildren<QAbstractButton*>()) {
                if (button->text() == "&Yes")
                    yes = button;
            }
            ASSERT_NE(yes, nullptr);
            EXPECT_TRUE(yes->isVisible());
        });
    EXPECT_FALSE(answer);  // closed with its default button, No
}

TEST_F(QuestionsOnTop, ThePasswordPromptIsAboveTheSummary)
{
    TProgramWindows windows = CreateProgramWindows();
    TfrmSummary& summary = *windows.frmSummary;
    windows.frmMain->mnuShowSummaryClick();
    ASSERT_TRUE(Mapped(summary));
    // Where the prompt's fixed place falls under the summary window.
    summary.move(200, 180);
    QTest::qWait(300);
    WhileModal([&] { AskPasswordDialog("Enter a password"); },
               [&](QWidget& prompt) {
                   Screenshot("questions-password.png");
                   EXPECT_GT(StackingIndex(prompt.winId()), StackingIndex(summary.winId()));
                   EXPECT_TRUE(prompt.frameGeometry().intersects(summary.frameGeometry()));
               });
}

// Settings and About, opened while the summary window is up, come up above it too.
TEST_F(QuestionsOnTop, SettingsAndAboutAreAboveTheSummary)
{
    TProgramWindows windows = CreateProgramWindows();
    TfrmMain& main = *windows.frmMain;
    TfrmSummary& summary = *windows.frmSummary;
    main.mnuShowSummaryClick();
    ASSERT_TRUE(Mapped(summary));
    for (QToolButton* button : {main.btnSettings, main.btnAbout}) {
        WhileModal([&] { button->click(); },
                   [&](QWidget& dialog) {
                       Screenshot(QString("questions-%1.png").arg(button->objectName()));
                       EXPECT_GT(StackingIndex(dialog.winId()), StackingIndex(summary.winId()))
                           << button->objectName().toStdString();
                   });
    }
}

// With nothing of the program on screen (the window hidden, a check from the timer), a box
// still comes up on its own.
TEST_F(QuestionsOnTop, ABoxWithNoWindowShownStillComesUp)
{
    TProgramWindows windows = CreateProgramWindows();
    windows.frmMain->hide();
    WhileModal([&] { ShowMessage("Error reading from file."); }, [&](QWidget& box) { EXPECT_TRUE(box.isVisible()); });
}

// An X11 system tray (trayer) that starts after the program, ends, and starts again.
TEST_F(LateTray, SystemTrayThatStartsAfterTheProgram)
{
    if (QStandardPaths::findExecutable("trayer").isEmpty())
        GTEST_SKIP() << "trayer is not installed";
    EXPECT_FALSE(Shown());
    // No notification area: minimising leaves the window minimised, never hidden.
    Minimise();
    EXPECT_TRUE(Main().isVisible());
    EXPECT_TRUE(Main().isMinimized());

    Panel trayer = Trayer();
    for (int round = 1; round <= 2; ++round) {
        ASSERT_TRUE(trayer.Start());
        ASSERT_TRUE(QTest::qWaitFor([&] { return Shown(); }, 10000)) << "round " << round;
        auto* shell = dynamic_cast<TTrayShell*>(&Main().NotificationIcon->Shell());
        ASSERT_NE(shell, nullptr);
        // Embedded: trayer sits at the bottom right of the 1024 x 768 screen.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QRect icon = shell->IconGeometry();
                return icon.width() > 0 && icon.center().x() > 512 && icon.center().y() > 768 - 40;
            },
            10000))
            << "round " << round;
        // The minimised window went into the panel that came.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !Main().isVisible(); }, 5000)) << "round " << round;
        Screenshot(QString("late-system-tray-%1.png").arg(round));

        trayer.Stop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Shown(); }, 10000)) << "round " << round;
        // The panel went: the hidden window comes back minimised, so it can be found.
        EXPECT_TRUE(QTest::qWaitFor([&] { return Main().isVisible(); }, 5000)) << "round " << round;
        EXPECT_TRUE(Main().isMinimized());
    }
}

// A status-notifier watcher (the panels of KDE, waybar, GNOME's extension) that starts after
// the program, ends, and starts again; the item shows the tooltip and the menu with Receive.
TEST_F(LateTray, StatusNotifierWatcherThatStartsAfterTheProgram)
{
    const QString python = QFileInfo::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    Panel watcher(python, {QStringLiteral(SKYWREN_TESTS_DIR "/app/status_notifier_watcher.py")});
    EXPECT_FALSE(Shown());
    for (int round = 1; round <= 2; ++round) {
        ASSERT_TRUE(watcher.Start());
        const QByteArray first = watcher.WaitForLine({"ready", "SKIP"});
        if (first.startsWith("SKIP"))
            GTEST_SKIP() << first.toStdString();
        ASSERT_EQ(first, "ready") << watcher.Output().toStdString();
        EXPECT_FALSE(watcher.WaitForLine("item ").isEmpty())
            << "round " << round << ": " << watcher.Output().toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return Shown(); }, 10000)) << "round " << round;
        const QByteArray menu = watcher.WaitForLine("menu ");
        EXPECT_EQ(menu, "menu _Show|_Receive|E_xit") << watcher.Output().toStdString();
        const QByteArray tooltip = watcher.WaitForLine("tooltip ");
        EXPECT_THAT(tooltip.toStdString(), HasSubstr("Skywren by Varrow")) << watcher.Output().toStdString();

        watcher.Stop();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !Shown(); }, 10000)) << "round " << round;
    }
}
