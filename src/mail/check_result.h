#pragma once
// What one check run found: the rows, how each account's check ended, and whether the accounts
// file could be read. The tooltip, the status on the session bus and skywren-cli's exit status
// are all made from it.

#include "mail/message_row.h"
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
    Held,     // not logged in to: the server's log-in delay had not passed (NextLogin)
    Slept,    // failed while the machine slept: not held against the account
};

struct TAccountOutcome {
    std::string Address;
    TAccountResult Result = TAccountResult::Checked;
    int Messages = 0;       // rows listed for it (for a failed account, those before the failure)
    std::string Reason;     // Failed and Slept: why, on one line; Held: when it may log in again
    QDateTime NextLogin;    // Held: the earliest next log-in
    TAccountHealth Health;  // as this check leaves it
};

struct TCheckResult {
    TAccountsFileState AccountsFile = TAccountsFileState::Ok;
    std::vector<TMessageRow> Rows;          // in list order
    std::vector<TAccountOutcome> Accounts;  // the accounts worked through, in slot order
    QDateTime Ended;                        // UTC
};

}  // namespace skywren
