#pragma once
// The POP3 component's own failures, with their kind, as the transport's ESockError has one:
// callers decide by the kind and the server's reply kept with it, never by the text.

#include "platform/exception.h"
#include "pop3/extensions.h"

#include <string>
#include <string_view>

namespace skywren {

enum class TPop3ErrorKind {
    // The server refused the session (its greeting) or a command: any reply but "+OK" where
    // one was due. The text is the reply line as received; Reply() holds it.
    Refused,
    // The log-in failed: no user name or password was to be had, or the server refused them
    // (Reply() then holds its refusal). The text is "Authentication failed".
    Authentication,
    // A user name, password, server name or command held CR, LF or NUL: nothing was sent.
    UnsafeText,
    // The server offers none of the SASL mechanisms (RFC 5034) a log-in method can use: nothing
    // of the credentials was sent.
    MechanismUnavailable,
};

class EPop3Error : public Exception {
public:
    EPop3Error(std::string message, TPop3ErrorKind kind, std::string reply = {})
        : Exception(std::move(message)), kind_(kind), reply_(std::move(reply))
    {}
    EPop3Error(TTwoTexts texts, TPop3ErrorKind kind, std::string reply = {})
        : Exception(std::move(texts)), kind_(kind), reply_(std::move(reply))
    {}
    // A refusal: the reply line is the text.
    static EPop3Error Refusal(const std::string& reply) { return EPop3Error(reply, TPop3ErrorKind::Refused, reply); }
    // A failed log-in, with the server's refusal when there was one.
    static EPop3Error AuthenticationFailed(std::string reply = {});

    TPop3ErrorKind Kind() const noexcept { return kind_; }
    // The server's reply line with its line end, as received; empty when there was none.
    const std::string& Reply() const noexcept { return reply_; }
    // What the reply's response code (RFC 2449, RFC 3206) says; None without one.
    TResponseCode Code() const { return ResponseCode(reply_); }

private:
    TPop3ErrorKind kind_;
    std::string reply_;
};

// The acceptance check: "+OK" occurs within the reply's first field (the text before its first
// blank); a bare "+OK" with its line end passes.
bool IsAcceptance(std::string_view reply);
// The strict check of DELE: a refusal unless the first field is exactly "+OK".
bool IsRefusal(std::string_view reply);

}  // namespace skywren
