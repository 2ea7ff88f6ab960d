#pragma once
// The folder where retrieved messages and their attachments are written:
// ${TMPDIR:-/tmp}/skywren-<uid>. The shared temporary folder itself is open to every user of
// the machine, so fixed file names there could be planted as links or read by others; this
// folder belongs to the user alone.

#include <string>

namespace skywren {

// The folder's absolute path, without a trailing "/". Creates it (mode 0700) when missing.
// An existing entry of that name is used only when it is a real folder (not a link) owned by
// the user with no access for group or others; otherwise, and when it cannot be created,
// raises an Exception that says why.
std::string PrivateTempFolder();

}  // namespace skywren
