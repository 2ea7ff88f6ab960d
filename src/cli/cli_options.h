#pragma once
// Options that several commands share.

#include <QStringList>
#include <cstdint>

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

}  // namespace skywren::cli
