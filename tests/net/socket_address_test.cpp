// Host texts that are addresses: which ones, and what they become.

#include "net/host_lookup.h"
#include "net/socket_address.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>

using namespace skywren;

TEST(SocketAddress, LiteralsAndNames)
{
    const struct {
        const char* host;
        int family;        // 0: a name to look up
        const char* text;  // the address as written back
    } cases[] = {
        {"10.1.2.3", AF_INET, "10.1.2.3"},
        {"10.1", AF_INET, "10.0.0.1"},  // as inet_addr reads it
        {"127.0.0.1", AF_INET, "127.0.0.1"},
        {"255.255.255.255", 0, ""},  // looked up as a name
        {"::1", AF_INET6, "::1"},
        {"[::1]", AF_INET6, "::1"},
        {"2001:DB8::0:1", AF_INET6, "2001:db8::1"},
        {"[2001:db8::1]", AF_INET6, "2001:db8::1"},
        {"::ffff:10.1.2.3", AF_INET6, "::ffff:10.1.2.3"},
        {"::", AF_INET6, "::"},
        {"pop.example.org", 0, ""},
        {"localhost", 0, ""},
        {"[::1", 0, ""},
        {"::1]", 0, ""},
        {"[]", 0, ""},
        {"[pop.example.org]", 0, ""},
        {"1:2:3:4:5:6:7:8:9", 0, ""},
        {":::", 0, ""},
        {"", 0, ""},
        {"[10.1.2.3]", 0, ""},
    };
    for (const auto& k : cases) {
        const auto address = THostLookup::Literal(k.host);
        if (k.family == 0) {
            EXPECT_FALSE(address.has_value()) << k.host;
            continue;
        }
        ASSERT_TRUE(address.has_value()) << k.host;
        EXPECT_EQ(address->Family, k.family) << k.host;
        EXPECT_EQ(address->Text(), k.text) << k.host;
    }
    // A zero byte ends no host text early: it is no address.
    EXPECT_FALSE(THostLookup::Literal(std::string("::1\0x", 5)).has_value());
}

TEST(SocketAddress, NullAddressesAndTheSocketAddress)
{
    EXPECT_TRUE(THostLookup::Literal("0.0.0.0")->IsNull());
    EXPECT_TRUE(THostLookup::Literal("::")->IsNull());
    EXPECT_FALSE(THostLookup::Literal("::1")->IsNull());
    EXPECT_FALSE(THostLookup::Literal("0.0.0.1")->IsNull());

    sockaddr_storage storage{};
    const TSocketAddress six = *THostLookup::Literal("[2001:db8::7]");
    ASSERT_EQ(six.ToSockaddr(storage, htons(995)), sizeof(sockaddr_in6));
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&storage);
    EXPECT_EQ(in6->sin6_family, AF_INET6);
    EXPECT_EQ(ntohs(in6->sin6_port), 995);
    EXPECT_EQ(in6->sin6_addr.s6_addr[15], 7);

    const TSocketAddress four = *THostLookup::Literal("10.1.2.3");
    ASSERT_EQ(four.ToSockaddr(storage, htons(110)), sizeof(sockaddr_in));
    const auto* in4 = reinterpret_cast<const sockaddr_in*>(&storage);
    EXPECT_EQ(in4->sin_family, AF_INET);
    EXPECT_EQ(ntohs(in4->sin_port), 110);
    EXPECT_EQ(ntohl(in4->sin_addr.s_addr), 0x0A010203u);
}

TEST(SocketAddress, ALinkLocalAddressKeepsItsInterface)
{
    const unsigned loopback = if_nametoindex("lo");
    if (loopback == 0)
        GTEST_SKIP() << "no interface named lo";
    const auto address = THostLookup::Literal("[fe80::1%lo]");
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(address->ScopeId, loopback);
    EXPECT_EQ(address->Text(), "fe80::1%" + std::to_string(loopback));
}
