#pragma once
// Signing an account in: the authorization code grant with PKCE and a loopback redirect for a
// machine with a browser (RFC 8252), the device grant for one without (RFC 8628).

#include "oauth/oauth_provider.h"
#include "oauth/token_client.h"

#include <functional>
#include <string>

namespace skywren::oauth {

class THttpClient;

struct TBrowserSignIn {
    // Hands the authorization URL to the browser (the desktop's, or the user's by hand).
    std::function<void(const std::string& url)> OpenBrowser;
    std::string LoginHint;          // the account's user name, where the provider takes one
    int TimeOutMs = 5 * 60 * 1000;  // how long the user may take in the browser
    std::function<bool()> Cancelled;
};

// Raises EOAuthError; the settings are completed from the issuer's metadata first (with a
// dynamic registration where the provider offers one and no client id is known), and the
// settings used are returned through `used` for the caller to keep.
TTokens SignInWithBrowser(const TOAuthSettings& settings, const THttpClient& http, const TBrowserSignIn& how,
                          TOAuthSettings* used = nullptr);

struct TDeviceSignIn {
    // Tells the user where to go and which code to enter.
    std::function<void(const TDeviceAuthorization&)> Show;
    std::function<bool(int ms)> Wait;  // between the questions to the token endpoint
};

TTokens SignInWithDevice(const TOAuthSettings& settings, const THttpClient& http, const TDeviceSignIn& how,
                         TOAuthSettings* used = nullptr);

// The authorization request's URL (RFC 6749 section 4.1.1, RFC 7636 section 4.3).
std::string AuthorizationUrl(const TOAuthSettings& settings, const std::string& redirectUri, const std::string& state,
                             const std::string& codeChallenge, const std::string& loginHint);

}  // namespace skywren::oauth
