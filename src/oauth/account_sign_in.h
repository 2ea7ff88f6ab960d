#pragma once
// Signing an account in and keeping what the sign-in gave: the refresh token in the keyring,
// the access token for this process, the need to sign in gone, and the endpoints and client
// id that an issuer's metadata or a registration gave kept in the settings store, so that
// refreshing needs neither again. The window's "Sign in..." and skywren-cli accounts sign-in
// both go through here.

#include "oauth/oauth_provider.h"
#include "oauth/sign_in.h"
#include "oauth/token_client.h"
#include "secrets/secret_store.h"
#include "settings/accounts_file.h"

namespace skywren::oauth {

class THttpClient;

// With the browser and a loopback redirect; how.LoginHint is the account's user name when
// left empty. Raises EOAuthError, or ESecretError when the keyring cannot keep the token.
TTokens SignInAccount(const Account& account, const TOAuthSettings& settings, TSecretStore& keyring,
                      const THttpClient& http, TBrowserSignIn how);
// With a code entered on another device (RFC 8628).
TTokens SignInAccountWithDevice(const Account& account, const TOAuthSettings& settings, TSecretStore& keyring,
                                const THttpClient& http, const TDeviceSignIn& how);

}  // namespace skywren::oauth
