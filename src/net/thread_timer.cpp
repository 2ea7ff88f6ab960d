#include "net/thread_timer.h"

#include "platform/error_report.h"
#include "platform/exception.h"

#include <QTimerEvent>
#include <algorithm>
#include <climits>

namespace skywren {

TThreadTimer::TThreadTimer(QObject* AOwner) : QObject(AOwner) {}

TThreadTimer::~TThreadTimer()
{
    enabled_ = false;
    Update();
}

void TThreadTimer::SetInterval(uint32_t value)
{
    if (value == interval_)
        return;
    interval_ = value;
    Update();
}

void TThreadTimer::SetEnabled(bool value)
{
    if (value == enabled_)
        return;
    enabled_ = value;
    Update();
}

void TThreadTimer::SetOnTimer(TNotifyEvent handler)
{
    onTimer_ = std::move(handler);
    Update();
}

void TThreadTimer::Update()
{
    if (timerId_ != 0) {
        killTimer(timerId_);
        timerId_ = 0;
    }
    if (interval_ == 0 || !enabled_ || !onTimer_)
        return;
    // The event loop's timers take a signed 32-bit period; longer ones run at the longest.
    // A precise timer never ticks early (a coarse one may, by up to 5 %), so a time-out
    // never cuts a wait short.
    const int period = static_cast<int>(std::min<uint32_t>(interval_, INT_MAX));
    timerId_ = startTimer(period, Qt::PreciseTimer);
    if (timerId_ == 0)
        throw Exception("No Timer");
}

void TThreadTimer::Tick()
{
    if (onTimer_) {
        // A copy: the handler may assign a new handler to this timer.
        TNotifyEvent handler = onTimer_;
        handler(this);
    }
}

void TThreadTimer::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != timerId_ || timerId_ == 0) {
        QObject::timerEvent(event);
        return;
    }
    // An error in the handler goes to the general error report; the timer keeps running.
    Guarded([this] { Tick(); });
}

}  // namespace skywren
