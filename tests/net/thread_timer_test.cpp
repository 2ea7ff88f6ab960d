/*
 * Checks TThreadTimer by letting the Qt event loop run for a fixed time with RunEvents and
 * counting calls to the handler set by SetOnTimer. In these tests a timer ticks only once it has a
 * handler, a nonzero interval and is enabled. Setting the same value again keeps the running
 * period, while switching it off and on starts a new one. Time bounds are loose to allow for
 * scheduling delays. Errors thrown by a handler are caught by RecordingErrors.
 */
#include "net/thread_timer.h"
#include "net_test_util.h"
#include "platform/exception.h"
#include "support/recording_errors.h"

#include <QElapsedTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace skywren;
using skywren::test::After;
using skywren::test::RunEvents;

// The defaults are an interval of 1000 ms and enabled, yet nothing runs without a handler. With
// the interval at 0, setting a handler still leaves the timer stopped.
TEST(ThreadTimer, DefaultsAndNoTickWithoutHandlerOrInterval)
{
    TThreadTimer timer;
    EXPECT_EQ(timer.Interval(), 1000u);
    EXPECT_TRUE(timer.Enabled());
    EXPECT_FALSE(timer.Running());  // no handler yet

    int ticks = 0;
    timer.SetInterval(0);
    timer.SetOnTimer([&](QObject*) { ++ticks; });
    EXPECT_FALSE(timer.Running());
    RunEvents(150);
    EXPECT_EQ(ticks, 0);
}

// Assigning the handler is what starts the timer, and each tick passes the timer itself as the
// sender.
TEST(ThreadTimer, AssigningTheHandlerStartsTicksWithTheTimerAsSender)
{
    TThreadTimer timer;
    timer.SetInterval(20);
    EXPECT_FALSE(timer.Running());
    QObject* sender = nullptr;
    int ticks = 0;
    timer.SetOnTimer([&](QObject* s) {
        sender = s;
        ++ticks;
    });
    EXPECT_TRUE(timer.Running());
    RunEvents(200);
    // At 20 ms a 200 ms run allows about ten ticks, so asking for two leaves room for a slow
    // machine.
    EXPECT_GE(ticks, 2);
    EXPECT_EQ(sender, &timer);
    timer.SetEnabled(false);
    const int stopped = ticks;
    RunEvents(100);
    EXPECT_EQ(ticks, stopped);
}

namespace {

// A 600 ms timer whose settings are touched at 400 ms: when does its first tick come?
qint64 FirstTickAfterChangeAt400(const std::function<void(TThreadTimer&)>& change, int runFor)
{
    // The helper measures the first tick from the moment clock starts. The change runs through
    // After at 400 ms, and firstTick stays -1 if no tick comes within runFor.
    TThreadTimer timer;
    timer.SetInterval(600);
    QElapsedTimer clock;
    qint64 firstTick = -1;
    timer.SetOnTimer([&](QObject*) {
        if (firstTick < 0)
            firstTick = clock.elapsed();
    });
    clock.start();
    After(400, &timer, [&] { change(timer); });
    RunEvents(runFor);
    return firstTick;
}

}  // namespace

TEST(ThreadTimer, SettingTheSameValueKeepsThePeriodAndOffOnRestartsIt)
{
    // Same values at 400 ms: the tick still comes at about 600 ms.
    const qint64 same = FirstTickAfterChangeAt400(
        [](TThreadTimer& timer) {
            timer.SetEnabled(true);
            timer.SetInterval(600);
        },
        900);
    // Nothing restarted, so the tick lands near 600 ms. The 850 bound separates it from the
    // restarted case near 1000 ms.
    ASSERT_GE(same, 0);
    EXPECT_LT(same, 850);
    // Off and on again at 400 ms: a new full period, so no tick before about 1000 ms.
    const qint64 restarted = FirstTickAfterChangeAt400(
        [](TThreadTimer& timer) {
            timer.SetEnabled(false);
            timer.SetEnabled(true);
        },
        1300);
    ASSERT_GE(restarted, 0);
    // A restart at 400 ms plus a 600 ms period gives about 1000 ms, checked with 50 ms slack. The
    // 1300 ms run leaves room for the tick to arrive.
    EXPECT_GE(restarted, 950);
}

// Each throw is reported through the error sink with its message, and the timer keeps running. At
// 30 ms a 250 ms run allows several ticks, so at least two reports are expected.
TEST(ThreadTimer, AHandlerThatThrowsIsReportedAndTheNextTickStillComes)
{
    test::RecordingErrors messages;
    TThreadTimer timer;
    timer.SetInterval(30);
    int ticks = 0;
    timer.SetOnTimer([&](QObject*) {
        ++ticks;
        throw Exception("tick failed");
    });
    RunEvents(250);
    EXPECT_GE(ticks, 2);
    ASSERT_GE(messages.reported.size(), 2u);
    EXPECT_EQ(messages.reported[0], "tick failed");
    EXPECT_TRUE(timer.Running());
}

// Over 400 ms the 150 ms timer should tick about twice, bounded 1 to 3. The 20 ms timer should
// tick about twenty times, more than three times the slow count, which shows neither period
// disturbs the other.
TEST(ThreadTimer, TwoTimersTickIndependently)
{
    TThreadTimer fast, slow;
    int fastTicks = 0, slowTicks = 0;
    fast.SetInterval(20);
    slow.SetInterval(150);
    fast.SetOnTimer([&](QObject*) { ++fastTicks; });
    slow.SetOnTimer([&](QObject*) { ++slowTicks; });
    RunEvents(400);
    EXPECT_GE(slowTicks, 1);
    EXPECT_LE(slowTicks, 3);
    EXPECT_GT(fastTicks, slowTicks * 3);
}
