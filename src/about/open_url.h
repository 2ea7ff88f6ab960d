#pragma once
// Hands a link or file name to the desktop, which opens it with its default program.

#include <QString>

namespace skywren {

// Shows the busy cursor, asks the desktop to open Url and restores the cursor. Whether the
// desktop managed is not reported: a link that nothing can open fails silently.
void OpenURL(const QString& Url);

}  // namespace skywren
