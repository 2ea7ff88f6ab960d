// Signing in against the stand-in authorization server, and the SASL responses.

#include "oauth/http_client.h"
#include "oauth/oauth_error.h"
#include "oauth/sasl_oauth.h"
#include "oauth/sign_in.h"
#include "oauth/token_client.h"
#include "support/fake_oauth.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace skywren::oauth;
using skywren::test::FakeOAuthServer;
using ::testing::HasSubstr;

namespace {

// Waits by running the event loop, as the program does.
bool Pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return true;
}

// A stand-in browser: curl follows the authorization URL and its redirect to the loopback
// listener, as a browser does once the user has approved.
void Browse(const std::string& url)
{
    // Started detached and never waited for. The sign-in itself waits on its loopback listener for
    // at most TimeOutMs while curl runs, and --max-time stops curl after 20 seconds.
    QProcess::startDetached("curl", {"-s", "-L", "--max-time", "20", "-o", "/dev/null", QString::fromStdString(url)});
}

TOAuthSettings TestProvider(const FakeOAuthServer& server)
{
    // Every endpoint is given, so sign-in needs no issuer metadata and no client registration. The
    // metadata test below sets only Provider to reach those paths.
    TOAuthSettings s;
    s.Provider = server.Base();
    s.ClientId = "skywren-test";
    s.AuthorizeUrl = server.Url("/authorize");
    s.TokenUrl = server.Url("/token");
    s.DeviceUrl = server.Url("/device");
    s.Scope = "pop offline_access";
    return s;
}

TTokens BrowserSignIn(const TOAuthSettings& settings, TOAuthSettings* used = nullptr)
{
    // A fresh client for each sign-in. When used is non-null it receives the settings the sign-in
    // actually ran with, such as a client id obtained by registration.
    THttpClient http;
    TBrowserSignIn how;
    how.OpenBrowser = Browse;
    how.LoginHint = "alice";
    how.TimeOutMs = 20000;
    return SignInWithBrowser(settings, http, how, used);
}

TOAuthErrorKind KindOfFailure(const std::function<void()>& call)
{
    // Returns the kind of the EOAuthError that the call throws. If nothing is thrown, a non-fatal
    // failure is recorded and Other is returned. Exceptions of other types pass through to the
    // test.
    try {
        call();
    } catch (const EOAuthError& error) {
        return error.Kind;
    }
    ADD_FAILURE() << "no EOAuthError";
    return TOAuthErrorKind::Other;
}

}  // namespace

TEST(SaslOAuth, ClientResponsesCarryUserTokenAndPeerExactly)
{
    // XOAUTH2 carries only the user and the bearer token. Each field ends with \x01 and the whole
    // response with a second \x01. Host and port are not sent.
    EXPECT_EQ(ClientResponse(TSaslMechanism::XOAuth2, "alice@example.org", "tok", "pop.example.org", 995),
              std::string("user=alice@example.org\x01"
                          "auth=Bearer tok\x01\x01"));
    // OAUTHBEARER starts with a GS2 header in which ',' and '=' in the user name become =2C and
    // =3D, so a,b=c turns into a=2Cb=3Dc. It also adds host and port fields.
    EXPECT_EQ(ClientResponse(TSaslMechanism::OAuthBearer, "a,b=c", "tok", "pop.example.org", 995),
              std::string("n,a=a=2Cb=3Dc,\x01host=pop.example.org\x01port=995\x01"
                          "auth=Bearer tok\x01\x01"));
    // After a failed exchange, XOAUTH2 acknowledges with an empty response while OAUTHBEARER sends
    // a fixed non-empty one.
    EXPECT_EQ(FailureAcknowledgement(TSaslMechanism::XOAuth2), "");
    EXPECT_EQ(FailureAcknowledgement(TSaslMechanism::OAuthBearer), "AQ==");
}

TEST(SaslOAuth, MechanismIsOAuthBearerOnlyWhenTheServerListsIt)
{
    struct Case {
        const char* sasl;
        TSaslMechanism expected;
    };
    // Matching ignores case and needs the whole mechanism name. OAUTHBEARERX does not count, and
    // an empty list, or one without OAUTHBEARER, falls back to XOAUTH2.
    for (const Case& c :
         {Case{"PLAIN XOAUTH2 OAUTHBEARER", TSaslMechanism::OAuthBearer},
          Case{"oauthbearer", TSaslMechanism::OAuthBearer}, Case{"PLAIN XOAUTH2", TSaslMechanism::XOAuth2},
          Case{"", TSaslMechanism::XOAuth2}, Case{"OAUTHBEARERX", TSaslMechanism::XOAuth2}})
        EXPECT_EQ(ChooseMechanism(c.sasl), c.expected) << c.sasl;
}

TEST(SaslOAuth, InitialResponseGoesOnTheAuthLineOnlyWithin255Octets)
{
    // "AUTH XOAUTH2 " is 13 octets, CRLF 2: 240 octets of response fit, 241 do not.
    EXPECT_TRUE(AuthLineWithInitialResponse(TSaslMechanism::XOAuth2, std::string(240, 'A')).has_value());
    EXPECT_FALSE(AuthLineWithInitialResponse(TSaslMechanism::XOAuth2, std::string(241, 'A')).has_value());
    // The returned line holds no CRLF, although the 255-octet limit above counts it.
    EXPECT_EQ(*AuthLineWithInitialResponse(TSaslMechanism::OAuthBearer, "QUJD"), "AUTH OAUTHBEARER QUJD");
}

TEST(SaslOAuth, FailureChallengeStatusIsRead)
{
    // ChallengeStatus reads the status field of the challenge that follows "+ " and returns it as
    // text, whether it is a number such as 401 or a name such as invalid_token.
    EXPECT_EQ(ChallengeStatus("+ eyJzdGF0dXMiOiI0MDEiLCJzY2hlbWVzIjoiYmVhcmVyIiwic2NvcGUiOiJtYWlsIn0="), "401");
    EXPECT_EQ(ChallengeStatus("+ eyJzdGF0dXMiOiJpbnZhbGlkX3Rva2VuIn0="), "invalid_token");
    // A challenge from which no status can be read, or a bare "+", gives an empty string rather
    // than an error.
    EXPECT_EQ(ChallengeStatus("+ bm90IGpzb24="), "");
    EXPECT_EQ(ChallengeStatus("+"), "");
}

TEST(OAuthEndpoints, PlainHttpOnlyToLoopback)
{
    struct Case {
        const char* url;
        bool allowed;
    };
    for (const Case& c :
         {Case{"https://login.example.org/token", true}, Case{"http://127.0.0.1:8080/token", true},
          Case{"http://127.3.4.5/token", true}, Case{"http://[::1]:99/", true}, Case{"http://localhost/token", true},
          Case{"http://login.example.org/token", false}, Case{"http://10.0.0.1/token", false},
          Case{"ftp://127.0.0.1/", false}, Case{"not a url", false}})
        EXPECT_EQ(THttpClient::AllowedEndpoint(QUrl(c.url)), c.allowed) << c.url;
    THttpClient http;
    // Get applies the same check and reports a refused URL as InsecureEndpoint.
    EXPECT_EQ(KindOfFailure([&] { http.Get(QUrl("http://login.example.org/")); }), TOAuthErrorKind::InsecureEndpoint);
}

TEST(OAuthSignIn, BrowserFlowWithPkceGivesTokensThatRefreshWithRotation)
{
    FakeOAuthServer server;
    ASSERT_TRUE(server.Running());
    const TOAuthSettings settings = TestProvider(server);
    const TTokens tokens = BrowserSignIn(settings);
    EXPECT_FALSE(tokens.AccessToken.empty());
    EXPECT_FALSE(tokens.RefreshToken.empty());
    EXPECT_TRUE(tokens.ExpiresAt.isValid());
    EXPECT_EQ(server.Count("pkce mismatch"), 0);
    EXPECT_EQ(server.Count("POST /token"), 1);

    THttpClient http;
    const TTokens refreshed = Refresh(WithDefaults(settings), http, tokens.RefreshToken);
    EXPECT_NE(refreshed.RefreshToken, tokens.RefreshToken);  // rotated
    EXPECT_FALSE(refreshed.AccessToken.empty());
    // The rotated-away token is dead: the caller must keep the new one.
    EXPECT_EQ(KindOfFailure([&] { Refresh(WithDefaults(settings), http, tokens.RefreshToken); }),
              TOAuthErrorKind::InvalidGrant);
}

TEST(OAuthSignIn, RefreshWithoutRotationKeepsTheRefreshToken)
{
    // --no-rotate makes the server hand back the same refresh token, and Refresh must then return
    // it unchanged.
    FakeOAuthServer server({"--no-rotate"});
    ASSERT_TRUE(server.Running());
    const TTokens tokens = BrowserSignIn(TestProvider(server));
    THttpClient http;
    const TTokens refreshed = Refresh(WithDefaults(TestProvider(server)), http, tokens.RefreshToken);
    EXPECT_EQ(refreshed.RefreshToken, tokens.RefreshToken);
}

TEST(OAuthSignIn, RevokedRefreshTokenIsInvalidGrant)
{
    FakeOAuthServer server;
    ASSERT_TRUE(server.Running());
    const TTokens tokens = BrowserSignIn(TestProvider(server));
    server.Admin(QUrlQuery("revoke_all=1"));
    THttpClient http;
    EXPECT_EQ(KindOfFailure([&] { Refresh(WithDefaults(TestProvider(server)), http, tokens.RefreshToken); }),
              TOAuthErrorKind::InvalidGrant);
}

TEST(OAuthSignIn, RefusalInTheBrowserIsAccessDenied)
{
    FakeOAuthServer server;
    ASSERT_TRUE(server.Running());
    // deny=1 makes the authorization step end in a refusal instead of a code, so no token request
    // may follow.
    server.Admin(QUrlQuery("deny=1"));
    EXPECT_EQ(KindOfFailure([&] { BrowserSignIn(TestProvider(server)); }), TOAuthErrorKind::AccessDenied);
    EXPECT_EQ(server.Count("POST /token"), 0);
}

TEST(OAuthSignIn, AWrongVerifierIsRefused)
{
    FakeOAuthServer server;
    ASSERT_TRUE(server.Running());
    // Get a code by hand, then present another verifier than the challenge's.
    TOAuthSettings settings = WithDefaults(TestProvider(server));
    const std::string redirect = "http://127.0.0.1:9/";
    // The state "s" and an arbitrary challenge are passed directly. Because the sign-in generated
    // no PKCE pair, the verifier sent later cannot match.
    const std::string url = AuthorizationUrl(settings, redirect, "s", "not-the-challenge-of-anything", "");
    QProcess curl;
    // Without -L, curl does not follow the redirect and prints only its target. Nothing has to
    // listen at the redirect address, and the code is read from that URL's query.
    curl.start("curl", {"-s", "-o", "/dev/null", "-w", "%{redirect_url}", QString::fromStdString(url)});
    ASSERT_TRUE(curl.waitForFinished(10000));
    const QUrlQuery answer(QUrl(QString::fromUtf8(curl.readAllStandardOutput())));
    const std::string code = answer.queryItemValue("code").toStdString();
    ASSERT_FALSE(code.empty());
    THttpClient http;
    EXPECT_EQ(KindOfFailure([&] { ExchangeCode(settings, http, code, "another-verifier", redirect); }),
              TOAuthErrorKind::InvalidGrant);
    // Exactly one refused verifier shows the code was rejected for PKCE and not for another
    // reason.
    EXPECT_EQ(server.Count("pkce mismatch"), 1);
}

TEST(OAuthSignIn, IssuerMetadataAndDynamicRegistrationWhenNoClientIdIsKnown)
{
    FakeOAuthServer server;
    ASSERT_TRUE(server.Running());
    TOAuthSettings settings;
    // Only the issuer is set, so the sign-in must read the issuer's metadata for its endpoints and
    // register a client, whose id contains "dyn-".
    settings.Provider = server.Base();  // only the issuer
    TOAuthSettings used;
    const TTokens tokens = BrowserSignIn(settings, &used);
    EXPECT_FALSE(tokens.AccessToken.empty());
    EXPECT_THAT(used.ClientId, HasSubstr("dyn-"));
    EXPECT_EQ(used.TokenUrl, server.Url("/token"));
    EXPECT_EQ(server.Count("POST /register"), 1);
}

TEST(OAuthSignIn, NoClientIdAndNoRegistrationSaysHowToGetOne)
{
    TOAuthSettings settings;
    // A named provider with neither a client id nor a way to register must fail as NoClientId,
    // with a message that points to the --client-id option.
    settings.Provider = "microsoft";
    THttpClient http;
    try {
        BrowserSignIn(settings);
        FAIL() << "signed in without a client id";
    } catch (const EOAuthError& error) {
        EXPECT_EQ(error.Kind, TOAuthErrorKind::NoClientId);
        EXPECT_THAT(error.Message(), HasSubstr("--client-id"));
    }
}

TEST(OAuthSignIn, DeviceFlowWaitsUntilTheUserApproves)
{
    FakeOAuthServer server;
    ASSERT_TRUE(server.Running());
    THttpClient http;
    TDeviceSignIn how;
    std::string shownCode;
    // Show receives the device authorization and schedules the approval 1.5 seconds later by
    // fetching the verification URI with the user code. device is copied into the timer lambda
    // because Show has returned by the time the timer fires.
    how.Show = [&](const TDeviceAuthorization& device) {
        shownCode = device.UserCode;
        // The user approves on another machine a moment later.
        QTimer::singleShot(1500, [&server, device] {
            QProcess::startDetached("curl",
                                    {"-s", "-o", "/dev/null",
                                     QString::fromStdString(device.VerificationUri + "?user_code=" + device.UserCode)});
        });
    };
    // Pump runs the event loop between polls, so the timer set in Show can fire. Without it no
    // approval would ever be sent.
    how.Wait = Pump;
    const TTokens tokens = SignInWithDevice(TestProvider(server), http, how);
    EXPECT_FALSE(shownCode.empty());
    EXPECT_FALSE(tokens.AccessToken.empty());
    EXPECT_GE(server.Count("POST /token"), 2);  // at least one "authorization_pending" first
}

TEST(OAuthSignIn, DeviceFlowStopsWhenTheWaitIsCancelled)
{
    // Returns true so waiting may go on: in the cancel test below, a Wait that returns false ends
    // the device sign-in as Cancelled.
    FakeOAuthServer server;
    ASSERT_TRUE(server.Running());
    THttpClient http;
    TDeviceSignIn how;
    how.Show = [](const TDeviceAuthorization&) {};
    int waits = 0;
    // The first and second calls pump and return true. The third returns false without pumping,
    // because && stops after the failed count test, and the flow reports this as Cancelled.
    how.Wait = [&](int ms) { return ++waits < 3 && Pump(ms); };
    EXPECT_EQ(KindOfFailure([&] { SignInWithDevice(TestProvider(server), http, how); }), TOAuthErrorKind::Cancelled);
}
