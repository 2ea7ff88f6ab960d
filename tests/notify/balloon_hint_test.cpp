// The program's own balloon: its size, shape, placement, picture and lifetime.

#include "notify/balloon_hint.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace skywren;

namespace {

// The title is measured in a bold copy of the window font, so width checks must use the same font.
QFont Bold(QFont f)
{
    f.setBold(true);
    return f;
}

// The primary screen's full geometry is the desktop the balloon is expected to stay inside.
QRect Desktop()
{
    return QGuiApplication::primaryScreen()->geometry();
}

// Saves a picture for review when SKYWREN_SCREENSHOT_DIR names a folder.
void SaveForReview(const QImage& image, const QString& name)
{
    // Pictures are written only when the variable names a folder; otherwise the test saves
    // nothing.
    const QString dir = qEnvironmentVariable("SKYWREN_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        image.save(QDir(dir).filePath(name));
}

class BalloonHintTest : public ::testing::Test {
protected:
    // Cancelling every balloon after each test keeps a balloon started by one test from outliving
    // it.
    void TearDown() override { TBalloonHint::CancelAll(); }
};

}  // namespace

// CalcHintRect returns a rect at the origin. Its width is the larger of the bold title plus 22 and
// the wrapped text, plus 26. For a 100-pixel title over the text "Hi", that is 100 + 22 + 26 =
// 148.
TEST_F(BalloonHintTest, TitleWiderThanTheTextSetsTheWidth)
{
    TBalloonHintWindow window;
    const TBalloonHintData data{"A title much wider than its text", 0};
    const QRect r = window.CalcHintRect(1000, "Hi", &data);
    const QFontMetrics plain(window.font());
    EXPECT_EQ(r.topLeft(), QPoint(0, 0));
    EXPECT_EQ(r.width(), QFontMetrics(Bold(window.font())).horizontalAdvance(data.Title) + 22 + 26);
    EXPECT_EQ(r.height(), plain.height() + 34 + plain.height() + 20);  // one text line, the title band

    // Without data the title is empty, but its 22 pixels still count against a short text.
    const QRect bare = window.CalcHintRect(1000, "Hi", nullptr);
    // Text wraps inside maxWidth less 20, which is 980 here, so "Hi" stays on one line.
    const int textWidth = plain.boundingRect(QRect(0, 0, 980, 0), Qt::TextWordWrap, "Hi").width();
    EXPECT_EQ(bare.width(), std::max(textWidth, 22) + 26);
    const QRect wide = window.CalcHintRect(1000, "A text wider than twenty-two pixels", nullptr);
    EXPECT_EQ(wide.width(),
              plain.boundingRect(QRect(0, 0, 980, 0), Qt::TextWordWrap, "A text wider than twenty-two pixels").width() +
                  26);
}

// With a 300-pixel limit the text wraps at 280, so the balloon is at most 280 + 26 wide. Its line
// count is the extra height over a one-line balloon divided by the line spacing, plus one.
TEST_F(BalloonHintTest, TextWiderThanTheScreenLessTwentyWraps)
{
    TBalloonHintWindow window;
    const TBalloonHintData data{"Skywren", 0};
    const QFontMetrics plain(window.font());
    QString text;
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("word%1 ").arg(i);
    const int maxWidth = 300;
    ASSERT_GT(plain.horizontalAdvance(text), maxWidth - 20);

    const QRect oneLine = window.CalcHintRect(maxWidth, "word0", &data);
    const QRect r = window.CalcHintRect(maxWidth, text, &data);
    EXPECT_LE(r.width(), maxWidth - 20 + 26);
    EXPECT_GT(r.width(), (maxWidth - 20) / 2);
    const int lines = (r.height() - oneLine.height()) / plain.lineSpacing() + 1;
    EXPECT_GE(lines, 3);
    EXPECT_GT(r.height(), oneLine.height() + 2 * plain.height() - 4);
}

TEST_F(BalloonHintTest, ShapeIsARoundedBodyWithATailAtTheBottomRight)
{
    TBalloonHintWindow window;
    const TBalloonHintData data{"Skywren", 0};
    const QRect r = window.CalcHintRect(Desktop().width(), "You've got mail !", &data).translated(100, 100);
    window.ActivateHintData(r, "You've got mail !", &data);
    const int w = r.width(), h = r.height();

    // ActivateHintData builds one region, a rounded body over a 15-pixel band holding a tail near
    // the bottom right. It is used as the frame, as the window region and as the widget mask
    // alike. The probes check that the corners fall outside and the tail's point reaches close to
    // the bottom edge.
    EXPECT_EQ(window.WindowRegion, window.FrameRegion);
    EXPECT_EQ(window.mask(), window.WindowRegion);
    EXPECT_TRUE(window.WindowRegion.contains(QPoint(w / 2, (h - 15) / 2)));  // body
    EXPECT_TRUE(window.WindowRegion.contains(QPoint(5, 5)));
    EXPECT_FALSE(window.WindowRegion.contains(QPoint(0, 0)));  // rounded corner
    EXPECT_FALSE(window.WindowRegion.contains(QPoint(w - 1, 0)));
    EXPECT_FALSE(window.WindowRegion.contains(QPoint(5, h - 8)));       // below the body, left of the tail
    EXPECT_TRUE(window.WindowRegion.contains(QPoint(w - 17, h - 10)));  // the tail
    EXPECT_TRUE(window.WindowRegion.contains(QPoint(w - 16, h - 2)));   // near its tip
    EXPECT_FALSE(window.WindowRegion.contains(QPoint(w - 10, h - 5)));  // right of the tail
    EXPECT_FALSE(window.WindowRegion.contains(QPoint(w - 30, h - 2)));  // left of the tail

    // Shown where asked, 4 pixels taller, caption set, title and kind taken from the data.
    EXPECT_TRUE(window.isVisible());
    // The window is shown 4 pixels taller than the rect it was given, at the rect's top left.
    EXPECT_EQ(window.geometry(), QRect(r.topLeft(), QSize(w, h + 4)));
    EXPECT_EQ(window.Caption(), "You've got mail !");
    EXPECT_EQ(window.Title, "Skywren");

    // ActivateHint carries no data, so it clears the title and resets the kind left over from the
    // call before.
    window.ActivateHint(r, "plain");
    EXPECT_TRUE(window.Title.isEmpty());
    EXPECT_EQ(window.Kind, 0);
}

// A rect that sticks out is shifted only, never resized, until the whole window lies on the
// desktop, including its extra 4 pixels. Past the bottom edge, for example, y becomes bottom + 1 -
// (height + 4).
TEST_F(BalloonHintTest, ABalloonStickingOutIsMovedInsideTheDesktop)
{
    const QRect desk = Desktop();
    struct Case {
        const char* name;
        QPoint at;
        QPoint expected;
    };
    TBalloonHintWindow probe;
    const QSize size = probe.CalcHintRect(desk.width(), "You've got mail !", nullptr).size();
    const Case cases[] = {
        {"past the right edge", {desk.right() - 40, 200}, {desk.right() + 1 - size.width(), 200}},
        {"past the bottom edge", {200, desk.bottom() - 10}, {200, desk.bottom() + 1 - (size.height() + 4)}},
        {"left of the desktop", {desk.left() - 30, 200}, {desk.left(), 200}},
        {"above the desktop", {200, desk.top() - 50}, {200, desk.top()}},
        {"inside", {200, 200}, {200, 200}},
    };
    for (const Case& c : cases) {
        TBalloonHintWindow window;
        window.ActivateHint(QRect(c.at, size), "You've got mail !");
        EXPECT_EQ(window.pos(), c.expected) << c.name;
        EXPECT_EQ(window.size(), QSize(size.width(), size.height() + 4)) << c.name;
        EXPECT_TRUE(desk.contains(window.geometry())) << c.name;
    }
}

// The kind picks the picture: 0 gives info, 1 warning and 2 error. Any other value, 9 here, draws
// nothing, so the 16 by 16 square at (10, 10) must be bare background.
TEST_F(BalloonHintTest, PaintsFramePictureTitleAndText)
{
    struct Case {
        std::uint8_t kind;
        const char* file;
    };
    for (const Case& c : {Case{0, "balloon-info.png"}, Case{1, "balloon-warning.png"}, Case{2, "balloon-error.png"},
                          Case{9, "balloon-none.png"}}) {
        TBalloonHintWindow window;
        ASSERT_FALSE(window.InfoImage.isNull());
        ASSERT_EQ(window.WarningImage.size(), QSize(16, 16));
        ASSERT_EQ(window.ErrorImage.size(), QSize(16, 16));
        const TBalloonHintData data{"Skywren", c.kind};
        const QRect r = window.CalcHintRect(Desktop().width(), "You've got mail !", &data).translated(50, 50);
        window.ActivateHintData(r, "You've got mail !", &data);
        // The grab is converted to RGB32 so each pixel compares as an opaque colour against the
        // palette background.
        const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        SaveForReview(shot, c.file);

        const QColor background = QToolTip::palette().color(QPalette::ToolTipBase);
        // The frame: black on the left edge of the body, background just inside it.
        EXPECT_EQ(QColor(shot.pixel(0, r.height() / 3)), QColor(Qt::black));
        EXPECT_EQ(QColor(shot.pixel(r.width() / 2, 0)), QColor(Qt::black));
        EXPECT_EQ(QColor(shot.pixel(3, r.height() / 3)), background);

        // The picture at (10, 10), as the window's own image drawn on the background.
        QImage expected(16, 16, QImage::Format_RGB32);
        expected.fill(background);
        const QPixmap* picture = c.kind == 0   ? &window.InfoImage
                                 : c.kind == 1 ? &window.WarningImage
                                 : c.kind == 2 ? &window.ErrorImage
                                               : nullptr;
        if (picture) {
            QPainter p(&expected);
            p.drawPixmap(0, 0, *picture);
        }
        // The picture area must match pixel for pixel the window's own image drawn over the
        // background.
        EXPECT_EQ(shot.copy(10, 10, 16, 16), expected) << int(c.kind);

        // Title and text leave ink where they are drawn.
        auto inked = [&](QRect area) {
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    if (QColor(shot.pixel(x, y)) != background)
                        return true;
            return false;
        };
        // The title starts at x 32, right of the picture, and the text starts below the title band
        // at y 2 + line height + 20. The small square just above the text must stay blank.
        const int xh = QFontMetrics(window.font()).height();
        EXPECT_TRUE(inked(QRect(32, 8, 40, 20)));               // title
        EXPECT_TRUE(inked(QRect(12, 2 + xh + 20, 60, xh)));     // first text line
        EXPECT_FALSE(inked(QRect(28, 2 + xh + 20 - 6, 4, 4)));  // between the two
    }
}

// TBalloonHint starts with a duration of 10000 ms and kind 0, and does not run until Start is
// called. Once started it shows a window with its own title and kind. After Duration the balloon
// deletes itself and its window, which the QPointers observe, and it leaves the Running list.
TEST_F(BalloonHintTest, WorkerShowsTheWindowAtTheIconForItsDurationThenFreesEverything)
{
    auto* balloon = new TBalloonHint;
    EXPECT_EQ(balloon->Duration, 10000);
    EXPECT_EQ(balloon->Kind, 0);
    EXPECT_FALSE(balloon->isRunning());  // constructed, not started
    QPointer<TBalloonHint> alive(balloon);
    balloon->Title = "Skywren";
    balloon->Text = "You've got mail !";
    balloon->Kind = 1;
    balloon->Duration = 300;
    balloon->X = 400;
    balloon->Y = 300;
    QElapsedTimer clock;
    clock.start();
    balloon->Start();

    ASSERT_TRUE(QTest::qWaitFor([&] { return alive && alive->HintWindow && alive->HintWindow->isVisible(); }, 5000));
    QPointer<TBalloonHintWindow> window(balloon->HintWindow);
    EXPECT_EQ(window->Kind, 1);
    EXPECT_EQ(window->Title, "Skywren");
    // The tail's tip, 15 pixels from the right edge at the bottom of the shape, is on (X, Y + 4).
    const QRect g = window->geometry();
    // Placement works back from the tip: left + width - 15 = X, and the shape's bottom, height
    // less the 4 extra pixels, sits at Y + 4, so 304 for Y 300.
    EXPECT_EQ(g.left() + g.width() - 15, 400);
    EXPECT_EQ(g.top() + (g.height() - 4), 304);

    // The wait can take up to 10 s for deletion, and the elapsed time shows the balloon lived at
    // least its 300 ms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alive; }, 10000));
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(TBalloonHint::Running().empty());
}

// Three balloons are set for 60 s each. CancelAll must end them in well under 5 s, and each object
// is already deleted when it returns. A balloon cancelled right after Start is checked by window
// object name, once events have run, to show it never made a window.
TEST_F(BalloonHintTest, CancelAllEndsBalloonsThatWaitWithoutBlocking)
{
    std::vector<QPointer<TBalloonHint>> balloons;
    for (int i = 0; i < 3; ++i) {
        auto* b = new TBalloonHint;
        b->Duration = 60000;
        b->X = 300 + 40 * i;
        b->Y = 300;
        b->Start();
        balloons.emplace_back(b);
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (auto& b : balloons)
                if (!b || !b->HintWindow)
                    return false;
            return true;
        },
        5000));
    QElapsedTimer clock;
    clock.start();
    TBalloonHint::CancelAll();
    EXPECT_LT(clock.elapsed(), 5000);
    for (auto& b : balloons)
        EXPECT_TRUE(b.isNull());
    // A balloon cancelled before its window was made never makes one.
    auto* early = new TBalloonHint;
    early->Start();
    TBalloonHint::CancelAll();
    QCoreApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_NE(w->objectName(), "BalloonHintWindow");
}
