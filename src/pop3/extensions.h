#pragma once
// What the POP3 extension mechanism (RFC 2449) and RFC 3206 add to a server's replies: the
// response code in brackets at the start of a reply's text, and the LOGIN-DELAY capability.

#include <string>
#include <string_view>
#include <vector>

namespace skywren {

enum class TResponseCode {
    None,        // no response code, or one this program does not know
    LoginDelay,  // [LOGIN-DELAY]: logged in too soon after the last log-in (RFC 2449 section 8.1.1)
    InUse,       // [IN-USE]: another session holds the mailbox (RFC 2449 section 8.1.2)
    SysTemp,     // [SYS/TEMP]: a passing problem of the server (RFC 3206 section 4)
    SysPerm,     // [SYS/PERM]: a lasting problem of the server (RFC 3206 section 4)
    Auth,        // [AUTH]: the credentials themselves were refused (RFC 3206 section 5)
};

// The response code of a reply line ("-ERR [IN-USE] mailbox locked"). Codes compare without
// regard to case; a code with more levels than this program knows counts by its known start
// ("[SYS/TEMP/DISK]" is SysTemp).
TResponseCode ResponseCode(std::string_view reply);

// The capability list names this capability (its first word, compared without regard to case).
bool ListsCapability(const std::vector<std::string>& capabilities, std::string_view name);
// The words after the name on the capability lines that start with it ("SASL PLAIN LOGIN").
std::vector<std::string> CapabilityArguments(const std::vector<std::string>& capabilities, std::string_view name);

// The seconds between log-ins that a capability list asks for ("LOGIN-DELAY 300"), or 0 when
// it names none or names it unreadably. Larger values are taken as kMostLoginDelay: a server's
// word alone must not keep an account from being checked for days.
int LoginDelaySeconds(const std::vector<std::string>& capabilities);
inline constexpr int kMostLoginDelay = 24 * 60 * 60;

}  // namespace skywren
