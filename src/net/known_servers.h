#pragma once
// TKnownServers: what the program remembers about the servers it has talked to, so that an
// attacker between it and a server cannot quietly take the encryption away. The socket and the
// POP3 component are handed one (their KnownServers); which memory stands behind it is the
// caller's choice:
//
//   TStoredKnownServers    the settings store: what the window and skywren-cli remember (the
//                          default of every connection, StoredKnownServers());
//   TReadOnlyKnownServers  another memory read as it is and never written (the diagnosis);
//   TMemoryKnownServers    in memory for the object's life (tests).
//
// In the settings store (platform/registry.h) each server has one key, named by its host in
// lower case and its port ("mail.example.org:110"; characters other than letters, digits, '.',
// '-' and '_' are written as %XX):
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
#include <map>
#include <set>
#include <string>

namespace skywren {

class TKnownServers {
public:
    virtual ~TKnownServers() = default;

    // The server once listed STLS.
    virtual bool OffersStls(const std::string& host, uint16_t port) const = 0;
    virtual void RememberStls(const std::string& host, uint16_t port) = 0;

    // The fingerprint the user accepted for the server, or empty.
    virtual std::string TrustedCertificate(const std::string& host, uint16_t port) const = 0;
    virtual void TrustCertificate(const std::string& host, uint16_t port, const std::string& fingerprint) = 0;
};

// The settings store. Holds nothing itself: every call reads or writes the store, so two
// instances (or two programs) always agree.
class TStoredKnownServers final : public TKnownServers {
public:
    static constexpr const char* kRootKey = "Software\\Skywren\\Servers";

    // The key of one server below kRootKey.
    static std::string KeyName(const std::string& host, uint16_t port);

    bool OffersStls(const std::string& host, uint16_t port) const override;
    // Raises ERegistryException when the store cannot be written.
    void RememberStls(const std::string& host, uint16_t port) override;
    std::string TrustedCertificate(const std::string& host, uint16_t port) const override;
    // Raises ERegistryException when the store cannot be written.
    void TrustCertificate(const std::string& host, uint16_t port, const std::string& fingerprint) override;
};

// The settings store, for every connection that is not handed another memory.
TKnownServers& StoredKnownServers();

// Another memory, read as it is; what would be remembered is dropped.
class TReadOnlyKnownServers final : public TKnownServers {
public:
    // `memory` must outlive this object.
    explicit TReadOnlyKnownServers(const TKnownServers& memory) : memory_(memory) {}

    bool OffersStls(const std::string& host, uint16_t port) const override { return memory_.OffersStls(host, port); }
    void RememberStls(const std::string&, uint16_t) override {}
    std::string TrustedCertificate(const std::string& host, uint16_t port) const override
    {
        return memory_.TrustedCertificate(host, port);
    }
    void TrustCertificate(const std::string&, uint16_t, const std::string&) override {}

private:
    const TKnownServers& memory_;
};

// In memory only, for the object's life; hosts compare as in the store (without regard to case).
class TMemoryKnownServers final : public TKnownServers {
public:
    bool OffersStls(const std::string& host, uint16_t port) const override;
    void RememberStls(const std::string& host, uint16_t port) override;
    std::string TrustedCertificate(const std::string& host, uint16_t port) const override;
    void TrustCertificate(const std::string& host, uint16_t port, const std::string& fingerprint) override;

private:
    std::set<std::string> stls_;                  // by KeyName
    std::map<std::string, std::string> trusted_;  // KeyName to fingerprint
};

}  // namespace skywren
