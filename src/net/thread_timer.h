#pragma once
// A small timer component whose ticks come from the event loop of the thread that made it
// (the GUI thread), so a tick runs only while that thread processes events: in the idle loop
// or inside a socket component's wait.
//
// It serves the transport's time-out, whose contract differs from the window's check timer
// (TTimer, platform/timer.h), which is why there are two:
// - a precise timer: a time-out never fires early, so it never cuts a wait short (a coarse
//   timer, right for TTimer's periods of minutes, may fire up to 5 % early);
// - assigning the handler restarts the period, and the handler gets the timer as sender; a
//   descendant may override Tick;
// - a handler's error goes to the general error report and the ticks go on, since a tick runs
//   inside a socket wait where nothing may unwind through the nested event loop;
// - an event loop that refuses a timer raises "No Timer".
// TTimer keeps a plain handler member whose assignment changes nothing and a signed interval,
// which the window relies on; neither fits the other's users without changing them.

#include <QObject>
#include <cstdint>
#include <functional>

namespace skywren {

// An event with the object that raised it.
using TNotifyEvent = std::function<void(QObject* Sender)>;

class TThreadTimer : public QObject {
public:
    explicit TThreadTimer(QObject* AOwner = nullptr);
    ~TThreadTimer() override;
    TThreadTimer(const TThreadTimer&) = delete;
    TThreadTimer& operator=(const TThreadTimer&) = delete;

    // Milliseconds between ticks (default 1000); 0 stops the timer. Setting the value it
    // already has does nothing, so a running period is not restarted.
    uint32_t Interval() const { return interval_; }
    void SetInterval(uint32_t value);

    // Default true. Setting the value it already has does nothing; false then true restarts
    // the period.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);

    // Called with the timer as sender at every tick. Assigning it always restarts the period.
    const TNotifyEvent& OnTimer() const { return onTimer_; }
    void SetOnTimer(TNotifyEvent handler);

    // True while a tick is scheduled: Interval > 0, Enabled and a handler.
    bool Running() const { return timerId_ != 0; }

protected:
    // Fires OnTimer. An exception from the handler is reported by Tick's caller, which keeps
    // the timer running.
    virtual void Tick();
    void timerEvent(QTimerEvent* event) override;

private:
    // Stops any running period and, when all three conditions hold, starts a new one.
    void Update();

    uint32_t interval_ = 1000;
    bool enabled_ = true;
    TNotifyEvent onTimer_;
    int timerId_ = 0;
};

}  // namespace skywren
