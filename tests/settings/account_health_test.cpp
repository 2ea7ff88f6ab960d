/*
 * Checks the per-account health record that TAccountHealthBook keeps in the registry. RecordCheck
 * stores each check's outcome under a key named after the address, and Read turns that key back
 * into a TAccountHealth. Each test runs in a fresh ScopedWorkDir, so no key carries over from one
 * test to the next. The tests cover an unknown account, which of success and failure wins, when
 * the next log-in is allowed, damaged values, and addresses that contain key syntax.
 */
#include "settings/account_health.h"

#include "platform/registry.h"
#include "support/temp_environment.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace skywren;

namespace {

QDateTime At(const char* iso)
{
    return QDateTime::fromString(iso, Qt::ISODate);
}

}  // namespace

TEST(AccountHealth, AnUnknownAccountHasNeverBeenCheckedAndMayLogInAtOnce)
{
    test::ScopedWorkDir dir;
    // An address that was never recorded gives an invalid next-login time, which the test reads as
    // no wait at all.
    const TAccountHealth health = TAccountHealthBook::Read("ann@example.org");
    EXPECT_FALSE(health.LastSuccess.isValid());
    EXPECT_FALSE(health.Failing());
    EXPECT_FALSE(health.NextLoginAllowed().isValid());
}

TEST(AccountHealth, TheLaterOfSuccessAndFailureDecidesAndTheLoginDelayCountsFromTheLastLogin)
{
    test::ScopedWorkDir dir;
    // The outcome holds the check time, the result, the error text, the log-in time and the
    // server's delay; a failure without a log-in leaves the last two empty.
    TAccountHealthBook::RecordCheck(
        "ann@example.org", {At("2026-12-12T10:00:00Z"), TCheckOutcome::TResult::Failed, "Connection refused", {}, 0});
    EXPECT_TRUE(TAccountHealthBook::Read("ann@example.org").Failing());
    // A check that logged in: its log-in and the server's delay are kept with the success.
    TAccountHealthBook::RecordCheck(
        "ann@example.org",
        {At("2026-12-12T10:05:00Z"), TCheckOutcome::TResult::Succeeded, {}, At("2026-12-12T10:04:59+01:00"), 300});

    const TAccountHealth health = TAccountHealthBook::Read("ANN@example.org");  // case does not matter
    EXPECT_FALSE(health.Failing());
    EXPECT_EQ(health.LastError, "Connection refused");  // kept for the record
    EXPECT_EQ(health.LoginDelay, 300);
    // NextLoginAllowed counts the delay from LastLogin, not from the check time: 10:04:59+01:00 is
    // 09:04:59Z, and adding 300 seconds gives 09:09:59Z.
    EXPECT_EQ(health.NextLoginAllowed(), At("2026-12-12T09:09:59Z"));
    // Another account is another key.
    EXPECT_FALSE(TAccountHealthBook::Read("bob@example.org").LastSuccess.isValid());
}

TEST(AccountHealth, DamagedValuesReadAsNeverAndAnAddressCannotReachAnotherKey)
{
    test::ScopedWorkDir dir;
    // An address with a key separator and a section bracket stays inside one key of its own.
    TAccountHealthBook::RecordCheck("x\\y]\n@host",
                                    {At("2026-12-12T10:00:00Z"), TCheckOutcome::TResult::Failed, "bad", {}, 0});
    EXPECT_TRUE(TAccountHealthBook::Read("x\\y]\n@host").Failing());
    // The backslash in the address did not open a subkey named after the part before it.
    EXPECT_FALSE(TRegistry().KeyExists(std::string(TAccountHealthBook::kRootKey) + "\\x"));

    TRegistry registry;
    registry.OpenKey(std::string(TAccountHealthBook::kRootKey) + "\\ann@example.org", true);
    // Values of the wrong type and text that is not a time must read as never recorded rather than
    // make Read fail.
    registry.WriteInteger("LastLogin", 5);
    registry.WriteString("LoginDelay", "300");
    registry.WriteString("LastSuccess", "yesterday");
    const TAccountHealth health = TAccountHealthBook::Read("ann@example.org");
    EXPECT_FALSE(health.LastLogin.isValid());
    EXPECT_FALSE(health.LastSuccess.isValid());
    EXPECT_EQ(health.LoginDelay, 0);
    EXPECT_FALSE(health.NextLoginAllowed().isValid());
}
