#pragma once
// The tokens of OAuth accounts: the refresh token in the desktop's keyring (one item per
// account, kind "oauth-refresh", labelled "Skywren: ADDRESS (sign-in)"), the access token in
// this process's memory and, where the caller asks for it (skywren-cli runs are short),
// also in the keyring until it expires (kind "oauth-access"). An access token is refreshed
// when it has less than five minutes left, or when the server refused it.

#include "oauth/oauth_provider.h"
#include "oauth/token_client.h"
#include "secrets/secret_store.h"
#include "settings/accounts_file.h"

#include <QDateTime>
#include <functional>
#include <string>

namespace skywren::oauth {

class THttpClient;

inline constexpr int kRefreshMarginSeconds = 5 * 60;

class TOAuthTokens {
public:
    TOAuthTokens(TSecretStore& keyring, const THttpClient& http);

    // Keep access tokens in the keyring too, for the next process (skywren-cli).
    bool KeepAccessTokensInKeyring = false;
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTimeUtc(); };

    // A usable access token for the account. forceRefresh: the server refused the last one.
    // Raises EOAuthError (InvalidGrant and NoClientId also record that the account needs to be
    // signed in again) or ESecretError (the keyring). An account that needs sign-in raises
    // InvalidGrant at once, without asking the provider.
    std::string AccessToken(const Account& account, const TOAuthSettings& settings, bool forceRefresh = false);
    // When the access token in use expires (invalid when unknown), for the diagnosis.
    QDateTime ExpiresAt(const Account& account) const;

    // A sign-in gave these tokens: the refresh token into the keyring, the need to sign in gone.
    void SignedIn(const Account& account, const TTokens& tokens);
    // Forgets the account's tokens (memory and keyring).
    void Forget(const Account& account);

    // Forgets every access token this process holds (as a new process starts).
    static void ForgetAccessTokensInMemory();

    static TSecretAttributes RefreshTokenAttributes(const Account& account);
    static TSecretAttributes AccessTokenAttributes(const Account& account);

private:
    void Remember(const Account& account, const TTokens& tokens);

    TSecretStore& keyring_;
    const THttpClient& http_;
};

}  // namespace skywren::oauth
