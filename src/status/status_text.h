#pragma once
// The short texts that sum up the state of all accounts: the notification icon's tooltip, and
// what status bars show.

#include "mail/check_result.h"
#include "mail/list_texts.h"
#include "settings/account_health.h"

#include <QDateTime>
#include <optional>
#include <string>
#include <vector>

namespace skywren {

struct TAccountStatus {
    std::string Address;
    TAccountHealth Health;
    // How the check this state comes from ended for the account; none when the state was read
    // from what the settings store remembers.
    std::optional<TAccountResult> LastCheck{};
};

// "No messages waiting", "1 message waiting", "3 messages waiting".
std::string WaitingText(int waiting);

// The icon's hint, then how many messages wait (or that no account is set up), then one line
// for each account whose last check failed:
//
//   Skywren by Varrow
//   3 messages waiting
//   ann@example.org failed at 14:03:27: Connection refused
std::string StatusTooltip(int waiting, const std::vector<TAccountStatus>& accounts,
                          const QDateTime& now = QDateTime::currentDateTime());

inline constexpr const char* kIconHint = "Skywren by Varrow";

}  // namespace skywren
