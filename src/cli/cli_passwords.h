#pragma once
// skywren-cli accounts passwords --to-keyring | --to-file [--yes]: moves every account's
// password between the accounts file and the desktop's keyring.

#include "settings/accounts_file.h"

#include <QStringList>
#include <string>
#include <vector>

namespace skywren::cli {

int PasswordsCommand(const QStringList& args);

// For accounts add: keeps the new account's password command in the settings store (none
// clears what an earlier account of the address left there), and its password in the keyring
// when keyring is asked for or the user chose to keep the passwords there; the Password is
// then emptied. Returns the exit status, after saying what failed.
int KeepPasswordOutsideTheFile(Account& account, bool keyring, const std::string& command);

// For accounts remove, once the file is written: forgets the removed account's password
// command, and the keyring's item when it held the password and no remaining account shares
// it. A keyring that cannot be asked is said on standard error and fails nothing.
void ForgetPasswordOutsideTheFile(const Account& removed, const std::vector<Account>& remaining);

}  // namespace skywren::cli
