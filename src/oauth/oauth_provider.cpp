/*
 * Resolves where an account signs in. The two named providers start from a built-in table and any
 * other issuer starts empty; per-account overrides are laid on top, and then, for issuers only,
 * missing endpoints come from RFC 8414 metadata and a missing client id from RFC 7591
 * registration. WithDefaults is meant to run before Discover, and Discover fills only what is
 * still empty, so explicit settings always win. Failures surface as EOAuthError: BadResponse for
 * unusable answers, Other when registration is refused. ClientIdAdvice supplies the text for a
 * build or provider that still has no client id.
 */
#include "oauth/oauth_provider.h"

#include "oauth/http_client.h"
#include "oauth/oauth_error.h"
#include "platform/text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#ifndef SKYWREN_MICROSOFT_CLIENT_ID
// A build supplies its client ids through these macros; when one is not defined, the built-in id
// stays empty and the sign-in functions raise NoClientId unless the account gives one.
#define SKYWREN_MICROSOFT_CLIENT_ID ""
#endif
#ifndef SKYWREN_GOOGLE_CLIENT_ID
#define SKYWREN_GOOGLE_CLIENT_ID ""
#endif
#ifndef SKYWREN_GOOGLE_CLIENT_SECRET
#define SKYWREN_GOOGLE_CLIENT_SECRET ""
#endif

namespace skywren::oauth {

namespace {

// The name matches in any letter case, but Provider is rewritten to the lower-case name so later
// comparisons agree; any other name, such as an issuer URL, keeps its text and gets no endpoints,
// leaving them to the overrides or to Discover.
TOAuthSettings BuiltIn(const std::string& provider)
{
    TOAuthSettings s;
    if (SameAsciiText(provider, "microsoft")) {
        s.Provider = "microsoft";
        s.ClientId = SKYWREN_MICROSOFT_CLIENT_ID;
        s.AuthorizeUrl = "https://login.microsoftonline.com/common/oauth2/v2.0/authorize";
        s.TokenUrl = "https://login.microsoftonline.com/common/oauth2/v2.0/token";
        s.DeviceUrl = "https://login.microsoftonline.com/common/oauth2/v2.0/devicecode";
        s.Scope = "https://outlook.office.com/POP.AccessAsUser.All offline_access";
    } else if (SameAsciiText(provider, "google")) {
        s.Provider = "google";
        s.ClientId = SKYWREN_GOOGLE_CLIENT_ID;
        s.ClientSecret = SKYWREN_GOOGLE_CLIENT_SECRET;
        s.AuthorizeUrl = "https://accounts.google.com/o/oauth2/v2/auth";
        s.TokenUrl = "https://oauth2.googleapis.com/token";
        s.DeviceUrl = "https://oauth2.googleapis.com/device/code";
        s.Scope = "https://mail.google.com/";
    } else {
        s.Provider = provider;
    }
    return s;
}

// Only a non-empty value replaces the default, so an override can never blank out a built-in
// endpoint: an empty string means "not set".
void Override(std::string& value, const std::string& given)
{
    if (!given.empty())
        value = given;
}

// A missing or non-string member gives an empty string, which callers read as "not named".
std::string JsonString(const QJsonObject& object, const char* name)
{
    return object.value(QLatin1String(name)).toString().toStdString();
}

// Any body that is not a JSON object, empty or malformed included, becomes BadResponse with the
// status, e.g. "the registration endpoint answered HTTP 500 without a JSON object".
QJsonObject JsonObjectOf(const THttpResponse& response, const std::string& what)
{
    const QJsonDocument document = QJsonDocument::fromJson(response.Body);
    if (!document.isObject())
        throw EOAuthError(TOAuthErrorKind::BadResponse,
                          what + " answered HTTP " + std::to_string(response.Status) + " without a JSON object");
    return document.object();
}

}  // namespace

bool IsBuiltInProvider(const std::string& provider)
{
    return SameAsciiText(provider, "microsoft") || SameAsciiText(provider, "google");
}

bool IsKnownProvider(const std::string& provider)
{
    // An issuer URL counts as known only when the HTTP client would allow it as an endpoint, so a
    // rejected issuer fails here before any request is made.
    return IsBuiltInProvider(provider) || THttpClient::AllowedEndpoint(QUrl(QString::fromStdString(provider)));
}

TOAuthSettings WithDefaults(const TOAuthSettings& overrides)
{
    // BuiltIn sets no RegistrationUrl or RevocationUrl and a ClientSecret only for Google, so
    // those come solely from the overrides.
    TOAuthSettings s = BuiltIn(overrides.Provider);
    Override(s.ClientId, overrides.ClientId);
    Override(s.ClientSecret, overrides.ClientSecret);
    Override(s.AuthorizeUrl, overrides.AuthorizeUrl);
    Override(s.TokenUrl, overrides.TokenUrl);
    Override(s.DeviceUrl, overrides.DeviceUrl);
    Override(s.Scope, overrides.Scope);
    Override(s.RegistrationUrl, overrides.RegistrationUrl);
    Override(s.RevocationUrl, overrides.RevocationUrl);
    return s;
}

TOAuthSettings Discover(const TOAuthSettings& settings, const THttpClient& http, const std::string& redirectUri)
{
    TOAuthSettings s = settings;
    // Built-in providers are returned untouched: no metadata request and no registration, even
    // when their client id is empty.
    if (IsBuiltInProvider(s.Provider))
        return s;
    // Metadata is fetched only when something essential is missing. An empty client id alone
    // triggers it too, because the registration endpoint is learned from the metadata.
    const bool needsMetadata = s.AuthorizeUrl.empty() || s.TokenUrl.empty() || s.ClientId.empty();
    if (needsMetadata) {
        // RFC 8414 section 3: the well-known path goes between the host and the issuer's path.
        QUrl issuer(QString::fromStdString(s.Provider));
        // The trailing slash is dropped so the issuer path appends cleanly: path /tenant/ gives
        // /.well-known/oauth-authorization-server/tenant, and an issuer without a path gets the
        // well-known path alone.
        QString path = issuer.path();
        if (path.endsWith('/'))
            path.chop(1);
        QUrl metadataUrl = issuer;
        metadataUrl.setPath("/.well-known/oauth-authorization-server" + path);
        const THttpResponse response = http.Get(metadataUrl);
        if (response.Status != 200)
            throw EOAuthError(TOAuthErrorKind::BadResponse, "the issuer's metadata (" +
                                                                metadataUrl.toString().toStdString() +
                                                                ") answered HTTP " + std::to_string(response.Status));
        const QJsonObject metadata = JsonObjectOf(response, "the issuer's metadata");
        // Each endpoint is taken only where the settings leave it empty; members the metadata
        // lacks stay empty, since device, registration and revocation endpoints are optional.
        if (s.AuthorizeUrl.empty())
            s.AuthorizeUrl = JsonString(metadata, "authorization_endpoint");
        if (s.TokenUrl.empty())
            s.TokenUrl = JsonString(metadata, "token_endpoint");
        if (s.DeviceUrl.empty())
            s.DeviceUrl = JsonString(metadata, "device_authorization_endpoint");
        if (s.RegistrationUrl.empty())
            s.RegistrationUrl = JsonString(metadata, "registration_endpoint");
        if (s.RevocationUrl.empty())
            s.RevocationUrl = JsonString(metadata, "revocation_endpoint");
        // The token endpoint is the one value discovery must produce, because both refresh and
        // code exchange post to it; the authorization endpoint is checked later by the browser
        // sign-in.
        if (s.TokenUrl.empty())
            throw EOAuthError(TOAuthErrorKind::BadResponse, "the issuer's metadata names no token endpoint");
    }
    // Registration runs only with no client id and a registration endpoint, whether from metadata
    // or an override; otherwise an empty client id is returned for the caller to report.
    if (s.ClientId.empty() && !s.RegistrationUrl.empty()) {
        // Registers a public native client (token_endpoint_auth_method "none", so no secret is
        // expected) for the three grant types the sign-ins use, with the caller's redirect URI as
        // its only redirect.
        QJsonObject request;
        request["client_name"] = "Skywren";
        request["application_type"] = "native";
        request["token_endpoint_auth_method"] = "none";
        request["grant_types"] =
            QJsonArray{"authorization_code", "refresh_token", "urn:ietf:params:oauth:grant-type:device_code"};
        request["response_types"] = QJsonArray{"code"};
        request["redirect_uris"] = QJsonArray{QString::fromStdString(redirectUri)};
        if (!s.Scope.empty())
            request["scope"] = QString::fromStdString(s.Scope);
        const THttpResponse response =
            http.PostJson(QUrl(QString::fromStdString(s.RegistrationUrl)), QJsonDocument(request).toJson());
        // The body is parsed before the status is checked so that a refusal can quote the
        // provider's error and error_description; a refusal without a JSON body is reported as
        // BadResponse instead.
        const QJsonObject answer = JsonObjectOf(response, "the registration endpoint");
        if (response.Status != 200 && response.Status != 201)
            throw EOAuthError(TOAuthErrorKind::Other,
                              "the provider refused to register this program: " + JsonString(answer, "error") + " " +
                                  JsonString(answer, "error_description"),
                              JsonString(answer, "error"));
        // Only client_id is read from the answer; any other member of the registration response is
        // not kept.
        s.ClientId = JsonString(answer, "client_id");
        if (s.ClientId.empty())
            throw EOAuthError(TOAuthErrorKind::BadResponse, "the registration endpoint gave no client id");
    }
    return s;
}

// The provider name is compared in any letter case; every other provider, issuer URLs included,
// gets the generic text.
std::string ClientIdAdvice(const std::string& provider)
{
    if (SameAsciiText(provider, "microsoft"))
        return "This build has no Microsoft client id. Register an application in the Microsoft Entra admin "
               "center (App registrations): platform \"Mobile and desktop applications\" with the redirect URI "
               "http://localhost, \"Allow public client flows\" on, the delegated permission "
               "POP.AccessAsUser.All (Office 365 Exchange Online) and offline_access; then give its "
               "Application (client) ID with --client-id.";
    if (SameAsciiText(provider, "google"))
        return "This build has no Google client id. In the Google Cloud console create an OAuth client of "
               "the type \"Desktop app\" in a project with the Gmail API enabled and the scope "
               "https://mail.google.com/; then give its client id with --client-id (and its desktop secret with "
               "--client-secret).";
    return "The provider offers no registration of its own: ask its administrator for a client id for a "
           "public (native) client and give it with --client-id.";
}

}  // namespace skywren::oauth
