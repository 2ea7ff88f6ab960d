#pragma once
// The class library's timer: ticks every Interval ms while Enabled; an Interval of 0 gives
// no ticks (unlike a zero-interval QTimer, which would fire on every pass of the loop).
//
// It serves the window's periodic mail check: a value member whose OnTimer is a plain member
// (assigning it does not restart the period), ticking on a coarse timer, which lets the system
// batch wake-ups over periods of minutes to hours; a handler reports its own errors. The
// transport's time-out needs a precise timer that never fires early and restarts when its
// handler is assigned, so it has its own (TThreadTimer, net/thread_timer.h).

#include <QTimer>
#include <functional>

namespace skywren {

class TTimer {
public:
    TTimer();
    int Interval() const { return interval_; }
    void SetInterval(int milliseconds);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // True while ticks are scheduled.
    bool Active() const { return timer_.isActive(); }

    std::function<void()> OnTimer;

private:
    void Restart();
    QTimer timer_;
    int interval_ = 0;
    bool enabled_ = true;
};

}  // namespace skywren
