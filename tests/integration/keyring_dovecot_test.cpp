// Passwords outside the accounts file against a real Dovecot and a real GNOME Keyring on a
// private bus: an account saved into the keyring is checked, moved back into the file and
// checked again; the window's check run with the keyring locked and its prompt dismissed;
// a password command that hands the check its password.

#include "integration/dovecot_test.h"
#include "mail/check_run.h"
#include "pop3/pop3_client.h"
#include "secrets/account_password.h"
#include "settings/accounts_file.h"
#include "support/accounts_fixture.h"
#include "support/keyring_session.h"
#include "support/process_run.h"
#include "support/recording_view.h"
#include "support/temp_environment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace skywren::test {
namespace {

using ::testing::HasSubstr;

constexpr const char* kPassword = "Dovecot pw 42";

ProcessRun Cli(const QStringList& args, const QByteArray& input = {})
{
    return RunProcess(QStringLiteral(SKYWREN_CLI_PATH), args, input);
}

class KeyringDovecot : public DovecotTest {
protected:
    void SetUp() override
    {
        DovecotTest::SetUp();
        if (IsSkipped())
            return;
        std::string whyNot;
        if (!KeyringSession::Available(whyNot))
            GTEST_SKIP() << whyNot;
        ASSERT_TRUE(server.Start({{"alice", kPassword}})) << server.Error().toStdString();
        ASSERT_NO_FATAL_FAILURE(Deliver("alice", DovecotServer::SampleNames().front()));
        keyring_ = std::make_unique<KeyringSession>(KeyringSession::TState::Unlocked);
        ASSERT_TRUE(keyring_->Ok()) << keyring_->Error();
    }

    QStringList AddAlice() const
    {
        return {"accounts", "add", "alice@x", "alice", "127.0.0.1", QString::number(server.Port())};
    }

    std::unique_ptr<KeyringSession> keyring_;
};

TEST_F(KeyringDovecot, SavedInTheKeyringCheckedMovedBackAndCheckedAgain)
{
    ProcessRun run = Cli(AddAlice() << "--keyring", QByteArray(kPassword) + "\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadAllSlots().Accounts[0].Password, "");

    run = Cli({"check", "--count"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "1\n");

    run = Cli({"accounts", "passwords", "--to-file", "--yes"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadAllSlots().Accounts[0].Password, kPassword);
    EXPECT_NE(keyring_->SecretTool({"lookup", "application", "skywren"}).ExitCode, 0);
    run = Cli({"check", "--count"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "1\n");

    // And into the keyring once more: the window's check run finds it there.
    ASSERT_EQ(Cli({"accounts", "passwords", "--to-keyring"}).exitCode, 0);
    TNMPOP3 pop;
    pop.TimeOut = 20000;
    RecordingView view;
    TMailChecker checker(pop, view);
    checker.CheckMail();
    ASSERT_EQ(view.rows.size(), 1U) << testing::PrintToString(view.lines);
    EXPECT_EQ(view.rows[0].Account, "alice@x");
}

// The window lets the keyring prompt; here nobody can answer (no display), so the service
// reports the prompt dismissed. The account fails with that reason, and the next account (its
// password in the file) is checked.
TEST_F(KeyringDovecot, TheWindowsCheckWithTheKeyringLockedAndItsPromptDismissed)
{
    ASSERT_EQ(Cli(AddAlice() << "--keyring", QByteArray(kPassword) + "\n").exitCode, 0);
    ASSERT_EQ(Cli({"accounts", "add", "file@x", "alice", "127.0.0.1", QString::number(server.Port())},
                  QByteArray(kPassword) + "\n")
                  .exitCode,
              0);
    ASSERT_TRUE(keyring_->Restart(KeyringSession::TState::Locked));

    SetKeyringMayPrompt(true);
    TNMPOP3 pop;
    pop.TimeOut = 20000;
    RecordingView view;
    TMailChecker checker(pop, view);
    checker.CheckMail();
    SetKeyringMayPrompt(false);

    EXPECT_THAT(view.lines, testing::Contains("Error Connecting to alice@x"));
    EXPECT_THAT(view.lines, testing::Contains("Reason: the keyring was not unlocked"));
    ASSERT_EQ(view.rows.size(), 1U) << testing::PrintToString(view.lines);
    EXPECT_EQ(view.rows[0].Account, "file@x");
}

TEST_F(KeyringDovecot, APasswordCommandLogsIn)
{
    ProcessRun run = Cli(AddAlice() << "--password-command" << QString("printf '%s\\n' '") + kPassword + "'");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    run = Cli({"check", "--count"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "1\n");
    // A command that prints a wrong password is the server's refusal, as a wrong password is.
    WritePasswordCommand("alice@x", "echo wrong");
    run = Cli({"check", "-q"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_THAT(run.err, HasSubstr("alice@x: -ERR [AUTH] Authentication failed."));
}

}  // namespace
}  // namespace skywren::test
