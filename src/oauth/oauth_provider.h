#pragma once
// Where an account signs in: the endpoints, the scope and this program's client id at one
// provider. Built in: "microsoft" (Outlook.com, Microsoft 365) and "google" (Gmail); any other
// provider by its issuer URL and its RFC 8414 metadata. Every value can be set per account.

#include <string>

namespace skywren::oauth {

class THttpClient;

struct TOAuthSettings {
    std::string Provider;  // "microsoft", "google", or an issuer URL
    std::string ClientId;
    std::string ClientSecret;  // Google's "desktop" secret, which is not confidential; usually empty
    std::string AuthorizeUrl;
    std::string TokenUrl;
    std::string DeviceUrl;
    std::string Scope;
    std::string RegistrationUrl;  // RFC 7591, from the metadata
    std::string RevocationUrl;    // RFC 7009, from the metadata
};

// The provider's name is one of the built-in ones (letter case aside).
bool IsBuiltInProvider(const std::string& provider);
bool IsKnownProvider(const std::string& provider);  // built in, or an https (or loopback) issuer URL

// The built-in endpoints and this build's client id for the provider, with every non-empty
// value of overrides taking their place. An issuer URL gives the overrides only.
TOAuthSettings WithDefaults(const TOAuthSettings& overrides);

// Fills the endpoints an issuer's metadata names (RFC 8414 section 3) where the settings leave
// them empty; then, when no client id is known and the metadata offers registration, registers
// this program as a public native client (RFC 7591) with the redirect given.
// Raises EOAuthError.
TOAuthSettings Discover(const TOAuthSettings& settings, const THttpClient& http, const std::string& redirectUri);

// What to tell a user whose build has no client id for the provider.
std::string ClientIdAdvice(const std::string& provider);

}  // namespace skywren::oauth
