/*
 * Keeps two facts per server, whether it offered STLS and which certificate fingerprint was
 * trusted, either in the settings registry or in in-memory containers. Both stores index a server
 * by the same KeyName text, so a host and port reach the same entry in either. The stored variant
 * opens the server's key on every call: reads never create it, writes do.
 */
#include "net/known_servers.h"

#include "platform/exception.h"
#include "platform/registry.h"

namespace skywren {

namespace {

constexpr const char* kOffersStls = "OffersSTLS";
constexpr const char* kTrustedCertificate = "TrustedCertificate";

// Opens the server's key; false when it does not exist and may not be created.
bool OpenServer(TRegistry& registry, const std::string& host, uint16_t port, bool create)
{
    return registry.OpenKey(
        std::string(TStoredKnownServers::kRootKey) + "\\" + TStoredKnownServers::KeyName(host, port), create);
}

}  // namespace

std::string TStoredKnownServers::KeyName(const std::string& host, uint16_t port)
{
    // Port 110 yields the escaped host followed by ":110", with no padding on the number.
    return EscapedKeyName(host) + ":" + std::to_string(port);
}

bool TStoredKnownServers::OffersStls(const std::string& host, uint16_t port) const
{
    TRegistry registry;
    // A missing key or value means the STLS offer was never recorded.
    if (!OpenServer(registry, host, port, false) || !registry.ValueExists(kOffersStls))
        return false;
    try {
        return registry.ReadInteger(kOffersStls) != 0;
    } catch (const ERegistryException&) {
        return true;  // a damaged entry was written for a server that offered it
    }
}

void TStoredKnownServers::RememberStls(const std::string& host, uint16_t port)
{
    // A flag that already reads as set, damaged values included, skips the write.
    if (OffersStls(host, port))
        return;
    TRegistry registry;
    // Opened with create, so the first fact remembered for a server makes its key.
    OpenServer(registry, host, port, true);
    registry.WriteInteger(kOffersStls, 1);
}

std::string TStoredKnownServers::TrustedCertificate(const std::string& host, uint16_t port) const
{
    TRegistry registry;
    if (!OpenServer(registry, host, port, false) || !registry.ValueExists(kTrustedCertificate))
        return {};
    try {
        return registry.ReadString(kTrustedCertificate);
    } catch (const ERegistryException&) {
        return {};  // nothing usable is trusted
    }
}

void TStoredKnownServers::TrustCertificate(const std::string& host, uint16_t port, const std::string& fingerprint)
{
    TRegistry registry;
    OpenServer(registry, host, port, true);
    registry.WriteString(kTrustedCertificate, fingerprint);
}

TKnownServers& StoredKnownServers()
{
    // A single process-wide instance, made on first call and holding no state of its own.
    static TStoredKnownServers store;
    return store;
}

bool TMemoryKnownServers::OffersStls(const std::string& host, uint16_t port) const
{
    return stls_.count(TStoredKnownServers::KeyName(host, port)) != 0;
}

void TMemoryKnownServers::RememberStls(const std::string& host, uint16_t port)
{
    stls_.insert(TStoredKnownServers::KeyName(host, port));
}

std::string TMemoryKnownServers::TrustedCertificate(const std::string& host, uint16_t port) const
{
    const auto found = trusted_.find(TStoredKnownServers::KeyName(host, port));
    return found == trusted_.end() ? std::string() : found->second;
}

void TMemoryKnownServers::TrustCertificate(const std::string& host, uint16_t port, const std::string& fingerprint)
{
    // Replaces any earlier fingerprint, so only the last one trusted for a server is kept.
    trusted_[TStoredKnownServers::KeyName(host, port)] = fingerprint;
}

}  // namespace skywren
