/*
 * Derives what a status bar needs from a state's rows and accounts, and builds states from three
 * sources: rows and addresses with a health lookup, the accounts file with the settings store, and
 * a finished check. The counting methods walk Rows or Accounts on each call, and Class combines
 * their results into none, new or error. ReadStatusState catches exceptions from the accounts file
 * and the settings store, and BuildStatusState catches those from the sign-in lookup. These become
 * an AccountsError text, default health or no sign-in need.
 */
#include "status/status_state.h"

#include "mail/account_login.h"
#include "settings/accounts_file.h"

#include <algorithm>

namespace skywren {

int TStatusState::FailingAccounts() const
{
    // An account that both fails and needs sign-in counts once.
    return static_cast<int>(std::count_if(Accounts.begin(), Accounts.end(),
                                          [](const TAccountStatus& a) { return a.Health.Failing() || a.NeedsSignIn; }));
}

int TStatusState::UncheckedAccounts() const
{
    return static_cast<int>(std::count_if(Accounts.begin(), Accounts.end(), [](const TAccountStatus& a) {
        // When the state comes from a check, anything but Checked counts, so an account held back
        // by its log-in delay counts even with healthy history. Without a check result, the test
        // is the same as in FailingAccounts.
        return a.LastCheck ? *a.LastCheck != TAccountResult::Checked : a.Health.Failing() || a.NeedsSignIn;
    }));
}

int TStatusState::MessagesOf(const std::string& address) const
{
    // Exact comparison with the row's account; rows for an address missing from Accounts show up
    // only in Count().
    return static_cast<int>(
        std::count_if(Rows.begin(), Rows.end(), [&](const TMessageRow& row) { return row.Account == address; }));
}

TStatusClass TStatusState::Class() const
{
    // An error wins over mail: 5 rows plus an accounts error gives Error.
    if (!AccountsError.empty() || FailingAccounts() > 0)
        return TStatusClass::Error;
    return Rows.empty() ? TStatusClass::None : TStatusClass::New;
}

const char* StatusClassName(TStatusClass statusClass)
{
    switch (statusClass) {
    case TStatusClass::New:
        return "new";
    case TStatusClass::Error:
        return "error";
    case TStatusClass::None:
        break;
    }
    // None, and any value outside the enum, give "none".
    return "none";
}

namespace {

std::string AccountsErrorText(TAccountsFileState state)
{
    switch (state) {
    case TAccountsFileState::Missing:
        return "Error reading from file. Configure your mail account(s).";
    case TAccountsFileState::Damaged:
        return kMsgFileCorrupted;
    case TAccountsFileState::Ok:
        break;
    }
    // Ok gives the empty text, which the state reads as "the file could be read".
    return {};
}

}  // namespace

TStatusState BuildStatusState(std::vector<TMessageRow> rows, const std::vector<std::string>& addresses,
                              const THealthOf& healthOf)
{
    TStatusState state;
    state.Rows = std::move(rows);
    for (const std::string& address : addresses) {
        TAccountStatus account{address, healthOf(address)};
        try {
            // Only whether a need exists is kept.
            account.NeedsSignIn = SignInNeeded(address).has_value();
        } catch (const std::exception&) {
            // A settings store that cannot be read knows of no need; the next check says more.
        }
        state.Accounts.push_back(std::move(account));
    }
    return state;
}

TStatusState ReadStatusState(std::vector<TMessageRow> rows, const THealthOf& healthOf)
{
    TAccountsRead read;
    try {
        read = ReadAccountsToCheck();
    } catch (const std::exception&) {
        // A file that cannot even be read to its end is as damaged as one of the wrong size.
        read.Status = TAccountsStatus::Corrupt;
    }
    std::vector<std::string> addresses;
    for (const Account& account : read.Accounts)
        addresses.push_back(account.Address);
    // healthOf is wrapped so that a throwing store gives default health instead of ending the
    // build.
    TStatusState state = BuildStatusState(std::move(rows), addresses, [&](const std::string& address) {
        try {
            return healthOf(address);
        } catch (const std::exception&) {
            // A settings store that cannot be read knows nothing of the account; the next
            // check reports what is wrong with the store.
            return TAccountHealth();
        }
    });
    // Ok maps to Ok, CannotOpen to Missing, and every other status to Damaged.
    state.AccountsError = AccountsErrorText(read.Status == TAccountsStatus::Ok           ? TAccountsFileState::Ok
                                            : read.Status == TAccountsStatus::CannotOpen ? TAccountsFileState::Missing
                                                                                         : TAccountsFileState::Damaged);
    state.AccountsFile = AccountsFileName();
    return state;
}

TStatusState StatusStateOf(const TCheckResult& result)
{
    // The result is copied once and the copy is then moved, so only one copy of the rows is made.
    TCheckResult copy = result;
    return StatusStateOf(std::move(copy));
}

TStatusState StatusStateOf(TCheckResult&& result)
{
    TStatusState state;
    state.Rows = std::move(result.Rows);
    for (const TAccountOutcome& account : result.Accounts)
        state.Accounts.push_back(
            {account.Address, account.Health, account.Result, account.Result == TAccountResult::NeedsSignIn});
    state.AccountsError = AccountsErrorText(result.AccountsFile);
    state.AccountsFile = AccountsFileName();
    // Only this builder sets LastCheck; ReadStatusState leaves it invalid, meaning no check has
    // ended yet.
    state.LastCheck = result.Ended;
    return state;
}

}  // namespace skywren
