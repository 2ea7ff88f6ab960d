// The notification icon and balloons on a real X display (run through desktop_session.sh):
// a real tray host embeds the icon, real pointer clicks reach it, the shell balloon reaches a
// real notification service, and the own balloon is drawn on screen. Screenshots go to
// SKYWREN_SCREENSHOT_DIR when it is set.

#include "notify/balloon_hint.h"
#include "notify/notification_icon.h"
#include "notify/tray_shell.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace skywren;
using testing::ElementsAre;

namespace {

// Paints the 22 by 22 test icon on a transparent pixmap: a yellow rectangle with a dark 1.5-wide
// outline, and two lines from its top corners meeting at (11, 12.5) to draw the flap.
QIcon EnvelopeIcon()
{
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 40, 90), 1.5));
    p.setBrush(QColor(250, 220, 90));
    p.drawRect(QRectF(2.5, 5.5, 17, 12));
    p.drawLine(QPointF(2.5, 5.5), QPointF(11, 12.5));
    p.drawLine(QPointF(19.5, 5.5), QPointF(11, 12.5));
    return QIcon(pixmap);
}

// An empty result means no screenshot is wanted; otherwise the directory is created, parents
// included, before the file path inside it is returned.
QString ScreenshotPath(const QString& name)
{
    const QString dir = qEnvironmentVariable("SKYWREN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return {};
    QDir().mkpath(dir);
    return QDir(dir).filePath(name);
}

void Screenshot(const QString& name)
{
    const QString path = ScreenshotPath(name);
    // ImageMagick's import grabs the whole root window; execute waits for it, and its exit code is
    // ignored so a failed capture never fails a test.
    if (!path.isEmpty())
        QProcess::execute("import", {"-window", "root", path});
}

// Real pointer input through the X server's test extension.
void Xdotool(const QStringList& args)
{
    // Blocks until xdotool ends. A fatal gtest assertion inside a helper only returns from the
    // helper, so the calling test goes on after a non-zero exit code, with the arguments in the
    // message.
    ASSERT_EQ(QProcess::execute("xdotool", args), 0) << args.join(' ').toStdString();
}

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Any other Qt platform plugin means no X server to embed into or click on, so every
        // desktop test is skipped.
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs an X display (run through desktop_session.sh)";
        // Puts back the real shell factory so icons made here talk to the real tray or
        // notification service.
        ResetNotifyShellFactory();
    }
    // Balloons left up by one test would otherwise show in the next test's TBalloonHint::Running()
    // list.
    void TearDown() override { TBalloonHint::CancelAll(); }
};

class TrayTest : public DesktopTest {
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        // GTEST_SKIP in the base SetUp only returns from that function, so the skip has to be
        // checked again here before building the icon.
        if (IsSkipped())
            return;
        if (qEnvironmentVariable("SKYWREN_TRAY") != "1")
            GTEST_SKIP() << "needs a tray host (desktop_session.sh --tray)";
        icon = std::make_unique<TNotificationIcon>();
        // The text before the '|' is what the tray shows as the tooltip;
        // IconIsEmbeddedWithItsTooltip expects exactly "Skywren by Varrow".
        icon->SetHint("Skywren by Varrow|Checks your mailboxes");
        icon->SetIcon(EnvelopeIcon());
        mnuShow = menu.addAction("&Show");
        QFont bold = menu.font();
        bold.setBold(true);
        mnuShow->setFont(bold);
        // The bold default item is what DoubleClickRunsTheDefaultItem expects a double click to
        // trigger.
        menu.setDefaultAction(mnuShow);
        mnuExit = menu.addAction("E&xit");
        icon->SetPopupMenu(&menu);
        icon->Loaded();
        // On an X display with a tray host the icon's shell is expected to be a TTrayShell; setup
        // fails if the cast yields null.
        tray = dynamic_cast<TTrayShell*>(&icon->Shell());
        ASSERT_NE(tray, nullptr);
    }

    // The icon's rectangle on screen once the tray host has embedded it, or an empty one.
    // Embedded means: the X server lists a window of that size at that place inside
    // trayer's panel.
    QRect WaitForEmbedded()
    {
        // Polls for at most 10 s, every 100 ms; qWait keeps the event loop running so the
        // embedding can happen meanwhile.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000) {
            const QRect g = icon->Shell().IconGeometry();
            if (g.width() > 0 && InsideTrayer(g))
                return g;
            QTest::qWait(100);
        }
        return {};
    }

    // The X server's window tree, for the check below and for failure messages.
    static QString WindowTree()
    {
        QProcess xwininfo;
        xwininfo.start("xwininfo", {"-root", "-tree"});
        if (!xwininfo.waitForFinished(5000))
            return {};
        return QString::fromLocal8Bit(xwininfo.readAllStandardOutput());
    }

    static bool InsideTrayer(const QRect& g)
    {
        const QString tree = WindowTree();
        // Locates trayer's panel window in xwininfo's tree; without it nothing counts as embedded.
        const qsizetype panel = tree.indexOf("\"panel\": (\"panel\" \"trayer\")");
        if (panel < 0)
            return false;
        // xwininfo prints size, relative offset and absolute place; for example a 22 by 22 icon at
        // 990, 744 gives "22x22+0+0  +990+744", searched only from the panel's entry onward.
        const QString place = QStringLiteral("%1x%2+0+0  +%3+%4").arg(g.width()).arg(g.height()).arg(g.x()).arg(g.y());
        return tree.indexOf(place, panel) > panel;
    }

    QMenu menu;
    QAction* mnuShow = nullptr;
    QAction* mnuExit = nullptr;
    std::unique_ptr<TNotificationIcon> icon;
    TTrayShell* tray = nullptr;
};

}  // namespace

TEST_F(TrayTest, IconIsEmbeddedWithItsTooltip)
{
    const QRect geometry = WaitForEmbedded();
    // On failure the message shows where the icon claims to be and the whole window tree.
    ASSERT_GT(geometry.width(), 0) << "the tray host never embedded the icon; the icon is at "
                                   << icon->Shell().IconGeometry().x() << "," << icon->Shell().IconGeometry().y()
                                   << "\n"
                                   << WindowTree().toStdString();
    // trayer sits at the bottom right of the 1024 x 768 screen.
    EXPECT_GT(geometry.center().x(), 1024 / 2);
    // The icon's centre must lie in the bottom 40 pixels of the screen.
    EXPECT_GT(geometry.center().y(), 768 - 40);
    ASSERT_NE(tray->Tray(), nullptr);
    EXPECT_EQ(tray->Tray()->toolTip(), "Skywren by Varrow");
    EXPECT_TRUE(tray->Tray()->isVisible());

    // Active false takes it out of the tray, true puts it back.
    icon->SetActive(false);
    // qWaitFor runs events until the icon is hidden, for at most 5 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tray->Tray()->isVisible(); }, 5000));
    icon->SetActive(true);
    EXPECT_GT(WaitForEmbedded().width(), 0);
}

TEST_F(TrayTest, RightClickOpensTheMenuAtTheCursorAndExitRuns)
{
    const QRect geometry = WaitForEmbedded();
    ASSERT_GT(geometry.width(), 0) << "the tray host never embedded the icon; the icon is at "
                                   << icon->Shell().IconGeometry().x() << "," << icon->Shell().IconGeometry().y()
                                   << "\n"
                                   << WindowTree().toStdString();
    std::vector<std::string> log;
    // The log records presses and releases; no "Click" is expected, since a right click opens the
    // menu instead.
    icon->OnMouseDown = [&log](QObject*, TMouseButton b, TShiftState, int, int) {
        log.push_back(b == TMouseButton::mbRight ? "Down R" : "Down");
    };
    icon->OnMouseUp = [&log](QObject*, TMouseButton b, TShiftState, int, int) {
        log.push_back(b == TMouseButton::mbRight ? "Up R" : "Up");
    };
    icon->OnClick = [&log](QObject*, TMouseButton, TShiftState, int, int) { log.push_back("Click"); };
    bool exitRan = false;
    QObject::connect(mnuExit, &QAction::triggered, [&] { exitRan = true; });

    // While the menu's own loop runs: note it, take the screenshot, then click "E&xit".
    QPoint menuAt;
    QTimer watch;
    int seenTicks = 0;
    // The popup runs its own nested event loop, and this 20 ms timer still fires inside it. The
    // first tick with the menu up logs "menu" and keeps its position; the tenth, about 200 ms
    // later, takes the screenshot and sends a real click on "E&xit".
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* popup = QApplication::activePopupWidget();
        if (popup != &menu || !popup->isVisible())
            return;
        if (++seenTicks == 1) {
            log.push_back("menu");
            menuAt = popup->pos();
        }
        if (seenTicks == 10) {  // painted by now
            watch.stop();
            Screenshot("tray-menu.png");
            // actionGeometry is in the menu's coordinates, so its centre is mapped to screen
            // coordinates for xdotool.
            const QPoint exitAt = menu.mapToGlobal(menu.actionGeometry(mnuExit).center());
            QProcess::startDetached(
                "xdotool", {"mousemove", QString::number(exitAt.x()), QString::number(exitAt.y()), "click", "1"});
        }
    });
    watch.start(20);

    const QPoint at = geometry.center();
    Xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
    // The right click is started detached, so this thread does not wait for xdotool and goes
    // straight into qWaitFor.
    QProcess::startDetached("xdotool", {"click", "3"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return exitRan; }, 10000));
    watch.stop();
    // The menu comes up on the press, before the release is reported, so "menu" lies between the
    // two.
    EXPECT_THAT(log, ElementsAre("Down R", "menu", "Up R"));
    // Opened at the cursor; the menu may be moved up to stay on the screen.
    EXPECT_EQ(menuAt.x(), std::min(at.x(), 1024 - menu.width()));
    EXPECT_FALSE(menu.isVisible());
}

TEST_F(TrayTest, DoubleClickRunsTheDefaultItem)
{
    const QRect geometry = WaitForEmbedded();
    ASSERT_GT(geometry.width(), 0) << "the tray host never embedded the icon; the icon is at "
                                   << icon->Shell().IconGeometry().x() << "," << icon->Shell().IconGeometry().y()
                                   << "\n"
                                   << WindowTree().toStdString();
    int shows = 0;
    int dblClicks = 0;
    QObject::connect(mnuShow, &QAction::triggered, [&] { ++shows; });
    icon->OnDblClick = [&](QObject*) { ++dblClicks; };
    const QPoint at = geometry.center();
    Xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
    // Two left clicks 60 ms apart make one double click; it must trigger the default item exactly
    // once and must not reach OnDblClick.
    Xdotool({"click", "--repeat", "2", "--delay", "60", "1"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return shows > 0; }, 10000));
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(dblClicks, 0);
}

TEST_F(TrayTest, OwnBalloonPointsAtTheIconOnScreen)
{
    // With a notification service the shell shows the balloon, and no own balloon would come up to
    // check.
    if (NotificationServiceRunning())
        GTEST_SKIP() << "a notification service runs: the shell draws the balloon";
    const QRect geometry = WaitForEmbedded();
    ASSERT_GT(geometry.width(), 0) << "the tray host never embedded the icon; the icon is at "
                                   << icon->Shell().IconGeometry().x() << "," << icon->Shell().IconGeometry().y()
                                   << "\n"
                                   << WindowTree().toStdString();
    // Kind 0 with timeout 1; the own balloon is then expected to last 10000 ms.
    icon->ShowBalloonHint("You've got mail !", "Skywren", 0, 1);
    // No service answers the notice on this bus: the refusal brings up the own balloon.
    ASSERT_TRUE(QTest::qWaitFor([] { return !TBalloonHint::Running().empty(); }, 10000));
    ASSERT_EQ(TBalloonHint::Running().size(), 1u);
    const TBalloonHint* balloon = TBalloonHint::Running().front();
    // The balloon's point is 10 pixels right of the icon's left edge, at its top.
    EXPECT_EQ(balloon->X, geometry.left() + 10);
    EXPECT_EQ(balloon->Y, geometry.top());
    EXPECT_EQ(balloon->Duration, 10000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return balloon->HintWindow && balloon->HintWindow->isVisible(); }, 5000));
    // Exposed is not yet painted, hence the further 200 ms before grabbing the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(balloon->HintWindow));
    QTest::qWait(200);
    const QRect g = balloon->HintWindow->geometry();
    EXPECT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(g));
    Screenshot("own-balloon.png");

    // On screen: the frame is black, the cut-off corner is not the balloon's.
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    // A third of the way down the left edge is the black frame; the top-left pixel lies in the
    // cut-off corner, and 5 pixels in from the edge is the ToolTipBase fill.
    EXPECT_EQ(QColor(screen.pixel(g.left(), g.top() + g.height() / 3)), QColor(Qt::black));
    const QColor background = balloon->HintWindow->palette().color(QPalette::ToolTipBase);
    EXPECT_NE(QColor(screen.pixel(g.left(), g.top())), background);
    EXPECT_EQ(QColor(screen.pixel(g.left() + 5, g.top() + g.height() / 3)), background);
}

TEST_F(DesktopTest, OwnBalloonWithoutATrayPointsAtTheScreenCorner)
{
    if (NotificationServiceRunning())
        GTEST_SKIP() << "a notification service runs: the shell draws the balloon";
    // Without a tray host the icon has no place on screen, so the balloon aims at the screen
    // corner.
    if (qEnvironmentVariable("SKYWREN_TRAY") == "1")
        GTEST_SKIP() << "a tray host runs";
    TNotificationIcon icon;
    icon.SetIcon(EnvelopeIcon());
    icon.ShowBalloonHint("You've got mail !", "Skywren", 0, 1);
    ASSERT_TRUE(QTest::qWaitFor([] { return !TBalloonHint::Running().empty(); }, 10000));
    ASSERT_EQ(TBalloonHint::Running().size(), 1u);
    const TBalloonHint* balloon = TBalloonHint::Running().front();
    ASSERT_TRUE(QTest::qWaitFor([&] { return balloon->HintWindow && balloon->HintWindow->isVisible(); }, 5000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(balloon->HintWindow));
    QTest::qWait(200);
    const QRect g = balloon->HintWindow->geometry();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The tail's tip would be on the corner; the window is kept inside the screen instead.
    EXPECT_EQ(g.right(), area.right());
    EXPECT_EQ(g.bottom(), area.bottom());
    Screenshot("own-balloon-corner.png");
}

TEST_F(DesktopTest, ShellBalloonReachesTheNotificationService)
{
    const QString logPath = qEnvironmentVariable("SKYWREN_NOTIFY_LOG");
    if (logPath.isEmpty())
        GTEST_SKIP() << "needs a notification service (desktop_session.sh --notifications)";
    ASSERT_TRUE(NotificationServiceRunning());
    TNotificationIcon icon;
    icon.SetIcon(EnvelopeIcon());
    // Kind 1 and timeout 30, with '<', '>' and '&' in the text to check the escaping.
    icon.ShowBalloonHint("You've got <b>mail</b> & more !", "Skywren", 1, 30);

    QStringList lines;
    (void)QTest::qWaitFor(
        [&] {
            QFile file(logPath);
            if (file.open(QIODevice::ReadOnly))
                lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
            return !lines.isEmpty();
        },
        10000);
    ASSERT_EQ(lines.size(), 1);
    QTest::qWait(200);
    // After the 200 ms wait an own balloon, had the notice been refused, would already be up.
    EXPECT_TRUE(TBalloonHint::Running().empty());  // the service showed it: no own balloon
    // The service's log line holds fields split by '|', the first three compared below.
    const QStringList fields = lines[0].split('|');
    ASSERT_GE(fields.size(), 3);
    EXPECT_EQ(fields[0], "Skywren");
    EXPECT_EQ(fields[1], "Skywren");
    // The service reads markup: the text arrives escaped and is shown as typed.
    EXPECT_EQ(fields[2], "You've got &lt;b&gt;mail&lt;/b&gt; &amp; more !");
    Screenshot("shell-balloon.png");
}
