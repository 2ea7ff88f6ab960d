// The notification icon: its calls to the shell, and the events its notifications become.

#include "notify/balloon_hint.h"
#include "notify/fake_shell.h"
#include "notify/notification_icon.h"
#include "notify/tray_shell.h"
#include "platform/exception.h"
#include "support/recording_messages.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace skywren;
using skywren::test::FakeShell;
using skywren::test::FakeShellTest;
using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

// Fills a 16x16 pixmap with one colour, so the resulting icon is never null. The tests use it
// wherever the component must count as having a picture.
QIcon TestIcon(Qt::GlobalColor color = Qt::blue)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// Gives a one-letter tag for the log; "?" is returned only for a value outside the three
// enumerators.
const char* ButtonName(TMouseButton b)
{
    switch (b) {
    case TMouseButton::mbLeft:
        return "L";
    case TMouseButton::mbRight:
        return "R";
    case TMouseButton::mbMiddle:
        return "M";
    }
    return "?";
}

// Appends the flags in a fixed order: left, right, middle, double. Any of Shift, Alt or Ctrl
// collapses into a single "+keys". For example, ssLeft|ssDouble gives "+left+double", and an empty
// state gives "", so a flagless click logs as "Click L@x,y".
std::string ShiftText(TShiftState s)
{
    std::string t;
    if (s & ssLeft)
        t += "+left";
    if (s & ssRight)
        t += "+right";
    if (s & ssMiddle)
        t += "+middle";
    if (s & ssDouble)
        t += "+double";
    if (s & (ssShift | ssAlt | ssCtrl))
        t += "+keys";
    return t;
}

// Writes every event of the icon into `log` as "Event Button+flags@x,y".
void Record(TNotificationIcon& icon, std::vector<std::string>& log)
{
    // Returns a handler that keeps the event name pointer by value and the log by reference, so
    // the log must outlive every event the icon fires.
    auto mouse = [&log](const char* name) {
        return [&log, name](QObject*, TMouseButton b, TShiftState s, int x, int y) {
            log.push_back(std::string(name) + " " + ButtonName(b) + ShiftText(s) + "@" + std::to_string(x) + "," +
                          std::to_string(y));
        };
    };
    icon.OnMouseDown = mouse("Down");
    icon.OnMouseUp = mouse("Up");
    icon.OnClick = mouse("Click");
    // A double click carries no button or position, so it is logged as a bare name.
    icon.OnDblClick = [&log](QObject*) { log.push_back("DblClick"); };
    icon.OnMouseMove = [&log](QObject*, TShiftState s, int x, int y) {
        log.push_back("Move" + ShiftText(s) + "@" + std::to_string(x) + "," + std::to_string(y));
    };
}

// Hands the codes to the icon one at a time, synchronously and in order, just as the shell would
// deliver them.
void Feed(TNotificationIcon& icon, const std::vector<int>& codes)
{
    for (int code : codes)
        icon.HandleNotification(code);
}

// Watches for a popup menu while a modal menu loop runs: calls seen(popup) once one is open,
// then closes it. Gives up after two seconds (closing nothing) so a test cannot hang.
class PopupWatch {
public:
    // Polls every 5 ms from inside whatever event loop is running, including a menu's modal loop,
    // so it must be created before the call that opens the menu. 400 ticks at 5 ms make the
    // two-second limit.
    explicit PopupWatch(std::function<void(QWidget*)> seen) : seen_(std::move(seen))
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                timer_.stop();
                // The callback runs before close(), so it still sees the popup at its shown
                // position. Closing it ends the modal loop and lets the blocked call return.
                seen_(popup);
                popup->close();
            } else if (++ticks_ > 400) {
                timer_.stop();
            }
        });
        timer_.start();
    }

private:
    std::function<void(QWidget*)> seen_;
    QTimer timer_;
    int ticks_ = 0;
};

class NotificationIconTest : public FakeShellTest {
protected:
    void SetUp() override
    {
        FakeShellTest::SetUp();
        // The position is read back rather than assumed, because a platform may not move the
        // cursor where asked. Every expectation compares against what was actually read.
        QCursor::setPos(120, 80);
        cursor = QCursor::pos();
    }
    // Builds the "@x,y" suffix in the same format Record writes, so expected lines can be built as
    // "Down L+left" + At().
    std::string At() const
    {
        // Appends only: GCC 12 at -O3 warns falsely (-Wrestrict) on "literal" + std::string.
        return std::string("@").append(std::to_string(cursor.x())).append(",").append(std::to_string(cursor.y()));
    }

    // The cursor position the icon is expected to report with each mouse event.
    QPoint cursor;
};

}  // namespace

TEST_F(NotificationIconTest, DefaultsKeepTheIconOutUntilLoadedWithAPicture)
{
    TNotificationIcon icon;
    EXPECT_TRUE(icon.Active());
    EXPECT_TRUE(icon.Enabled());
    EXPECT_TRUE(icon.Hint().isEmpty());
    EXPECT_TRUE(icon.Icon().isNull());
    EXPECT_EQ(icon.PopupMenu(), nullptr);
    EXPECT_FALSE(icon.Shown());

    // Loaded with an empty picture: only the removal that every add starts with.
    icon.Loaded();
    // Loading with a null picture issues only the delete that precedes any add. No add follows, so
    // nothing appears.
    EXPECT_THAT(shell->Ops(), ElementsAre("delete"));
    EXPECT_FALSE(icon.Shown());

    // Clearing the recorded calls makes each later expectation see only the calls of the step
    // after it.
    shell->calls.clear();
    icon.SetIcon(TestIcon());
    EXPECT_THAT(shell->Ops(), ElementsAre("delete", "add"));
    EXPECT_TRUE(icon.Shown());
    // The last call is the add, whose data holds what the shell was asked to show.
    const TNotifyIconData& added = shell->calls.back().data;
    EXPECT_EQ(added.Flags, NIF_MESSAGE | NIF_ICON | NIF_TIP);
    EXPECT_EQ(added.CallbackMessage, 45156);
    EXPECT_FALSE(added.Icon.isNull());

    // An empty picture while shown takes the icon out instead of leaving an empty slot.
    shell->calls.clear();
    // A null icon while shown causes a delete and clears Shown; no modify is sent.
    icon.SetIcon(QIcon());
    EXPECT_THAT(shell->Ops(), ElementsAre("delete"));
    EXPECT_FALSE(icon.Shown());
}

TEST_F(NotificationIconTest, HintGivesTheShellOnlyItsShortPartAndOnlyRealChangesCount)
{
    TNotificationIcon icon;
    icon.SetIcon(TestIcon());
    ASSERT_TRUE(icon.Shown());

    struct Case {
        QString hint;
        QString tip;
    };
    // Everything before the first '|' becomes the tip, or the whole text if there is no '|'.
    // "a|b|c" gives "a", and "|only long" gives an empty tip. Length is cut only at kMaxTipLength,
    // so 200 characters pass whole and 5000 shrink.
    const Case cases[] = {
        {"Skywren by Varrow", "Skywren by Varrow"},
        {"Skywren|Checks your POP3 mailboxes", "Skywren"},
        {"|only long", ""},
        {"a|b|c", "a"},
        // The desktop's tooltip takes more than the classic 127 characters: every failing
        // account is named. Only a text beyond reason is cut.
        {QString(200, QLatin1Char('x')), QString(200, QLatin1Char('x'))},
        {QString(5000, QLatin1Char('y')), QString(kMaxTipLength, QLatin1Char('y'))},
    };
    // Each real change of hint while shown produces exactly one modify, and Hint() keeps the full
    // text including the part after '|'.
    for (const Case& c : cases) {
        shell->calls.clear();
        icon.SetHint(c.hint);
        ASSERT_THAT(shell->Ops(), ElementsAre("modify")) << c.hint.toStdString();
        EXPECT_EQ(shell->calls[0].data.Tip, c.tip) << c.hint.toStdString();
        EXPECT_EQ(shell->calls[0].data.Flags, NIF_MESSAGE | NIF_ICON | NIF_TIP);
        EXPECT_EQ(icon.Hint(), c.hint);
    }

    shell->calls.clear();
    // Repeating the last case's hint unchanged must send nothing at all.
    icon.SetHint(cases[5].hint);  // the same text again
    EXPECT_TRUE(shell->calls.empty());
}

TEST_F(NotificationIconTest, ActiveFalseRemovesTheIconAndTrueAddsItBack)
{
    TNotificationIcon icon;
    icon.SetHint("Skywren by Varrow");
    icon.SetIcon(TestIcon());
    icon.Loaded();
    ASSERT_TRUE(icon.Shown());

    shell->calls.clear();
    // Going inactive deletes the icon once; a second SetActive(false) is a no-change and sends
    // nothing.
    icon.SetActive(false);
    EXPECT_THAT(shell->Ops(), ElementsAre("delete"));
    EXPECT_FALSE(icon.Shown());

    shell->calls.clear();
    icon.SetActive(false);  // no change, no call
    EXPECT_TRUE(shell->calls.empty());

    // While inactive a new hint is kept but does not put the icon in.
    icon.SetHint("Other");
    EXPECT_TRUE(shell->calls.empty());

    // Reactivation adds the icon as a first show does, with delete before add, and carries the
    // hint stored while inactive.
    icon.SetActive(true);
    EXPECT_THAT(shell->Ops(), ElementsAre("delete", "add"));
    EXPECT_TRUE(icon.Shown());
    EXPECT_EQ(shell->calls.back().data.Tip, "Other");
}

TEST_F(NotificationIconTest, ARefusedAddIsTriedAgainAtTheNextChange)
{
    TNotificationIcon icon;
    // The fake shell refuses the add, so Shown stays false even though a picture is set.
    shell->acceptAdd = false;
    icon.SetIcon(TestIcon());
    EXPECT_FALSE(icon.Shown());

    shell->acceptAdd = true;
    shell->calls.clear();
    // Any later change, here a new hint, retries the whole delete-and-add sequence rather than
    // sending a modify.
    icon.SetHint("again");
    EXPECT_THAT(shell->Ops(), ElementsAre("delete", "add"));
    EXPECT_TRUE(icon.Shown());
}

TEST_F(NotificationIconTest, DestructionTakesTheIconOut)
{
    // The shell dies with the component, so it reports its calls to a log outside.
    struct Watch : FakeShell {
        std::vector<std::string>* out = nullptr;
        void Delete(const TNotifyIconData& d) override
        {
            out->push_back("delete");
            FakeShell::Delete(d);
        }
    };
    std::vector<std::string> ops;
    // Replaces the factory the icon uses to create its shell, so the icon built below gets a
    // Watch.
    NotifyShellFactory() = [&ops](TNotificationIcon&) {
        auto w = std::make_unique<Watch>();
        w->out = &ops;
        return std::unique_ptr<TNotifyShell>(std::move(w));
    };
    auto icon = std::make_unique<TNotificationIcon>();
    icon->SetIcon(TestIcon());
    ASSERT_TRUE(icon->Shown());
    ops.clear();
    // Destroying the icon must delete it from the shell exactly once.
    icon.reset();
    EXPECT_THAT(ops, ElementsAre("delete"));
}

// The notification codes and the events they become, in order.
TEST_F(NotificationIconTest, NotificationsBecomeEventsInTheDesignedOrder)
{
    struct Case {
        const char* name;
        std::vector<int> codes;
        std::vector<std::string> events;
    };
    // The cursor suffix is computed once, since every case expects the same position.
    const std::string at = At();
    // Click sits between Down and Up and fires only when a down of that button was seen. Middle
    // never clicks. In a double click, DblClick comes first, then a Down flagged "+double", and
    // the Up that follows gives no second Click. Unknown codes produce nothing.
    const std::vector<Case> cases = {
        {"left click", {NotifyLButtonDown, NotifyLButtonUp}, {"Down L+left" + at, "Click L" + at, "Up L+left" + at}},
        {"right click without menu",
         {NotifyRButtonDown, NotifyRButtonUp},
         {"Down R+right" + at, "Click R" + at, "Up R+right" + at}},
        {"left up without down", {NotifyLButtonUp}, {"Up L+left" + at}},
        {"right up without down", {NotifyRButtonUp}, {"Up R+right" + at}},
        {"middle click has no click event",
         {NotifyMButtonDown, NotifyMButtonUp},
         {"Down M+middle" + at, "Up M+middle" + at}},
        {"left double click without menu",
         {NotifyLButtonDown, NotifyLButtonUp, NotifyLButtonDblClk, NotifyLButtonUp},
         {"Down L+left" + at, "Click L" + at, "Up L+left" + at, "DblClick", "Down L+double" + at, "Up L+left" + at}},
        {"right double click", {NotifyRButtonDblClk}, {"Down R+double" + at}},
        {"middle double click", {NotifyMButtonDblClk}, {"Down M+double" + at}},
        {"mouse move", {NotifyMouseMove}, {"Move" + at}},
        {"unknown codes", {0, 0x0210, 0x020A, -1}, {}},
    };
    // Each case gets a fresh icon, so a down recorded in one case cannot turn a later case's up
    // into a click.
    for (const Case& c : cases) {
        TNotificationIcon icon;
        std::vector<std::string> log;
        Record(icon, log);
        Feed(icon, c.codes);
        EXPECT_THAT(log, ElementsAreArray(c.events)) << c.name;
    }
}

TEST_F(NotificationIconTest, DisabledIgnoresEveryNotification)
{
    TNotificationIcon icon;
    QMenu menu;
    QAction* show = menu.addAction("&Show");
    menu.setDefaultAction(show);
    int shown = 0;
    QObject::connect(show, &QAction::triggered, [&shown] { ++shown; });
    icon.SetPopupMenu(&menu);
    icon.SetIcon(TestIcon());
    std::vector<std::string> log;
    Record(icon, log);
    // Disabling happens after setup, so the icon is shown with a menu and a default item, yet no
    // notification may reach a handler, the menu or the item.
    icon.SetEnabled(false);

    Feed(icon, {NotifyMouseMove, NotifyLButtonDown, NotifyLButtonUp, NotifyLButtonDblClk, NotifyRButtonDown,
                NotifyRButtonUp, NotifyRButtonDblClk, NotifyMButtonDown, NotifyMButtonUp, NotifyMButtonDblClk});
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    // Enabled again, a button-up after the ignored button-down is no click.
    icon.SetEnabled(true);
    Feed(icon, {NotifyLButtonUp});
    EXPECT_THAT(log, ElementsAre("Up L+left" + At()));
}

TEST_F(NotificationIconTest, RightClickOpensTheAutomaticMenuAtTheCursorInsteadOfClick)
{
    TNotificationIcon icon;
    icon.SetIcon(TestIcon());
    QMenu menu;
    menu.addAction("&Show");
    menu.addAction("E&xit");
    icon.SetPopupMenu(&menu);
    std::vector<std::string> log;
    Record(icon, log);

    QPoint menuAt(-1, -1);
    // The watch must exist before Feed, because opening the menu blocks inside its modal loop
    // until the watch closes it.
    PopupWatch watch([&](QWidget* popup) {
        log.push_back(popup == &menu ? "menu open" : "another popup");
        menuAt = popup->pos();
    });
    Feed(icon, {NotifyRButtonDown, NotifyRButtonUp});
    // The menu replaces the Click and opens between Down and Up; Up is logged only after the menu
    // closes.
    EXPECT_THAT(log, ElementsAre("Down R+right" + At(), "menu open", "Up R+right" + At()));
    // The menu is placed at the cursor position read in SetUp.
    EXPECT_EQ(menuAt, cursor);
    // The icon marks the menu with a "PopupComponent" property naming itself as the component that
    // opened it.
    EXPECT_EQ(menu.property("PopupComponent").value<QObject*>(), &icon);
}

TEST_F(NotificationIconTest, RightClickFiresClickWhenTheMenuDoesNotPopUp)
{
    struct Case {
        const char* name;
        bool autoPopup;
        bool active;
    };
    // Two ways the menu does not pop up: automatic popup is switched off, or the icon is inactive
    // and thus not in the tray. Either way, the right click falls back to Click.
    for (const Case& c : {Case{"automatic popup off", false, true}, Case{"inactive", true, false}}) {
        TNotificationIcon icon;
        QMenu menu;
        menu.addAction("&Show");
        SetAutoPopup(menu, c.autoPopup);
        icon.SetPopupMenu(&menu);
        icon.SetActive(c.active);
        std::vector<std::string> log;
        Record(icon, log);
        Feed(icon, {NotifyRButtonDown, NotifyRButtonUp});
        // A menu left open is logged, so the expectation below fails if the popup appeared.
        if (QApplication::activePopupWidget())
            log.push_back("menu open");
        EXPECT_THAT(log, ElementsAre("Down R+right" + At(), "Click R" + At(), "Up R+right" + At())) << c.name;
    }
}

TEST_F(NotificationIconTest, DoubleClickRunsTheEnabledDefaultItemInsteadOfDblClick)
{
    struct Case {
        const char* name;
        bool markDefault;
        bool enabled;
        bool itemRuns;
    };
    // The default item runs only when one is marked and enabled; otherwise DblClick fires as
    // usual.
    const Case cases[] = {
        {"enabled default item", true, true, true},
        {"disabled default item", true, false, false},
        {"no default item", false, true, false},
    };
    for (const Case& c : cases) {
        TNotificationIcon icon;
        QMenu menu;
        menu.addAction("First");
        QAction* show = menu.addAction("&Show");
        if (c.markDefault)
            menu.setDefaultAction(show);
        show->setEnabled(c.enabled);
        // Automatic popup is off, which shows that running the default item does not depend on the
        // menu popping up.
        SetAutoPopup(menu, false);  // the default item runs without the automatic popup
        icon.SetPopupMenu(&menu);
        std::vector<std::string> log;
        Record(icon, log);
        QObject::connect(show, &QAction::triggered, [&log] { log.push_back("Show"); });

        Feed(icon, {NotifyLButtonDblClk});
        // Whichever of the two runs comes first; the Down flagged "+double" follows in every case.
        const std::string first = c.itemRuns ? "Show" : "DblClick";
        EXPECT_THAT(log, ElementsAre(first, "Down L+double" + At())) << c.name;
    }
}

TEST_F(NotificationIconTest, AFreedMenuIsForgotten)
{
    TNotificationIcon icon;
    auto menu = std::make_unique<QMenu>();
    icon.SetPopupMenu(menu.get());
    // Deleting the menu must clear the icon's pointer to it, so no later event reaches freed
    // memory.
    menu.reset();
    EXPECT_EQ(icon.PopupMenu(), nullptr);
    std::vector<std::string> log;
    Record(icon, log);
    Feed(icon, {NotifyRButtonDown, NotifyRButtonUp, NotifyLButtonDblClk});
    // With no menu, the right click yields Down, Click and Up, and the double click yields
    // DblClick and Down: five entries.
    EXPECT_EQ(log.size(), 5u);  // down, click, up, dblclick, down: nothing crashed
}

TEST_F(NotificationIconTest, AnErrorInAHandlerGoesToTheErrorReport)
{
    // Captures messages the program would show, so the handler's error text can be checked.
    skywren::test::RecordingMessages messages;
    TNotificationIcon icon;
    std::vector<std::string> log;
    Record(icon, log);
    // Replaces Record's click handler, so only Down and Up lines from Record remain.
    icon.OnClick = [](QObject*, TMouseButton, TShiftState, int, int) { throw Exception("boom"); };
    // The exception in Click aborts the rest of that button-up, so its "Up" line is never logged.
    Feed(icon, {NotifyLButtonDown, NotifyLButtonUp, NotifyLButtonDown});
    EXPECT_THAT(messages.shown, ElementsAre("boom"));
    // The failing click ends that notification; the next one is handled as usual.
    EXPECT_THAT(log, ElementsAre("Down L+left" + At(), "Down L+left" + At()));
}

TEST_F(NotificationIconTest, ProbeModeOnlyRecordsTheHit)
{
    TNotificationIcon icon;
    std::vector<std::string> log;
    Record(icon, log);
    // In probe mode a notification only sets ProbeHit; no handler runs.
    icon.ProbeActive = true;
    Feed(icon, {NotifyMouseMove});
    EXPECT_TRUE(icon.ProbeHit);
    EXPECT_TRUE(log.empty());
}

// --- the balloon -------------------------------------------------------------------------

TEST_F(NotificationIconTest, ShellBalloonSendsTitleTextIconAndTimeOut)
{
    TNotificationIcon icon;
    icon.SetHint("Skywren by Varrow");
    icon.SetIcon(TestIcon());
    // The fake shell now claims balloon support, so the notice goes to the shell as a modify
    // instead of as an own balloon.
    shell->balloons = true;

    struct Case {
        std::uint8_t kind;
        int timeout;
        std::int32_t flags;
        std::int32_t ms;
    };
    // Kind 7 is no kind: the icon flags stay what they were.
    const Case cases[] = {{0, 1, NIIF_INFO, 1000},
                          {1, 30, NIIF_WARNING, 30000},
                          {2, 100, NIIF_ERROR, 100000},
                          {7, 5, NIIF_ERROR, 5000},
                          {0, 3000000, NIIF_INFO, INT32_MAX}};
    for (const Case& c : cases) {
        shell->calls.clear();
        icon.ShowBalloonHint("You've got mail !", "Skywren", c.kind, c.timeout);
        ASSERT_THAT(shell->Ops(), ElementsAre("modify"));
        const TNotifyIconData& sent = shell->calls[0].data;
        // A balloon update carries NIF_INFO in place of NIF_TIP, so the tip is not resent with it.
        EXPECT_EQ(sent.Flags, NIF_MESSAGE | NIF_ICON | NIF_INFO);
        EXPECT_EQ(sent.Info, "You've got mail !");
        EXPECT_EQ(sent.InfoTitle, "Skywren");
        EXPECT_EQ(sent.InfoFlags, c.flags) << int(c.kind);
        EXPECT_EQ(sent.Timeout, c.ms) << c.timeout;
        // The balloon text is not kept on the component once sent.
        EXPECT_TRUE(icon.BalloonText.isEmpty());
    }
    // The shell shows the balloon, so no own balloon is started.
    EXPECT_TRUE(TBalloonHint::Running().empty());

    // Later updates are plain ones again, with the tip.
    shell->calls.clear();
    icon.SetHint("New hint");
    ASSERT_THAT(shell->Ops(), ElementsAre("modify"));
    EXPECT_EQ(shell->calls[0].data.Flags, NIF_MESSAGE | NIF_ICON | NIF_TIP);
    EXPECT_EQ(shell->calls[0].data.Tip, "New hint");
}

// The shell sends the notice without asking anyone first; when its answer says it could not
// show it, the component draws its own balloon with the same title, text, kind and time.
TEST_F(NotificationIconTest, ABalloonTheShellRefusesLaterComesUpAsTheOwnBalloon)
{
    TNotificationIcon icon;
    icon.SetIcon(TestIcon());
    icon.Loaded();
    shell->balloons = true;
    shell->geometry = QRect(600, 570, 22, 22);
    icon.ShowBalloonHint("You've got mail !", "Skywren", 1, 30);
    ASSERT_THAT(shell->Ops(), testing::Contains("modify"));
    // The data is copied because later calls clear or append to the fake's call list.
    const TNotifyIconData sent = shell->calls.back().data;
    ASSERT_TRUE(sent.BalloonRefused);
    EXPECT_TRUE(TBalloonHint::Running().empty());

    // Plain updates of the icon carry no way back.
    icon.SetHint("another hint");
    EXPECT_FALSE(shell->calls.back().data.BalloonRefused);
    EXPECT_FALSE(icon.NotifyData().BalloonRefused);

    // Calling the copied callback plays the shell's "could not show" answer.
    sent.BalloonRefused();  // the shell's answer: not shown
    ASSERT_EQ(TBalloonHint::Running().size(), 1u);
    const TBalloonHint* balloon = TBalloonHint::Running().front();
    EXPECT_EQ(balloon->Text, "You've got mail !");
    EXPECT_EQ(balloon->Title, "Skywren");
    EXPECT_EQ(balloon->Kind, 1);
    EXPECT_EQ(balloon->Duration, 30000);
    // X is the middle of the icon rectangle: 600 + 22/2 = 610. Y is its top edge, 570.
    EXPECT_EQ(balloon->X, 610);
    EXPECT_EQ(balloon->Y, 570);
    // The running balloons are shared across tests, so each test cancels its own to keep later
    // counts at zero.
    TBalloonHint::CancelAll();
}

TEST_F(NotificationIconTest, ARefusalAfterTheIconIsGoneShowsNothing)
{
    // The callback is copied out before the icon's scope ends, so it is invoked after the icon is
    // gone.
    std::function<void()> refused;
    {
        TNotificationIcon icon;
        shell->balloons = true;
        icon.ShowBalloonHint("You've got mail !", "Skywren", 0, 1);
        ASSERT_FALSE(shell->calls.empty());
        refused = shell->calls.back().data.BalloonRefused;
    }
    ASSERT_TRUE(refused);
    // Calling it now must start no balloon for the destroyed icon.
    refused();
    EXPECT_TRUE(TBalloonHint::Running().empty());
}

TEST_F(NotificationIconTest, OwnBalloonClampsItsDisplayTimeAndPointsAtTheIcon)
{
    TNotificationIcon icon;
    icon.SetIcon(TestIcon());
    shell->balloons = false;
    shell->geometry = QRect(600, 570, 22, 22);

    // An own balloon's duration is clamped to 10000–60000 ms. 1, 0 and -5 seconds become 10000;
    // 100 becomes 60000; 30 and 60 pass through as their milliseconds.
    const std::pair<int, int> cases[] = {{1, 10000}, {30, 30000}, {100, 60000}, {0, 10000}, {-5, 10000}, {60, 60000}};
    for (const auto& [timeout, duration] : cases) {
        icon.ShowBalloonHint("You've got mail !", "Skywren", 0, timeout);
        ASSERT_FALSE(TBalloonHint::Running().empty());
        // Each call adds a new balloon at the back; earlier ones stay running.
        const TBalloonHint* balloon = TBalloonHint::Running().back();
        EXPECT_EQ(balloon->Duration, duration) << timeout;
        EXPECT_EQ(balloon->X, 610);
        EXPECT_EQ(balloon->Y, 570);
        EXPECT_EQ(balloon->Title, "Skywren");
        EXPECT_EQ(balloon->Text, "You've got mail !");
        EXPECT_EQ(balloon->Kind, 0);
    }
    EXPECT_EQ(TBalloonHint::Running().size(), std::size(cases));  // several balloons at once
    // Without shell balloons, no modify carrying the notice is sent.
    EXPECT_TRUE(shell->calls.empty() || shell->Ops().back() != "modify");
    TBalloonHint::CancelAll();
    EXPECT_TRUE(TBalloonHint::Running().empty());
}

TEST_F(NotificationIconTest, OwnBalloonWithoutAnIconPositionPointsAtTheScreenCorner)
{
    TNotificationIcon icon;
    // An empty geometry means the icon's position is unknown.
    shell->geometry = QRect();
    icon.ShowBalloonHint("text", "title", 1, 10);
    ASSERT_EQ(TBalloonHint::Running().size(), 1u);
    const TBalloonHint* balloon = TBalloonHint::Running().back();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The balloon then points at the primary screen's available area: its right edge, and 4 pixels
    // above its bottom edge.
    EXPECT_EQ(balloon->X, area.right());
    EXPECT_EQ(balloon->Y + 4, area.bottom());
    EXPECT_EQ(balloon->Kind, 1);
    TBalloonHint::CancelAll();
}

// --- the desktop's tray ------------------------------------------------------------------

TEST(TrayShellTest, ActivationsBecomeNotificationCodes)
{
    // Each activation becomes a down/up pair. A double click becomes the double-click code
    // followed by a left up, matching what the icon expects from a real double click.
    EXPECT_THAT(NotificationCodes(QSystemTrayIcon::Trigger), ElementsAre(NotifyLButtonDown, NotifyLButtonUp));
    EXPECT_THAT(NotificationCodes(QSystemTrayIcon::DoubleClick), ElementsAre(NotifyLButtonDblClk, NotifyLButtonUp));
    EXPECT_THAT(NotificationCodes(QSystemTrayIcon::Context), ElementsAre(NotifyRButtonDown, NotifyRButtonUp));
    EXPECT_THAT(NotificationCodes(QSystemTrayIcon::MiddleClick), ElementsAre(NotifyMButtonDown, NotifyMButtonUp));
    EXPECT_TRUE(NotificationCodes(QSystemTrayIcon::Unknown).empty());
}

TEST(TrayShellTest, TrayActivationsReachTheHandlerAfterTheTraysOwnEvent)
{
    // Restores the real factory, so the icon gets the desktop tray shell that the cast below
    // checks for.
    ResetNotifyShellFactory();
    TNotificationIcon icon;
    auto* tray = dynamic_cast<TTrayShell*>(&icon.Shell());
    ASSERT_NE(tray, nullptr);
    QCursor::setPos(30, 40);
    std::vector<std::string> log;
    Record(icon, log);
    QMenu menu;
    QAction* show = menu.addAction("&Show");
    menu.setDefaultAction(show);
    QObject::connect(show, &QAction::triggered, [&log] { log.push_back("Show"); });
    icon.SetPopupMenu(&menu);

    // Activated only queues the codes, so nothing runs inside the tray's own signal.
    tray->Activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(log.empty());  // queued: nothing runs inside the tray's own event
    tray->Activated(QSystemTrayIcon::DoubleClick);
    // The queued codes of both activations now run in order. The double click runs the enabled
    // default item in place of DblClick.
    QCoreApplication::processEvents();
    EXPECT_THAT(log, ElementsAre("Down L+left@30,40", "Click L@30,40", "Up L+left@30,40", "Show", "Down L+double@30,40",
                                 "Up L+left@30,40"));
}

TEST(TrayShellTest, OnlyAngleBracketsAndAmpersandsReadAsMarkup)
{
    // Quotes, semicolons and percent signs do not count as markup; only '<', '>' and '&' do.
    EXPECT_FALSE(HoldsMarkup("You've got mail !"));
    EXPECT_FALSE(HoldsMarkup("\"quoted\" text; 5 % more"));
    for (const char* text : {"a <b", "a > b", "this & that", "<b>bold</b>", "&amp;"})
        EXPECT_TRUE(HoldsMarkup(text)) << text;
}

TEST(TrayShellTest, BalloonMessageFollowsTheNotificationProtocol)
{
    TNotifyIconData data;
    data.Info = "You've got <mail> & more";
    data.InfoTitle = "Skywren";
    data.InfoFlags = NIIF_WARNING;
    data.Timeout = 30000;
    // The second argument says whether the service reads markup; false sends the text as it is.
    const QDBusMessage plain = BalloonNotifyMessage(data, false);
    EXPECT_EQ(plain.service(), "org.freedesktop.Notifications");
    EXPECT_EQ(plain.path(), "/org/freedesktop/Notifications");
    EXPECT_EQ(plain.member(), "Notify");
    const QList<QVariant> args = plain.arguments();
    ASSERT_EQ(args.size(), 8);
    EXPECT_EQ(args[0].toString(), "Skywren");
    // A replaces-id of 0 asks the service for a new notification rather than replacing one.
    EXPECT_EQ(args[1].toUInt(), 0u);
    // The icon name follows InfoFlags: warning, information or error.
    EXPECT_EQ(args[2].toString(), "dialog-warning");
    EXPECT_EQ(args[3].toString(), "Skywren");
    EXPECT_EQ(args[4].toString(), "You've got <mail> & more");
    EXPECT_EQ(args[7].toInt(), 30000);
    // The D-Bus types of Notify: s u s s s as a{sv} i.
    EXPECT_EQ(args[1].metaType(), QMetaType::fromType<quint32>());
    EXPECT_EQ(args[5].metaType(), QMetaType::fromType<QStringList>());
    EXPECT_EQ(args[6].metaType(), QMetaType::fromType<QVariantMap>());
    EXPECT_EQ(args[7].metaType(), QMetaType::fromType<qint32>());

    // Where the service reads markup, the text is shown as it is, not interpreted.
    EXPECT_EQ(BalloonNotifyMessage(data, true).arguments()[4].toString(), "You've got &lt;mail&gt; &amp; more");

    data.InfoFlags = NIIF_INFO;
    data.Timeout = 0;  // none: the service's own default, never "stays forever"
    EXPECT_EQ(BalloonNotifyMessage(data, false).arguments()[2].toString(), "dialog-information");
    // Under the notification spec, an expire timeout of 0 means the notice never expires, so no
    // timeout is sent as -1, the service's default.
    EXPECT_EQ(BalloonNotifyMessage(data, false).arguments()[7].toInt(), -1);
    data.InfoFlags = NIIF_ERROR;
    EXPECT_EQ(BalloonNotifyMessage(data, false).arguments()[2].toString(), "dialog-error");
}
