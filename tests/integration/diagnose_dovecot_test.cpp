// The diagnosis against a real Dovecot: in plain text, with STLS, with a certificate that
// cannot be verified, on a port that speaks TLS from the first byte, and with a wrong password.
// skywren-cli runs as the program it is; the core is also run directly with TLS from the
// first byte. Nothing the program remembers about servers may change.

#include "diagnose/server_diagnosis.h"
#include "integration/dovecot_test.h"
#include "net/known_servers.h"
#include "settings/accounts_file.h"
#include "support/console_output.h"
#include "support/temp_environment.h"
#include "support/test_pki.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace skywren;
using skywren::test::DovecotServer;
using skywren::test::TestPki;
using testing::HasSubstr;
using testing::Not;

namespace {

// exitCode stays at -1 only when Diagnose returns its empty result.
struct CliRun {
    int exitCode = -1;
    std::string out, err;
};

// Runs "diagnose alice@localhost" with the extra options. If it fails to start within 10 s or
// finish within 60 s, the process is killed and waited for, and an empty CliRun with exitCode -1
// comes back, so every expectation on it fails.
CliRun Diagnose(const QStringList& options = {})
{
    QProcess process;
    process.start(QStringLiteral(SKYWREN_CLI_PATH), QStringList{"diagnose", "alice@localhost"} + options);
    if (!process.waitForStarted(10000) || !process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

// There is no SetUp override. Each test starts the server itself, in plain text or with TLS, and
// writes the account for the port it is going to test.
class DiagnoseDovecot : public test::DovecotTest {
protected:
    void StartPlain()
    {
        ASSERT_TRUE(server.Start({{"alice", "secret"}})) << server.Error().toStdString();
        // Each server holds one message. The Mailbox, UIDL and TOP steps need it, and a refused
        // log-in must leave it in place.
        ASSERT_TRUE(server.AddMessage("alice", DovecotServer::Sample("plain.eml")));
    }

    void StartTls(TestPki::Kind kind)
    {
        certificate = pki.Issue(kind);
        ASSERT_TRUE(server.StartWithTls({{"alice", "secret"}}, certificate.CertFile, certificate.KeyFile))
            << server.Error().toStdString();
        ASSERT_TRUE(server.AddMessage("alice", DovecotServer::Sample("plain.eml")));
    }

    // The port is written explicitly, because the server's port is only known once it has started.
    void WriteAccount(int port, const std::string& password = "secret")
    {
        TSlotTexts alice = Slot("alice@localhost", "alice", password);
        alice.Port = std::to_string(port);
        WriteAccounts({alice});
    }

    // The settings store where known servers are kept: never written by a diagnosis.
    static bool StoreWritten()
    {
        // Checks only whether this file exists under XDG_CONFIG_HOME, so any write to it at all
        // counts.
        return QFileInfo::exists(QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("skywren/registry"));
    }

    TestPki pki;
    test::ScopedTrustStore trust{pki.CaFile(), pki.EmptyDir()};
    test::TestCertificate certificate;
};

}  // namespace

TEST_F(DiagnoseDovecot, PlainTextWorksWithAWarning)
{
    StartPlain();
    WriteAccount(server.Port());
    const CliRun run = Diagnose();
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    // Lines ending in "\n" must match whole. The others are prefixes, because what follows them
    // depends on the server.
    for (const char* line :
         {"ok      Greeting: +OK",
          "ok      Capabilities before log-in: ", "warning Encryption: none: the server does not offer STLS",
          "ok      Log-in: user name and password accepted; the password went in plain text\n",
          "ok      Mailbox: 1 message, ", "ok      Capabilities after log-in: ",
          "ok      UIDL: supported: 1 unique id\n", "ok      TOP: supported: the header of message 1 was read\n",
          "ok      PIPELINING: offered", "ok      Log-out: +OK", "Everything the check needs worked."})
        EXPECT_THAT(run.out, HasSubstr(line));
    // The password never appears in the output.
    EXPECT_THAT(run.out, Not(HasSubstr("secret")));
    EXPECT_FALSE(StoreWritten());
}

TEST_F(DiagnoseDovecot, AWrongPasswordIsRefusedAndNeverShown)
{
    StartPlain();
    WriteAccount(server.Port(), "Wr0ng-Secret");
    const CliRun run = Diagnose();
    // Exit code 3 signals a failed step (as at 826 and 865). The diagnosis stops at the log-in: no
    // Mailbox step, and the message count is unchanged.
    EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("FAILED  Log-in: the server refused the log-in: -ERR [AUTH]"));
    EXPECT_THAT(run.out, HasSubstr("([AUTH])"));
    EXPECT_THAT(run.out, Not(HasSubstr("Wr0ng-Secret")));
    EXPECT_THAT(run.out, Not(HasSubstr("Mailbox")));
    EXPECT_EQ(server.MessageCount("alice"), 1);
}

TEST_F(DiagnoseDovecot, StlsWithAVerifiedCertificate)
{
    StartTls(TestPki::Kind::Valid);
    WriteAccount(server.Port());
    const CliRun run = Diagnose();
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_THAT(run.out, testing::ContainsRegex("ok      Capabilities before log-in: [^\n]*STLS"));
    EXPECT_THAT(run.out, HasSubstr("ok      STLS: the server agreed to encrypt the connection\n"));
    // Both TLS 1.2 and 1.3 are accepted, followed by a cipher name made of capitals, digits, '_'
    // and '-'.
    EXPECT_THAT(run.out, testing::ContainsRegex("ok      TLS: TLSv1\\.[23] with [A-Z0-9_-]+\n"));
    EXPECT_THAT(run.out, HasSubstr("ok      Certificate: verified for 127.0.0.1\n"
                                   "          subject: " +
                                   certificate.Subject +
                                   "\n"
                                   "          issuer: "));
    EXPECT_THAT(run.out, HasSubstr("          SHA-256 fingerprint: " + certificate.Fingerprint + "\n"));
    EXPECT_THAT(run.out, testing::ContainsRegex("          valid from [0-9-]+ [0-9:]+ UTC to [0-9-]+ [0-9:]+ UTC\n"));
    EXPECT_THAT(run.out, testing::ContainsRegex("ok      Capabilities after STLS: [^\n]*UIDL"));
    EXPECT_THAT(run.out, HasSubstr("the password went encrypted\n"));
    EXPECT_THAT(run.out, Not(HasSubstr("warning")));
    // The check would remember that this server offers STLS; the diagnosis does not.
    EXPECT_FALSE(StoredKnownServers().OffersStls("127.0.0.1", server.Port()));
    EXPECT_FALSE(StoreWritten());
}

TEST_F(DiagnoseDovecot, ACertificateThatCannotBeVerifiedIsDescribedNotTrusted)
{
    StartTls(TestPki::Kind::SelfSigned);
    WriteAccount(server.Port());
    const CliRun run = Diagnose();
    EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
    // The run ends at the certificate and never reaches Log-in, so the password is not sent to an
    // unverified server.
    EXPECT_THAT(run.out, HasSubstr("FAILED  Certificate: not verified: self-signed certificate\n"));
    EXPECT_THAT(run.out, HasSubstr("          SHA-256 fingerprint: " + certificate.Fingerprint + "\n"));
    // Matching is done on the output after Unwrapped, so the phrase is compared as one piece.
    EXPECT_THAT(test::Unwrapped(run.out), HasSubstr("not issued by an authority this computer trusts"));
    EXPECT_THAT(run.out, Not(HasSubstr("Log-in")));
    EXPECT_EQ(StoredKnownServers().TrustedCertificate("127.0.0.1", server.Port()), "");
    EXPECT_FALSE(StoreWritten());
}

// Why a certificate failed decides the advice.
TEST_F(DiagnoseDovecot, TheAdviceFollowsWhyTheCertificateFailed)
{
    // Pairs each certificate kind with the start of the advice it must produce.
    struct Case {
        TestPki::Kind kind;
        const char* advice;
    };
    for (const Case& c : {Case{TestPki::Kind::Expired, "The server's certificate has expired (valid to "},
                          Case{TestPki::Kind::WrongName, "The server's certificate is made out to another name"}}) {
        // Each loop iteration starts a server with a new certificate of that kind. The Stop at the
        // end lets the next iteration start another.
        StartTls(c.kind);
        // The core runs directly, with TLS from the first byte on the server's TLS port and 20000
        // as the time limit.
        TServerDiagnosis diagnosis({"alice@localhost", "alice", "secret", "127.0.0.1", server.TlsPort()}, 20000);
        diagnosis.Security = TSecurityMode::Tls;
        const TDiagnosisResult result = diagnosis.Run();
        ASSERT_FALSE(result.Steps.empty());
        // The run ends at the failed Certificate step; no later step is tried.
        EXPECT_EQ(result.Steps.back().Title, "Certificate");
        EXPECT_EQ(result.Steps.back().Outcome, TStepOutcome::Failed);
        EXPECT_THAT(result.Advice, testing::Contains(testing::StartsWith(c.advice)));
        // For an expired or wrongly named certificate, the advice about an untrusted authority is
        // not given.
        EXPECT_THAT(result.Advice, testing::Not(testing::Contains(HasSubstr("authority this computer trusts"))));
        server.Stop();
    }
    EXPECT_FALSE(StoreWritten());
}

// skywren-cli takes TLS from the first byte on port 995 only: on another such port the
// greeting never comes, and a second connection tells why.
TEST_F(DiagnoseDovecot, ATlsPortOtherThan995IsRecognised)
{
    StartTls(TestPki::Kind::Valid);
    // The account points at the TLS port, but the command line speaks plain POP3 there, so no
    // greeting can arrive. The 2 s limit keeps the wait short.
    WriteAccount(server.TlsPort());
    const CliRun run = Diagnose({"--timeout", "2"});
    EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("FAILED  Greeting: no greeting: no answer within 2 seconds\n"));
    EXPECT_THAT(test::Unwrapped(run.out), HasSubstr("speaks POP3 over TLS from the first byte"));
}

// The core with TLS from the first byte, as on port 995: every step, in order, reported as it
// ends and returned at the end.
TEST_F(DiagnoseDovecot, TlsFromTheFirstByteStepByStep)
{
    StartTls(TestPki::Kind::Valid);
    Account account{"alice@localhost", "alice", "secret", "127.0.0.1", server.TlsPort()};
    TServerDiagnosis diagnosis(account, 20000);
    diagnosis.Security = TSecurityMode::Tls;
    std::vector<std::string> reported;
    diagnosis.OnStep = [&](const TDiagnosisStep& step) { reported.push_back(step.Title); };
    const TDiagnosisResult result = diagnosis.Run();

    std::vector<std::string> titles;
    for (const TDiagnosisStep& step : result.Steps) {
        titles.push_back(step.Title);
        EXPECT_EQ(step.Outcome, TStepOutcome::Ok) << step.Title << ": " << step.Text;
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Password", "Name look-up", "Connection", "TLS", "Certificate",
                                                "Greeting", "Capabilities before log-in", "Log-in", "Mailbox",
                                                "Capabilities after log-in", "UIDL", "TOP", "PIPELINING", "Log-out"}));
    EXPECT_EQ(reported, titles);
    EXPECT_FALSE(result.Failed());
    EXPECT_EQ(result.Advice, std::vector<std::string>{});
    // The size is asserted before Steps[4] is read. That index is "Certificate" in the titles
    // above, and its last detail is the fingerprint.
    ASSERT_EQ(result.Steps.size(), titles.size());
    EXPECT_EQ(result.Steps[4].Details.back(), "SHA-256 fingerprint: " + certificate.Fingerprint);
    EXPECT_FALSE(StoreWritten());
}
