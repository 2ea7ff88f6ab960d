// The keyring client against a real Secret Service: GNOME Keyring on a private bus, unlocked,
// locked or not there at all; what it stores is what secret-tool (libsecret) finds.

#include "secrets/secret_service.h"
#include "secrets/session_crypto.h"
#include "support/keyring_session.h"

#include <QDBusConnection>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace skywren {
namespace {

using test::KeyringSession;
using ::testing::HasSubstr;

// Only server, port and user, without the application and kind attributes the account code adds;
// Lookup matches any item holding all the given attributes, so a hand-stored item with just these
// is found too.
const TSecretAttributes kAnn{{"server", "pop.example.org"}, {"port", "110"}, {"user", "ann"}};

class SecretServiceTest : public ::testing::Test {
protected:
    // Returns nullptr both when the tools are missing and when the session failed to start; in the
    // second case EXPECT_TRUE has already recorded a failure, so the test that then skips still
    // counts as failed.
    std::unique_ptr<KeyringSession> Start(KeyringSession::TState state)
    {
        std::string whyNot;
        if (!KeyringSession::Available(whyNot))
            return nullptr;
        auto session = std::make_unique<KeyringSession>(state);
        EXPECT_TRUE(session->Ok()) << session->Error();
        return session->Ok() ? std::move(session) : nullptr;
    }
};

// A macro because GTEST_SKIP returns only from the function it is written in, so it must expand
// inside the test body.
#define START_KEYRING(variable, state)                                                                                 \
    auto variable = Start(state);                                                                                      \
    if (!(variable))                                                                                                   \
    GTEST_SKIP() << "needs dbus-daemon and gnome-keyring-daemon"

TEST_F(SecretServiceTest, StoresFindsReplacesAndRemovesAnItemOthersCanRead)
{
    START_KEYRING(keyring, KeyringSession::TState::Unlocked);
    TSecretService service(TUnlockPolicy::Refuse);
    // Lookup before any Store answers nullopt instead of throwing, so an empty keyring is no
    // error.
    EXPECT_EQ(service.SessionAlgorithm(), "dh-ietf1024-sha256-aes128-cbc-pkcs7");
    EXPECT_EQ(service.Lookup(kAnn), std::nullopt);

    // Bytes as they are: UTF-8, a high byte that is no UTF-8, blanks at both ends.
    const std::string secret = " p\xC3\xA4ss \xFF word ";
    // Store must pass the bytes through unchanged; a high byte that is not UTF-8 would be lost by
    // any conversion to text on the way.
    service.Store(kAnn, "Skywren: ann@example.org", secret);
    EXPECT_EQ(service.Lookup(kAnn), secret);
    // Found by any part of its attributes, as secret-tool searches.
    EXPECT_EQ(service.Lookup({{"user", "ann"}}), secret);
    EXPECT_EQ(service.Lookup({{"user", "bob"}}), std::nullopt);

    // secret-tool finding the item by its label shows the client's items are readable by libsecret
    // tools, not only by the client itself.
    const auto found = keyring->SecretTool({"search", "--all", "server", "pop.example.org"});
    EXPECT_EQ(found.ExitCode, 0) << found.Err;
    EXPECT_THAT(found.Out, HasSubstr("label = Skywren: ann@example.org"));
    // secret-tool writes the attributes to its error output.
    EXPECT_THAT(found.Err, HasSubstr("attribute.port = 110"));
    EXPECT_THAT(found.Err, HasSubstr("attribute.user = ann"));

    // The same attributes again: one item, the new secret.
    service.Store(kAnn, "Skywren: ann@example.org", "second");
    const auto lookup = keyring->SecretTool({"lookup", "server", "pop.example.org", "user", "ann"});
    EXPECT_EQ(lookup.Out, "second");
    const auto all = keyring->SecretTool({"search", "--all", "user", "ann"});
    // secret-tool begins each listed item with its object path in brackets, so the first and last
    // "[/" coincide only if a single item was listed; the second Store must replace, not add.
    EXPECT_EQ(all.Out.find("[/"), all.Out.rfind("[/")) << "more than one item:\n" << all.Out;

    // Remove returns how many items it deleted: one the first time, zero once none match, without
    // throwing.
    EXPECT_EQ(service.Remove(kAnn), 1);
    EXPECT_EQ(service.Lookup(kAnn), std::nullopt);
    EXPECT_EQ(service.Remove(kAnn), 0);
    EXPECT_NE(keyring->SecretTool({"lookup", "user", "ann"}).ExitCode, 0);
}

TEST_F(SecretServiceTest, ReadsWhatAnotherClientStored)
{
    START_KEYRING(keyring, KeyringSession::TState::Unlocked);
    const auto stored = keyring->SecretTool(
        {"store", "--label=by hand", "server", "pop.example.org", "port", "110", "user", "ann"}, "typed in a terminal");
    ASSERT_EQ(stored.ExitCode, 0) << stored.Err;
    TSecretService service(TUnlockPolicy::Refuse);
    EXPECT_EQ(service.Lookup(kAnn), "typed in a terminal");
}

// Every session agrees on a new key; a shared secret whose first bytes are zero (about one
// session in 256) must be padded as the service pads it, or that session reads garbage.
TEST_F(SecretServiceTest, EverySessionDecryptsWhatTheServiceSends)
{
    START_KEYRING(keyring, KeyringSession::TState::Unlocked);
    // Stored once through a temporary service; each loop pass builds a new TSecretService and so a
    // new key agreement.
    TSecretService(TUnlockPolicy::Refuse).Store(kAnn, "Skywren: ann@example.org", "same secret every time");
    int wrong = 0;
    // At about one zero-led secret in 256 sessions, 600 sessions hold some 2.3 on average, and all
    // 600 miss with odds (255/256)^600, near 10%, so the case comes up in about nine runs of ten.
    for (int session = 0; session < 600; ++session) {
        TSecretService service(TUnlockPolicy::Refuse);
        if (service.Lookup(kAnn) != "same secret every time")
            ++wrong;
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(SecretServiceTest, LockedKeyringFailsAtOnceWithoutAPromptWhenNoneMayShow)
{
    START_KEYRING(keyring, KeyringSession::TState::Unlocked);
    TSecretService(TUnlockPolicy::Refuse).Store(kAnn, "Skywren: ann@example.org", "kept");
    ASSERT_TRUE(keyring->Restart(KeyringSession::TState::Locked)) << keyring->Error();

    TSecretService service(TUnlockPolicy::Refuse);
    // Records a failure when the operation returns, otherwise checks both the Locked kind and the
    // exact message; any other exception type escapes to gtest and fails the test.
    const auto expectLocked = [](const std::function<void()>& operation, const char* what) {
        try {
            operation();
            ADD_FAILURE() << what << " did not fail";
        } catch (const ESecretError& error) {
            EXPECT_EQ(error.Kind(), ESecretError::TKind::Locked) << what;
            EXPECT_STREQ(error.what(), "the keyring is locked") << what;
        }
    };
    expectLocked([&] { service.Lookup(kAnn); }, "Lookup");
    // Store is refused as well, and the check after unlocking shows bob's item was not written.
    expectLocked([&] { service.Store({{"user", "bob"}}, "Skywren: bob", "new"); }, "Store");
    expectLocked([&] { service.Remove(kAnn); }, "Remove");

    // Nothing changed behind the refusals.
    ASSERT_TRUE(keyring->Restart(KeyringSession::TState::Unlocked)) << keyring->Error();
    TSecretService unlocked(TUnlockPolicy::Refuse);
    EXPECT_EQ(unlocked.Lookup(kAnn), "kept");
    EXPECT_EQ(unlocked.Lookup({{"user", "bob"}}), std::nullopt);
}

// The window lets the service prompt; with no display its prompter cannot show, and the
// service answers that the prompt was dismissed.
TEST_F(SecretServiceTest, LockedKeyringWhosePromptIsDismissedIsNotUnlocked)
{
    START_KEYRING(keyring, KeyringSession::TState::Unlocked);
    TSecretService(TUnlockPolicy::Refuse).Store(kAnn, "Skywren: ann@example.org", "kept");
    ASSERT_TRUE(keyring->Restart(KeyringSession::TState::Locked)) << keyring->Error();

    // Under Prompt the error kind is NotUnlocked, where Refuse gave Locked for the same locked
    // keyring.
    TSecretService service(TUnlockPolicy::Prompt);
    try {
        service.Lookup(kAnn);
        FAIL() << "a locked keyring gave its secret";
    } catch (const ESecretError& error) {
        EXPECT_EQ(error.Kind(), ESecretError::TKind::NotUnlocked);
        EXPECT_STREQ(error.what(), "the keyring was not unlocked");
    }
}

TEST_F(SecretServiceTest, NoSecretServiceOnTheBusIsNamed)
{
    // The bus runs but no service owns the name; even Prompt cannot help, and each of Lookup,
    // Store and Remove reports NoService.
    START_KEYRING(bus, KeyringSession::TState::Absent);
    TSecretService service(TUnlockPolicy::Prompt);
    for (const auto& operation : std::vector<std::function<void()>>{
             [&] { service.Lookup(kAnn); }, [&] { service.Store(kAnn, "x", "y"); }, [&] { service.Remove(kAnn); }}) {
        try {
            operation();
            ADD_FAILURE() << "no failure without a Secret Service";
        } catch (const ESecretError& error) {
            EXPECT_EQ(error.Kind(), ESecretError::TKind::NoService);
            EXPECT_THAT(error.what(), HasSubstr("no Secret Service (org.freedesktop.secrets) on the session bus"));
        }
    }
}

TEST_F(SecretServiceTest, NoBusAtAllIsSaid)
{
    // No keyring session is started: the connection points at a socket path that does not exist,
    // and the service is handed this connection.
    const QDBusConnection nowhere =
        QDBusConnection::connectToBus(QString("unix:path=/nonexistent/skywren-test-bus"), "skywren-test-nowhere");
    TSecretService service(TUnlockPolicy::Refuse, nowhere);
    try {
        service.Lookup(kAnn);
        FAIL() << "a bus that is not there answered";
    } catch (const ESecretError& error) {
        // NoBus is a kind of its own beside NoService, so the message can say the bus itself is
        // missing.
        EXPECT_EQ(error.Kind(), ESecretError::TKind::NoBus);
        EXPECT_THAT(error.what(),
                    HasSubstr("no session bus, so the desktop's keyring (org.freedesktop.secrets) cannot be reached"));
    }
    // Qt keeps named connections in a registry; disconnecting frees the name for any later
    // connectToBus with it.
    QDBusConnection::disconnectFromBus("skywren-test-nowhere");
}

TEST(SessionCryptoTest, SealsAndOpensUnderOneKeyAndRefusesAnyOther)
{
    TSessionCrypto ours;
    TSessionCrypto theirs;
    // Each side agrees with the other's public key; both must reach the same 16-byte key.
    ASSERT_TRUE(ours.Agree(theirs.PublicKey()));
    ASSERT_TRUE(theirs.Agree(ours.PublicKey()));
    EXPECT_EQ(ours.Key(), theirs.Key());
    EXPECT_EQ(ours.Key().size(), 16);

    for (const std::string& secret :
         {std::string(), std::string("a"), std::string(16, 'x'), std::string(100, '\xFF')}) {
        // Every sealed value, the empty secret included, must be whole 16-byte blocks with a
        // 16-byte IV, and open back to the same bytes.
        const TSessionCrypto::TSealed sealed = ours.Seal(secret);
        EXPECT_EQ(sealed.Parameters.size(), 16);
        EXPECT_EQ(sealed.Value.size() % 16, 0);
        EXPECT_EQ(theirs.Open(sealed.Parameters, sealed.Value), secret);
    }
    // Another session's key, a damaged value, an IV of the wrong size: no secret, no crash.
    TSessionCrypto stranger;
    // The stranger agrees with a throwaway peer, so its key is unrelated to ours; EXPECT_NE
    // accepts either nullopt or garbage from it.
    ASSERT_TRUE(stranger.Agree(TSessionCrypto().PublicKey()));
    const TSessionCrypto::TSealed sealed = ours.Seal("secret");
    EXPECT_NE(stranger.Open(sealed.Parameters, sealed.Value), "secret");
    // An 8-byte IV and a 5-byte value, not a whole block, must both give nullopt.
    EXPECT_EQ(theirs.Open(sealed.Parameters.left(8), sealed.Value), std::nullopt);
    EXPECT_EQ(theirs.Open(sealed.Parameters, sealed.Value.left(5)), std::nullopt);

    // Public values anyone could guess the secret of.
    for (const QByteArray& weak : {QByteArray(), QByteArray(1, '\1'), QByteArray(1, '\0'), QByteArray(129, '\1')})
        EXPECT_FALSE(TSessionCrypto().Agree(weak));
}

}  // namespace
}  // namespace skywren
