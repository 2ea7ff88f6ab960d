#include "secrets/password_moves.h"

#include <algorithm>

namespace skywren {

namespace {

bool Filled(const Account& account)
{
    return !account.Address.empty();
}

bool InKeyring(const Account& account)
{
    return Filled(account) && account.Password.empty();
}

}  // namespace

TPasswordMoves::TPasswordMoves(std::vector<Account> loaded, bool keptInKeyring)
    : loaded_(std::move(loaded)), keptInKeyring_(keptInKeyring)
{}

void TPasswordMoves::Prepare(TSecretStore& keyring, std::vector<Account>& rows, bool keepInKeyring)
{
    toForget_.clear();
    if (!keepInKeyring && !keptInKeyring_)
        return;
    if (!keepInKeyring) {
        // The passwords come back from where they were when the dialog was opened.
        std::vector<Account> before = loaded_;
        TakePasswordsFromKeyring(keyring, before);
        for (size_t i = 0; i < rows.size() && i < before.size(); ++i)
            if (InKeyring(rows[i]) && !before[i].Password.empty())
                rows[i].Password = before[i].Password;
    } else {
        for (size_t i = 0; i < rows.size(); ++i) {
            const Account& row = rows[i];
            if (!Filled(row))
                continue;
            if (!row.Password.empty()) {
                StoreAccountPassword(keyring, row);
                continue;
            }
            // The password stays in the keyring, under the account's server, port and user now.
            if (i < loaded_.size() && InKeyring(loaded_[i]) &&
                AccountSecretAttributes(loaded_[i]) != AccountSecretAttributes(row)) {
                if (std::optional<std::string> password = keyring.Lookup(AccountSecretAttributes(loaded_[i]))) {
                    Account moved = row;
                    moved.Password = std::move(*password);
                    StoreAccountPassword(keyring, moved);
                }
            }
        }
        for (Account& row : rows)
            if (Filled(row))
                row.Password.clear();
    }

    // Once the file is written, the keyring keeps only what an account takes from it: the
    // items of accounts that are gone, moved or now in the file go.
    for (const Account& before : loaded_) {
        if (!Filled(before))
            continue;
        const TSecretAttributes item = AccountSecretAttributes(before);
        const bool used = std::any_of(rows.begin(), rows.end(), [&item](const Account& row) {
            return InKeyring(row) && AccountSecretAttributes(row) == item;
        });
        if (!used && std::find(toForget_.begin(), toForget_.end(), item) == toForget_.end())
            toForget_.push_back(item);
    }
}

std::optional<std::string> TPasswordMoves::Finish(TSecretStore& keyring)
{
    std::optional<std::string> failure = ForgetKeyringPasswords(keyring, toForget_);
    toForget_.clear();
    return failure;
}

}  // namespace skywren
