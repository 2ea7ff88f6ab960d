#pragma once
// Text from a server or a file, made safe for a terminal: skywren-cli writes no control
// character that it did not put there itself.

#include <string>
#include <string_view>

namespace skywren::cli {

// text with every control character replaced: tab, CR and LF by a blank (a folded or broken
// line stays readable on one line), every other C0 control, DEL and the C1 controls
// (U+0080 to U+009F, as UTF-8 or as single bytes outside valid UTF-8) by "?". Everything else
// is kept byte for byte, so valid UTF-8 stays valid.
std::string ConsoleText(std::string_view text);

// A message of several lines (CR LF or LF between them) as lines of its own, each after
// prefix and cleaned as ConsoleText does; empty lines are left out.
std::string ConsoleLines(std::string_view text, std::string_view prefix);

}  // namespace skywren::cli
