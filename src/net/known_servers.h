#pragma once
// TKnownServers: what the program remembers about the servers it has talked to, so that an
// attacker between it and a server cannot quietly take the encryption away.
//
// Kept in the settings store (platform/registry.h), one key per server, named by its host in
// lower case and its port ("mail.example.org:110"; characters other than letters, digits,
// '.', '-' and '_' are written as %XX):
//
//   [Software\Skywren\Servers\mail.example.org:110]
//   OffersSTLS=dword:00000001
//   TrustedCertificate="AB:12:...:EF"
//
// OffersSTLS: the server once listed STLS in its capabilities; from then on its password is
// never sent unless the connection is encrypted. TrustedCertificate: the SHA-256 fingerprint of
// the one certificate that the user accepted for that server although it could not be
// verified. Removing the key ("skywren -u" removes them all) forgets both.

#include <cstdint>
#include <string>

namespace skywren {

class TKnownServers {
public:
    static constexpr const char* kRootKey = "Software\\Skywren\\Servers";

    // The key of one server below kRootKey.
    static std::string KeyName(const std::string& host, uint16_t port);

    static bool OffersStls(const std::string& host, uint16_t port);
    static void RememberStls(const std::string& host, uint16_t port);

    // The fingerprint the user accepted for the server, or empty.
    static std::string TrustedCertificate(const std::string& host, uint16_t port);
    static void TrustCertificate(const std::string& host, uint16_t port, const std::string& fingerprint);
};

}  // namespace skywren
