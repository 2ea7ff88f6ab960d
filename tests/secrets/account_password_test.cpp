// Where an account's password comes from, and moving all passwords between the accounts file
// and a real keyring without ever losing one.

#include "secrets/account_password.h"
#include "support/keyring_session.h"
#include "support/temp_environment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace skywren {
namespace {

using test::KeyringSession;
using ::testing::HasSubstr;

// Every account made here has server pop.example.org and port 110, the values StoreByHand writes,
// so a hand-stored item differs from an account only by user; the address is not among those
// attributes.
Account MakeAccount(const std::string& address, const std::string& user, const std::string& password)
{
    return Account{address, user, password, "pop.example.org", 110};
}

// An account's item as a user stores it with secret-tool.
void StoreByHand(const KeyringSession& keyring, const char* user, const QByteArray& secret)
{
    // Beside server, port and user it adds application=skywren and kind=password, which Find
    // matches on. A failed ASSERT_EQ returns only from this helper, so the calling test keeps
    // running.
    const auto run = keyring.SecretTool({"store", "--label=by hand", "application", "skywren", "kind", "password",
                                         "server", "pop.example.org", "port", "110", "user", user},
                                        secret);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
}

// Turns whatever Find throws into its message so reasons can be compared with EXPECT_EQ; a Find
// that returns gives the marker text, which matches no expected reason, so the check fails
// visibly.
std::string FailureOf(TAccountPasswords& passwords, const Account& account)
{
    try {
        passwords.Find(account, 5000);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(no failure)";
}

// A nonempty command wins even over a file password (first two rows), an empty command lets a
// nonempty file password win, and only when both are empty does the keyring come in.
TEST(AccountPasswordTest, TheCommandComesFirstThenTheFileThenTheKeyring)
{
    EXPECT_EQ(PasswordSourceOf(MakeAccount("a", "u", "in file"), "pass show a"), TPasswordSource::Command);
    EXPECT_EQ(PasswordSourceOf(MakeAccount("a", "u", ""), "pass show a"), TPasswordSource::Command);
    EXPECT_EQ(PasswordSourceOf(MakeAccount("a", "u", "in file"), ""), TPasswordSource::File);
    EXPECT_EQ(PasswordSourceOf(MakeAccount("a", "u", ""), ""), TPasswordSource::Keyring);
}

TEST(AccountPasswordTest, CommandsAndTheKeyringChoiceLiveInTheSettingsStore)
{
    test::ScopedWorkDir dir;
    EXPECT_EQ(ReadPasswordCommand("ann@example.org"), "");
    EXPECT_FALSE(KeyringPasswordsChosen());

    // An address that is no plain key name, a command with quotes and a backslash.
    const std::string odd = "ann]\\x@example.org";
    const std::string command = "pass show \"mail/ann\" | head -n1 # \\";
    WritePasswordCommand(odd, command);
    WritePasswordCommand("bob@example.org", "echo bob");
    EXPECT_EQ(ReadPasswordCommand(odd), command);
    // The odd address begins with "ann", so this checks that a lookup matches the whole address,
    // not a prefix of another.
    EXPECT_EQ(ReadPasswordCommand("ann"), "");  // no other account's

    // Writing an empty command reads back like never having written one, so the empty string is
    // how a command is removed.
    WritePasswordCommand(odd, "");
    EXPECT_EQ(ReadPasswordCommand(odd), "");
    ForgetAccountPasswordSettings("bob@example.org");
    EXPECT_EQ(ReadPasswordCommand("bob@example.org"), "");

    ChooseKeyringPasswords(true);
    EXPECT_TRUE(KeyringPasswordsChosen());
    ChooseKeyringPasswords(false);
    EXPECT_FALSE(KeyringPasswordsChosen());
}

TEST(AccountPasswordTest, FilePasswordsAndCommandsNeedNoKeyring)
{
    test::ScopedWorkDir dir;
    // A bus with no Secret Service: any look into the keyring would fail.
    std::string whyNot;
    if (!KeyringSession::Available(whyNot))
        GTEST_SKIP() << whyNot;
    KeyringSession bus(KeyringSession::TState::Absent);
    ASSERT_TRUE(bus.Ok()) << bus.Error();

    TAccountPasswords passwords(TUnlockPolicy::Refuse);
    const auto fromFile = passwords.Find(MakeAccount("ann", "ann", "file pw"), 5000);
    EXPECT_EQ(fromFile.Password, "file pw");
    EXPECT_EQ(fromFile.Source, TPasswordSource::File);

    WritePasswordCommand("bob", "echo 'command pw'");
    const auto fromCommand = passwords.Find(MakeAccount("bob", "bob", "stale file pw"), 5000);
    EXPECT_EQ(fromCommand.Password, "command pw");
    EXPECT_EQ(fromCommand.Source, TPasswordSource::Command);

    WritePasswordCommand("carl", "echo oops >&2; exit 4");
    EXPECT_EQ(FailureOf(passwords, MakeAccount("carl", "carl", "")),
              "the password command failed with exit status 4: oops");

    // Dora has neither command nor file password, so she alone reaches the keyring, and the
    // missing service is named rather than reported as no password.
    EXPECT_THAT(FailureOf(passwords, MakeAccount("dora", "dora", "")),
                HasSubstr("no Secret Service (org.freedesktop.secrets) on the session bus"));
}

TEST(AccountPasswordTest, AnEmptyFieldTakesThePasswordFromTheKeyring)
{
    test::ScopedWorkDir dir;
    std::string whyNot;
    if (!KeyringSession::Available(whyNot))
        GTEST_SKIP() << whyNot;
    KeyringSession keyring(KeyringSession::TState::Unlocked);
    ASSERT_TRUE(keyring.Ok()) << keyring.Error();
    StoreByHand(keyring, "ann", "from keyring");
    // The same server and user without the program's own attributes belong to another program.
    keyring.SecretTool({"store", "--label=other", "server", "pop.example.org", "port", "110", "user", "bob"}, "no");

    // Only ann's item carries the application and kind attributes; bob's has the same server and
    // port, so it tests that those attributes are part of the match.
    TAccountPasswords passwords(TUnlockPolicy::Refuse);
    const auto found = passwords.Find(MakeAccount("ann@example.org", "ann", ""), 5000);
    EXPECT_EQ(found.Password, "from keyring");
    EXPECT_EQ(found.Source, TPasswordSource::Keyring);
    // Another port is another item.
    Account otherPort = MakeAccount("ann@example.org", "ann", "");
    // Port 995 against the stored 110: no item matches, and the reason falls back to the file
    // holding none.
    otherPort.Port = 995;
    EXPECT_THAT(FailureOf(passwords, otherPort), HasSubstr("no password: the accounts file holds none"));
    // Bob's item has the right server, port and user but lacks application and kind, so Find finds
    // nothing for him.
    EXPECT_THAT(FailureOf(passwords, MakeAccount("bob@example.org", "bob", "")), HasSubstr("no password"));

    ASSERT_TRUE(keyring.Restart(KeyringSession::TState::Locked));
    TAccountPasswords refusing(TUnlockPolicy::Refuse);
    // Refuse fails with the locked reason without trying to unlock; Prompt asks and, with the
    // prompt not answered, reports that the keyring was not unlocked.
    EXPECT_EQ(FailureOf(refusing, MakeAccount("ann@example.org", "ann", "")), "the keyring is locked");
    TAccountPasswords prompting(TUnlockPolicy::Prompt);
    EXPECT_EQ(FailureOf(prompting, MakeAccount("ann@example.org", "ann", "")), "the keyring was not unlocked");
    // The user said no once: the next account of the same run fails the same way.
    EXPECT_EQ(FailureOf(prompting, MakeAccount("bob@example.org", "bob", "")), "the keyring was not unlocked");
}

TEST(AccountPasswordTest, PasswordsMoveIntoTheKeyringAndBackWhole)
{
    test::ScopedWorkDir dir;
    std::string whyNot;
    if (!KeyringSession::Available(whyNot))
        GTEST_SKIP() << whyNot;
    KeyringSession keyring(KeyringSession::TState::Unlocked);
    ASSERT_TRUE(keyring.Ok()) << keyring.Error();
    TSecretService service(TUnlockPolicy::Refuse);

    // Ten default slots with empty fields; only slots 0, 1 and 3 become accounts, and carl sits
    // after slot 2, so the walk must pass an addressless slot instead of stopping there.
    std::vector<Account> accounts(10);
    accounts[0] = MakeAccount("ann@example.org", "ann", "ann pw");
    // Exactly 40 bytes, the most the file holds, so it must come back whole.
    accounts[1] = MakeAccount("bob@example.org", "bob", std::string(40, 'b'));
    accounts[3] = MakeAccount("carl@example.org", "carl", "");  // behind an empty slot, no password anywhere
    accounts[2].Password = "not an account";                    // no address: left alone

    PutPasswordsIntoKeyring(service, accounts);
    EXPECT_EQ(accounts[0].Password, "");
    EXPECT_EQ(accounts[1].Password, "");
    EXPECT_EQ(accounts[2].Password, "not an account");
    EXPECT_EQ(keyring.SecretTool({"lookup", "user", "ann"}).Out, "ann pw");
    const auto bob = keyring.SecretTool({"search", "user", "bob"});
    // The item is labelled with the program name and address, under the program's own schema, with
    // the attributes Find later matches on.
    EXPECT_THAT(bob.Out, HasSubstr("label = Skywren: bob@example.org"));
    EXPECT_THAT(bob.Out, HasSubstr("schema = org.skywren.Skywren.Password"));
    EXPECT_THAT(bob.Err, HasSubstr("attribute.application = skywren"));
    EXPECT_THAT(bob.Err, HasSubstr("attribute.port = 110"));

    const std::vector<TSecretAttributes> taken = TakePasswordsFromKeyring(service, accounts);
    EXPECT_EQ(accounts[0].Password, "ann pw");
    EXPECT_EQ(accounts[1].Password, std::string(40, 'b'));
    EXPECT_EQ(accounts[3].Password, "");
    // Two, ann and bob: carl has no item, so nothing is taken for him and his password stays
    // empty.
    EXPECT_EQ(taken.size(), 2U);
    // Still in the keyring until the caller has written the file and forgets them.
    EXPECT_EQ(keyring.SecretTool({"lookup", "user", "ann"}).Out, "ann pw");
    // Its nullopt result goes with both items being gone, as the lookups below check.
    EXPECT_EQ(ForgetKeyringPasswords(service, taken), std::nullopt);
    EXPECT_NE(keyring.SecretTool({"lookup", "user", "ann"}).ExitCode, 0);
    EXPECT_NE(keyring.SecretTool({"lookup", "user", "bob"}).ExitCode, 0);
}

TEST(AccountPasswordTest, AMoveThatCannotBeCompletedChangesNoAccount)
{
    test::ScopedWorkDir dir;
    std::string whyNot;
    if (!KeyringSession::Available(whyNot))
        GTEST_SKIP() << whyNot;
    KeyringSession keyring(KeyringSession::TState::Unlocked);
    ASSERT_TRUE(keyring.Ok()) << keyring.Error();

    // A password the file's 40 bytes cannot hold (stored by another tool): nothing is cut.
    StoreByHand(keyring, "bob", QByteArray(41, 'x'));
    // Ann comes before bob and her item is readable, so filling accounts one by one would have set
    // ann's password before bob's overlong one was met.
    std::vector<Account> accounts{MakeAccount("ann@example.org", "ann", ""), MakeAccount("bob@example.org", "bob", "")};
    StoreByHand(keyring, "ann", "ann pw");
    TSecretService service(TUnlockPolicy::Refuse);
    try {
        TakePasswordsFromKeyring(service, accounts);
        ADD_FAILURE() << "an overlong password was taken";
    } catch (const Exception& error) {
        EXPECT_THAT(error.what(), HasSubstr("bob@example.org in the keyring is longer than 40 bytes"));
    }
    // Ann's password stays empty although her item was readable: no account changes unless every
    // one can be taken.
    EXPECT_EQ(accounts[0].Password, "");

    // A locked keyring: the passwords stay in the accounts.
    ASSERT_TRUE(keyring.Restart(KeyringSession::TState::Locked));
    TSecretService locked(TUnlockPolicy::Refuse);
    std::vector<Account> inFile{MakeAccount("ann@example.org", "ann", "ann pw")};
    // Under Refuse the locked keyring throws ESecretError, and ann's file password is left in
    // place, so nothing is lost.
    EXPECT_THROW(PutPasswordsIntoKeyring(locked, inFile), ESecretError);
    EXPECT_EQ(inFile[0].Password, "ann pw");
}

}  // namespace
}  // namespace skywren
