/*
 * Helpers for the Dovecot test fixtures. SetUp skips the test where the server cannot run. Slot
 * and WriteAccounts turn account texts into the accounts file, and Deliver puts a sample message
 * into a mailbox. LogInElsewhere points a separate POP3 client at the same server and connects it.
 */
#include "integration/dovecot_test.h"

#include "pop3/pop3_client.h"

#include <array>

namespace skywren::test {

void DovecotTest::SetUp()
{
    // The reason text becomes the skip message, so the test report says why Dovecot was
    // unavailable.
    if (const QString why = DovecotServer::MissingReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
}

TSlotTexts DovecotTest::Slot(const std::string& address, const std::string& user, const std::string& password,
                             const std::string& host) const
{
    return {address, user, password, host, std::to_string(server.Port())};
}

void DovecotTest::WriteAccounts(const std::vector<TSlotTexts>& accounts)
{
    // More accounts than slots fails the test; slots past the given accounts keep
    // default-constructed rows.
    ASSERT_LE(accounts.size(), kSlotCount);
    std::array<TSlotTexts, kSlotCount> rows;
    for (size_t i = 0; i < accounts.size(); ++i)
        rows[i] = accounts[i];
    ASSERT_EQ(WriteAccountsFile(rows, "").Result, TWriteResult::Ok);
}

void DovecotTest::Deliver(const QString& user, const QString& sample)
{
    ASSERT_TRUE(server.AddMessage(user, DovecotServer::Sample(sample))) << server.Error().toStdString();
}

void DovecotTest::LogInElsewhere(TNMPOP3& client, const std::string& user, const std::string& password) const
{
    client.TimeOut = 20000;
    client.Host = DovecotServer::Host().toStdString();
    client.Port = server.Port();
    client.UserID = user;
    client.Password = password;
    client.Connect();
}

}  // namespace skywren::test
