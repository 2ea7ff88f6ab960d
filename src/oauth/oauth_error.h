#pragma once
// What can go wrong in a sign-in or a token request, as a kind the caller decides by.

#include "platform/exception.h"

#include <string>

namespace skywren::oauth {

enum class TOAuthErrorKind {
    Network,           // the endpoint could not be reached or did not answer in time
    InsecureEndpoint,  // an endpoint that is not https (loopback addresses excepted)
    BadResponse,       // an answer that is not what the protocol says
    InvalidGrant,      // the refresh token or code is no longer valid: the user must sign in again
    InvalidClient,     // the client id is unknown to the provider
    AccessDenied,      // the user said no
    AuthorizationPending,
    SlowDown,
    ExpiredToken,  // the device code ran out before the user approved it
    NoClientId,    // nothing to identify this program to the provider
    Cancelled,     // the user (or the program) stopped the sign-in
    Other,         // any other error code of the provider
};

class EOAuthError : public Exception {
public:
    EOAuthError(TOAuthErrorKind kind, std::string message, std::string code = {})
        : Exception(std::move(message)), Kind(kind), Code(std::move(code))
    {}
    TOAuthErrorKind Kind;
    std::string Code;  // the provider's "error" value, when it gave one
};

}  // namespace skywren::oauth
