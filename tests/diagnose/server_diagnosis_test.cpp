// The diagnosis core without a terminal: accounts it refuses before any connection, a log-in
// it does not try, TLS from the first byte to a server that speaks plain POP3, and the table
// of the large providers' rules.

#include "diagnose/provider_advice.h"
#include "diagnose/server_diagnosis.h"
#include "fakes/scripted_peer.h"
#include "net/known_servers.h"
#include "oauth/oauth_account.h"
#include "pop3/pop3_client.h"
#include "secrets/account_password.h"
#include "settings/account_security.h"
#include "support/temp_environment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace skywren::test {
namespace {

using testing::HasSubstr;

std::string Titles(const TDiagnosisResult& result)
{
    // Joins the step titles with "|", for example Password, Connection gives
    // "Password|Connection". No steps gives "".
    std::string titles;
    for (const TDiagnosisStep& step : result.Steps)
        titles.append(titles.empty() ? "" : "|").append(step.Title);
    return titles;
}

// name is the test suffix; text is the one failed step's expected wording.
struct AccountCase {
    const char* name;
    Account account;
    std::string text;
};

class RefusedAccounts : public testing::TestWithParam<AccountCase> {};

// Nothing is looked up or opened for an account that can never work.
TEST_P(RefusedAccounts, FailBeforeAnyConnection)
{
    TServerDiagnosis diagnosis(GetParam().account, 5000);
    const TDiagnosisResult result = diagnosis.Run();
    // A refused account yields exactly one failed "Account" step and one piece of advice, with no
    // network steps after it.
    ASSERT_EQ(result.Steps.size(), 1u);
    EXPECT_EQ(result.Steps[0].Title, "Account");
    EXPECT_EQ(result.Steps[0].Outcome, TStepOutcome::Failed);
    EXPECT_EQ(result.Steps[0].Text, GetParam().text);
    EXPECT_TRUE(result.Failed());
    EXPECT_EQ(result.Advice.size(), 1u);
}

// The cases are: no server at all, port 0, port 65646 (above 65535), and a server name holding CR
// LF.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedAccounts,
    testing::Values(
        AccountCase{"NoServer", {"a", "bob", "pw", "", 110}, "the account has no server"},
        AccountCase{"PortZero", {"a", "bob", "pw", "127.0.0.1", 0}, "the port 0 is no TCP port (1 to 65535)"},
        AccountCase{
            "PortTooLarge", {"a", "bob", "pw", "127.0.0.1", 65646}, "the port 65646 is no TCP port (1 to 65535)"},
        AccountCase{"LineBreakInServer",
                    {"a", "bob", "pw", "127.0.0.1\r\nQUIT", 110},
                    "the server name holds a line break or a zero byte"}),
    [](const testing::TestParamInfo<AccountCase>& info) { return info.param.name; });

// A user name with a line break, or no password to be had: the session ends before USER. The
// way to the server is diagnosed all the same.
TEST(ServerDiagnosis, ALogInThatCannotWorkIsNotTried)
{
    ScopedWorkDir dir;
    // For the address "no password", the password command prints to standard error and exits 1.
    // The Password step reports both.
    WritePasswordCommand("no password", "echo 'no entry' >&2; exit 1");
    // Each tuple gives address, user, password, the expected Password step as a report line, and
    // the last step's expected text.
    for (const auto& [address, user, password, passwordStep, text] :
         {std::tuple<std::string, std::string, std::string, std::string, std::string>{
              "a", "bob\r\nDELE 1", "pw", "ok      from the accounts file",
              "the user name holds a line break or a zero byte: the log-in was not tried"},
          {"no password", "bob", "",
           "FAILED  from the password command: the password command failed with exit status 1: "
           "no entry",
           "not tried: no password (see the step Password)"}}) {
        ScriptedPeer peer;
        // The server offers USER, yet it only ever expects QUIT after CAPA, so any log-in command
        // would break the script.
        peer.Send("+OK\r\n")
            .Expect("CAPA\r\n")
            .Reply("+OK\r\nUSER\r\n.\r\n")
            .Expect("QUIT\r\n")
            .Reply("+OK\r\n")
            .ReadUntilClosed();
        peer.Start();
        TServerDiagnosis diagnosis({address, user, password, "127.0.0.1", peer.Port()}, 5000);
        const TDiagnosisResult result = diagnosis.Run();
        // All network steps still run; only Log-in is marked not tried.
        EXPECT_EQ(Titles(result),
                  "Password|Name look-up|Connection|Greeting|Capabilities before log-in|Encryption|Log-in");
        const TDiagnosisStep& first = result.Steps.front();
        // The outcome is padded to one width, as a report column.
        EXPECT_EQ(std::string(first.Outcome == TStepOutcome::Ok ? "ok      " : "FAILED  ") + first.Text, passwordStep);
        EXPECT_EQ(result.Steps.back().Text, text);
        EXPECT_TRUE(result.Failed());
        EXPECT_TRUE(peer.WaitDone());
        // Only CAPA and QUIT were sent: no USER and no PASS.
        EXPECT_EQ(peer.Received(), "CAPA\r\nQUIT\r\n");
    }
}

// An OAuth account that needs sign-in: the provider's error is the step's text, the way to the
// server is diagnosed all the same, with the SASL mechanisms it offers, and no AUTH is sent.
TEST(ServerDiagnosis, AnOAuthAccountThatNeedsSignInShowsWhyAndWhatTheServerOffers)
{
    ScopedWorkDir dir;
    oauth::TOAuthSettings settings;
    settings.Provider = "custom";
    settings.ClientId = "skywren-test";
    settings.TokenUrl = "https://id.example.org/token";
    // Settings and the recorded sign-in need go into the scoped work directory. The account's
    // password is empty.
    oauth::WriteOAuthSettings("ann@x", settings);
    oauth::RecordSignInNeed("ann@x", {true, "the token endpoint refused: invalid_grant (token revoked)"});
    ScriptedPeer peer;
    peer.Send("+OK\r\n")
        .Expect("CAPA\r\n")
        .Reply("+OK\r\nSASL PLAIN XOAUTH2\r\n.\r\n")
        .Expect("QUIT\r\n")
        .Reply("+OK\r\n")
        .ReadUntilClosed();
    peer.Start();
    TServerDiagnosis diagnosis({"ann@x", "ann", "", "127.0.0.1", peer.Port()}, 5000);
    const TDiagnosisResult result = diagnosis.Run();
    std::vector<std::string> steps;
    for (const TDiagnosisStep& step : result.Steps)
        steps.push_back(std::string(step.Outcome == TStepOutcome::Failed ? "FAILED " : "") + step.Title + ": " +
                        step.Text);
    // The access-token step fails, but the way to the server is still diagnosed. Log-in is then
    // skipped and points back to that step.
    EXPECT_EQ(steps,
              (std::vector<std::string>{
                  "Sign-in: OAuth 2.0 with the token endpoint https://id.example.org/token, the account's "
                  "client id",
                  "FAILED Access token: needs sign-in: the token endpoint refused: invalid_grant (token revoked)",
                  "Name look-up: 127.0.0.1 is an address: nothing to look up",
                  "Connection: connected to 127.0.0.1 port " + std::to_string(peer.Port()), "Greeting: +OK",
                  "Capabilities before log-in: SASL PLAIN XOAUTH2",
                  "Encryption: none: the server does not offer STLS, so the access token goes to it in plain "
                  "text, as in the check",
                  "SASL: offered: PLAIN XOAUTH2", "Log-in: not tried: no access token (see the step Access token)"}));
    EXPECT_THAT(result.Advice, testing::Contains(HasSubstr("skywren-cli accounts sign-in ann@x")));
    EXPECT_TRUE(peer.WaitDone());
    // No AUTH was sent: only CAPA and QUIT.
    EXPECT_EQ(peer.Received(), "CAPA\r\nQUIT\r\n");
}

// The diagnosis tests what the account's check does: the security stored for the account. An
// account that asks for STLS from a server without it gets no further than STLS.
TEST(ServerDiagnosis, StartsWithTheAccountsStoredSecurity)
{
    ScopedWorkDir dir;
    ScriptedPeer peer;
    // The script expects STLS straight after the greeting, with no CAPA, and refuses it.
    peer.Send("+OK ready\r\n").Expect("STLS\r\n").Reply("-ERR unknown command\r\n");
    peer.Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
    peer.Start();
    TAccountSecurity::Write("stls@x", TSecurityMode::Stls);
    // Security is read when the diagnosis is built. An address with nothing stored gets Automatic.
    EXPECT_EQ(TServerDiagnosis({"other@x", "bob", "pw", "127.0.0.1", peer.Port()}, 5000).Security,
              TSecurityMode::Automatic);

    TServerDiagnosis diagnosis({"stls@x", "bob", "pw", "127.0.0.1", peer.Port()}, 5000);
    EXPECT_EQ(diagnosis.Security, TSecurityMode::Stls);
    // The run stops at the refused STLS; QUIT still closes the session.
    const TDiagnosisResult result = diagnosis.Run();

    EXPECT_EQ(Titles(result), "Password|Name look-up|Connection|Greeting|STLS");
    EXPECT_EQ(result.Steps.back().Outcome, TStepOutcome::Failed);
    EXPECT_EQ(result.Steps.back().Text, "refused: -ERR unknown command");
    EXPECT_TRUE(peer.WaitDone());
    EXPECT_EQ(peer.Failures(), std::vector<std::string>{});
    // Neither CAPA nor USER was sent, because the stored mode asks for STLS first.
    EXPECT_EQ(peer.Received().find("CAPA"), std::string::npos);
    EXPECT_EQ(peer.Received().find("USER"), std::string::npos);
}

// TLS from the first byte to a server that greets in plain text: the handshake fails, and a
// second, plain connection finds the server's greeting.
TEST(ServerDiagnosis, APlainServerWhereTlsWasExpectedIsRecognised)
{
    ScopedWorkDir dir;
    ScriptedPeer peer;
    // Both connections greet in plain text. The first is where the TLS handshake fails; Accept
    // opens the second, plain probe.
    peer.Send("+OK plain\r\n").ReadUntilClosed().Accept().Send("+OK plain\r\n").ReadUntilClosed();
    peer.Start();
    TServerDiagnosis diagnosis({"a", "bob", "pw", "127.0.0.1", peer.Port()}, 5000);
    // Security is a public field, set after construction to force TLS from the first byte.
    diagnosis.Security = TSecurityMode::Tls;
    const TDiagnosisResult result = diagnosis.Run();
    // The plain probe adds no step of its own; what it finds shows only in the advice.
    EXPECT_EQ(Titles(result), "Password|Name look-up|Connection|TLS");
    EXPECT_EQ(result.Steps.back().Outcome, TStepOutcome::Failed);
    EXPECT_THAT(result.Steps.back().Text, HasSubstr("TLS handshake with 127.0.0.1 failed"));
    EXPECT_THAT(result.Advice, testing::Contains(HasSubstr("speaks plain POP3, not POP3 over TLS")));
    EXPECT_TRUE(peer.WaitDone());
    // Two connections, and no USER on either.
    EXPECT_EQ(peer.Connections(), 2);
    EXPECT_THAT(peer.Received(), testing::Not(HasSubstr("USER")));
}

// The diagnosis reads the memory it is given and never writes it: a server remembered as
// offering STLS that no longer lists it keeps the password; one that lists it now is not
// remembered for it.
TEST(ServerDiagnosis, WhatIsRememberedAboutServersIsReadNeverWritten)
{
    ScopedWorkDir dir;
    ScriptedPeer taken;
    taken.Send("+OK\r\n").Expect("CAPA\r\n").Reply("+OK\r\nUSER\r\n.\r\n");
    taken.Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
    taken.Start();
    ScriptedPeer offering;
    // This server now lists STLS, then refuses the STLS command.
    offering.Send("+OK\r\n").Expect("CAPA\r\n").Reply("+OK\r\nSTLS\r\nUSER\r\n.\r\n").Expect("STLS\r\n");
    offering.Reply("-ERR not now\r\n").Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
    offering.Start();
    TMemoryKnownServers memory;
    // Only the first server is remembered as offering STLS.
    memory.RememberStls("127.0.0.1", taken.Port());

    TServerDiagnosis first({"a", "bob", "pw", "127.0.0.1", taken.Port()}, 5000, memory);
    TDiagnosisResult result = first.Run();
    // The first server no longer lists STLS, so the Encryption step fails and the password is
    // never sent.
    EXPECT_EQ(Titles(result), "Password|Name look-up|Connection|Greeting|Capabilities before log-in|Encryption");
    EXPECT_EQ(result.Steps.back().Outcome, TStepOutcome::Failed);
    EXPECT_TRUE(taken.WaitDone());
    EXPECT_EQ(taken.Received(), "CAPA\r\nQUIT\r\n");

    TServerDiagnosis second({"a", "bob", "pw", "127.0.0.1", offering.Port()}, 5000, memory);
    result = second.Run();
    // The second server is not remembered, but it lists STLS, so the diagnosis tries STLS and
    // fails there.
    EXPECT_EQ(Titles(result), "Password|Name look-up|Connection|Greeting|Capabilities before log-in|STLS");
    EXPECT_EQ(result.Steps.back().Text, "refused: -ERR not now");
    EXPECT_TRUE(offering.WaitDone());
    EXPECT_EQ(offering.Received(), "CAPA\r\nSTLS\r\nQUIT\r\n");
    // After the run, neither the given memory nor the stored list remembers the second server.
    EXPECT_FALSE(memory.OffersStls("127.0.0.1", offering.Port()));
    EXPECT_FALSE(StoredKnownServers().OffersStls("127.0.0.1", offering.Port()));
}

// The diagnosis logs in with the component's own steps: against the same server it sends,
// byte for byte, what the check's Connect sends, and no command of its own up to STAT.
struct SameStepsCase {
    // name is the test suffix.
    const char* name;
    // The server after its greeting: what it expects and answers, up to the log-out.
    std::vector<std::pair<std::string, std::string>> exchanges;
    const char* lastTitle;  // the diagnosis's last step
};

class TheCheckSteps : public testing::TestWithParam<SameStepsCase> {};

TEST_P(TheCheckSteps, AreTheOnesTheDiagnosisRuns)
{
    ScopedWorkDir dir;
    std::string sent;
    // The expected bytes are all the scripted commands, in order.
    for (const auto& exchange : GetParam().exchanges)
        sent += exchange.first;
    // Sets up one server session from the case's table, so the check and the diagnosis meet
    // identical servers.
    auto script = [&](ScriptedPeer& peer) {
        peer.Send("+OK ready\r\n");
        for (const auto& [expected, reply] : GetParam().exchanges)
            peer.Expect(expected).Reply(reply);
        peer.ReadUntilClosed();
        peer.Start();
    };

    ScriptedPeer checked;
    script(checked);
    // The same memory object goes to both clients, so the diagnosis starts from whatever the
    // check's Connect left in it.
    TMemoryKnownServers memory;
    TNMPOP3 pop;
    pop.KnownServers = &memory;
    pop.Host = "127.0.0.1";
    pop.Port = checked.Port();
    pop.TimeOut = 5000;
    pop.UserID = "bob";
    pop.Password = "pw";
    // Every case ends in a refusal, so Connect throws.
    EXPECT_ANY_THROW(pop.Connect());
    EXPECT_TRUE(checked.WaitDone());
    EXPECT_THAT(checked.Failures(), testing::IsEmpty());
    // The check sent exactly the scripted commands.
    EXPECT_EQ(checked.Received(), sent);

    ScriptedPeer diagnosed;
    script(diagnosed);
    TServerDiagnosis diagnosis({"a", "bob", "pw", "127.0.0.1", diagnosed.Port()}, 5000, memory);
    const TDiagnosisResult result = diagnosis.Run();
    EXPECT_EQ(result.Steps.back().Title, GetParam().lastTitle);
    EXPECT_EQ(result.Steps.back().Outcome, TStepOutcome::Failed);
    EXPECT_TRUE(diagnosed.WaitDone());
    EXPECT_THAT(diagnosed.Failures(), testing::IsEmpty());
    // The diagnosis sent the same bytes as the check.
    EXPECT_EQ(diagnosed.Received(), sent);
}

// The refusals are at PASS, at USER, at STAT (after a refused CAPA, the client goes on to USER),
// and at STLS. STAT's refusal is the Mailbox step.
INSTANTIATE_TEST_SUITE_P(Table, TheCheckSteps,
                         testing::Values(SameStepsCase{"PasswordRefused",
                                                       {{"CAPA\r\n", "+OK\r\nUSER\r\n.\r\n"},
                                                        {"USER bob\r\n", "+OK\r\n"},
                                                        {"PASS pw\r\n", "-ERR [AUTH] no\r\n"},
                                                        {"QUIT\r\n", "+OK\r\n"}},
                                                       "Log-in"},
                                         SameStepsCase{"UserRefused",
                                                       {{"CAPA\r\n", "+OK\r\nUSER\r\n.\r\n"},
                                                        {"USER bob\r\n", "-ERR who?\r\n"},
                                                        {"QUIT\r\n", "+OK\r\n"}},
                                                       "Log-in"},
                                         SameStepsCase{"StatRefused",
                                                       {{"CAPA\r\n", "-ERR no CAPA here\r\n"},
                                                        {"USER bob\r\n", "+OK\r\n"},
                                                        {"PASS pw\r\n", "+OK\r\n"},
                                                        {"STAT\r\n", "-ERR [SYS/TEMP] later\r\n"},
                                                        {"QUIT\r\n", "+OK\r\n"}},
                                                       "Mailbox"},
                                         SameStepsCase{"StlsRefused",
                                                       {{"CAPA\r\n", "+OK\r\nSTLS\r\nUSER\r\n.\r\n"},
                                                        {"STLS\r\n", "-ERR not now\r\n"},
                                                        {"QUIT\r\n", "+OK\r\n"}},
                                                       "STLS"}),
                         [](const testing::TestParamInfo<SameStepsCase>& info) { return info.param.name; });

// ---------------------------------------------------------------- the providers' rules

struct ProviderCase {
    const char* host;
    const char* provider;  // nullptr: no rule
};

class ProviderRules : public testing::TestWithParam<ProviderCase> {};

TEST_P(ProviderRules, AreFoundByTheServersDomain)
{
    // ProviderRuleFor gives nullptr when no rule matches.
    const TProviderRule* rule = ProviderRuleFor(GetParam().host);
    if (!GetParam().provider) {
        EXPECT_EQ(rule, nullptr);
        return;
    }
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->Provider, GetParam().provider);
}

// Case and a trailing dot do not matter, and the bare domain matches. An address, an empty name
// and "." find no rule.
INSTANTIATE_TEST_SUITE_P(Table, ProviderRules,
                         testing::Values(ProviderCase{"outlook.office365.com", "Outlook.com / Microsoft 365"},
                                         ProviderCase{"pop-mail.outlook.com", "Outlook.com / Microsoft 365"},
                                         ProviderCase{"pop3.live.com", "Outlook.com / Microsoft 365"},
                                         ProviderCase{"pop.gmail.com", "Gmail"},
                                         ProviderCase{"POP.GMAIL.COM.", "Gmail"}, ProviderCase{"gmail.com", "Gmail"},
                                         ProviderCase{"pop.mail.me.com", "iCloud"},
                                         ProviderCase{"pop.icloud.com", "iCloud"}, ProviderCase{"pop.gmx.net", "GMX"},
                                         ProviderCase{"pop.gmx.com", "GMX"}, ProviderCase{"pop3.web.de", "WEB.DE"},
                                         ProviderCase{"pop.mail.yahoo.com", "Yahoo"},
                                         // Only whole labels count.
                                         ProviderCase{"notgmail.com", nullptr},
                                         ProviderCase{"gmail.com.example.org", nullptr},
                                         ProviderCase{"mail.example.org", nullptr}, ProviderCase{"127.0.0.1", nullptr},
                                         ProviderCase{"", nullptr}, ProviderCase{".", nullptr}));

TEST(ProviderRules, NameTheirRule)
{
    // Advice is a C string, wrapped so HasSubstr can match it. Each host here is one the table
    // above shows to have a rule.
    EXPECT_THAT(std::string(ProviderRuleFor("outlook.office365.com")->Advice), HasSubstr("OAuth2"));
    EXPECT_THAT(std::string(ProviderRuleFor("outlook.office365.com")->Advice), HasSubstr("September 2024"));
    EXPECT_THAT(std::string(ProviderRuleFor("pop.gmail.com")->Advice), HasSubstr("app password"));
    EXPECT_THAT(std::string(ProviderRuleFor("pop.gmail.com")->Advice), HasSubstr("Enable POP"));
    EXPECT_THAT(std::string(ProviderRuleFor("pop.mail.me.com")->Advice), HasSubstr("no POP3 service"));
    EXPECT_THAT(std::string(ProviderRuleFor("pop.gmx.net")->Advice), HasSubstr("switched on"));
}

}  // namespace
}  // namespace skywren::test
