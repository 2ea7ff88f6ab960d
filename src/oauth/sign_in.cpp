/*
 * Runs the two interactive sign-ins. Both first complete the settings with WithDefaults and
 * Discover, stop when the client id or the endpoint they need is missing, and hand the completed
 * settings back through used when asked. The browser sign-in opens an authorization URL carrying a
 * PKCE challenge and a state, waits on a loopback receiver for the redirect, checks state and
 * error, then exchanges the code with the same verifier. The device sign-in starts a device
 * authorization, shows it and polls until tokens arrive.
 */
#include "oauth/sign_in.h"

#include "oauth/http_client.h"
#include "oauth/loopback_receiver.h"
#include "oauth/oauth_error.h"
#include "oauth/pkce.h"

#include <QUrl>
#include <QUrlQuery>

namespace skywren::oauth {

std::string AuthorizationUrl(const TOAuthSettings& settings, const std::string& redirectUri, const std::string& state,
                             const std::string& codeChallenge, const std::string& loginHint)
{
    // Starting from the configured URL keeps any query it already has ahead of the added
    // parameters.
    QUrl url(QString::fromStdString(settings.AuthorizeUrl));
    QUrlQuery query(url);
    query.addQueryItem("response_type", "code");
    query.addQueryItem("client_id", QString::fromStdString(settings.ClientId));
    query.addQueryItem("redirect_uri", QString::fromStdString(redirectUri));
    if (!settings.Scope.empty())
        query.addQueryItem("scope", QString::fromStdString(settings.Scope));
    query.addQueryItem("state", QString::fromStdString(state));
    query.addQueryItem("code_challenge", QString::fromStdString(codeChallenge));
    query.addQueryItem("code_challenge_method", "S256");
    if (!loginHint.empty())
        query.addQueryItem("login_hint", QString::fromStdString(loginHint));
    // Blanks in the scope as %20 and every reserved character escaped in the values.
    QString encoded;
    // Every key and value is percent-encoded except the unreserved characters: a scope "a b"
    // becomes "a%20b", and the redirect URI's ':' and '/' become %3A and %2F.
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (!encoded.isEmpty())
            encoded += '&';
        encoded += QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value));
    }
    // The query is already fully encoded, so it is set as given.
    url.setQuery(encoded, QUrl::StrictMode);
    return url.toString(QUrl::FullyEncoded).toStdString();
}

TTokens SignInWithBrowser(const TOAuthSettings& given, const THttpClient& http, const TBrowserSignIn& how,
                          TOAuthSettings* used)
{
    // The receiver is created first because its redirect URI is needed both for registration
    // inside Discover and for the authorization request.
    TLoopbackReceiver receiver;
    const std::string redirectUri = receiver.RedirectUri();
    const TOAuthSettings settings = Discover(WithDefaults(given), http, redirectUri);
    if (settings.ClientId.empty())
        throw EOAuthError(TOAuthErrorKind::NoClientId, ClientIdAdvice(settings.Provider));
    if (settings.AuthorizeUrl.empty())
        throw EOAuthError(TOAuthErrorKind::BadResponse, "no authorization endpoint is known for this provider");
    // Checked after discovery, because the endpoint can come from an override or from the
    // metadata.
    if (!THttpClient::AllowedEndpoint(QUrl(QString::fromStdString(settings.AuthorizeUrl))))
        throw EOAuthError(TOAuthErrorKind::InsecureEndpoint, "the authorization endpoint is not https");
    // used is filled before the browser opens, so the caller has the discovered settings even when
    // the sign-in then fails.
    if (used)
        *used = settings;

    // The verifier never leaves this function except to ExchangeCode; only its challenge goes into
    // the URL.
    const std::string verifier = MakeCodeVerifier();
    const std::string state = MakeState();
    how.OpenBrowser(AuthorizationUrl(settings, redirectUri, state, CodeChallengeS256(verifier), how.LoginHint));
    const auto answer = receiver.WaitForRedirect(how.TimeOutMs, how.Cancelled);

    // A missing field reads as empty, so a redirect without a state fails the state check below.
    const auto field = [&](const char* name) {
        const auto it = answer.find(name);
        return it == answer.end() ? std::string() : it->second;
    };
    // A response for another request (RFC 6749 section 10.12) is not ours to use.
    if (field("state") != state)
        throw EOAuthError(TOAuthErrorKind::BadResponse, "the sign-in's answer belongs to another request");
    if (!field("error").empty()) {
        const std::string code = field("error");
        std::string text = "the provider refused the sign-in: " + code;
        if (!field("error_description").empty())
            text += " (" + field("error_description") + ")";
        // access_denied becomes AccessDenied and any other code Other, with the provider's code
        // passed along in the error.
        throw EOAuthError(code == "access_denied" ? TOAuthErrorKind::AccessDenied : TOAuthErrorKind::Other, text, code);
    }
    return ExchangeCode(settings, http, field("code"), verifier, redirectUri);
}

TTokens SignInWithDevice(const TOAuthSettings& given, const THttpClient& http, const TDeviceSignIn& how,
                         TOAuthSettings* used)
{
    // The device grant uses no redirect, but registration in Discover still needs a redirect URI,
    // so a loopback one is given.
    const TOAuthSettings settings = Discover(WithDefaults(given), http, "http://127.0.0.1/");
    if (settings.ClientId.empty())
        throw EOAuthError(TOAuthErrorKind::NoClientId, ClientIdAdvice(settings.Provider));
    if (settings.DeviceUrl.empty())
        throw EOAuthError(TOAuthErrorKind::BadResponse, "this provider offers no sign-in with a code (device grant)");
    if (used)
        *used = settings;
    const TDeviceAuthorization device = StartDeviceAuthorization(settings, http);
    // Show runs before polling so the user has the code while PollDeviceAuthorization waits with
    // how.Wait.
    how.Show(device);
    return PollDeviceAuthorization(settings, http, device, how.Wait);
}

}  // namespace skywren::oauth
