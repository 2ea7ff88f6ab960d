/*
 * Tests the per-account connection security setting. SecurityWord and SecurityFromWord convert
 * between a TSecurityMode and its stored word, and TAccountSecurity reads, writes and forgets the
 * mode under a registry key named after the address. Automatic is what a missing key, a value of
 * another type or an unknown word reads as, and writing Automatic creates no key. An address
 * holding backslashes, brackets or line breaks must stay inside one key.
 */
#include "settings/account_security.h"

#include "platform/registry.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

using namespace skywren;

TEST(AccountSecurity, WordsInAnyCaseAndNothingElse)
{
    const struct {
        const char* word;
        std::optional<TSecurityMode> choice;
    } cases[] = {{"auto", TSecurityMode::Automatic},
                 {"tls", TSecurityMode::Tls},
                 {"STLS", TSecurityMode::Stls},
                 {"None", TSecurityMode::None},
                 {"", std::nullopt},
                 {"ssl", std::nullopt},
                 {"tls ", std::nullopt},
                 {"automatic", std::nullopt},
                 {"starttls", std::nullopt}};
    // Only the four exact words are accepted, in any letter case; the empty text, a trailing space
    // and near synonyms all give nullopt.
    for (const auto& k : cases)
        EXPECT_EQ(SecurityFromWord(k.word), k.choice) << k.word;
    // Each of the four modes comes back unchanged from its own word.
    for (TSecurityMode choice :
         {TSecurityMode::Automatic, TSecurityMode::Tls, TSecurityMode::Stls, TSecurityMode::None})
        EXPECT_EQ(SecurityFromWord(SecurityWord(choice)), choice);
}

TEST(AccountSecurity, StoredPerAccountAndAutomaticWhenMissingOrDamaged)
{
    test::ScopedWorkDir dir;
    EXPECT_EQ(TAccountSecurity::Read("ann@example.org"), TSecurityMode::Automatic);
    TAccountSecurity::Write("ann@example.org", TSecurityMode::Tls);
    TAccountSecurity::Write("ben@example.org", TSecurityMode::None);
    EXPECT_EQ(TAccountSecurity::Read("ann@example.org"), TSecurityMode::Tls);
    EXPECT_EQ(TAccountSecurity::Read("ANN@example.org"), TSecurityMode::Tls);  // as the address is found
    EXPECT_EQ(TAccountSecurity::Read("ben@example.org"), TSecurityMode::None);

    // A value of another type or an unknown word reads as automatic, never as plain text.
    TRegistry registry;
    // The key is opened without creating it, so ben's Write above must already have made it.
    ASSERT_TRUE(registry.OpenKey(std::string(TAccountSecurity::kRootKey) + "\\ben@example.org", false));
    registry.WriteInteger("Security", 3);
    EXPECT_EQ(TAccountSecurity::Read("ben@example.org"), TSecurityMode::Automatic);
    registry.WriteString("Security", "plain");
    EXPECT_EQ(TAccountSecurity::Read("ben@example.org"), TSecurityMode::Automatic);

    // Automatic makes no key, and keeps what else the account's key holds.
    TAccountSecurity::Write("cy@example.org", TSecurityMode::Automatic);
    registry.CloseKey();
    EXPECT_FALSE(registry.KeyExists(std::string(TAccountSecurity::kRootKey) + "\\cy@example.org"));
    TRegistry ann;
    ASSERT_TRUE(ann.OpenKey(std::string(TAccountSecurity::kRootKey) + "\\ann@example.org", false));
    ann.WriteString("PasswordCommand", "pass show ann");
    // Writing Automatic to an existing key leaves the key's other values, such as the password
    // command written through another handle.
    TAccountSecurity::Write("ann@example.org", TSecurityMode::Automatic);
    EXPECT_EQ(TAccountSecurity::Read("ann@example.org"), TSecurityMode::Automatic);
    EXPECT_EQ(ann.ReadString("PasswordCommand"), "pass show ann");
    // Forget takes the whole key: the account is gone.
    TAccountSecurity::Forget("ann@example.org");
    TAccountSecurity::Forget("ben@example.org");
    EXPECT_FALSE(registry.KeyExists(std::string(TAccountSecurity::kRootKey) + "\\ann@example.org"));
    EXPECT_FALSE(registry.KeyExists(std::string(TAccountSecurity::kRootKey) + "\\ben@example.org"));
    TAccountSecurity::Forget("nobody@example.org");  // nothing to forget
}

TEST(AccountSecurity, AnAddressNeverReachesAnotherKey)
{
    test::ScopedWorkDir dir;
    TAccountSecurity::Write("a\\..\\b]\n@x", TSecurityMode::Stls);
    EXPECT_EQ(TAccountSecurity::Read("a\\..\\b]\n@x"), TSecurityMode::Stls);
    // The .. and backslashes in the address lead to no key named b, neither under the root key nor
    // beside it.
    EXPECT_EQ(TAccountSecurity::Read("b"), TSecurityMode::Automatic);
    TRegistry registry;
    EXPECT_FALSE(registry.KeyExists("Software\\Skywren\\b"));
    EXPECT_FALSE(registry.KeyExists(std::string(TAccountSecurity::kRootKey) + "\\b"));
    TAccountSecurity::Forget("a\\..\\b]\n@x");
    EXPECT_EQ(TAccountSecurity::Read("a\\..\\b]\n@x"), TSecurityMode::Automatic);
}
