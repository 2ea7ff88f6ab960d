#pragma once
// TEventWait: how the transport waits on the GUI thread. A wait runs a nested Qt event loop
// that sleeps until a socket notification, the time-out or a cancel wakes it, so the rest of
// the program stays live and a silent server costs no CPU. It also keeps the time-out of the
// operation that waits.

#include <QObject>
#include <cstdint>
#include <functional>

namespace skywren {

class TThreadTimer;

// How a wait ended.
enum class TWaitOutcome {
    Ready,     // the awaited condition holds
    TimedOut,  // the operation's time-out fired
    Canceled,  // Cancel (or the program's exit) ended it
};

class TEventWait {
public:
    // onTimeOut runs from the event loop when the time-out of the waiting operation fires.
    TEventWait(QObject* owner, std::function<void()> onTimeOut);
    ~TEventWait();
    TEventWait(const TEventWait&) = delete;
    TEventWait& operator=(const TEventWait&) = delete;

    // The time-out of one operation. Arm at its start; the timer starts with the operation's
    // first sleep (an operation that finds its data waiting starts no timer) and runs until
    // Disarm, however many times the operation sleeps.
    void Arm();
    void Disarm();
    void MarkTimedOut() { timedOut_ = true; }
    // The armed operation's time-out has fired.
    bool TimedOut() const { return timedOut_; }

    // Runs the event loop until Wake. timeOutMs (0: none) starts the armed time-out. Returns
    // false when the loop ended for another reason: the program is ending
    // (QCoreApplication::exit ends every running event loop, and no new one runs).
    bool Sleep(uint32_t timeOutMs);
    // Ends every sleep that runs, the nested ones too.
    void Wake();

private:
    struct Sleeper;
    enum class TTimerState {
        Off,      // no operation waits
        Armed,    // an operation runs; its time-out starts when it first sleeps
        Running,  // the time-out runs
    };

    TThreadTimer* timer_;
    TTimerState timerState_ = TTimerState::Off;
    bool timedOut_ = false;
    Sleeper* innermost_ = nullptr;
};

}  // namespace skywren
