// Access tokens of OAuth accounts: kept, refreshed before they expire, rotated refresh tokens
// written back, and a refused refresh that asks for a sign-in once instead of looping.

#include "oauth/http_client.h"
#include "oauth/oauth_account.h"
#include "oauth/oauth_error.h"
#include "oauth/oauth_tokens.h"
#include "oauth/sign_in.h"
#include "support/fake_oauth.h"
#include "support/temp_environment.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace skywren;
using namespace skywren::oauth;
using skywren::test::FakeOAuthServer;

namespace {

// An in-memory TSecretStore. Secrets live in a map keyed by their attributes, the label argument
// of Store is dropped, and Remove reports how many items it erased, 0 or 1.
class MemoryKeyring : public TSecretStore {
public:
    std::optional<std::string> Lookup(const TSecretAttributes& attributes) override
    {
        const auto it = items.find(attributes);
        return it == items.end() ? std::nullopt : std::optional(it->second);
    }
    void Store(const TSecretAttributes& attributes, const std::string&, const std::string& secret) override
    {
        items[attributes] = secret;
    }
    int Remove(const TSecretAttributes& attributes) override { return static_cast<int>(items.erase(attributes)); }
    std::map<TSecretAttributes, std::string> items;
};

class OAuthTokensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Running());
        // Access tokens are held in memory across TOAuthTokens instances. Clearing them keeps a
        // token cached by an earlier test from answering this one.
        TOAuthTokens::ForgetAccessTokensInMemory();
        settings.Provider = server.Base();
        settings.ClientId = "skywren-test";
        settings.AuthorizeUrl = server.Url("/authorize");
        settings.TokenUrl = server.Url("/token");
        account = {"alice@example.org", "alice", "", "pop.example.org", 995};
        // Settings are stored per account address in work's private store, where the tokens code
        // can look them up by address.
        WriteOAuthSettings(account.Address, settings);
    }
    TTokens SignIn()
    {
        TBrowserSignIn how;
        how.OpenBrowser = [](const std::string& url) {
            QProcess::startDetached("curl",
                                    {"-s", "-L", "--max-time", "20", "-o", "/dev/null", QString::fromStdString(url)});
        };
        how.TimeOutMs = 20000;
        const TTokens tokens = SignInWithBrowser(settings, http, how);
        // The tokens are handed to a separate TOAuthTokens. Tests then read them through other
        // instances, which works because the keyring and the in-memory token cache are shared.
        TOAuthTokens(keyring, http).SignedIn(account, tokens);
        return tokens;
    }

    // Declared first, so it is built before the other members and destroyed after them.
    skywren::test::ScopedWorkDir work;  // a private settings store
    FakeOAuthServer server;
    THttpClient http;
    MemoryKeyring keyring;
    TOAuthSettings settings;
    Account account;
};

}  // namespace

TEST_F(OAuthTokensTest, AFreshTokenIsUsedWithoutAskingTheProvider)
{
    const TTokens tokens = SignIn();
    const int before = server.Count("POST /token");
    TOAuthTokens source(keyring, http);
    EXPECT_EQ(source.AccessToken(account, settings), tokens.AccessToken);
    // The access token from the sign-in just made is served without any token request.
    EXPECT_EQ(server.Count("POST /token"), before);
    EXPECT_EQ(keyring.items.at(TOAuthTokens::RefreshTokenAttributes(account)), tokens.RefreshToken);
}

TEST_F(OAuthTokensTest, ATokenWithinFiveMinutesOfItsExpiryIsRefreshedAndTheRotatedTokenKept)
{
    const TTokens tokens = SignIn();
    TOAuthTokens source(keyring, http);
    // Now is set ten seconds inside the refresh margin before expiry. With the five-minute margin
    // of the test name that is 290 s before ExpiresAt, so the token counts as due.
    source.Now = [&] { return tokens.ExpiresAt.addSecs(-(kRefreshMarginSeconds - 10)); };
    const std::string fresh = source.AccessToken(account, settings);
    EXPECT_EQ(server.Count("POST /token"), 2);  // the sign-in's exchange, then one refresh
    // The rotated refresh token must have replaced the old one in the keyring.
    const std::string rotated = keyring.items.at(TOAuthTokens::RefreshTokenAttributes(account));
    EXPECT_NE(rotated, tokens.RefreshToken);
    // The rotated token works for the next refresh: nothing was lost.
    EXPECT_FALSE(source.AccessToken(account, settings, /*forceRefresh=*/true).empty());
    EXPECT_EQ(server.Count("POST /token"), 3);
}

TEST_F(OAuthTokensTest, ARevokedRefreshTokenAsksForSignInOnceAndNeverLoops)
{
    SignIn();
    server.Admin(QUrlQuery("revoke_all=1"));
    TOAuthTokens source(keyring, http);
    EXPECT_THROW(source.AccessToken(account, settings, true), EOAuthError);
    // The refused refresh is recorded as a sign-in need for the address. Later calls fail on it
    // without asking the provider, as the loop below checks.
    EXPECT_TRUE(ReadSignInNeed(account.Address).Needed);
    const int asked = server.Count("POST /token");
    // Every later check fails at once, without a request to the provider.
    for (int i = 0; i < 3; ++i) {
        try {
            source.AccessToken(account, settings, true);
            FAIL() << "a token without a sign-in";
        } catch (const EOAuthError& error) {
            EXPECT_EQ(error.Kind, TOAuthErrorKind::InvalidGrant);
        }
    }
    EXPECT_EQ(server.Count("POST /token"), asked);
    // Signing in again clears it.
    SignIn();
    EXPECT_FALSE(ReadSignInNeed(account.Address).Needed);
    // After a new sign-in the need is cleared and the same instance serves tokens again.
    EXPECT_FALSE(source.AccessToken(account, settings).empty());
}

TEST_F(OAuthTokensTest, AnAccountNeverSignedInNeedsSignIn)
{
    TOAuthTokens source(keyring, http);
    // With no refresh token in the keyring, the call throws and records the need without any token
    // request.
    EXPECT_THROW(source.AccessToken(account, settings), EOAuthError);
    EXPECT_TRUE(ReadSignInNeed(account.Address).Needed);
    EXPECT_EQ(server.Count("POST /token"), 0);
}

TEST_F(OAuthTokensTest, AKeptAccessTokenServesTheNextProcessUntilItExpires)
{
    TOAuthTokens first(keyring, http);
    first.KeepAccessTokensInKeyring = true;
    const TTokens tokens = SignIn();
    // first was made before SignIn, which stores through its own instance. first still gets the
    // token because the cache and keyring are shared.
    EXPECT_EQ(first.AccessToken(account, settings), tokens.AccessToken);
    first.AccessToken(account, settings, true);  // stores the refreshed one in the keyring too
    const int asked = server.Count("POST /token");

    TOAuthTokens::ForgetAccessTokensInMemory();  // as a new skywren-cli process
    TOAuthTokens next(keyring, http);
    next.KeepAccessTokensInKeyring = true;
    // The memory cache was cleared, so the token can only come from the keyring, and no token
    // request is made.
    EXPECT_FALSE(next.AccessToken(account, settings).empty());
    EXPECT_EQ(server.Count("POST /token"), asked);
}

TEST(OAuthAccountSettings, KeptPerAccountUntilForgotten)
{
    skywren::test::ScopedWorkDir work;
    // ScopedWorkDir starts with an empty store, so no address has settings yet.
    EXPECT_FALSE(ReadOAuthSettings("ann@example.org").has_value());
    TOAuthSettings s;
    s.Provider = "microsoft";
    s.ClientId = "id-1";
    s.Scope = "a b";
    WriteOAuthSettings("ann@example.org", s);
    const auto read = ReadOAuthSettings("ann@example.org");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->Provider, "microsoft");
    EXPECT_EQ(read->ClientId, "id-1");
    EXPECT_EQ(read->Scope, "a b");
    // Settings are kept per address, so another address still reads as absent.
    EXPECT_FALSE(ReadOAuthSettings("bob@example.org").has_value());
    ForgetOAuthSettings("ann@example.org");
    EXPECT_FALSE(ReadOAuthSettings("ann@example.org").has_value());
}
