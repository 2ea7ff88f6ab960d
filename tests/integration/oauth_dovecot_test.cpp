// OAuth 2.0 accounts the whole way, offline: a real Dovecot that takes bearer tokens (its oauth2
// passdb checks the stand-in authorization server's signed tokens locally), the stand-in
// server for the sign-in and the refreshes, and a real GNOME Keyring for the refresh tokens.
// Accounts are added and signed in with skywren-cli (browser and device flows, a stand-in
// browser following the printed address) or in process, and checked by skywren-cli and by the
// window's check run: each mechanism, a token that expires between checks, a revoked refresh
// token, a token the server refuses, and a 2 kB token that needs the two-step AUTH.
//
// One Dovecot (both mechanisms), one authorization server and one keyring serve the whole
// suite; each test has its own accounts file and settings store.

#include "diagnose/server_diagnosis.h"
#include "integration/dovecot_server.h"
#include "mail/check_run.h"
#include "oauth/account_sign_in.h"
#include "oauth/http_client.h"
#include "oauth/oauth_account.h"
#include "oauth/oauth_tokens.h"
#include "pop3/pop3_client.h"
#include "secrets/secret_service.h"
#include "settings/accounts_file.h"
#include "status/status_state.h"
#include "status/status_text.h"
#include "support/fake_oauth.h"
#include "support/keyring_session.h"
#include "support/process_run.h"
#include "support/recording_view.h"
#include "support/temp_environment.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace skywren::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::PrintToString;

ProcessRun Cli(const QStringList& args, const QByteArray& input = {})
{
    return RunProcess(QStringLiteral(SKYWREN_CLI_PATH), args, input);
}

void Pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The stand-in browser: follows the sign-in address to the program's loopback listener.
void Browse(const std::string& url)
{
    QProcess::startDetached("curl", {"-s", "-L", "--max-time", "20", "-o", "/dev/null", QString::fromStdString(url)});
}

// What the suite shares: started once, stopped after the last test.
struct Shared {
    std::unique_ptr<FakeOAuthServer> oauth;
    std::unique_ptr<DovecotServer> dovecot;
    std::unique_ptr<KeyringSession> keyring;
    std::string whyNot;
};

class OAuthDovecot : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        shared_ = new Shared;
        if (const QString why = DovecotServer::MissingReason(); !why.isEmpty()) {
            shared_->whyNot = why.toStdString();
            return;
        }
        if (!KeyringSession::Available(shared_->whyNot))
            return;
        QProcess curl;
        curl.start("curl", {"--version"});
        if (!curl.waitForFinished(10000) || curl.exitCode() != 0) {
            shared_->whyNot = "no curl for the stand-in browser";
            return;
        }
        shared_->oauth = std::make_unique<FakeOAuthServer>(QStringList{"--user", "alice"});
        shared_->dovecot = std::make_unique<DovecotServer>();
        if (shared_->oauth->Running() &&
            shared_->dovecot->StartWithOAuth({{"alice", "alice pw"}, {"bob", "bob pw"}}, shared_->oauth->KeyFile()))
            shared_->dovecot->AddMessage("alice", DovecotServer::Sample("plain.eml"));
        shared_->keyring = std::make_unique<KeyringSession>(KeyringSession::TState::Unlocked);
    }
    static void TearDownTestSuite()
    {
        delete shared_;
        shared_ = nullptr;
    }

    void SetUp() override
    {
        if (!shared_->whyNot.empty())
            GTEST_SKIP() << shared_->whyNot;
        ASSERT_TRUE(Oauth().Running());
        ASSERT_TRUE(Dovecot().Running()) << Dovecot().Error().toStdString();
        ASSERT_TRUE(shared_->keyring->Ok()) << shared_->keyring->Error();
        // Whatever an earlier test changed of the authorization server.
        QUrlQuery reset;
        reset.addQueryItem("token_lifetime", "3600");
        reset.addQueryItem("token_exp", "0");
        reset.addQueryItem("pad", "0");
        Oauth().Admin(reset);
        oauth::TOAuthTokens::ForgetAccessTokensInMemory();
    }

    static FakeOAuthServer& Oauth() { return *shared_->oauth; }
    static DovecotServer& Dovecot() { return *shared_->dovecot; }

    // skywren-cli accounts add for alice (or another user) with the stand-in as a custom provider.
    QStringList AddAccount(const QString& address = "alice@x", const QString& user = "alice") const
    {
        return {"accounts",        "add",
                address,           user,
                "127.0.0.1",       QString::number(Dovecot().Port()),
                "--oauth",         "custom",
                "--client-id",     "skywren-test",
                "--authorize-url", QString::fromStdString(Oauth().Url("/authorize")),
                "--token-url",     QString::fromStdString(Oauth().Url("/token")),
                "--device-url",    QString::fromStdString(Oauth().Url("/device"))};
    }

    static Account AccountOf(const std::string& address)
    {
        for (const Account& account : ReadAllSlots().Accounts)
            if (account.Address == address)
                return account;
        ADD_FAILURE() << "no account " << address;
        return {};
    }

    // Signs the account in, in this process, as the window's Sign in... does.
    static void SignIn(const std::string& address, const std::string& loginHint = {})
    {
        const Account account = AccountOf(address);
        oauth::THttpClient http;
        TSecretService keyring(TUnlockPolicy::Refuse);
        oauth::TBrowserSignIn how;
        how.OpenBrowser = Browse;
        how.LoginHint = loginHint;
        how.TimeOutMs = 20000;
        oauth::SignInAccount(account, *oauth::ReadOAuthSettings(address), keyring, http, how);
    }

    // The window's check run.
    static TCheckResult Check(RecordingView& view)
    {
        TNMPOP3 pop;
        pop.TimeOut = 20000;
        TMailChecker checker(pop, view);
        return checker.CheckMail();
    }

    ScopedWorkDir dir_;
    static Shared* shared_;
};

Shared* OAuthDovecot::shared_ = nullptr;

// skywren-cli the way a user goes: add the account, sign in (the browser follows the printed
// address), check; the diagnosis then shows the mechanisms and the token's expiry.
TEST_F(OAuthDovecot, CliAddsSignsInAndChecks)
{
    ProcessRun run = Cli(AddAccount());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("now sign in: skywren-cli accounts sign-in alice@x"));
    EXPECT_EQ(AccountOf("alice@x").Password, "");

    // Not signed in yet: the check says so and sends nothing.
    run = Cli({"check", "-q"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_THAT(run.err, HasSubstr("alice@x: needs sign-in: not signed in yet (skywren-cli accounts sign-in alice@x)"));

    QProcess signIn;
    signIn.start(SKYWREN_CLI_PATH, {"accounts", "sign-in", "alice@x", "--no-browser"});
    ASSERT_TRUE(signIn.waitForStarted(10000));
    ASSERT_TRUE(signIn.waitForReadyRead(20000)) << signIn.readAllStandardError().toStdString();
    const std::string url = signIn.readLine().trimmed().toStdString();
    EXPECT_THAT(url, HasSubstr("code_challenge_method=S256"));
    Browse(url);
    ASSERT_TRUE(signIn.waitForFinished(30000));
    EXPECT_EQ(signIn.exitCode(), 0) << signIn.readAllStandardError().toStdString();
    EXPECT_TRUE(shared_->keyring->SecretTool({"lookup", "application", "skywren", "kind", "oauth-refresh"}).ExitCode ==
                0);

    run = Cli({"check", "--count"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "1\n");
    // Open's way: the message fetched whole over the same log-in.
    run = Cli({"fetch", "alice@x", "1", "--dir", dir_.File("fetched")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("tmpmsg.eml"));

    run = Cli({"diagnose", "alice@x"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("Sign-in: OAuth 2.0 with the token endpoint"));
    EXPECT_THAT(run.out, HasSubstr("Access token: valid until"));
    EXPECT_THAT(run.out, HasSubstr("SASL: offered: PLAIN XOAUTH2 OAUTHBEARER"));
    EXPECT_THAT(run.out, HasSubstr("Log-in: access token accepted with OAUTHBEARER"));
}

TEST_F(OAuthDovecot, CliSignsInWithACodeOnAnotherDevice)
{
    ASSERT_EQ(Cli(AddAccount()).exitCode, 0);
    QProcess signIn;
    signIn.setReadChannel(QProcess::StandardError);
    signIn.start(SKYWREN_CLI_PATH, {"accounts", "sign-in", "alice@x", "--device"});
    ASSERT_TRUE(signIn.waitForStarted(10000));
    std::string said;
    while (said.find('\n') == std::string::npos && signIn.waitForReadyRead(20000))
        said += signIn.readAllStandardError().toStdString();
    // "On any device, open URL and enter the code CODE"
    const size_t at = said.find("enter the code ");
    ASSERT_NE(at, std::string::npos) << said;
    const std::string code = said.substr(at + 15, said.find('\n', at) - at - 15);
    Oauth().Get(Oauth().Url("/device/verify?user_code=" + code));
    ASSERT_TRUE(signIn.waitForFinished(30000));
    EXPECT_EQ(signIn.exitCode(), 0) << signIn.readAllStandardError().toStdString();
    const ProcessRun run = Cli({"check", "--count"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "1\n");
}

// The server's token check fails once the token's own expiry has passed, although the
// provider said it would last: the check refreshes it and goes on, and nobody is asked to
// sign in.
TEST_F(OAuthDovecot, ATokenThatExpiresBetweenChecksIsRefreshedSilently)
{
    ASSERT_EQ(Cli(AddAccount()).exitCode, 0);
    QUrlQuery shortLived;
    shortLived.addQueryItem("token_exp", "1");
    Oauth().Admin(shortLived);
    SignIn("alice@x");
    const int tokenRequests = Oauth().Count("POST /token");

    RecordingView first;
    EXPECT_EQ(Check(first).Accounts.at(0).Result, TAccountResult::Checked) << PrintToString(first.lines);
    EXPECT_EQ(first.rows.size(), 1u);
    EXPECT_EQ(Oauth().Count("POST /token"), tokenRequests);  // the token from the sign-in served
    // This Dovecot offers no encryption: the warning names what went in plain text.
    EXPECT_THAT(first.lines, Contains("Warning: access token sent unencrypted to 127.0.0.1"));

    Pause(2100);  // the token's "exp" has passed
    QUrlQuery normal;
    normal.addQueryItem("token_exp", "0");
    Oauth().Admin(normal);
    RecordingView second;
    const TCheckResult result = Check(second);
    EXPECT_EQ(result.Accounts.at(0).Result, TAccountResult::Checked) << PrintToString(second.lines);
    EXPECT_EQ(second.rows.size(), 1u);
    EXPECT_EQ(Oauth().Count("POST /token"), tokenRequests + 1);  // one refresh
    EXPECT_FALSE(oauth::ReadSignInNeed("alice@x").Needed);
    EXPECT_THAT(Dovecot().Log().toStdString(), HasSubstr("expired"));
}

// A refresh token the provider revoked: the account needs sign-in, said in the log, the
// tooltip and skywren-cli status, and it is not tried again (no log-in, no refresh) until it
// is signed in again.
TEST_F(OAuthDovecot, ARevokedRefreshTokenAsksForSignInAndStopsTrying)
{
    ASSERT_EQ(Cli(AddAccount()).exitCode, 0);
    SignIn("alice@x");
    QUrlQuery revoke;
    revoke.addQueryItem("revoke_all", "1");
    Oauth().Admin(revoke);
    oauth::TOAuthTokens::ForgetAccessTokensInMemory();  // as a new run of the program
    const int tokenRequests = Oauth().Count("POST /token");

    RecordingView view;
    const TCheckResult result = Check(view);
    ASSERT_EQ(result.Accounts.size(), 1u);
    EXPECT_EQ(result.Accounts[0].Result, TAccountResult::NeedsSignIn);
    EXPECT_THAT(result.Accounts[0].Reason, HasSubstr("needs sign-in: the token endpoint refused: invalid_grant"));
    EXPECT_THAT(view.lines, Contains(HasSubstr("skywren-cli accounts sign-in alice@x")));
    EXPECT_EQ(Oauth().Count("POST /token"), tokenRequests + 1);
    const TStatusState state = StatusStateOf(result);
    EXPECT_EQ(state.Class(), TStatusClass::Error);
    EXPECT_THAT(StatusTooltip(state.Count(), state.Accounts), HasSubstr("\nalice@x needs sign-in"));

    // The next checks leave it alone.
    RecordingView again;
    EXPECT_EQ(Check(again).Accounts.at(0).Result, TAccountResult::NeedsSignIn);
    EXPECT_THAT(again.lines, Not(Contains(HasSubstr("Connecting to"))));
    ProcessRun run = Cli({"status", "--format", "json"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_THAT(run.out, HasSubstr(R"("class":"error")"));
    EXPECT_THAT(run.out, HasSubstr(R"("needs_sign_in":true)"));
    EXPECT_EQ(Oauth().Count("POST /token"), tokenRequests + 1);

    // Signed in again, it is checked.
    SignIn("alice@x");
    RecordingView after;
    EXPECT_EQ(Check(after).Accounts.at(0).Result, TAccountResult::Checked) << PrintToString(after.lines);
    EXPECT_EQ(after.rows.size(), 1u);
}

// Tokens for another mailbox: the server refuses the token, and the refreshed one too. Two
// log-ins, then the account needs sign-in.
TEST_F(OAuthDovecot, ATokenTheServerKeepsRefusingAsksForSignIn)
{
    ASSERT_EQ(Cli(AddAccount()).exitCode, 0);
    SignIn("alice@x", "bob");  // the user signs in as bob
    const int tokenRequests = Oauth().Count("POST /token");
    RecordingView view;
    const TCheckResult result = Check(view);
    EXPECT_EQ(result.Accounts.at(0).Result, TAccountResult::NeedsSignIn) << PrintToString(view.lines);
    EXPECT_THAT(result.Accounts.at(0).Reason,
                HasSubstr("needs sign-in: the server refused a freshly refreshed access token: -ERR"));
    EXPECT_EQ(Oauth().Count("POST /token"), tokenRequests + 1);
    EXPECT_TRUE(oauth::ReadSignInNeed("alice@x").Needed);
}

// A token of over 2 kB: the response goes on a line of its own after "+".
TEST_F(OAuthDovecot, ATwoKilobyteTokenLogsInInTwoSteps)
{
    ASSERT_EQ(Cli(AddAccount()).exitCode, 0);
    QUrlQuery padded;
    padded.addQueryItem("pad", "2000");
    Oauth().Admin(padded);
    SignIn("alice@x");
    RecordingView view;
    EXPECT_EQ(Check(view).Accounts.at(0).Result, TAccountResult::Checked) << PrintToString(view.lines);
    EXPECT_EQ(view.rows.size(), 1u);
}

// A server that offers XOAUTH2 only (as Microsoft's do): that mechanism is used, the diagnosis
// says so. (A Dovecot of its own: the one above offers both.)
TEST_F(OAuthDovecot, XOAuth2WhereTheServerOffersNothingElse)
{
    DovecotServer xoauth2;
    ASSERT_TRUE(xoauth2.StartWithOAuth({{"alice", "alice pw"}}, Oauth().KeyFile(), "xoauth2"))
        << xoauth2.Error().toStdString();
    ASSERT_TRUE(xoauth2.AddMessage("alice", DovecotServer::Sample("plain.eml")));
    QStringList add = AddAccount();
    add[5] = QString::number(xoauth2.Port());
    ASSERT_EQ(Cli(add).exitCode, 0);
    SignIn("alice@x");

    RecordingView view;
    EXPECT_EQ(Check(view).Accounts.at(0).Result, TAccountResult::Checked) << PrintToString(view.lines);
    EXPECT_EQ(view.rows.size(), 1u);

    TServerDiagnosis diagnosis(AccountOf("alice@x"), 20000);
    const TDiagnosisResult found = diagnosis.Run();
    std::vector<std::string> steps;
    for (const TDiagnosisStep& step : found.Steps)
        steps.push_back(step.Title + ": " + step.Text);
    EXPECT_FALSE(found.Failed()) << PrintToString(steps);
    EXPECT_THAT(steps, Contains("SASL: offered: PLAIN XOAUTH2"));
    EXPECT_THAT(steps, Contains(HasSubstr("Log-in: access token accepted with XOAUTH2")));
}

// A password account on the same server is untouched by all of this.
TEST_F(OAuthDovecot, PasswordAccountsStillLogInWithTheirPassword)
{
    ASSERT_EQ(Cli({"accounts", "add", "pw@x", "alice", "127.0.0.1", QString::number(Dovecot().Port())}, "alice pw\n")
                  .exitCode,
              0);
    const ProcessRun run = Cli({"check", "--count"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "1\n");
}

}  // namespace
}  // namespace skywren::test
