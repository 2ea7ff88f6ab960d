#pragma once
// The SASL mechanisms that carry an OAuth 2.0 bearer token to a POP3 server (RFC 5034 AUTH):
// OAUTHBEARER (RFC 7628) and the providers' XOAUTH2.

#include <optional>
#include <string>
#include <string_view>

namespace skywren::oauth {

enum class TSaslMechanism { OAuthBearer, XOAuth2 };

const char* MechanismName(TSaslMechanism mechanism);

// OAUTHBEARER when the server lists it among its SASL mechanisms (the arguments of the
// "SASL" capability), else XOAUTH2: providers that take tokens but do not say so (Microsoft)
// understand XOAUTH2.
TSaslMechanism ChooseMechanism(std::string_view saslArguments);

// The client's first response, not yet base64-encoded:
//   OAUTHBEARER: "n,a=USER,\x01host=HOST\x01port=PORT\x01auth=Bearer TOKEN\x01\x01"
//   XOAUTH2:     "user=USER\x01auth=Bearer TOKEN\x01\x01"
std::string ClientResponse(TSaslMechanism mechanism, std::string_view user, std::string_view token,
                           std::string_view host, int port);

// What the client answers to a failure challenge, so that the server ends the exchange with
// its -ERR: an empty line for XOAUTH2, a single %x01 ("AQ==") for OAUTHBEARER.
std::string FailureAcknowledgement(TSaslMechanism mechanism);

// The AUTH line with the initial response when it stays within 255 octets with its CRLF
// (RFC 2449 section 4, RFC 5034 section 4); otherwise nothing, and the response goes on a line
// of its own after the server's "+".
std::optional<std::string> AuthLineWithInitialResponse(TSaslMechanism mechanism, const std::string& base64Response);

// The server's error challenge ("+ " and base64 JSON, RFC 7628 section 3.2.2), read: the
// "status" member ("401", "invalid_token", ...); empty when the challenge says nothing readable.
std::string ChallengeStatus(std::string_view challengeLine);

}  // namespace skywren::oauth
