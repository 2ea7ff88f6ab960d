// The hyperlink label: its hint rules, its fonts under the mouse, and which mouse actions
// open its link. Opening goes through the desktop hook, so no program is started.

#include "about/url_label.h"
#include "platform/desktop.h"
#include "support/recording_messages.h"

#include <QAccessible>
#include <QDir>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QImage>
#include <QTest>
#include <QToolTip>
#include <QWindow>
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace skywren {
namespace {

// Replaces the desktop's OpenUrl hook with a recorder, so a jump writes "open <url>" into the same
// log as the label's four events and starts no program. Tests can then compare the order of events
// and the open in one vector.
class UrlLabelTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The URL goes into the log before the throw, so the open is recorded even when
        // throwOnOpen is set. The cursor is sampled on each call, so busyWhileOpening holds only
        // the state seen during the latest open.
        Desktop().OpenUrl = [this](const QUrl& url) {
            log.push_back("open " + url.toString().toStdString());
            // The busy cursor is up while the desktop works.
            const QCursor* cursor = QGuiApplication::overrideCursor();
            busyWhileOpening = cursor && cursor->shape() == Qt::WaitCursor;
            if (throwOnOpen)
                throw std::runtime_error("no desktop");
            return openResult;
        };
        // At 120 wide, clicks at (5, 5) fall inside the label, while a release at x 500 falls
        // outside it.
        label.resize(120, 20);
        // Each handler goes through Record, so every event is also checked for its sender.
        label.OnClick = [this](QObject* sender) { Record("click", sender); };
        label.OnDblClick = [this](QObject* sender) { Record("dblclick", sender); };
        label.OnBeforeJumpToURL = [this](QObject* sender) { Record("before", sender); };
        label.OnAfterJumpToURL = [this](QObject* sender) { Record("after", sender); };
    }
    // The hook captures this fixture, which is destroyed after the test, so the desktop hooks are
    // reset here.
    void TearDown() override { ResetDesktop(); }

    // Fails, naming the event, if any event is raised with a sender other than the label itself.
    void Record(const std::string& what, QObject* sender)
    {
        EXPECT_EQ(sender, &label) << what;
        log.push_back(what);
    }

    // FailureToOpenIsSilent reads its shown list to prove that no message box came up.
    test::RecordingMessages messages;
    TUrlLabel label;
    std::vector<std::string> log;
    // The value the recording hook returns; false makes the desktop report a failed open.
    bool openResult = true;
    bool throwOnOpen = false;
    bool busyWhileOpening = false;
};

using Log = std::vector<std::string>;

// A label as constructed, with nothing set.
TEST_F(UrlLabelTest, StartsAsALinkWithTheHandCursor)
{
    EXPECT_EQ(label.HintMode(), hmUseURL);
    EXPECT_EQ(label.JumpMode, jmJumpOnClick);
    EXPECT_TRUE(label.URL().isEmpty());
    EXPECT_TRUE(label.ShowHint);
    EXPECT_TRUE(label.AutoSize());
    EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(label.ActiveFont().Font.underline());
    EXPECT_FALSE(label.Active());
}

// The hint after a sequence of settings, for each mode, with and without a handler that
// rewrites it.
TEST_F(UrlLabelTest, HintFollowsTheModeTable)
{
    // One row of the mode table; expected is what both Hint() and the tool tip must read after the
    // URL and the caption are set.
    struct Case {
        const char* name;
        THintMode mode;
        bool rewrite;  // an OnHintChange handler puts "<" ">" round the text
        QString url;
        QString caption;
        QString expected;
    };
    const Case cases[] = {
        {"url", hmUseURL, false, "mailto:a@b.c", "Write to us", "mailto:a@b.c"},
        {"url rewritten", hmUseURL, true, "mailto:a@b.c", "Write to us", "<mailto:a@b.c>"},
        {"caption", hmUseCaption, false, "mailto:a@b.c", "Write to us", "Write to us"},
        {"caption rewritten", hmUseCaption, true, "mailto:a@b.c", "Write to us", "<Write to us>"},
        {"none keeps the hint", hmNone, false, "mailto:a@b.c", "Write to us", "kept"},
        {"none ignores the handler", hmNone, true, "mailto:a@b.c", "Write to us", "kept"},
    };
    // A fresh link for each case, so no hint or handler carries over from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TUrlLabel link;
        link.SetHintMode(c.mode);
        // The hint is set before the URL and the caption, so the hmNone rows can show that neither
        // setter replaces it.
        link.SetHint("kept");
        int calls = 0;
        // The handler is installed after SetHint, so calls counts only the URL and caption
        // updates.
        if (c.rewrite)
            link.OnHintChange = [&](QObject* sender, QString& hint) {
                EXPECT_EQ(sender, &link);
                ++calls;
                hint = "<" + hint + ">";
            };
        link.SetURL(c.url);
        link.SetCaption(c.caption);
        EXPECT_EQ(link.Hint(), c.expected);
        // The hint is also set as the widget's tool tip.
        EXPECT_EQ(link.toolTip(), c.expected);
        // Both the URL and the caption change update the hint in either mode.
        if (c.rewrite) {
            EXPECT_EQ(calls, c.mode == hmNone ? 0 : 2);
        }
    }
}

// In caption mode the hint follows the text; back in URL mode a new caption leaves the URL as the
// hint.
TEST_F(UrlLabelTest, CaptionChangesTheHintOnlyInCaptionMode)
{
    label.SetHintMode(hmUseCaption);
    label.SetCaption("first");
    EXPECT_EQ(label.Hint(), "first");
    label.setText("second");  // the plain Qt way of changing the text counts as well
    EXPECT_EQ(label.Hint(), "second");

    label.SetHintMode(hmUseURL);
    label.SetURL("https://example.org/");
    label.SetCaption("third");
    EXPECT_EQ(label.Hint(), "https://example.org/");
}

// The handler added after the first SetURL appends "!" on the second, identical call. So an
// unchanged URL does not skip the hint update.
TEST_F(UrlLabelTest, SettingTheSameUrlStillUpdatesTheHint)
{
    label.SetURL("mailto:x@y.z");
    QString suffix = "!";
    label.OnHintChange = [&](QObject*, QString& hint) { hint += suffix; };
    label.SetURL("mailto:x@y.z");
    EXPECT_EQ(label.Hint(), "mailto:x@y.z!");
}

// The handler reads HintMode() while it runs: seeing hmUseURL proves it fires before the new mode
// is stored. Setting the current mode again fires nothing.
TEST_F(UrlLabelTest, HintModeChangeFiresBeforeTheChangeAndOnlyOnARealOne)
{
    label.SetURL("mailto:x@y.z");
    label.SetCaption("Mail me");
    std::vector<THintMode> seen;  // the mode in force when the event fires
    label.OnHintModeChange = [&](QObject* sender) {
        EXPECT_EQ(sender, &label);
        seen.push_back(label.HintMode());
    };

    label.SetHintMode(hmUseURL);  // already the mode
    EXPECT_TRUE(seen.empty());

    label.SetHintMode(hmUseCaption);
    EXPECT_EQ(seen, std::vector<THintMode>{hmUseURL});
    EXPECT_EQ(label.Hint(), "Mail me");

    label.SetHintMode(hmUseCaption);
    EXPECT_EQ(seen.size(), 1u);
}

// SetActiveFont copies into the label's own object, so its address stays the one held. A null
// pointer throws EUrlControls and leaves the earlier italic, dark red font in place.
TEST_F(UrlLabelTest, ActiveFontIsCopiedAndNeverMissing)
{
    TFont* held = &label.ActiveFont();
    TFont wanted{QFont("Serif", 14), QColor(128, 0, 0)};
    wanted.Font.setItalic(true);
    label.SetActiveFont(&wanted);
    EXPECT_EQ(&label.ActiveFont(), held);  // still the label's own object
    EXPECT_EQ(label.ActiveFont(), wanted);
    wanted.Color = Qt::green;  // the copy does not follow the original
    EXPECT_EQ(label.ActiveFont().Color, QColor(128, 0, 0));

    // Passing the label's own object back copies it onto itself, with no change.
    label.SetActiveFont(held);  // itself: nothing happens
    EXPECT_EQ(label.ActiveFont().Color, QColor(128, 0, 0));

    try {
        label.SetActiveFont(nullptr);
        FAIL() << "no error for a missing font";
    } catch (const EUrlControls& error) {
        EXPECT_STREQ(error.what(), "Font property can not be Nil");
    }
    EXPECT_EQ(label.ActiveFont().Color, QColor(128, 0, 0));
    EXPECT_TRUE(label.ActiveFont().Font.italic());
}

// Sends the enter event straight to the widget at (2, 2), so the label need not be shown.
void Enter(QWidget& widget)
{
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), widget.mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(&widget, &enter);
}

// A bare Leave event, sent the same way as Enter.
void Leave(QWidget& widget)
{
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&widget, &leave);
}

// The normal font is 8-point bold dark blue and the active one 10-point dark red, so the two can
// be told apart after each swap.
TEST_F(UrlLabelTest, MouseOverSwapsToTheActiveFontAndBack)
{
    TFont normal{QFont("Sans Serif", 8), QColor(0, 0, 128)};
    normal.Font.setBold(true);
    label.SetFont(normal);
    TFont active{QFont("Sans Serif", 10), QColor(128, 0, 0)};
    label.SetActiveFont(&active);

    Enter(label);
    EXPECT_TRUE(label.Active());
    EXPECT_EQ(label.Font(), active);
    // Entering also sets the foreground colour in the palette, not just the font.
    EXPECT_EQ(label.palette().color(label.foregroundRole()), QColor(128, 0, 0));
    EXPECT_EQ(label.NormalFont(), normal);

    // A repeated enter must not take the active font for the normal one.
    Enter(label);
    // Had the second enter saved the current font as normal, this leave would restore the 10-point
    // dark red font instead of the 8-point bold one.
    Leave(label);
    EXPECT_FALSE(label.Active());
    EXPECT_EQ(label.Font(), normal);

    // A leave with no enter before it changes nothing.
    Leave(label);
    EXPECT_EQ(label.Font(), normal);
}

// Which mouse actions fire what, by JumpMode.
TEST_F(UrlLabelTest, ClicksOpenTheLinkByJumpMode)
{
    // In jmJumpOnClick, a double click opens only on its first click; the double click event
    // follows without a second open. In jmJumpOnDblClick, the open follows "dblclick".
    struct Case {
        const char* name;
        TJumpMode mode;
        bool doubleClick;
        Log expected;
    };
    const Case cases[] = {
        {"click opens", jmJumpOnClick, false, {"click", "before", "open mailto:x@y.z", "after"}},
        {"double click opens once", jmJumpOnClick, true, {"click", "before", "open mailto:x@y.z", "after", "dblclick"}},
        {"click only clicks", jmJumpOnDblClick, false, {"click"}},
        {"double click opens", jmJumpOnDblClick, true, {"click", "dblclick", "before", "open mailto:x@y.z", "after"}},
    };
    label.SetURL("mailto:x@y.z");
    // Through the window, so that a double click comes as the desktop delivers it:
    // press, release, press, double click, release.
    label.show();
    // The label has a window handle only once shown; events sent through it go through Qt's
    // window-level delivery.
    QWindow* window = label.windowHandle();
    ASSERT_NE(window, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        label.JumpMode = c.mode;
        if (c.doubleClick)
            QTest::mouseDClick(window, Qt::LeftButton, {}, QPoint(5, 5));
        else
            QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(log, c.expected);
    }
    // This is the cursor seen by the last open in the loop (the "double click opens" case). The
    // null override afterwards shows the wait cursor was taken down.
    EXPECT_TRUE(busyWhileOpening);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A right click, and a left press at (5, 5) released at x 500 beyond the 120-wide label, both log
// nothing.
TEST_F(UrlLabelTest, OtherButtonsAndReleasesOutsideDoNotClick)
{
    label.SetURL("mailto:x@y.z");
    QTest::mouseClick(&label, Qt::RightButton, {}, QPoint(5, 5));
    QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(500, 5));
    EXPECT_TRUE(log.empty());
}

// With no URL set, the before and after events still fire, but the desktop hook is not called: no
// "open" entry.
TEST_F(UrlLabelTest, EmptyUrlFiresBothJumpEventsAndOpensNothing)
{
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(log, (Log{"click", "before", "after"}));
}

// The desktop answers false; "after" still fires, no message box is recorded and the busy cursor
// is removed.
TEST_F(UrlLabelTest, FailureToOpenIsSilent)
{
    openResult = false;
    label.SetURL("nosuchscheme:whatever");
    label.JumpToURL();
    EXPECT_EQ(log, (Log{"before", "open nosuchscheme:whatever", "after"}));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The exception leaves JumpToURL, yet "after" is logged and the cursor restored. So that cleanup
// also runs when the stack unwinds.
TEST_F(UrlLabelTest, AfterJumpFiresAndTheCursorComesBackWhenOpeningThrows)
{
    throwOnOpen = true;
    label.SetURL("https://example.org/");
    EXPECT_THROW(label.JumpToURL(), std::runtime_error);
    EXPECT_EQ(log, (Log{"before", "open https://example.org/", "after"}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A bare name is resolved against QDir::current() at the time of the jump. log[1] is the entry
// between "before" and "after"; the size check guards that index.
TEST_F(UrlLabelTest, TextWithoutSchemeOpensAsAFileOfTheWorkingFolder)
{
    label.SetURL("readme.txt");
    label.JumpToURL();
    ASSERT_EQ(log.size(), 3u);
    const QString expected = QUrl::fromLocalFile(QDir::current().absoluteFilePath("readme.txt")).toString();
    EXPECT_EQ(log[1], "open " + expected.toStdString());
}

TEST_F(UrlLabelTest, AmpersandIsShownItself)
{
    // A mnemonic would drop the "&" from the text drawn, leaving it narrower.
    label.SetCaption("Tom & Jerry");
    EXPECT_EQ(label.Caption(), "Tom & Jerry");
    // The advance of the whole string, "&" and its blanks included; a label narrower than this has
    // lost a character.
    const int full = QFontMetrics(label.font()).horizontalAdvance("Tom & Jerry");
    EXPECT_GE(label.sizeHint().width(), full);
    EXPECT_GE(label.width(), full);  // auto-sized to it
}

// Read as rich text, "<b>x</b>" would draw one bold "x", narrower than the advance of its raw
// characters.
TEST_F(UrlLabelTest, CaptionIsNeverReadAsMarkup)
{
    label.SetCaption("<b>x</b>");
    const QFontMetrics metrics(label.font());
    EXPECT_GE(label.sizeHint().width(), metrics.horizontalAdvance("<b>x</b>"));
}

TEST_F(UrlLabelTest, HintPopsUpOnlyWhenShowHintIsOn)
{
    label.SetURL("mailto:x@y.z");
    label.show();
    // The tip is hidden before each round, so a tip left from the false round cannot pass the true
    // one. It is hidden again at the end so no tip reaches later tests.
    for (bool show : {false, true}) {
        SCOPED_TRACE(show);
        QToolTip::hideText();
        label.ShowHint = show;
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), label.mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(&label, &help);
        EXPECT_EQ(QToolTip::isVisible(), show);
        if (show) {
            EXPECT_EQ(QToolTip::text(), "mailto:x@y.z");
        }
    }
    QToolTip::hideText();
}

// The keyboard opens the link in either jump mode (it has no double click); other keys do not.
TEST_F(UrlLabelTest, EnterAndSpaceOpenTheLinkFromTheKeyboard)
{
    // Keys go straight to the label. Return, Space and keypad Enter open the link; "A" and
    // Control+Return open nothing.
    label.SetURL("mailto:x@y.z");
    EXPECT_EQ(label.focusPolicy(), Qt::StrongFocus);
    struct Case {
        TJumpMode mode;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Log expected;
    } cases[] = {
        {jmJumpOnClick, Qt::Key_Return, Qt::NoModifier, {"before", "open mailto:x@y.z", "after"}},
        {jmJumpOnDblClick, Qt::Key_Space, Qt::NoModifier, {"before", "open mailto:x@y.z", "after"}},
        {jmJumpOnClick, Qt::Key_Enter, Qt::KeypadModifier, {"before", "open mailto:x@y.z", "after"}},
        {jmJumpOnClick, Qt::Key_A, Qt::NoModifier, {}},
        {jmJumpOnClick, Qt::Key_Return, Qt::ControlModifier, {}},
    };
    for (const Case& c : cases) {
        log.clear();
        label.JumpMode = c.mode;
        QTest::keyClick(&label, c.key, c.modifiers);
        // Prints the key code on failure to name the case.
        EXPECT_EQ(log, c.expected) << c.key;
    }
}

// A screen reader sees a link named by its caption and described by its target, which it can
// follow.
TEST_F(UrlLabelTest, IsALinkForAScreenReader)
{
    // The press action runs the same jump path as a click, giving the before, open and after
    // entries. An explicit accessible name then replaces the caption-derived one.
    label.SetCaption("x@y.z");
    label.SetURL("mailto:x@y.z");
    QAccessibleInterface* link = QAccessible::queryAccessibleInterface(&label);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->role(), QAccessible::Link);
    EXPECT_EQ(link->text(QAccessible::Name), "x@y.z");
    EXPECT_EQ(link->text(QAccessible::Description), "mailto:x@y.z");
    ASSERT_NE(link->actionInterface(), nullptr);
    ASSERT_TRUE(link->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(log, (Log{"before", "open mailto:x@y.z", "after"}));
    label.setAccessibleName("Mail the author");
    EXPECT_EQ(link->text(QAccessible::Name), "Mail the author");
}

}  // namespace
}  // namespace skywren
