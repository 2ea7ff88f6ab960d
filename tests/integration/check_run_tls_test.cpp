// The check run over STLS against a real Dovecot whose certificate cannot be verified: the
// window asks and remembers a Yes, skywren-cli never asks and names the fingerprint.

#include "app/main_window.h"
#include "app/message_list_model.h"
#include "app/program.h"
#include "app/summary_window.h"
#include "integration/dovecot_test.h"
#include "net/known_servers.h"
#include "platform/application.h"
#include "pop3/pop3_client.h"
#include "settings/accounts_file.h"
#include "support/process_run.h"
#include "support/recording_messages.h"
#include "support/temp_environment.h"
#include "support/test_pki.h"

#include <QPlainTextEdit>
#include <QToolButton>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace skywren;
using skywren::test::DovecotServer;
using skywren::test::TestPki;
using testing::HasSubstr;

namespace {

test::ProcessRun CliCheck()
{
    // Runs the built skywren-cli with "check" in the test environment. The result's exitCode, out
    // and err are read below.
    return test::RunProcess(QStringLiteral(SKYWREN_CLI_PATH), {QStringLiteral("check")});
}

class CheckRunTls : public test::DovecotTest {
protected:
    void SetUp() override
    {
        DovecotTest::SetUp();
        if (IsSkipped())
            return;
        TApplication::Instance()->ClearTerminated();
    }

    void StartServer(TestPki::Kind kind)
    {
        // Each call issues a fresh certificate of the given kind. Its subject, fingerprint and
        // file paths are kept in certificate for the expectations.
        certificate = pki.Issue(kind);
        ASSERT_TRUE(server.StartWithTls({{"alice", "secret"}}, certificate.CertFile, certificate.KeyFile))
            << server.Error().toStdString();
        // Deliver and WriteAccounts may stop on a fatal assertion of their own. Wrapping them
        // makes StartServer stop as well instead of going on with a half-prepared server.
        ASSERT_NO_FATAL_FAILURE(Deliver("alice", "plain.eml"));
        ASSERT_NO_FATAL_FAILURE(WriteAccounts({Slot("alice@localhost", "alice", "secret")}));
    }

    void CreateWindows()
    {
        windows = CreateProgramWindows();
        main().POP3->TimeOut = 20000;
        // Notices are dropped because this test checks none.
        main().BalloonHint = [](const std::string&, const std::string&, int, int) {};
    }

    TfrmMain& main() { return *windows.frmMain; }
    QStringList Log() { return windows.frmSummary->Memo->toPlainText().split('\n'); }

    test::RecordingMessages messages;
    TestPki pki;
    // The trust store points at the test PKI's CA file for the whole fixture's lifetime.
    test::ScopedTrustStore trust{pki.CaFile(), pki.EmptyDir()};
    test::TestCertificate certificate;
    TProgramWindows windows;
};

}  // namespace

TEST_F(CheckRunTls, ASelfSignedCertificateIsAskedAboutOnceAndRemembered)
{
    StartServer(TestPki::Kind::SelfSigned);

    // skywren-cli asks nobody: the account fails with the fingerprint to check.
    const test::ProcessRun refused = CliCheck();
    // A refused account prints nothing on standard output; everything goes to standard error.
    EXPECT_EQ(refused.out, "");
    EXPECT_THAT(refused.err, HasSubstr("could not be verified (self-signed certificate)"));
    EXPECT_THAT(refused.err, HasSubstr("its SHA-256 fingerprint is " + certificate.Fingerprint));
    EXPECT_THAT(refused.err, HasSubstr("Accepting it once in the Skywren window trusts it"));
    EXPECT_THAT(refused.err, HasSubstr("skywren-cli: alice@localhost: The certificate of 127.0.0.1"));

    // The window asks; No fails the account.
    CreateWindows();
    // One answer is queued per question. This first one is No.
    messages.yesNoAnswers = {false};
    main().btnReceive->click();
    ASSERT_EQ(messages.questions.size(), 1u);
    const std::string& question = messages.questions[0];
    // The question must name the host with its port, the certificate's subject and fingerprint,
    // why it failed, and its validity period.
    for (const std::string& part :
         {std::string("127.0.0.1:") + std::to_string(server.Port()), certificate.Subject, certificate.Fingerprint,
          std::string("self-signed certificate"), std::string("Valid from ")})
        EXPECT_THAT(question, HasSubstr(part));
    EXPECT_EQ(main().ListModel->rowCount(), 0);
    EXPECT_TRUE(Log().contains("Reason: The certificate of 127.0.0.1 was not accepted (self-signed certificate)"))
        << Log().join("|").toStdString();
    EXPECT_TRUE(Log().contains("Error Connecting to alice@localhost"));
    // Answering No stores nothing, so no certificate is trusted for this server.
    EXPECT_EQ(StoredKnownServers().TrustedCertificate("127.0.0.1", server.Port()), "");

    // Yes: the messages are listed, over TLS, with no plain-text warning.
    messages.yesNoAnswers = {true};
    main().btnReceive->click();
    // A No was not remembered, so this run asks again, which makes two questions in all.
    EXPECT_EQ(messages.questions.size(), 2u);
    ASSERT_EQ(main().ListModel->rowCount(), 1);
    EXPECT_EQ(main().ListModel->index(0, 3).data().toString(), "Minutes of Monday's meeting");
    EXPECT_FALSE(Log().join("|").contains("Warning: password sent unencrypted"));

    // Remembered: no more questions, and skywren-cli accepts it too.
    main().btnReceive->click();
    // The third run asks nothing because the Yes was stored. The command line reads the same
    // store, as the next check shows.
    EXPECT_EQ(messages.questions.size(), 2u);
    EXPECT_EQ(main().ListModel->rowCount(), 1);
    const test::ProcessRun accepted = CliCheck();
    EXPECT_EQ(accepted.exitCode, 0) << accepted.err;
    // The command line prints one tab-separated line per message: account, number, sender.
    EXPECT_THAT(accepted.out, HasSubstr("alice@localhost\t1\tMartha Keane"));
    EXPECT_THAT(accepted.err, testing::Not(HasSubstr("Warning")));
}
