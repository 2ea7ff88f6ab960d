#pragma once
// One Skywren per session: the first start owns the name org.skywren.Skywren on the session
// bus; a later start asks it to show its window (org.freedesktop.Application.Activate on
// /org/skywren/Skywren) and ends.

#include <QDBusConnection>
#include <string>

namespace skywren {

// True when a program other than this one owns the name now.
bool InstanceRunning(QDBusConnection bus);

// Asks the running Skywren to show its window. A Skywren that owns the name but is still
// starting (its object not on the bus yet) is asked again until waitMs have passed. False,
// with the reason in `error`, when it does not answer.
bool ActivateRunningInstance(QDBusConnection bus, std::string& error, int waitMs = 10000);

enum class TInstanceClaim {
    Ours,   // this program owns the name now
    Taken,  // another program owns it
    NoBus,  // no session bus: the program runs on without one
};
TInstanceClaim ClaimInstanceName(QDBusConnection bus);

}  // namespace skywren
