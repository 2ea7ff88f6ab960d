#pragma once
// Whether the window program can reach a display, asked before the toolkit is started: the
// toolkit ends the process with a core dump when it has none.

#include <QStringList>
#include <string>

namespace skywren {

// Empty when a display can be had on one of the platforms the toolkit would try (the
// -platform argument, QT_QPA_PLATFORM, or the session's own: Wayland, then X11), else the
// reason in a sentence. Platforms that need no display (offscreen, minimal, ...) pass.
std::string DisplayProblem(const QStringList& arguments);

}  // namespace skywren
