#pragma once
// Proof Key for Code Exchange (RFC 7636): the secret a public client keeps between the
// authorization request and the token request, and its S256 challenge.

#include <string>

namespace skywren::oauth {

// 64 characters from the unreserved set, from the system's random source (RFC 7636 section 4.1).
std::string MakeCodeVerifier();
// BASE64URL(SHA256(verifier)) without padding (RFC 7636 section 4.2).
std::string CodeChallengeS256(const std::string& verifier);
// A random value for the "state" parameter (RFC 6749 section 10.12).
std::string MakeState();

}  // namespace skywren::oauth
