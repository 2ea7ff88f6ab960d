#pragma once
// Options that several commands share.

#include <QStringList>
#include <cstdint>
#include <string>
#include <string_view>

namespace skywren::cli {

enum class TOptionMatch {
    NotThis,  // args[i] is another option
    Taken,    // read (with its value)
    Bad,      // this option, with a missing or unusable value
};

// "--timeout SECONDS" or "--timeout=SECONDS" at args[i], SECONDS a whole number from 1 to one
// day: into timeOutMs, with i moved past a separate value. A missing or unusable value is
// said on standard error (why it cannot be used) before Bad comes back.
TOptionMatch TakeTimeOut(const QStringList& args, qsizetype& i, std::int32_t& timeOutMs);

// A command's usage lines as written ("usage: skywren-cli ...", further lines set in by as many
// blanks) with "usage:" in the user's language and the other lines set in to match. The
// syntax itself (commands, options, their values) is the same in every language.
std::string UsageText(std::string_view usage);

}  // namespace skywren::cli
