#pragma once
// What a status bar shows of Skywren: the messages the last check found, how many there are,
// how each account fared, and whether a check runs now. The window program builds it after
// every check and offers it on the session bus; skywren-cli status builds the same from its
// own check when no window program runs. Both build it from the check's result.

#include "mail/check_result.h"
#include "mail/message_row.h"
#include "settings/account_health.h"
#include "status/status_text.h"

#include <QDateTime>
#include <functional>
#include <string>
#include <vector>

namespace skywren {

// The look a status bar gives the state: nothing waits, messages wait, or something failed
// (an account's last check, or reading the accounts file). A failure wins over waiting mail.
enum class TStatusClass { None, New, Error };

struct TStatusState {
    TRowList Rows;                         // in list order
    std::vector<TAccountStatus> Accounts;  // the accounts a check works through, in slot order
    std::string AccountsError;             // why the accounts file could not be read; empty when it could
    QString AccountsFile;                  // the accounts file's full name; empty: not known
    bool Checking = false;                 // a check (or another mail operation) runs now
    QDateTime LastCheck;                   // when the last check ended; invalid: none has yet

    int Count() const { return static_cast<int>(Rows.size()); }
    // The rows of this account.
    int MessagesOf(const std::string& address) const;
    // The accounts whose last check failed, and those that must be signed in again.
    int FailingAccounts() const;
    // The accounts that count as not checked, as skywren-cli's exit status counts them: those
    // the check did not check (failed, held back by the log-in delay, broken off by the
    // machine's sleep, needing sign-in); where the state does not know the check, those whose
    // last check failed or that need sign-in.
    int UncheckedAccounts() const;
    TStatusClass Class() const;
};

// "none", "new" or "error".
const char* StatusClassName(TStatusClass statusClass);

using THealthOf = std::function<TAccountHealth(const std::string& address)>;

// The state of these rows and accounts, each account with its health.
TStatusState BuildStatusState(std::vector<TMessageRow> rows, const std::vector<std::string>& addresses,
                              const THealthOf& healthOf);

// The same for the accounts to check in the program's accounts file, with the health the
// settings store remembers: the state before the first check. A file that cannot be read
// gives no accounts and AccountsError; a store that cannot be read, no health.
TStatusState ReadStatusState(std::vector<TMessageRow> rows, const THealthOf& healthOf = &TAccountHealthBook::Read);

// The state a check leaves: its rows, its accounts with their health and how their check
// ended, and when it ended.
TStatusState StatusStateOf(const TCheckResult& result);
// The same, taking the result's rows rather than copying them.
TStatusState StatusStateOf(TCheckResult&& result);

}  // namespace skywren
