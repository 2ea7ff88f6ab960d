#pragma once
// Reading a password for skywren-cli: from the terminal without echo, or one line of
// standard input when that is not a terminal. Never from the command line.

#include <optional>
#include <string>

namespace skywren::cli {

// Asks with prompt (on standard error, only on a terminal) and returns the line typed,
// without its line end; nothing at end of input or when reading fails. The terminal's echo
// is switched off while reading and restored afterwards, also when the program is
// interrupted meanwhile.
std::optional<std::string> ReadSecret(const std::string& prompt);

}  // namespace skywren::cli
