/*
 * Converts server addresses between text and the form the socket calls take. FromLiteral reads an
 * address that is written out: IPv4 through inet_addr, and IPv6 through getaddrinfo limited to
 * numeric hosts, so neither does a name look-up. Any other text gives none and is left to be
 * looked up as a name. Text writes an address back, and ToSockaddr builds the socket address with
 * a port.
 */
#include "net/socket_address.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>

namespace skywren {

namespace {

// An IPv6 address with an optional "%interface", read without any look-up.
std::optional<TSocketAddress> IPv6Literal(const std::string& text)
{
    // Text without a colon cannot be an IPv6 address, so names and dotted IPv4 text return here
    // without calling getaddrinfo.
    if (text.empty() || text.find(':') == std::string::npos)
        return std::nullopt;
    addrinfo hints{};
    hints.ai_family = AF_INET6;
    // AI_NUMERICHOST makes getaddrinfo only parse the text and never ask a resolver; a
    // "%interface" suffix comes back as sin6_scope_id.
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* found = nullptr;
    if (::getaddrinfo(text.c_str(), nullptr, &hints, &found) != 0 || !found)
        return std::nullopt;
    std::optional<TSocketAddress> result;
    if (found->ai_family == AF_INET6 && found->ai_addrlen >= sizeof(sockaddr_in6)) {
        sockaddr_in6 six{};
        // The address is copied into a local sockaddr_in6 rather than read through a cast pointer;
        // the length check above ensures the whole structure is there.
        std::memcpy(&six, found->ai_addr, sizeof six);
        TSocketAddress address;
        address.Family = AF_INET6;
        std::memcpy(address.Bytes.data(), &six.sin6_addr, 16);
        address.ScopeId = six.sin6_scope_id;
        result = address;
    }
    ::freeaddrinfo(found);
    return result;
}

}  // namespace

TSocketAddress TSocketAddress::IPv4(uint32_t networkOrder)
{
    TSocketAddress address;
    address.Family = AF_INET;
    std::memcpy(address.Bytes.data(), &networkOrder, 4);
    return address;
}

std::optional<TSocketAddress> TSocketAddress::FromLiteral(const std::string& text)
{
    // c_str would end the text at an embedded zero, so a valid address followed by a zero and more
    // characters would otherwise pass as that address.
    if (text.find('\0') != std::string::npos)
        return std::nullopt;
    const in_addr_t dotted = ::inet_addr(text.c_str());
    if (dotted != INADDR_NONE)
        return IPv4(dotted);
    // Brackets are removed only when something is inside them: "[::1]" becomes "::1", while "[]"
    // goes on whole and gives none because it has no colon.
    if (text.size() > 2 && text.front() == '[' && text.back() == ']') {
        return IPv6Literal(text.substr(1, text.size() - 2));
    }
    return IPv6Literal(text);
}

bool TSocketAddress::IsNull() const
{
    // Only the family's bytes count: 4 for IPv4 and 16 for IPv6.
    const size_t size = Family == AF_INET6 ? 16 : 4;
    return std::all_of(Bytes.begin(), Bytes.begin() + static_cast<std::ptrdiff_t>(size),
                       [](uint8_t byte) { return byte == 0; });
}

std::string TSocketAddress::Text() const
{
    char text[INET6_ADDRSTRLEN] = {};
    if (!::inet_ntop(Family, Bytes.data(), text, sizeof text))
        return {};
    std::string result(text);
    // A nonzero scope is appended as its number, such as "fe80::1%2".
    if (Family == AF_INET6 && ScopeId != 0)
        result.append(1, '%').append(std::to_string(ScopeId));
    return result;
}

socklen_t TSocketAddress::ToSockaddr(sockaddr_storage& into, uint16_t portNetworkOrder) const
{
    // The storage is zeroed first so the bytes past the filled structure are empty; any family
    // other than AF_INET6 is built as IPv4.
    into = {};
    if (Family == AF_INET6) {
        sockaddr_in6 six{};
        six.sin6_family = AF_INET6;
        six.sin6_port = portNetworkOrder;
        std::memcpy(&six.sin6_addr, Bytes.data(), 16);
        six.sin6_scope_id = ScopeId;
        std::memcpy(&into, &six, sizeof six);
        return sizeof six;
    }
    sockaddr_in four{};
    four.sin_family = AF_INET;
    four.sin_port = portNetworkOrder;
    std::memcpy(&four.sin_addr, Bytes.data(), 4);
    std::memcpy(&into, &four, sizeof four);
    return sizeof four;
}

}  // namespace skywren
