#pragma once
// TSocketAddress: one address of a server, IPv4 or IPv6, as the socket calls take it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/socket.h>

namespace skywren {

struct TSocketAddress {
    int Family = AF_INET;             // AF_INET or AF_INET6
    std::array<uint8_t, 16> Bytes{};  // network byte order; an IPv4 address in the first four
    uint32_t ScopeId = 0;             // the interface of a link-local IPv6 address, else 0

    static TSocketAddress IPv4(uint32_t networkOrder);
    // An IPv4 address in dotted form as inet_addr reads it ("10.1.2.3", also "10.1"), except
    // 255.255.255.255, which is looked up as a name; or an IPv6 address, bare or in brackets
    // ("::1", "[::1]", "fe80::1%eth0"). None for anything else, which is a name to look up.
    static std::optional<TSocketAddress> FromLiteral(const std::string& text);

    // The address that names no host (0.0.0.0, ::): nothing can be connected to there.
    bool IsNull() const;
    // "10.1.2.3", "2001:db8::1", "fe80::1%2".
    std::string Text() const;
    // Fills a socket address for port (network byte order); returns its length.
    socklen_t ToSockaddr(sockaddr_storage& into, uint16_t portNetworkOrder) const;

    bool operator==(const TSocketAddress&) const = default;
};

}  // namespace skywren
