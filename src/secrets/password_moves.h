#pragma once
// What saving the settings dialog does with the passwords around the writing of the accounts
// file, so that no step can lose one:
//
//   TPasswordMoves moves(loaded, keptInKeyringBefore);
//   moves.Prepare(keyring, rows, keepInKeyring);   // may raise: then write nothing
//   ... write the accounts file from rows ...
//   moves.Finish(keyring);                         // only after the file is written
//
// Keeping them in the keyring: every typed password goes into the keyring and its field is
// emptied; a password already there follows its account to a new server, port or user.
// Turning the keyring off: every empty field is filled from the keyring, from the item of the
// account as it was loaded. Either way, once the file is written the keyring forgets the
// items that no account takes its password from any longer. With the keyring neither kept
// nor turned off, it is not touched at all.

#include "secrets/account_password.h"

#include <vector>

namespace skywren {

class TPasswordMoves {
public:
    // The slots as the dialog loaded them (passwords from the file, empty fields as they were),
    // and whether the passwords were kept in the keyring then.
    TPasswordMoves(std::vector<Account> loaded, bool keptInKeyring);

    // rows: the slots to be written, with the passwords as typed.
    void Prepare(TSecretStore& keyring, std::vector<Account>& rows, bool keepInKeyring);
    // Returns the reason when the keyring could not forget something (the save stands).
    std::optional<std::string> Finish(TSecretStore& keyring);

private:
    std::vector<Account> loaded_;
    bool keptInKeyring_;
    std::vector<TSecretAttributes> toForget_;
};

}  // namespace skywren
