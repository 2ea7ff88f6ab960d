#pragma once
// The OAuth 2.0 side of skywren-cli accounts add and remove: the provider and the endpoints an
// account signs in with (kept in the settings store, oauth/oauth_account.h), and its tokens in
// the keyring.

#include "oauth/oauth_provider.h"
#include "settings/accounts_file.h"

#include <optional>
#include <string>
#include <vector>

namespace skywren::cli {

// What accounts add was given after --oauth: the provider's name (microsoft, google, custom)
// or an issuer URL, and every override.
struct TOAuthOptions {
    std::optional<std::string> Provider;
    std::optional<std::string> ClientId;
    std::optional<std::string> ClientSecret;
    std::optional<std::string> AuthorizeUrl;
    std::optional<std::string> TokenUrl;
    std::optional<std::string> DeviceUrl;
    std::optional<std::string> Scope;
    bool AnyOverride() const;
};

// The settings to keep for the account, or why they cannot work (a usage error): an unknown
// provider, an endpoint that is neither https nor on this machine, a custom provider without
// its endpoints or client id, a built-in one without a client id in a build that has none.
std::optional<std::string> OAuthSettingsOf(const TOAuthOptions& options, oauth::TOAuthSettings& settings);

// For accounts add, once the file is written: the account's OAuth settings in place of any an
// earlier account of the address left (none: it logs in with its password). Returns the exit
// status, after saying what failed.
int KeepOAuthSettings(const std::string& address, const std::optional<oauth::TOAuthSettings>& settings);

// For accounts remove, once the file is written: forgets the removed account's OAuth settings
// and its tokens in the keyring, unless a remaining account shares them. What cannot be
// forgotten is said on standard error and fails nothing.
void ForgetOAuthOfAccount(const Account& removed, const std::vector<Account>& remaining);

}  // namespace skywren::cli
