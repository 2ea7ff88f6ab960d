#pragma once
// The base of the test fixtures that run against a real Dovecot (dovecot_server.h): a work
// folder of the test's own (the accounts file and the settings store, temp_environment.h), the
// server, the skip where no Dovecot can run, and the accounts file written for the server.
//
//   class MyDovecot : public test::DovecotTest {
//   protected:
//       void SetUp() override
//       {
//           DovecotTest::SetUp();
//           if (IsSkipped())
//               return;
//           ASSERT_TRUE(server.Start({{"alice", "secret"}})) << server.Error().toStdString();
//       }
//   };
//   ... WriteAccounts({Slot("alice@localhost", "alice", "secret")}); ...
//
// The server is started by each fixture in its own way (plain, TLS, IPv6, OAuth, a session
// lock); it is stopped before the work folder goes.

#include "integration/dovecot_server.h"
#include "settings/accounts_file.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skywren {
class TNMPOP3;
}

namespace skywren::test {

class DovecotTest : public testing::Test {
protected:
    // Skips the test where no Dovecot can run here. A fixture's own SetUp calls it first and
    // returns when IsSkipped().
    void SetUp() override;

    // The account of user with password at the server's port; host is the server's address as
    // the account names it ("127.0.0.1", "::1", "[::1]", "localhost").
    TSlotTexts Slot(const std::string& address, const std::string& user, const std::string& password,
                    const std::string& host = "127.0.0.1") const;
    // Writes the accounts file (no access password) with these accounts in its first slots.
    void WriteAccounts(const std::vector<TSlotTexts>& accounts);
    // Delivers a sample message (tests/integration/data) to the user's mailbox.
    void Deliver(const QString& user, const QString& sample);
    // Logs client in to the server as user, as another mail program would, with a time-out
    // long enough for a slow machine.
    void LogInElsewhere(TNMPOP3& client, const std::string& user, const std::string& password) const;

    ScopedWorkDir dir;
    DovecotServer server;
};

}  // namespace skywren::test
