// What is remembered about servers, in the settings store: one key per host and port.

#include "net/known_servers.h"
#include "platform/exception.h"
#include "platform/registry.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace skywren;

TEST(KnownServers, OneKeyPerHostAndPortWithOddCharactersWrittenOut)
{
    EXPECT_EQ(TStoredKnownServers::KeyName("Mail.Example.ORG", 110), "mail.example.org:110");
    // Nothing in a host text can break the store's key syntax.
    EXPECT_EQ(TStoredKnownServers::KeyName("a]\\b\n[c", 1), "a%5D%5Cb%0A%5Bc:1");

    EXPECT_FALSE(StoredKnownServers().OffersStls("mail.example.org", 110));
    StoredKnownServers().RememberStls("MAIL.example.org", 110);
    EXPECT_TRUE(StoredKnownServers().OffersStls("mail.example.org", 110));
    EXPECT_FALSE(StoredKnownServers().OffersStls("mail.example.org", 111));
    EXPECT_FALSE(StoredKnownServers().OffersStls("example.org", 110));

    const std::string fingerprint = "AB:CD:" + std::string(90, 'E');
    EXPECT_EQ(StoredKnownServers().TrustedCertificate("a]\\b\n[c", 1), "");
    StoredKnownServers().TrustCertificate("a]\\b\n[c", 1, fingerprint);
    EXPECT_EQ(StoredKnownServers().TrustedCertificate("a]\\b\n[c", 1), fingerprint);
    StoredKnownServers().TrustCertificate("a]\\b\n[c", 1, "12:34");  // the one accepted last counts
    EXPECT_EQ(StoredKnownServers().TrustedCertificate("a]\\b\n[c", 1), "12:34");
    EXPECT_TRUE(StoredKnownServers().OffersStls("mail.example.org", 110));  // the other server is untouched

    // Removing the program's key forgets everything.
    TRegistry registry;
    EXPECT_TRUE(registry.DeleteKey("Software\\Skywren"));
    EXPECT_FALSE(StoredKnownServers().OffersStls("mail.example.org", 110));
    EXPECT_EQ(StoredKnownServers().TrustedCertificate("a]\\b\n[c", 1), "");
}

TEST(KnownServers, StringValuesKeepEveryByteAndRefuseOtherTypes)
{
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("Software\\Skywren\\Test", true));
    const std::string odd = std::string("quote \" back \\ newline \n tab \t zero ") + '\0' + " end \x7f";
    registry.WriteString("Odd", odd);
    registry.WriteInteger("Number", 5);
    EXPECT_EQ(registry.ReadString("Odd"), odd);
    EXPECT_THROW(registry.ReadString("Number"), ERegistryException);
    EXPECT_THROW(registry.ReadInteger("Odd"), ERegistryException);
    // One line per value in the file.
    QFile file(TRegistry::StoreFileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count("Odd="), 1);

    // A damaged STLS entry counts as an offer: the safe reading.
    TRegistry server;
    ASSERT_TRUE(server.OpenKey("Software\\Skywren\\Servers\\" + TStoredKnownServers::KeyName("h", 2), true));
    server.WriteString("OffersSTLS", "yes");
    EXPECT_TRUE(StoredKnownServers().OffersStls("h", 2));
}

// The memory in an object, and a view that reads another memory and writes nothing: what the
// diagnosis and the tests hand to a connection instead of the settings store.
TEST(KnownServers, MemoryAndReadOnlyViewKeepTheStoreUntouched)
{
    TMemoryKnownServers memory;
    memory.RememberStls("Mail.Example.org", 110);
    memory.TrustCertificate("mail.example.org", 995, "AB:CD");
    EXPECT_TRUE(memory.OffersStls("mail.example.ORG", 110));  // hosts as in the store: any case
    EXPECT_FALSE(memory.OffersStls("mail.example.org", 995));
    EXPECT_EQ(memory.TrustedCertificate("MAIL.example.org", 995), "AB:CD");
    EXPECT_EQ(memory.TrustedCertificate("mail.example.org", 110), "");

    TReadOnlyKnownServers view(memory);
    EXPECT_TRUE(view.OffersStls("mail.example.org", 110));
    EXPECT_EQ(view.TrustedCertificate("mail.example.org", 995), "AB:CD");
    view.RememberStls("other.example.org", 110);
    view.TrustCertificate("mail.example.org", 995, "EF:01");
    EXPECT_FALSE(memory.OffersStls("other.example.org", 110));
    EXPECT_EQ(memory.TrustedCertificate("mail.example.org", 995), "AB:CD");

    EXPECT_FALSE(StoredKnownServers().OffersStls("mail.example.org", 110));
    EXPECT_EQ(StoredKnownServers().TrustedCertificate("mail.example.org", 995), "");
}
