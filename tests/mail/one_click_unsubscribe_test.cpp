// One-click unsubscription against an HTTPS server on 127.0.0.1 with a test CA made for the
// run: the exact request, the answers (accepted, refused), redirects (to https, to http, too
// many), certificates that must not pass, and a host too slow to answer.

#include "mail/one_click_unsubscribe.h"
#include "net/known_servers.h"
#include "support/https_peer.h"
#include "support/test_pki.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace skywren;
using namespace std::chrono_literals;

namespace {

const char* const kOk = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nSet-Cookie: id=42\r\n\r\nok";

class OneClick : public testing::Test {
protected:
    OneClick() : trust(pki.CaFile(), pki.EmptyDir()) {}

    std::string Uri(const test::HttpsPeer& server, const std::string& target) const
    {
        return "https://127.0.0.1:" + std::to_string(server.Port()) + target;
    }

    TUnsubscribeResult Post(const std::string& uri, int32_t timeOut = 5000)
    {
        TUnsubscribeOptions options;
        options.TimeOut = timeOut;
        options.TotalTimeOut = 20000;
        return PostOneClickUnsubscribe(uri, options, [this](const std::string& line) { log.push_back(line); });
    }

    test::TestPki pki;
    test::ScopedTrustStore trust;
    std::vector<std::string> log;
};

}  // namespace

TEST_F(OneClick, SendsOnePostWithTheBodyAndNothingAboutTheUser)
{
    test::HttpsPeer server(pki.Issue(test::TestPki::Kind::Valid));
    server.Answer(kOk);
    server.Start();
    const TUnsubscribeResult result = Post(Uri(server, "/u/abc123?l=7&x=%2F#fragment"));
    EXPECT_EQ(result.Outcome, TUnsubscribeOutcome::Accepted);
    EXPECT_EQ(result.Status, 200);
    EXPECT_EQ(result.Answer, "127.0.0.1 answered 200 OK");
    EXPECT_EQ(log, (std::vector<std::string>{"POST " + Uri(server, "/u/abc123?l=7&x=%2F"), result.Answer}));
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0], "POST /u/abc123?l=7&x=%2F HTTP/1.1\r\n"
                                    "Host: 127.0.0.1:" +
                                        std::to_string(server.Port()) +
                                        "\r\n"
                                        "User-Agent: Skywren\r\n"
                                        "Accept: */*\r\n"
                                        "Connection: close\r\n"
                                        "Content-Type: application/x-www-form-urlencoded\r\n"
                                        "Content-Length: 26\r\n"
                                        "\r\n"
                                        "List-Unsubscribe=One-Click");
}

// An IPv6 address is written in brackets in the address and the Host field, and the
// certificate is checked against the address itself.
TEST_F(OneClick, AnIpv6AddressIsReachedAndNamedInBrackets)
{
    test::HttpsPeer server(pki.Issue(test::TestPki::Kind::Valid), test::HttpsPeer::Loopback::V6);
    server.Answer(kOk);
    server.Start();
    const std::string uri = "https://[::1]:" + std::to_string(server.Port()) + "/u/6";
    const TUnsubscribeResult result = Post(uri);
    EXPECT_EQ(result.Outcome, TUnsubscribeOutcome::Accepted) << result.Answer;
    EXPECT_EQ(result.Answer, "::1 answered 200 OK");
    EXPECT_EQ(log.front(), "POST " + uri);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_THAT(server.Requests()[0], testing::HasSubstr("\r\nHost: [::1]:" + std::to_string(server.Port()) + "\r\n"));
}

TEST_F(OneClick, ARefusalIsReportedWithTheHostsWords)
{
    test::HttpsPeer server(pki.Issue(test::TestPki::Kind::Valid));
    server.Answer("HTTP/1.1 410 Gone \x1b[2J\r\nContent-Length: 0\r\n\r\n");
    server.Start();
    const TUnsubscribeResult result = Post(Uri(server, "/u/old"));
    EXPECT_EQ(result.Outcome, TUnsubscribeOutcome::Refused);
    EXPECT_EQ(result.Status, 410);
    EXPECT_EQ(result.Answer, "127.0.0.1 answered 410 Gone ␛[2J");
}

TEST_F(OneClick, ARedirectToHttpsIsFollowedWithoutTheCookieItSet)
{
    test::HttpsPeer server(pki.Issue(test::TestPki::Kind::Valid));
    server.Answer("HTTP/1.1 307 Temporary Redirect\r\nSet-Cookie: track=1\r\nLocation: /confirm?id=9\r\n\r\n")
        .Answer("HTTP/1.1 303 See Other\r\nlocation:  " + Uri(server, "/done") + " \r\n\r\n")
        .Answer("HTTP/1.1 204 No Content\r\n\r\n");
    server.Start();
    const TUnsubscribeResult result = Post(Uri(server, "/u/abc"));
    EXPECT_EQ(result.Outcome, TUnsubscribeOutcome::Accepted);
    EXPECT_EQ(result.Answer, "127.0.0.1 answered 204 No Content");
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // 307 repeats the POST; 303 asks for the new address.
    EXPECT_TRUE(requests[1].starts_with("POST /confirm?id=9 HTTP/1.1\r\n"));
    EXPECT_TRUE(requests[1].ends_with("\r\n\r\nList-Unsubscribe=One-Click"));
    EXPECT_TRUE(requests[2].starts_with("GET /done HTTP/1.1\r\n"));
    for (const std::string& request : requests) {
        EXPECT_EQ(request.find("Cookie"), std::string::npos);
        EXPECT_EQ(request.find("Authorization"), std::string::npos);
    }
    EXPECT_EQ(log[1], "127.0.0.1 answered 307 Temporary Redirect, to " + Uri(server, "/confirm?id=9"));
}

TEST_F(OneClick, ARedirectToHttpIsNotFollowed)
{
    test::HttpsPeer server(pki.Issue(test::TestPki::Kind::Valid));
    const std::string plain = "http://127.0.0.1:" + std::to_string(server.Port()) + "/u/abc";
    server.Answer("HTTP/1.1 302 Found\r\nLocation: " + plain + "\r\n\r\n").Answer(kOk);
    server.Start();
    const TUnsubscribeResult result = Post(Uri(server, "/u/abc"));
    EXPECT_EQ(result.Outcome, TUnsubscribeOutcome::Failed);
    EXPECT_EQ(result.Status, 302);
    EXPECT_EQ(result.Answer,
              "127.0.0.1 sent the request on to " + plain + ", which was not followed (not an https address)");
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(OneClick, RedirectsEndAfterAFew)
{
    test::HttpsPeer server(pki.Issue(test::TestPki::Kind::Valid));
    for (int i = 0; i < 10; ++i)
        server.Answer("HTTP/1.1 308 Permanent Redirect\r\nLocation: /again\r\n\r\n");
    server.Start();
    const TUnsubscribeResult result = Post(Uri(server, "/u/abc"));
    EXPECT_EQ(result.Outcome, TUnsubscribeOutcome::Failed);
    EXPECT_EQ(server.Requests().size(), static_cast<size_t>(kMostRedirects) + 1);
}

TEST_F(OneClick, ASlowHostEndsWithATimeOut)
{
    test::HttpsPeer server(pki.Issue(test::TestPki::Kind::Valid));
    server.Answer(kOk, 3000ms);
    server.Start();
    const TUnsubscribeResult result = Post(Uri(server, "/u/abc"), 300);
    EXPECT_EQ(result.Outcome, TUnsubscribeOutcome::Failed);
    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(result.Answer, "No answer from 127.0.0.1 in time");
}

TEST_F(OneClick, TheWholeExchangeHasATimeLimit)
{
    test::HttpsPeer server(pki.Issue(test::TestPki::Kind::Valid));
    // Each answer comes within the wait, but the redirects go on past the total time.
    for (int i = 0; i < 5; ++i)
        server.Answer("HTTP/1.1 307 Temporary Redirect\r\nLocation: /next\r\n\r\n", 200ms);
    server.Start();
    TUnsubscribeOptions options;
    options.TimeOut = 5000;
    options.TotalTimeOut = 500;
    const TUnsubscribeResult result = PostOneClickUnsubscribe(Uri(server, "/u/abc"), options);
    EXPECT_EQ(result.Outcome, TUnsubscribeOutcome::Failed);
    EXPECT_EQ(result.Answer, "No answer from 127.0.0.1: the time for unsubscribing ran out");
    EXPECT_LT(server.Requests().size(), 5u);
}

struct CertificateCase {
    const char* name;
    test::TestPki::Kind kind;
    bool trustedForMail;  // the user accepted this certificate for a POP3 server on the same port
};

class OneClickCertificate : public OneClick, public testing::WithParamInterface<CertificateCase> {};

TEST_P(OneClickCertificate, IsRefusedBeforeAnythingIsSent)
{
    const test::TestCertificate certificate = pki.Issue(GetParam().kind);
    test::HttpsPeer server(certificate);
    server.Answer(kOk);
    server.Start();
    if (GetParam().trustedForMail)
        StoredKnownServers().TrustCertificate("127.0.0.1", server.Port(), certificate.Fingerprint);
    const TUnsubscribeResult result = Post(Uri(server, "/u/abc"));
    EXPECT_EQ(result.Outcome, TUnsubscribeOutcome::Failed);
    EXPECT_TRUE(result.Answer.starts_with("The certificate of 127.0.0.1 could not be verified (")) << result.Answer;
    EXPECT_TRUE(result.Answer.ends_with("); nothing was sent")) << result.Answer;
    EXPECT_EQ(server.Requests(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Kinds, OneClickCertificate,
                         testing::Values(CertificateCase{"SelfSigned", test::TestPki::Kind::SelfSigned, false},
                                         CertificateCase{"Expired", test::TestPki::Kind::Expired, false},
                                         CertificateCase{"WrongName", test::TestPki::Kind::WrongName, false},
                                         CertificateCase{"AcceptedForMail", test::TestPki::Kind::SelfSigned, true}),
                         [](const auto& info) { return info.param.name; });

TEST_F(OneClick, NobodyListeningFailsWithoutAnError)
{
    const TUnsubscribeResult result = Post("https://127.0.0.1:1/u/abc");
    EXPECT_EQ(result.Outcome, TUnsubscribeOutcome::Failed);
    EXPECT_TRUE(result.Answer.starts_with("No answer from 127.0.0.1: ")) << result.Answer;
}

struct AddressCase {
    const char* name;
    std::string uri;
    std::string text;  // THttpsAddress::Text, or the reason it is refused
};

class HttpsAddressTable : public testing::TestWithParam<AddressCase> {};

TEST_P(HttpsAddressTable, TakesOnlyPlainHttpsAddresses)
{
    std::string why;
    const std::optional<THttpsAddress> address = ParseHttpsAddress(GetParam().uri, why);
    EXPECT_EQ(address ? address->Text() : why, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpsAddressTable,
    testing::Values(AddressCase{"Plain", "https://lists.example/u/1?a=b", "https://lists.example/u/1?a=b"},
                    AddressCase{"UpperCaseSchemeAndHost", "HTTPS://Lists.Example:8443", "https://lists.example:8443/"},
                    AddressCase{"DefaultPortDropped", "https://lists.example:443/u", "https://lists.example/u"},
                    AddressCase{"FragmentDropped", "https://lists.example/u#x", "https://lists.example/u"},
                    AddressCase{"InternationalHost", "https://xn--mnchen-3ya.example/u",
                                "https://xn--mnchen-3ya.example/u"},
                    AddressCase{"Http", "http://lists.example/u", "not an https address"},
                    AddressCase{"Mailto", "mailto:leave@lists.example", "not an https address"},
                    AddressCase{"UserAndPassword", "https://me:secret@lists.example/u",
                                "the address holds a user name or password"},
                    AddressCase{"UserOnly", "https://me@lists.example/u", "the address holds a user name or password"},
                    AddressCase{"AtSignInTheQueryIsFine", "https://lists.example/u?m=a@b.example",
                                "https://lists.example/u?m=a@b.example"},
                    AddressCase{"Ipv6", "https://[::1]:8443/u", "https://[::1]:8443/u"},
                    AddressCase{"Ipv6DefaultPort", "https://[2001:DB8::1]/u", "https://[2001:db8::1]/u"},
                    AddressCase{"PortOutOfRange", "https://lists.example:70000/u", "not a valid address"},
                    AddressCase{"Blank", "https://lists.example/u v",
                                "the address holds blanks, control characters "
                                "or characters outside ASCII"},
                    AddressCase{"LineBreak", "https://lists.example/u\r\nX-Injected: 1",
                                "the address holds blanks, control characters or characters outside ASCII"},
                    AddressCase{"NoHost", "https:///u", "the address names no host"},
                    AddressCase{"TooLong", "https://lists.example/" + std::string(5000, 'a'),
                                "the address is longer than 4,096 bytes"}),
    [](const auto& info) { return info.param.name; });
