#pragma once
// How each account's connection is protected, kept in the settings store (platform/registry.h)
// beside the accounts file, whose format stays as it is:
//
//   [Software\Skywren\Accounts\ann@example.org]
//   Security="tls"
//
// One key per account, named by its address as the account health's are, which also holds the
// account's other settings (secrets/account_password.h: its password command). The words are
// "auto", "tls", "stls" and "none"; an account without a key, or with a value that is not one
// of them, is "auto" (automatic): the safe choice, which never sends a password in plain text
// where the server once offered encryption.

#include "platform/security_mode.h"

#include <optional>
#include <string>
#include <string_view>

namespace skywren {

// "auto", "tls", "stls", "none".
const char* SecurityWord(TSecurityMode choice);
// The choice a word names, in any letter case; none for another word.
std::optional<TSecurityMode> SecurityFromWord(std::string_view word);

class TAccountSecurity {
public:
    static constexpr const char* kRootKey = "Software\\Skywren\\Accounts";

    // The account's choice; Automatic when none is stored or the stored one is damaged.
    static TSecurityMode Read(const std::string& address);
    // Stores the choice (Automatic makes no key where there is none). Raises
    // ERegistryException when the store cannot be written.
    static void Write(const std::string& address, TSecurityMode choice);
    // Forgets the account's key with all it holds: for an account that is gone.
    static void Forget(const std::string& address);
};

}  // namespace skywren
