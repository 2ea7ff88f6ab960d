// skywren-cli with passwords outside the accounts file: in a real keyring (GNOME Keyring on a
// private bus; unlocked, locked, or no Secret Service at all) and from password commands.
// The program runs as a process of its own, against scripted servers.

#include "fakes/pop3_script.h"
#include "fakes/scripted_peer.h"
#include "secrets/account_password.h"
#include "settings/accounts_file.h"
#include "support/accounts_fixture.h"
#include "support/keyring_session.h"
#include "support/process_run.h"
#include "support/temp_environment.h"

#include <QElapsedTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace skywren::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Runs skywren-cli with the arguments as given; no subcommand is put in front. input goes to
// standard input.
ProcessRun Cli(const QStringList& args, const QByteArray& input = {})
{
    return RunProcess(QStringLiteral(SKYWREN_CLI_PATH), args, input);
}

// A server that takes this password for bob and has no mail.
void ServeLogIn(ScriptedPeer& peer, const std::string& password)
{
    // Scripts a full check against an empty mailbox: greeting, log-in as bob with the given
    // password, STAT, QUIT.
    Pop3Script(peer, std::nullopt).Greet().LogIn("bob", password).Stat(0, 0).Quit().Peer().ReadUntilClosed();
}

// The password fields as the file holds them, by slot.
std::vector<std::string> FilePasswords()
{
    // ReadAllSlots includes empty slots, so an index is a slot number. An empty field means the
    // password is kept somewhere other than the file.
    std::vector<std::string> passwords;
    for (const Account& account : ReadAllSlots().Accounts)
        passwords.push_back(account.Password);
    return passwords;
}

QStringList Add(const std::string& address, uint16_t port)
{
    // Arguments for "accounts add". Tests append options such as --keyring with operator<<.
    return {"accounts", "add", QString::fromStdString(address), "bob", "127.0.0.1", QString::number(port)};
}

class CliKeyring : public testing::Test {
protected:
    // Returns false when the helper programs are missing, which makes START skip the test. If they
    // are there but the session does not come up, the test fails instead.
    bool Start(KeyringSession::TState state)
    {
        std::string whyNot;
        if (!KeyringSession::Available(whyNot))
            return false;
        keyring_ = std::make_unique<KeyringSession>(state);
        EXPECT_TRUE(keyring_->Ok()) << keyring_->Error();
        return keyring_->Ok();
    }
    std::string Lookup(const char* user = "bob") const
    {
        // Searches the keyring by the application and user attributes. It returns "(none)" when
        // secret-tool exits non-zero, as it does when nothing matches.
        const auto run = keyring_->SecretTool({"lookup", "application", "skywren", "user", user});
        return run.ExitCode == 0 ? run.Out : "(none)";
    }

    ScopedWorkDir dir_;
    std::unique_ptr<KeyringSession> keyring_;
};

// GTEST_SKIP returns from the test body, so START must be used directly inside a TEST_F. Without
// braces, the skip is the body of the if.
#define START(state)                                                                                                   \
    if (!Start(state))                                                                                                 \
    GTEST_SKIP() << "needs dbus-daemon and gnome-keyring-daemon"

TEST_F(CliKeyring, APasswordAddedToTheKeyringLogsInAndMovesToTheFileAndBack)
{
    START(KeyringSession::TState::Unlocked);
    const uint16_t port = 1;  // never connected to: the account is only stored here
    // The password is read from standard input, since none is on the command line.
    ProcessRun run = Cli(Add("me@x", port) << "--keyring", "s3cret\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(FilePasswords()[0], "");
    EXPECT_EQ(Lookup(), "s3cret");
    // The expectations find the label in secret-tool's standard output and the server and port
    // attributes in its standard error.
    const auto item = keyring_->SecretTool({"search", "application", "skywren"});
    EXPECT_THAT(item.Out, HasSubstr("label = Skywren: me@x"));
    EXPECT_THAT(item.Err, HasSubstr("attribute.server = 127.0.0.1"));
    EXPECT_THAT(item.Err, HasSubstr("attribute.port = 1\n"));

    // Declined, or no answer at all: nothing moves.
    for (const QByteArray& answer : {QByteArray("n\n"), QByteArray()}) {
        run = Cli({"accounts", "passwords", "--to-file"}, answer);
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_THAT(run.err, HasSubstr("nothing moved"));
        EXPECT_EQ(FilePasswords()[0], "");
        EXPECT_EQ(Lookup(), "s3cret");
    }
    run = Cli({"accounts", "passwords", "--to-file"}, "yes\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "1 password moved into the accounts file\n");
    EXPECT_EQ(FilePasswords()[0], "s3cret");
    EXPECT_EQ(Lookup(), "(none)");
    // Moving every password into the file also clears the stored choice of the keyring.
    EXPECT_FALSE(KeyringPasswordsChosen());

    run = Cli({"accounts", "passwords", "--to-keyring"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "1 password moved into the desktop's keyring\n");
    EXPECT_EQ(FilePasswords()[0], "");
    EXPECT_EQ(Lookup(), "s3cret");
    EXPECT_TRUE(KeyringPasswordsChosen());

    // With the passwords kept in the keyring, a new account's goes there too.
    run = Cli({"accounts", "add", "other@x", "carl", "127.0.0.1", "2"}, "carl pw\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(FilePasswords()[1], "");
    EXPECT_EQ(Lookup("carl"), "carl pw");

    // Removing me@x deletes only bob's keyring item; carl's stays.
    run = Cli({"accounts", "remove", "me@x"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Lookup(), "(none)");
    EXPECT_EQ(Lookup("carl"), "carl pw");
}

TEST_F(CliKeyring, TheCheckAndTheDiagnosisTakeThePasswordFromTheKeyring)
{
    START(KeyringSession::TState::Unlocked);
    ScriptedPeer peer;
    ServeLogIn(peer, "s3cret");
    peer.Start();
    ASSERT_EQ(Cli(Add("me@x", peer.Port()) << "--keyring", "s3cret\n").exitCode, 0);
    // The check reads bob's password from the keyring and logs in with it.
    const ProcessRun check = Cli({"check"});
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_TRUE(peer.WaitDone());

    // The diagnosis names the source before it goes to the server (nothing listens here).
    ASSERT_EQ(Cli(Add("other@x", 1) << "--keyring", "s3cret\n").exitCode, 0);
    // The output must never contain the password itself.
    const ProcessRun diagnosis = Cli({"diagnose", "other@x"});
    EXPECT_THAT(diagnosis.out, HasSubstr("ok      Password: from the desktop's keyring\n"));
    EXPECT_THAT(diagnosis.out + diagnosis.err, Not(HasSubstr("s3cret")));
}

// The keyring locked: no prompt, no wait, no fall-back to the file.
TEST_F(CliKeyring, ALockedKeyringFailsAtOnceAndChangesNothing)
{
    START(KeyringSession::TState::Unlocked);
    ScriptedPeer peer;
    ServeLogIn(peer, "file pw");
    peer.Start();
    ASSERT_EQ(Cli(Add("kept@x", 1) << "--keyring", "s3cret\n").exitCode, 0);
    ASSERT_EQ(Cli(Add("file@x", peer.Port()), "file pw\n").exitCode, 0);
    // Both accounts were added while the keyring was unlocked. Only then is it restarted locked.
    ASSERT_TRUE(keyring_->Restart(KeyringSession::TState::Locked));
    // A byte copy of the accounts file, so the end of the test can show that nothing touched it.
    const QByteArray fileBefore = [] {
        QFile file(AccountsFileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    QElapsedTimer clock;
    clock.start();
    // The locked keyring fails only kept@x. file@x is still checked against the peer, and the
    // status is 3.
    ProcessRun run = Cli({"check"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_THAT(run.err, HasSubstr("skywren-cli: kept@x: the keyring is locked\n"));
    EXPECT_TRUE(peer.WaitDone()) << "the account with its password in the file was not checked";
    EXPECT_LT(clock.elapsed(), 20000) << "the check waited for an unlock";

    // The log says the same (the scripted server is gone: its account fails after a second).
    run = Cli({"check", "--verbose", "--timeout", "1"});
    EXPECT_THAT(run.err, HasSubstr("Error Connecting to kept@x\nReason: the keyring is locked\n"));

    // Adding with --keyring, moving passwords to the file even with --yes, and diagnosing all fail
    // the same way while the keyring is locked.
    run = Cli(Add("new@x", 3) << "--keyring", "new pw\n");
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_THAT(run.err, HasSubstr("the password cannot be kept in the desktop's keyring: the keyring is locked"));
    run = Cli({"accounts", "passwords", "--to-file", "--yes"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_THAT(run.err, HasSubstr("nothing moved: the keyring is locked"));
    run = Cli({"diagnose", "kept@x"});
    EXPECT_THAT(run.out, HasSubstr("FAILED  Password: from the desktop's keyring: the keyring is locked\n"));
    EXPECT_THAT(run.out, HasSubstr("Unlock the desktop's keyring"));

    QFile file(AccountsFileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), fileBefore);
}

TEST_F(CliKeyring, NoSecretServiceIsNamed)
{
    START(KeyringSession::TState::Absent);
    // An account whose password field is empty, with no Secret Service on the bus to hold its
    // password.
    WriteFileBytes(kAccountsFileName, RawAccountsFile("", {{"me@x", "bob", "", "127.0.0.1", 1}}));
    ProcessRun run = Cli({"check", "-q"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_THAT(run.err, HasSubstr("me@x: no Secret Service (org.freedesktop.secrets) on the session bus"));
    run = Cli(Add("new@x", 2) << "--keyring", "pw\n");
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_THAT(run.err, HasSubstr("no Secret Service (org.freedesktop.secrets)"));
    // The failed add wrote nothing: slot 1 still has no address.
    EXPECT_EQ(ReadAllSlots().Accounts[1].Address, "");
    run = Cli({"diagnose", "me@x"});
    EXPECT_THAT(run.out, HasSubstr("FAILED  Password: from the desktop's keyring: no Secret Service"));
    EXPECT_THAT(run.out, HasSubstr("Give the account a password command"));
}

struct CommandCase {
    const char* name;
    const char* command;
    const char* reason;  // empty: the log-in works
};

class CliPasswordCommand : public testing::TestWithParam<CommandCase> {
protected:
    ScopedWorkDir dir_;
};

TEST_P(CliPasswordCommand, IsRunAtEachLogIn)
{
    const CommandCase& c = GetParam();
    ScriptedPeer peer;
    // An empty reason marks the case where the log-in works. In the other cases the peer has no
    // script, because the server never hears a password.
    if (*c.reason == '\0')
        ServeLogIn(peer, "from command");
    else
        peer.ReadUntilClosed();  // the server never hears a password
    peer.Start();
    // No password is read: standard input stays empty.
    ProcessRun run = Cli(Add("me@x", peer.Port()) << "--password-command" << c.command);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(FilePasswords()[0], "");
    // The command is kept outside the file's password field and can be read back by address.
    EXPECT_EQ(ReadPasswordCommand("me@x"), c.command);

    // A one-second time-out, which the Hangs case's message names, so the 30-second sleep is cut
    // short.
    run = Cli({"check", "-q", "--timeout", "1"});
    if (*c.reason == '\0') {
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(peer.WaitDone());
    } else {
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_EQ(run.err, std::string("skywren-cli: me@x: ") + c.reason + "\n");
        // "leaked" is printed by the failing commands on standard output or standard error. None
        // of it may reach the program's own output.
        EXPECT_THAT(run.out + run.err, Not(HasSubstr("leaked")));
    }
    run = Cli({"diagnose", "me@x", "--timeout", "1"});
    EXPECT_THAT(run.out, HasSubstr(*c.reason == '\0' ? "ok      Password: from the password command\n"
                                                     : "FAILED  Password: from the password command: "));
    EXPECT_THAT(run.out + run.err, Not(HasSubstr("leaked")));
    // The password the command printed must never be echoed.
    EXPECT_THAT(run.out + run.err, Not(HasSubstr("from command\n")));

    // Removing the account forgets its command.
    ASSERT_EQ(Cli({"accounts", "remove", "me@x"}).exitCode, 0);
    EXPECT_EQ(ReadPasswordCommand("me@x"), "");
}

// In Succeeds only the first printed line is used as the password, as ServeLogIn expects "from
// command"; the second line must not appear. The other cases cover a non-zero exit with its
// message on standard error, no output at all, and a command that never finishes.
INSTANTIATE_TEST_SUITE_P(
    Table, CliPasswordCommand,
    testing::Values(CommandCase{"Succeeds", "echo 'from command'; echo leaked", ""},
                    CommandCase{"Fails", "echo leaked; echo 'pass: no such entry' >&2; exit 1",
                                "the password command failed with exit status 1: pass: no such entry"},
                    CommandCase{"PrintsNothing", "true", "the password command printed no password"},
                    CommandCase{"Hangs", "echo leaked >&2; sleep 30",
                                "the password command gave no password within 1 second"}),
    [](const testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

TEST(CliPasswordOptions, WrongCombinationsAreUsageErrors)
{
    ScopedWorkDir dir;
    // The combinations are: --keyring together with --password-command; --password-command with no
    // value; a missing port; "passwords" with no target; both targets; and an unknown target. Each
    // must exit 2, even with a password waiting on standard input.
    for (const QStringList& args :
         {QStringList{"accounts", "add", "a@x", "bob", "h", "110", "--keyring", "--password-command", "x"},
          QStringList{"accounts", "add", "a@x", "bob", "h", "110", "--password-command"},
          QStringList{"accounts", "add", "a@x", "bob", "h", "--keyring"}, QStringList{"accounts", "passwords"},
          QStringList{"accounts", "passwords", "--to-file", "--to-keyring"},
          QStringList{"accounts", "passwords", "--to-somewhere"}}) {
        const ProcessRun run = Cli(args, "pw\n");
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
    }
    // An empty value after "=" is its own usage error, with its own message.
    const ProcessRun run = Cli({"accounts", "add", "a@x", "bob", "h", "110", "--password-command="});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.err, HasSubstr("the password command is empty"));
    // No rejected command line creates an accounts file.
    EXPECT_FALSE(QFile::exists(AccountsFileName()));
}

}  // namespace
}  // namespace skywren::test
