#pragma once
// Where an account's password comes from, in this order:
//   1. its password command, when the settings store holds one for the account;
//   2. the accounts file, when the account's password field there is not empty;
//   3. the desktop's keyring otherwise: one item per account, labelled "Skywren: ADDRESS",
//      with the attributes application=skywren, kind=password, server, port and user, so
//      that the user finds it again in the keyring's own tools
//      (`secret-tool lookup application skywren server pop.example.org user ann`). Other
//      credentials of an account go into the keyring with another kind.
// The accounts file keeps its format; a password in the keyring is an empty field there.
//
// The settings store holds the rest:
//   [Software\Skywren]
//   KeyringPasswords=dword:00000001            the choice "Keep passwords in the desktop's keyring"
//   [Software\Skywren\Accounts\ann@example.org]
//   PasswordCommand="pass show mail/ann"

#include "secrets/secret_service.h"
#include "settings/accounts_file.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace skywren {

enum class TPasswordSource { File, Keyring, Command };

// "the accounts file", "the desktop's keyring", "the password command".
std::string PasswordSourceText(TPasswordSource source);

// The account's password command; empty when it has none.
std::string ReadPasswordCommand(const std::string& address);
// An empty command takes the account's command away.
void WritePasswordCommand(const std::string& address, const std::string& command);
// Forgets everything the settings store keeps for the account's password (its command).
void ForgetAccountPasswordSettings(const std::string& address);

// Whether the user chose to keep the passwords in the keyring (the settings dialog's box).
bool KeyringPasswordsChosen();
void ChooseKeyringPasswords(bool chosen);

// The attributes that find the keyring item of an account's password.
TSecretAttributes AccountSecretAttributes(const Account& account);
std::string AccountSecretLabel(const Account& account);

// Where the password of an account (its password field as the file holds it) comes from.
TPasswordSource PasswordSourceOf(const Account& account, const std::string& command);

// Whether the keyring may show its unlock prompt: the window program's choice; the command
// line leaves it off, so that it never waits for an answer nobody may give.
void SetKeyringMayPrompt(bool mayPrompt);
bool KeyringMayPrompt();

// Finds the passwords of accounts for one operation (a check run, one message action). A
// keyring the user did not unlock when asked is not asked again within it.
class TAccountPasswords {
public:
    TAccountPasswords();  // prompts when KeyringMayPrompt()
    explicit TAccountPasswords(TUnlockPolicy policy);
    ~TAccountPasswords();
    TAccountPasswords(const TAccountPasswords&) = delete;
    TAccountPasswords& operator=(const TAccountPasswords&) = delete;

    struct TFound {
        std::string Password;
        TPasswordSource Source = TPasswordSource::File;
    };
    // The password to log in with; raises an Exception whose text is the reason when there
    // is none. A command gets timeOutMs to answer.
    TFound Find(const Account& account, int32_t timeOutMs);

    // The keyring, opened on first use.
    TSecretStore& Keyring();

private:
    TUnlockPolicy policy_;
    std::unique_ptr<TSecretStore> keyring_;
    std::optional<ESecretError> refused_;
};

// Keeps the account's password (its Password) in the keyring, replacing what its item held.
void StoreAccountPassword(TSecretStore& keyring, const Account& account);

// What the user is asked before the passwords go back into the accounts file.
inline constexpr const char* kMoveToFileQuestion =
    "The passwords will be written into the accounts file again, where anything that runs as you "
    "can read them: they are scrambled there, not encrypted. Move them out of the desktop's keyring?";

// Moving all passwords between the accounts file and the keyring, for the settings dialog and
// the command line. Both work on the accounts in memory; the caller then writes the file, and
// only after that forgets what the keyring no longer needs to hold, so that no step can lose
// a password.

// Stores the password of every filled slot whose file field holds one in the keyring, and
// empties the field. Raises ESecretError at the first that cannot be stored.
void PutPasswordsIntoKeyring(TSecretStore& keyring, std::vector<Account>& accounts);

// Fills the empty password field of every filled slot from its keyring item, where there is
// one; returns the items taken, for ForgetKeyringPasswords once the file is written. Raises
// ESecretError when the keyring cannot be read, and an Exception when a password does not fit
// into the file's field (nothing is cut).
std::vector<TSecretAttributes> TakePasswordsFromKeyring(TSecretStore& keyring, std::vector<Account>& accounts);

// Deletes the items; returns the reason of the first that could not be deleted, if any.
std::optional<std::string> ForgetKeyringPasswords(TSecretStore& keyring, const std::vector<TSecretAttributes>& items);

}  // namespace skywren
