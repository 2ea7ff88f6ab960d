#pragma once
// The accounts file as the commands read it: the ten slots with plain passwords, after the
// access password when the file has one (asked as the window asks it at start-up).

#include "settings/accounts_file.h"

#include <optional>
#include <string>
#include <vector>

namespace skywren::cli {

struct TAccountsState {
    bool Exists = false;
    std::vector<Account> Slots = std::vector<Account>(kSlotCount);
    std::string AccessPassword;  // plain
};

// Reads the file and, when it is protected, asks for its access password. A missing file is
// an empty state unless mustExist; on failure the message has been printed and the exit
// status comes back in status.
std::optional<TAccountsState> LoadAccountsFile(bool mustExist, int& status);

// Prints "skywren-cli: text" (cleaned for the terminal) on standard error; returns status.
int Fail(int status, const std::string& text);

// The accounts file's full name, as a terminal shows it.
std::string AccountsFileText();
// Whether anything (also a link that leads nowhere) has the accounts file's name.
bool AccountsFileIsThere();
// "no account with the address X in FILE" (or, without a file, "no accounts file at FILE");
// returns kExitAccountsFile.
int NoSuchAccount(const std::string& address);

}  // namespace skywren::cli
