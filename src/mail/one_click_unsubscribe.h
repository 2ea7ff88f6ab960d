#pragma once
// One-click unsubscription from a mailing list (RFC 8058): one POST of the body
// "List-Unsubscribe=One-Click" (application/x-www-form-urlencoded) to the https URI of the
// message's List-Unsubscribe field. It goes over the program's own transport: TLS 1.2 or newer,
// the certificate verified against the system's trust store and the host's name (a certificate
// that the user accepted for a POP3 server does not count here), the same waits, time-outs and
// cancels as every other connection. Nothing else goes with the request: no cookies, no
// credentials (an address that holds a user name or password is refused), nothing about the
// user. Redirects are followed only to https addresses, at most kMostRedirects of them.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace skywren {

// An https address taken apart for a request.
struct THttpsAddress {
    // A host name in ASCII (punycode for an international one), an IPv4 address, or an IPv6
    // address without its brackets.
    std::string Host;
    uint16_t Port = 443;
    std::string Target;  // the path and the query, "/" at least; never a fragment
    // The host as a URI and the Host field write it: an IPv6 address in brackets.
    std::string HostText() const;
    // "https://host[:port]/target", as the request goes out.
    std::string Text() const;
};

// The address of an https URI, or nothing, with the reason in `why`: another scheme, a user
// name or password in it, no host, a port out of range, blanks or control characters, or more
// than 4,096 bytes.
std::optional<THttpsAddress> ParseHttpsAddress(std::string_view uri, std::string& why);

inline constexpr int kMostRedirects = 5;

enum class TUnsubscribeOutcome {
    Accepted,  // the host answered 2xx
    Refused,   // the host answered, but not 2xx (and no redirect that could be followed)
    Failed,    // no answer: connection, TLS, certificate, time-out, a redirect to http, ...
};

struct TUnsubscribeResult {
    TUnsubscribeOutcome Outcome = TUnsubscribeOutcome::Failed;
    int Status = 0;      // the last HTTP status received; 0 when none
    std::string Answer;  // one line: what the host answered, or why there is no answer
};

struct TUnsubscribeOptions {
    int32_t TimeOut = 30000;       // ms for each wait (connect, handshake, the answer's lines)
    int32_t TotalTimeOut = 60000;  // ms for the whole exchange, redirects included
};

using TUnsubscribeLog = std::function<void(const std::string& line)>;

// Sends the one-click POST to `uri` and reads the answer. `log` (optional) gets one line per
// request ("POST https://...") and per answer ("<host> answered 302 Found, to https://...");
// the result's Answer is the last of them, or the failure. Never raises for what the network
// or the host does.
TUnsubscribeResult PostOneClickUnsubscribe(const std::string& uri, const TUnsubscribeOptions& options = {},
                                           const TUnsubscribeLog& log = {});

}  // namespace skywren
