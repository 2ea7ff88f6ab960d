#include "status/status_text.h"

#include "mail/list_texts.h"
#include "platform/text.h"

#include <QLocale>
#include <algorithm>

namespace skywren {

std::string WaitingText(int waiting)
{
    if (waiting <= 0)
        return "No messages waiting";
    return std::to_string(waiting) + (waiting == 1 ? " message waiting" : " messages waiting");
}

std::string StatusTooltip(int waiting, const std::vector<TAccountStatus>& accounts, const QDateTime& now)
{
    std::string text = kIconHint;
    text += '\n';
    text += accounts.empty() ? std::string("No accounts set up") : WaitingText(waiting);
    for (const TAccountStatus& account : accounts) {
        if (!account.Health.Failing())
            continue;
        // A tooltip is no place for a long server reply: the summary window has it whole.
        constexpr size_t kMostReason = 60;
        const std::string& reason = account.Health.LastError;
        text += std::string("\n").append(account.Address).append(" failed at ");
        text += MomentText(account.Health.LastFailure, now);
        if (!reason.empty())
            text += ": " + (reason.size() > kMostReason ? CutBytes(reason, kMostReason) + "..." : reason);
    }
    // The icon takes what follows a '|' for a long hint of its own and would drop it.
    std::replace(text.begin(), text.end(), '|', '/');
    return text;
}

}  // namespace skywren
