/*
 * Builds and posts the form requests for the token and device authorization endpoints, and turns
 * their JSON answers into tokens or device codes. Each grant fills a QUrlQuery, adds the client
 * through AddClient, and posts it with THttpClient::PostForm to the URL that UrlOf checks. The
 * response then goes to Answer, which raises EOAuthError for any error field or non-200 status
 * before TokensOf reads the fields. PollDeviceAuthorization repeats the token request after
 * StartDeviceAuthorization, treating the pending and slow-down errors that Answer raises as signs
 * to keep waiting.
 */
#include "oauth/token_client.h"

#include "oauth/http_client.h"
#include "oauth/oauth_error.h"
#include "platform/text.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <algorithm>

namespace skywren::oauth {

namespace {

// The grant type that the device flow's token request carries (RFC 8628 section 3.4).
constexpr const char* kDeviceGrant = "urn:ietf:params:oauth:grant-type:device_code";

// Maps the standard OAuth error codes onto error kinds; any other code becomes Other, and Answer
// still passes the raw code along in the exception.
TOAuthErrorKind KindOf(const std::string& code)
{
    if (code == "invalid_grant")
        return TOAuthErrorKind::InvalidGrant;
    if (code == "invalid_client" || code == "unauthorized_client")
        return TOAuthErrorKind::InvalidClient;
    if (code == "access_denied")
        return TOAuthErrorKind::AccessDenied;
    if (code == "authorization_pending")
        return TOAuthErrorKind::AuthorizationPending;
    if (code == "slow_down")
        return TOAuthErrorKind::SlowDown;
    if (code == "expired_token")
        return TOAuthErrorKind::ExpiredToken;
    return TOAuthErrorKind::Other;
}

// A body that is not a JSON object raises BadResponse whatever the status. An "error" field fails
// even under status 200, and a non-200 status without one fails as BadResponse. Example: status
// 400 with {"error":"invalid_grant","error_description":"expired"} gives "the token endpoint
// refused: invalid_grant (expired)" of kind InvalidGrant.
QJsonObject Answer(const THttpResponse& response, const std::string& what)
{
    const QJsonDocument document = QJsonDocument::fromJson(response.Body);
    if (!document.isObject())
        throw EOAuthError(TOAuthErrorKind::BadResponse,
                          what + " answered HTTP " + std::to_string(response.Status) + " without a JSON object");
    const QJsonObject answer = document.object();
    const std::string code = answer.value("error").toString().toStdString();
    if (!code.empty() || response.Status != 200) {
        std::string text = what + " refused: " + (code.empty() ? "HTTP " + std::to_string(response.Status) : code);
        const std::string description = answer.value("error_description").toString().toStdString();
        if (!description.empty())
            text += " (" + description + ")";
        throw EOAuthError(code.empty() ? TOAuthErrorKind::BadResponse : KindOf(code), text, code);
    }
    return answer;
}

// Raises NoClientId before any request is sent; the secret goes into the form only when one is
// set, so a public client posts its id alone.
void AddClient(QUrlQuery& form, const TOAuthSettings& settings)
{
    if (settings.ClientId.empty())
        throw EOAuthError(TOAuthErrorKind::NoClientId, ClientIdAdvice(settings.Provider));
    form.addQueryItem("client_id", QString::fromStdString(settings.ClientId));
    if (!settings.ClientSecret.empty())
        form.addQueryItem("client_secret", QString::fromStdString(settings.ClientSecret));
}

TTokens TokensOf(const QJsonObject& answer, const QDateTime& now)
{
    TTokens tokens;
    tokens.AccessToken = answer.value("access_token").toString().toStdString();
    tokens.RefreshToken = answer.value("refresh_token").toString().toStdString();
    tokens.Scope = answer.value("scope").toString().toStdString();
    // An answer without an access token counts as malformed even under status 200.
    if (tokens.AccessToken.empty())
        throw EOAuthError(TOAuthErrorKind::BadResponse, "the token endpoint gave no access token");
    const QString type = answer.value("token_type").toString();
    // A missing token_type passes; a named one must match "bearer" through SameAsciiText or the
    // tokens are refused.
    if (!type.isEmpty() && !SameAsciiText(type.toStdString(), "bearer"))
        throw EOAuthError(TOAuthErrorKind::BadResponse,
                          "the token endpoint gave a token of the type " + type.toStdString() + ", not Bearer");
    const QJsonValue expiresIn = answer.value("expires_in");
    // Some providers send the number as a string.
    const qint64 seconds = expiresIn.isString() ? expiresIn.toString().toLongLong() : expiresIn.toInteger(-1);
    // A missing, zero, negative or unreadable expires_in leaves ExpiresAt invalid, because the
    // fallbacks are -1 and 0. A large value is capped at 366 days, so "86400" gives now plus a
    // day, while 1000000000 gives now plus 366 days.
    if (seconds > 0)
        tokens.ExpiresAt = now.addSecs(std::min<qint64>(seconds, 366LL * 24 * 3600));
    return tokens;
}

// An empty URL, where the settings know no such endpoint, raises BadResponse naming the endpoint
// rather than posting to an empty address.
QUrl UrlOf(const std::string& url, const char* what)
{
    if (url.empty())
        throw EOAuthError(TOAuthErrorKind::BadResponse, std::string("no ") + what + " is known for this provider");
    return QUrl(QString::fromStdString(url));
}

}  // namespace

// The verifier and redirect URI must be those of the authorization request that produced the code
// (RFC 7636 section 4.5, RFC 6749 section 4.1.3).
TTokens ExchangeCode(const TOAuthSettings& settings, const THttpClient& http, const std::string& code,
                     const std::string& verifier, const std::string& redirectUri, const QDateTime& now)
{
    QUrlQuery form;
    form.addQueryItem("grant_type", "authorization_code");
    form.addQueryItem("code", QString::fromStdString(code));
    form.addQueryItem("redirect_uri", QString::fromStdString(redirectUri));
    form.addQueryItem("code_verifier", QString::fromStdString(verifier));
    AddClient(form, settings);
    return TokensOf(Answer(http.PostForm(UrlOf(settings.TokenUrl, "token endpoint"), form), "the token endpoint"), now);
}

TTokens Refresh(const TOAuthSettings& settings, const THttpClient& http, const std::string& refreshToken,
                const QDateTime& now)
{
    QUrlQuery form;
    form.addQueryItem("grant_type", "refresh_token");
    form.addQueryItem("refresh_token", QString::fromStdString(refreshToken));
    // Scope is sent only when set; without it the provider keeps the grant's original scope (RFC
    // 6749 section 6).
    if (!settings.Scope.empty())
        form.addQueryItem("scope", QString::fromStdString(settings.Scope));
    AddClient(form, settings);
    TTokens tokens =
        TokensOf(Answer(http.PostForm(UrlOf(settings.TokenUrl, "token endpoint"), form), "the token endpoint"), now);
    if (tokens.RefreshToken.empty())
        tokens.RefreshToken = refreshToken;
    return tokens;
}

TDeviceAuthorization StartDeviceAuthorization(const TOAuthSettings& settings, const THttpClient& http)
{
    // The device request carries only the client and the scope, with no grant_type.
    QUrlQuery form;
    AddClient(form, settings);
    if (!settings.Scope.empty())
        form.addQueryItem("scope", QString::fromStdString(settings.Scope));
    const QJsonObject answer = Answer(http.PostForm(UrlOf(settings.DeviceUrl, "device authorization endpoint"), form),
                                      "the device authorization endpoint");
    TDeviceAuthorization device;
    device.DeviceCode = answer.value("device_code").toString().toStdString();
    device.UserCode = answer.value("user_code").toString().toStdString();
    // Microsoft's older endpoint says verification_url.
    device.VerificationUri = answer.value("verification_uri").toString().toStdString();
    if (device.VerificationUri.empty())
        device.VerificationUri = answer.value("verification_url").toString().toStdString();
    device.VerificationUriComplete = answer.value("verification_uri_complete").toString().toStdString();
    // Without expires_in the code is taken to last 600 seconds. The interval defaults to 5 and is
    // clamped to 1..60, so a 0 or a huge value from the provider neither floods the endpoint nor
    // stalls the loop.
    device.ExpiresInSeconds = answer.value("expires_in").toInt(600);
    device.IntervalSeconds = std::clamp(answer.value("interval").toInt(5), 1, 60);
    // verification_uri_complete is optional and may stay empty; only the three checked fields are
    // required.
    if (device.DeviceCode.empty() || device.UserCode.empty() || device.VerificationUri.empty())
        throw EOAuthError(TOAuthErrorKind::BadResponse, "the device authorization endpoint gave an incomplete answer");
    return device;
}

TTokens PollDeviceAuthorization(const TOAuthSettings& settings, const THttpClient& http,
                                const TDeviceAuthorization& device, const std::function<bool(int ms)>& wait,
                                const std::function<QDateTime()>& now)
{
    // The deadline counts from the moment polling starts.
    const QDateTime deadline = now().addSecs(device.ExpiresInSeconds);
    int interval = device.IntervalSeconds;
    for (;;) {
        // The wait comes before every request, the first included, and cancelling is checked
        // before the deadline.
        if (!wait(interval * 1000))
            throw EOAuthError(TOAuthErrorKind::Cancelled, "the sign-in was stopped");
        // Checked after the wait, so a code that runs out during it raises ExpiredToken without
        // another request.
        if (now() >= deadline)
            throw EOAuthError(TOAuthErrorKind::ExpiredToken, "the code ran out before the sign-in was approved");
        QUrlQuery form;
        form.addQueryItem("grant_type", kDeviceGrant);
        form.addQueryItem("device_code", QString::fromStdString(device.DeviceCode));
        AddClient(form, settings);
        try {
            return TokensOf(
                Answer(http.PostForm(UrlOf(settings.TokenUrl, "token endpoint"), form), "the token endpoint"), now());
        } catch (const EOAuthError& error) {
            if (error.Kind == TOAuthErrorKind::AuthorizationPending)
                continue;
            // The increase persists across turns, so two slow_down answers starting from 5 give 15
            // seconds.
            if (error.Kind == TOAuthErrorKind::SlowDown) {
                interval += 5;  // RFC 8628 section 3.5
                continue;
            }
            throw;
        }
    }
}

}  // namespace skywren::oauth
