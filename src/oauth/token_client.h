#pragma once
// The token endpoint's grants for a public client (RFC 6749 sections 4.1.3 and 6, RFC 8628):
// a code for tokens, a refresh token for a new access token, and the device grant.

#include "oauth/oauth_provider.h"

#include <QDateTime>
#include <functional>
#include <string>

namespace skywren::oauth {

class THttpClient;

struct TTokens {
    std::string AccessToken;
    std::string RefreshToken;  // empty when the provider gave none
    std::string Scope;
    QDateTime ExpiresAt;  // UTC; invalid when the provider did not say
};

// Raise EOAuthError with the provider's error code as its kind where it has one.
TTokens ExchangeCode(const TOAuthSettings& settings, const THttpClient& http, const std::string& code,
                     const std::string& verifier, const std::string& redirectUri,
                     const QDateTime& now = QDateTime::currentDateTimeUtc());
// A provider that does not rotate refresh tokens answers without one: the old one stays.
TTokens Refresh(const TOAuthSettings& settings, const THttpClient& http, const std::string& refreshToken,
                const QDateTime& now = QDateTime::currentDateTimeUtc());

struct TDeviceAuthorization {
    std::string DeviceCode;
    std::string UserCode;
    std::string VerificationUri;
    std::string VerificationUriComplete;
    int ExpiresInSeconds = 0;
    int IntervalSeconds = 5;
};

TDeviceAuthorization StartDeviceAuthorization(const TOAuthSettings& settings, const THttpClient& http);
// Asks the token endpoint every interval until the user approved (tokens), refused, or the
// code ran out. wait(ms) waits between the questions and returns false to stop (Cancelled).
TTokens PollDeviceAuthorization(
    const TOAuthSettings& settings, const THttpClient& http, const TDeviceAuthorization& device,
    const std::function<bool(int ms)>& wait,
    const std::function<QDateTime()>& now = [] { return QDateTime::currentDateTimeUtc(); });

}  // namespace skywren::oauth
