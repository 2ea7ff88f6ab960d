#include "net/event_wait.h"

#include "net/thread_timer.h"

#include <QEventLoop>

namespace skywren {

struct TEventWait::Sleeper {
    QEventLoop loop;
    bool woken = false;
    Sleeper* outer = nullptr;
};

TEventWait::TEventWait(QObject* owner, std::function<void()> onTimeOut) : timer_(new TThreadTimer(owner))
{
    timer_->SetEnabled(false);
    timer_->SetOnTimer([handler = std::move(onTimeOut)](QObject*) { handler(); });
}

TEventWait::~TEventWait()
{
    // The timer is a child of the owner and may outlive this object by a moment.
    timer_->SetOnTimer(nullptr);
}

void TEventWait::Arm()
{
    timedOut_ = false;
    timerState_ = TTimerState::Armed;
}

void TEventWait::Disarm()
{
    timerState_ = TTimerState::Off;
    timer_->SetEnabled(false);
}

bool TEventWait::Sleep(uint32_t timeOutMs)
{
    if (timerState_ == TTimerState::Armed) {
        // Started here rather than at Arm: starting the event loop's timer for every line that
        // is already read ahead would cost more than the line.
        timerState_ = TTimerState::Running;
        timer_->SetInterval(timeOutMs);
        timer_->SetEnabled(true);
    }
    Sleeper sleeper;
    sleeper.outer = innermost_;
    innermost_ = &sleeper;
    sleeper.loop.exec();
    innermost_ = sleeper.outer;
    return sleeper.woken;
}

void TEventWait::Wake()
{
    for (Sleeper* sleeper = innermost_; sleeper; sleeper = sleeper->outer) {
        sleeper->woken = true;
        sleeper->loop.quit();
    }
}

}  // namespace skywren
