#pragma once
// A password command: a shell command whose first line of output is an account's password
// (`pass show mail/ann`, `secret-tool lookup ...`, `gpg -dq ~/.mailpass.gpg`).
//
// It runs through /bin/sh in a session of its own, so it has no controlling terminal and can
// never stop to ask on one; its standard input is empty. It gets the check's time-out; a
// command still running then is killed with everything it started. A command that fails,
// prints no password or runs too long raises EPasswordCommand with the reason: its exit
// status and the first line of its error output, never anything of its standard output.

#include "platform/exception.h"

#include <cstdint>
#include <string>

namespace skywren {

class EPasswordCommand : public Exception {
public:
    using Exception::Exception;
};

// The first line of the command's output, without its line end.
std::string RunPasswordCommand(const std::string& command, int32_t timeOutMs);

}  // namespace skywren
