/*
 * Wraps a QTimer whose timeout calls OnTimer when it is set. Changing Interval or Enabled restarts
 * the period, and the timer runs only while enabled with a positive interval.
 */
#include "platform/timer.h"

namespace skywren {

TTimer::TTimer()
{
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (OnTimer)
            OnTimer();
    });
}

void TTimer::SetInterval(int milliseconds)
{
    if (milliseconds == interval_)
        return;
    interval_ = milliseconds;
    Restart();
}

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    Restart();
}

void TTimer::Restart()
{
    timer_.stop();
    if (enabled_ && interval_ > 0)
        timer_.start(interval_);
}

}  // namespace skywren
