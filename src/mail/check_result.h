#pragma once
// What one check run found: the rows, how each account's check ended, and whether the accounts
// file could be read. The tooltip, the status on the session bus and skywren-cli's exit status
// are all made from it.

#include "mail/message_row.h"
#include "mail/row_list.h"
#include "settings/account_health.h"

#include <QDateTime>
#include <string>
#include <vector>

namespace skywren {

enum class TAccountsFileState {
    Ok,
    Missing,  // cannot be opened
    Damaged,  // not exactly eleven records
};

// How the check of one account ended.
enum class TAccountResult {
    Checked,  // logged in and listed every waiting message
    Failed,   // see Reason
    // Not logged in to: the server's log-in delay had not passed (NextLogin), or the server
    // refused the log-in with [LOGIN-DELAY] (NextLogin invalid when not known).
    Held,
    Slept,  // failed while the machine slept: not held against the account
    // An OAuth account that must be signed in again (Reason says why): not logged in to until
    // it has been.
    NeedsSignIn,
};

struct TAccountOutcome {
    std::string Address;
    TAccountResult Result = TAccountResult::Checked;
    int Messages = 0;       // rows listed for it (for a failed account, those before the failure)
    std::string Reason;     // Failed, Slept, NeedsSignIn: why, on one line; Held: when it may log
                            // in again, or the server's refusal. English, as the health record
                            // keeps it for scripts.
    QDateTime NextLogin;    // Held, and kept rows: the earliest next log-in (invalid: not known)
    TAccountHealth Health;  // as this check leaves it
    // Not logged in to (Held, or refused with [IN-USE]): the rows are those of its last listing,
    // not refreshed, less the messages deleted since.
    bool RowsKept = false;
    std::string ShownReason{};  // Reason in the user's language, for showing it

    const std::string& ReasonShown() const { return ShownReason.empty() ? Reason : ShownReason; }
};

struct TCheckResult {
    TAccountsFileState AccountsFile = TAccountsFileState::Ok;
    TRowList Rows;                          // in list order
    std::vector<TAccountOutcome> Accounts;  // the accounts worked through, in slot order
    QDateTime Ended;                        // UTC
};

}  // namespace skywren
