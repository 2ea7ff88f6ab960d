#pragma once
// How a POP3 session is protected: what the user chooses for each account
// (settings/account_security.h keeps it) and what the component does (pop3/pop3_client.h).

namespace skywren {

enum class TSecurityMode {
    // Port 995: TLS from the first byte. Any other port: "CAPA", and "STLS" when the server
    // lists it; a server that once listed it and no longer does is refused before "USER"
    // (KnownServers). A server that never did gets the password in plain text, as POP3 has
    // it, and OnPlainTextLogin says so.
    Automatic,
    Tls,   // TLS from the first byte (RFC 8314), on any port
    Stls,  // "STLS" (RFC 2595) on a plain port, or the account fails
    None,  // plain text: no "CAPA", no "STLS"
};

}  // namespace skywren
