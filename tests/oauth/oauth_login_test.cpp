// The SASL log-in of OAuth accounts against a scripted POP3 peer: the exact bytes of both
// mechanisms, the initial response inline or after "+", the answers to error challenges, one
// refresh and then the need to sign in again, and servers that take no token at all.

#include "fakes/pop3_script.h"
#include "fakes/scripted_peer.h"
#include "net/known_servers.h"
#include "oauth/oauth_error.h"
#include "oauth/oauth_login.h"
#include "pop3/pop3_client.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace skywren;
using namespace skywren::oauth;
using test::Pop3Script;
using test::ScriptedPeer;
using Capabilities = std::vector<std::string>;

namespace {

std::string Base64(const std::string& bytes)
{
    return QByteArray::fromStdString(bytes).toBase64().toStdString();
}

// The XOAUTH2 response for ann with this token, base64 as it goes on the wire.
std::string XOAuth2(const std::string& token)
{
    return Base64("user=ann\x01"
                  "auth=Bearer " +
                  token + "\x01\x01");
}

// {"status":"401","schemes":"bearer","scope":"mail"}, as Dovecot sends it.
const std::string kChallenge401 = "+ eyJzdGF0dXMiOiI0MDEiLCJzY2hlbWVzIjoiYmVhcmVyIiwic2NvcGUiOiJtYWlsIn0=\r\n";
const std::string kAuthFailed = "-ERR [AUTH] Authentication failed.\r\n";

class OAuthLoginTest : public testing::Test {
protected:
    OAuthLoginTest()
    {
        pop.Host = "127.0.0.1";
        pop.Port = peer.Port();
        pop.TimeOut = 5000;
        pop.Security = TSecurityMode::Automatic;  // CAPA on a plain port; no STLS offered
        pop.KnownServers = &known;
        pop.UserID = "ann";
    }

    // The greeting and a CAPA that lists these capability lines.
    ScriptedPeer& Greet(const std::vector<std::string>& capabilities)
    {
        return Pop3Script(peer, capabilities).Greet().Peer();
    }

    // A log-in whose tokens are tokens[0] and, after a refresh, tokens[1].
    TOAuthLogin Method()
    {
        return TOAuthLogin(
            "ann",
            [this](bool refresh) {
                asked.push_back(refresh);
                return tokens.at(refresh ? 1 : 0);
            },
            [this](const std::string& reason) { refusals.push_back(reason); });
    }

    // What Connect raised: the kind of error and its text; "" when it logged in.
    std::string Connect(TOAuthLogin& method)
    {
        try {
            pop.Connect(method);
        } catch (const EPop3Error& error) {
            return std::string(error.Kind() == TPop3ErrorKind::MechanismUnavailable ? "mechanism: " : "pop3: ") +
                   error.what();
        } catch (const EOAuthError& error) {
            return std::string(error.Kind == TOAuthErrorKind::SignInNeeded ? "sign-in: " : "oauth: ") + error.what();
        } catch (const std::exception& error) {
            return std::string("other: ") + error.what();
        }
        return "";
    }

    std::string Wire()
    {
        EXPECT_TRUE(peer.WaitDone());
        EXPECT_EQ(peer.Failures(), std::vector<std::string>{});
        return peer.Received();
    }

    ScriptedPeer peer;
    TMemoryKnownServers known;
    TNMPOP3 pop;
    std::vector<std::string> tokens = {"first-token", "second-token"};
    std::vector<bool> asked;  // each request for a token: true when it was a refresh
    std::vector<std::string> refusals;
};

TEST_F(OAuthLoginTest, ShortTokenGoesOnTheAuthLineWithTheMechanismTheServerPrefers)
{
    const struct {
        const char* name;
        std::string sasl;
        bool bearer;
    } cases[] = {
        {"XOAUTH2 only", "SASL PLAIN XOAUTH2", false},
        // RFC 7628's mechanism wins where both are offered; host and port are the server's.
        {"both", "SASL PLAIN XOAUTH2 OAUTHBEARER", true},
        {"lower case", "sasl xoauth2", false},
    };
    for (const auto& c : cases) {
        ScriptedPeer one;
        const std::string authLine =
            c.bearer ? "AUTH OAUTHBEARER " + Base64("n,a=ann,\x01host=127.0.0.1\x01port=" + std::to_string(one.Port()) +
                                                    "\x01"
                                                    "auth=Bearer first-token\x01\x01")
                     : "AUTH XOAUTH2 " + XOAuth2("first-token");
        Pop3Script(one, Capabilities{"UIDL", c.sasl})
            .Greet()
            .Peer()
            .Expect(authLine + "\r\n")
            .Reply("+OK Logged in.\r\n")
            .Expect("STAT\r\n")
            .Reply("+OK 2 320\r\n");
        one.Start();
        pop.Port = one.Port();
        TOAuthLogin method = Method();
        EXPECT_EQ(Connect(method), "") << c.name;
        EXPECT_EQ(pop.MessageCount(), 2) << c.name;
        EXPECT_FALSE(method.Refreshed()) << c.name;
        EXPECT_TRUE(one.WaitDone()) << c.name;
        EXPECT_EQ(one.Failures(), std::vector<std::string>{}) << c.name;
        pop.Abort();
    }
    EXPECT_EQ(asked, (std::vector<bool>{false, false, false}));
}

// RFC 2449 section 4: the AUTH line with its CRLF stays within 255 octets; longer, and the
// response goes on a line of its own after the server's "+" (what Microsoft accepts).
TEST_F(OAuthLoginTest, InitialResponseInlineUpTo255OctetsThenTwoStep)
{
    // "AUTH XOAUTH2 " + base64 + CRLF: a 157-byte token makes exactly 255 octets.
    const std::string fits(157, 't');
    const std::string longer(158, 't');
    ASSERT_EQ(("AUTH XOAUTH2 " + XOAuth2(fits) + "\r\n").size(), 255u);
    tokens = {fits, longer};
    Greet({"SASL XOAUTH2"})
        .Expect("AUTH XOAUTH2 " + XOAuth2(fits) + "\r\n")
        .Reply(kAuthFailed)
        .Expect("AUTH XOAUTH2\r\n")
        .Reply("+ \r\n")
        .Expect(XOAuth2(longer) + "\r\n")
        .Reply("+OK Logged in.\r\n")
        .Expect("STAT\r\n")
        .Reply("+OK 0 0\r\n");
    peer.Start();
    TOAuthLogin method = Method();
    EXPECT_EQ(Connect(method), "");
    EXPECT_TRUE(method.Refreshed());
    Wire();
}

TEST_F(OAuthLoginTest, ATwoKilobyteTokenAlwaysGoesInTwoSteps)
{
    tokens = {std::string(2048, 'j'), "unused"};
    Greet({"SASL XOAUTH2 OAUTHBEARER"})
        .Expect("AUTH OAUTHBEARER\r\n")
        .Reply("+\r\n")  // a bare "+" is a continuation too
        .Expect(Base64("n,a=ann,\x01host=127.0.0.1\x01port=" + std::to_string(peer.Port()) +
                       "\x01"
                       "auth=Bearer " +
                       tokens[0] + "\x01\x01") +
                "\r\n")
        .Reply("+OK Logged in.\r\n")
        .Expect("STAT\r\n")
        .Reply("+OK 1 100\r\n");
    peer.Start();
    TOAuthLogin method = Method();
    EXPECT_EQ(Connect(method), "");
    ASSERT_TRUE(method.Used().has_value());
    EXPECT_EQ(*method.Used(), TSaslMechanism::OAuthBearer);
    Wire();
}

// The error challenge is answered (XOAUTH2: an empty line; OAUTHBEARER: %x01, "AQ=="), the
// -ERR read, the token refreshed once and the log-in tried again on the same connection.
TEST_F(OAuthLoginTest, FailureChallengeIsAcknowledgedThenOneRefreshLogsIn)
{
    const struct {
        const char* name;
        std::string sasl;
        std::string mechanism;
        std::string acknowledgement;
        std::string challenge;
        std::string status;
    } cases[] = {
        {"XOAUTH2", "SASL XOAUTH2", "XOAUTH2", "\r\n", kChallenge401, "401"},
        {"OAUTHBEARER", "SASL OAUTHBEARER", "OAUTHBEARER", "AQ==\r\n",
         "+ " + Base64(R"({"status":"invalid_token","scope":"mail"})") + "\r\n", "invalid_token"},
    };
    for (const auto& c : cases) {
        asked.clear();
        tokens = {std::string(300, 'a'), std::string(300, 'b')};  // two-step, as real tokens go
        ScriptedPeer one;
        std::string responses[2];
        for (int i = 0; i < 2; ++i)
            responses[i] = c.mechanism == "XOAUTH2"
                               ? XOAuth2(tokens[static_cast<size_t>(i)])
                               : Base64("n,a=ann,\x01host=127.0.0.1\x01port=" + std::to_string(one.Port()) + "\x01" +
                                        "auth=Bearer " + tokens[static_cast<size_t>(i)] + "\x01\x01");
        Pop3Script(one, Capabilities{c.sasl})
            .Greet()
            .Peer()
            .Expect("AUTH " + c.mechanism + "\r\n")
            .Reply("+ \r\n")
            .Expect(responses[0] + "\r\n")
            .Reply(c.challenge)
            .Expect(c.acknowledgement)
            .Reply(kAuthFailed)
            .Expect("AUTH " + c.mechanism + "\r\n")
            .Reply("+ \r\n")
            .Expect(responses[1] + "\r\n")
            .Reply("+OK Logged in.\r\n")
            .Expect("STAT\r\n")
            .Reply("+OK 0 0\r\n");
        one.Start();
        pop.Port = one.Port();
        TOAuthLogin method = Method();
        EXPECT_EQ(Connect(method), "") << c.name;
        EXPECT_TRUE(method.Refreshed()) << c.name;
        EXPECT_EQ(method.ChallengeStatus(), c.status) << c.name;
        EXPECT_EQ(asked, (std::vector<bool>{false, true})) << c.name;
        EXPECT_TRUE(one.WaitDone()) << c.name;
        EXPECT_EQ(one.Failures(), std::vector<std::string>{}) << c.name;
        pop.Abort();
    }
    EXPECT_TRUE(refusals.empty());
}

// A fresh token refused as well: the account needs sign-in, recorded once, and the session
// ends with QUIT. Two log-ins, never a loop.
TEST_F(OAuthLoginTest, AFreshTokenRefusedToMeansSignInOnce)
{
    Greet({"SASL XOAUTH2"})
        .Expect("AUTH XOAUTH2 " + XOAuth2("first-token") + "\r\n")
        .Reply(kChallenge401)
        .Expect("\r\n")
        .Reply(kAuthFailed)
        .Expect("AUTH XOAUTH2 " + XOAuth2("second-token") + "\r\n")
        .Reply(kChallenge401)
        .Expect("\r\n")
        .Reply(kAuthFailed)
        .Expect("QUIT\r\n")
        .Reply("+OK bye\r\n")
        .ReadUntilClosed();
    peer.Start();
    TOAuthLogin method = Method();
    EXPECT_EQ(Connect(method), "sign-in: needs sign-in: the server refused a freshly refreshed access token: "
                               "-ERR [AUTH] Authentication failed.");
    EXPECT_EQ(asked, (std::vector<bool>{false, true}));
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0], "the server refused a freshly refreshed access token: -ERR [AUTH] Authentication failed.");
    EXPECT_FALSE(pop.Connected());
    Wire();
}

// Microsoft refuses without a challenge, with a plain -ERR: still a refused token.
TEST_F(OAuthLoginTest, PlainRefusalWithoutChallengeAlsoRefreshes)
{
    tokens = {std::string(400, 'a'), std::string(400, 'b')};
    Greet({"USER", "SASL PLAIN XOAUTH2"})
        .Expect("AUTH XOAUTH2\r\n")
        .Reply("+ \r\n")
        .Expect(XOAuth2(tokens[0]) + "\r\n")
        .Reply("-ERR Authentication failure: unknown user name or bad password.\r\n")
        .Expect("AUTH XOAUTH2\r\n")
        .Reply("+ \r\n")
        .Expect(XOAuth2(tokens[1]) + "\r\n")
        .Reply("+OK User successfully authenticated.\r\n")
        .Expect("STAT\r\n")
        .Reply("+OK 0 0\r\n");
    peer.Start();
    TOAuthLogin method = Method();
    EXPECT_EQ(Connect(method), "");
    EXPECT_EQ(asked, (std::vector<bool>{false, true}));
    Wire();
}

// Refusals that another token does not mend: no refresh, no need to sign in recorded.
TEST_F(OAuthLoginTest, RefusalsOtherThanTheTokenAreNotRetried)
{
    const struct {
        const char* name;
        std::string afterAuth;  // the server's answer to "AUTH XOAUTH2 <response>"
    } cases[] = {
        {"busy", "-ERR [IN-USE] Mailbox locked by another client\r\n"},
        {"trouble", "-ERR [SYS/TEMP] Try again later\r\n"},
    };
    for (const auto& c : cases) {
        asked.clear();
        ScriptedPeer one;
        Pop3Script(one, Capabilities{"SASL XOAUTH2"})
            .Greet()
            .Peer()
            .Expect("AUTH XOAUTH2 " + XOAuth2("first-token") + "\r\n")
            .Reply(c.afterAuth)
            .Expect("QUIT\r\n")
            .Reply("+OK\r\n")
            .ReadUntilClosed();
        one.Start();
        pop.Port = one.Port();
        TOAuthLogin method = Method();
        EXPECT_EQ(Connect(method), "pop3: Authentication failed") << c.name;
        EXPECT_EQ(asked, std::vector<bool>{false}) << c.name;
        EXPECT_TRUE(one.WaitDone()) << c.name;
        EXPECT_EQ(one.Failures(), std::vector<std::string>{}) << c.name;
    }
    EXPECT_TRUE(refusals.empty());

    // The mechanism refused before any token went out: nothing to refresh either.
    asked.clear();
    tokens = {std::string(300, 'a'), "unused"};
    Greet({"SASL XOAUTH2"})
        .Expect("AUTH XOAUTH2\r\n")
        .Reply("-ERR Unsupported authentication mechanism.\r\n")
        .Expect("QUIT\r\n")
        .Reply("+OK\r\n")
        .ReadUntilClosed();
    peer.Start();
    TOAuthLogin method = Method();
    pop.Port = peer.Port();
    EXPECT_EQ(Connect(method), "pop3: Authentication failed");
    EXPECT_EQ(asked, std::vector<bool>{false});
    Wire();
}

// A server that takes no token: a clear error of its own kind before any token is asked for
// or sent; the session ends with QUIT.
TEST_F(OAuthLoginTest, NoOAuthMechanismOfferedSendsNothing)
{
    const struct {
        const char* name;
        std::string capa;
        std::string error;
    } cases[] = {
        {"no SASL", "+OK\r\nUSER\r\nUIDL\r\n.\r\n",
         "mechanism: The server lists no SASL log-ins in its capabilities, so it takes no OAuth 2.0 access token; "
         "nothing was sent"},
        {"other mechanisms", "+OK\r\nSASL PLAIN CRAM-MD5\r\n.\r\n",
         "mechanism: The server takes no OAuth 2.0 access token: its SASL log-ins are PLAIN CRAM-MD5, not XOAUTH2 "
         "or OAUTHBEARER; nothing was sent"},
        {"no CAPA", "-ERR unknown command\r\n",
         "mechanism: The server lists no SASL log-ins in its capabilities, so it takes no OAuth 2.0 access token; "
         "nothing was sent"},
    };
    for (const auto& c : cases) {
        ScriptedPeer one;
        one.Send("+OK ready\r\n")
            .Expect("CAPA\r\n")
            .Reply(c.capa)
            .Expect("QUIT\r\n")
            .Reply("+OK\r\n")
            .ReadUntilClosed();
        one.Start();
        pop.Port = one.Port();
        TOAuthLogin method = Method();
        EXPECT_EQ(Connect(method), c.error) << c.name;
        EXPECT_FALSE(method.Used().has_value()) << c.name;
        EXPECT_TRUE(one.WaitDone()) << c.name;
        EXPECT_EQ(one.Failures(), std::vector<std::string>{}) << c.name;
        EXPECT_EQ(one.Received(), "CAPA\r\nQUIT\r\n") << c.name;
    }
    EXPECT_TRUE(asked.empty());
}

// A hostile server that answers every line with another challenge: the acknowledgement, then
// "*" to cancel the exchange (RFC 5034 section 4), and the log-in fails; no endless exchange.
TEST_F(OAuthLoginTest, ServerThatKeepsChallengingIsCancelledOnce)
{
    Greet({"SASL XOAUTH2"})
        .Expect("AUTH XOAUTH2 " + XOAuth2("first-token") + "\r\n")
        .Reply(kChallenge401)
        .Expect("\r\n")
        .Reply("+ more\r\n")
        .Expect("*\r\n")
        .Reply("+ still more\r\n")
        .Expect("QUIT\r\n")
        .Reply("+OK\r\n")
        .ReadUntilClosed();
    peer.Start();
    TOAuthLogin method = Method();
    EXPECT_EQ(Connect(method), "pop3: Authentication failed");
    EXPECT_EQ(asked, std::vector<bool>{false});
    Wire();
}

// A token that cannot be had (the account needs sign-in): no AUTH goes out.
TEST_F(OAuthLoginTest, NoTokenNoAuth)
{
    Greet({"SASL XOAUTH2"}).Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
    peer.Start();
    TOAuthLogin method(
        "ann",
        [](bool) -> std::string { throw EOAuthError(TOAuthErrorKind::SignInNeeded, "needs sign-in: invalid_grant"); },
        {});
    EXPECT_EQ(Connect(method), "sign-in: needs sign-in: invalid_grant");
    EXPECT_EQ(Wire(), "CAPA\r\nQUIT\r\n");
}

}  // namespace
