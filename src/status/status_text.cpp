#include "status/status_text.h"

#include "mail/list_texts.h"
#include "platform/text.h"
#include "platform/translations.h"

#include <QCoreApplication>
#include <QLocale>
#include <algorithm>

namespace skywren {

std::string WaitingText(int waiting)
{
    if (waiting <= 0)
        return TrText("status", "No messages waiting");
    return TrMarked("status", QT_TRANSLATE_N_NOOP("status", "%n message(s) waiting"), waiting);
}

std::string StatusTooltip(int waiting, const std::vector<TAccountStatus>& accounts, const QDateTime& now)
{
    std::string text = kIconHint;
    text += '\n';
    text += accounts.empty() ? TrText("status", "No accounts set up") : WaitingText(waiting);
    for (const TAccountStatus& account : accounts) {
        if (account.NeedsSignIn) {
            text +=
                '\n' +
                QCoreApplication::translate("status", "%1 needs sign-in").arg(ToDisplay(account.Address)).toStdString();
            continue;
        }
        if (!account.Health.Failing())
            continue;
        // A tooltip is no place for a long server reply: the summary window has it whole.
        constexpr size_t kMostReason = 60;
        const std::string& reason = account.Health.LastError;
        text += '\n' + QCoreApplication::translate("status", "%1 failed at %2")
                           .arg(ToDisplay(account.Address),
                                QString::fromStdString(MomentText(account.Health.LastFailure, now)))
                           .toStdString();
        if (!reason.empty())
            text += ": " + (reason.size() > kMostReason ? CutBytes(reason, kMostReason) + "..." : reason);
    }
    // The icon takes what follows a '|' for a long hint of its own and would drop it.
    std::replace(text.begin(), text.end(), '|', '/');
    return text;
}

}  // namespace skywren
