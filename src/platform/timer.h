#pragma once
// The class library's timer: ticks every Interval ms while Enabled; an Interval of 0 gives
// no ticks (unlike a zero-interval QTimer, which would fire on every pass of the loop).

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
