#pragma once
// Helpers of the socket transport tests: a component connected to a scripted peer, its
// status texts, and running the event loop for a while.

#include "fakes/scripted_peer.h"
#include "net/powersock.h"

#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace skywren::test {

// Runs the event loop for ms milliseconds (timers, socket notifications, windows).
inline void RunEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs action from the event loop after ms milliseconds (inside whatever wait runs then),
// unless context is gone by then.
inline void After(int ms, QObject* context, std::function<void()> action)
{
    QTimer::singleShot(ms, context, std::move(action));
}

// CPU seconds (user + system) the calling thread has used so far. The event loop whose
// spinning the tests look for runs on this thread; the scripted peers' threads are left out,
// so a peer writing a megabyte does not count against the client.
inline double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

// A component that records its status texts, pointed at 127.0.0.1:port.
struct RecordingSock {
    explicit RecordingSock(uint16_t port = 0)
    {
        sock.Host = "127.0.0.1";
        sock.Port = port;
        sock.OnStatus = [this](QObject*, const std::string& text) { statuses.push_back(text); };
    }
    TPowersock sock;
    std::vector<std::string> statuses;
};

}  // namespace skywren::test
