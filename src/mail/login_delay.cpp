/*
 * Works out a server's log-in delay from POP3 capability lists and records log-ins made outside
 * checks. RecordLogIn reads the remembered delay and passes the capabilities from before the
 * log-in, with no list from after it, to LoginDelayFound. It then writes the result into the
 * account's health as a NotCounted outcome.
 */
#include "mail/login_delay.h"

#include "platform/text.h"
#include "pop3/extensions.h"
#include "pop3/pop3_client.h"
#include "settings/account_health.h"

#include <algorithm>

namespace skywren {

namespace {

// "LOGIN-DELAY 300 USER": the value may differ per user (RFC 2449 section 6.5).
bool MarkedPerUser(const std::vector<std::string>& capabilities)
{
    // The first argument is the seconds and is skipped; std::min keeps an empty list from running
    // past its end.
    const std::vector<std::string> arguments = CapabilityArguments(capabilities, "LOGIN-DELAY");
    return std::any_of(arguments.begin() + std::min<size_t>(1, arguments.size()), arguments.end(),
                       [](const std::string& word) { return SameAsciiText(word, "USER"); });
}

}  // namespace

int LoginDelayFound(const std::vector<std::string>& beforeLogIn, const std::vector<std::string>* afterLogIn, int known)
{
    // Only the remembered value is clamped here.
    known = std::clamp(known, 0, kMostLoginDelay);
    if (afterLogIn && ListsCapability(*afterLogIn, "LOGIN-DELAY"))
        return LoginDelaySeconds(*afterLogIn);
    if (!ListsCapability(beforeLogIn, "LOGIN-DELAY"))
        return afterLogIn ? 0 : known;
    const int announced = LoginDelaySeconds(beforeLogIn);
    if (afterLogIn || !MarkedPerUser(beforeLogIn))
        return announced;
    // "LOGIN-DELAY 300 USER" with 600 remembered keeps 600.
    return std::max(announced, known);
}

void RecordLogIn(const std::string& address, const TNMPOP3& pop3, const QDateTime& when,
                 const std::function<void(const std::string&)>& log)
{
    try {
        // The read is inside the try, so a store that cannot be read is logged as well.
        const int known = TAccountHealthBook::Read(address).LoginDelay;
        TCheckOutcome outcome;
        outcome.Ended = when;
        outcome.Result = TCheckOutcome::TResult::NotCounted;  // a log-in, not a check
        outcome.LoggedIn = when;
        outcome.LoginDelay = LoginDelayFound(pop3.Capabilities(), nullptr, known);
        TAccountHealthBook::RecordCheck(address, outcome);
    } catch (const std::exception& error) {
        if (log)
            log(std::string("The log-in to ").append(address).append(" was not recorded: ").append(error.what()));
    }
}

}  // namespace skywren
