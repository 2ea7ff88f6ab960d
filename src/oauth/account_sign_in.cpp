/*
 * Runs a browser or device sign-in, then hands the tokens and the settings that the sign-in
 * reported as used to Keep. Keep gives the tokens to TOAuthTokens::SignedIn and stores those
 * settings only for a provider that is not built in.
 */
#include "oauth/account_sign_in.h"

#include "oauth/oauth_account.h"
#include "oauth/oauth_tokens.h"

namespace skywren::oauth {

namespace {

TTokens Keep(const Account& account, const TOAuthSettings& used, TSecretStore& keyring, const THttpClient& http,
             const TTokens& tokens)
{
    TOAuthTokens(keyring, http).SignedIn(account, tokens);
    if (!IsBuiltInProvider(used.Provider))
        WriteOAuthSettings(account.Address, used);
    return tokens;
}

}  // namespace

TTokens SignInAccount(const Account& account, const TOAuthSettings& settings, TSecretStore& keyring,
                      const THttpClient& http, TBrowserSignIn how)
{
    // how is taken by value, so filling in the hint here leaves the caller's copy as it was.
    if (how.LoginHint.empty())
        how.LoginHint = account.AccountName;
    TOAuthSettings used;
    const TTokens tokens = SignInWithBrowser(settings, http, how, &used);
    return Keep(account, used, keyring, http, tokens);
}

TTokens SignInAccountWithDevice(const Account& account, const TOAuthSettings& settings, TSecretStore& keyring,
                                const THttpClient& http, const TDeviceSignIn& how)
{
    TOAuthSettings used;
    const TTokens tokens = SignInWithDevice(settings, http, how, &used);
    return Keep(account, used, keyring, http, tokens);
}

}  // namespace skywren::oauth
