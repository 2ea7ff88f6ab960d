/*
 * Tests the auto-check choices: a list index maps to a timer interval in milliseconds, and the
 * chosen index is read from and written to the settings key.
 */
#include "settings/auto_check.h"

#include "platform/exception.h"
#include "platform/registry.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

using namespace skywren;

TEST(AutoCheck, IndexesMapToTheirIntervals)
{
    EXPECT_EQ(AutoCheckInterval(0), 0);
    // Index 1 is 10 minutes, 4 is 45 minutes, 5 is an hour and 10 is six hours; 11 and -1 have no
    // interval.
    EXPECT_EQ(AutoCheckInterval(1), 600000);
    EXPECT_EQ(AutoCheckInterval(4), 2700000);
    EXPECT_EQ(AutoCheckInterval(5), 3600000);
    EXPECT_EQ(AutoCheckInterval(10), 21600000);
    EXPECT_FALSE(AutoCheckInterval(11).has_value());
    EXPECT_FALSE(AutoCheckInterval(-1).has_value());
    EXPECT_STREQ(kAutoCheckItems[4], "Every 45 minutes");
}

TEST(AutoCheck, AbsentReadsAsZeroAndCreatesTheKey)
{
    test::ScopedWorkDir dir;
    EXPECT_EQ(ReadAutoCheck(), 0);
    EXPECT_TRUE(TRegistry().KeyExists(kSettingsKey));
    // The write stores -1 as it is, even though that index has no interval.
    WriteAutoCheck(-1);
    EXPECT_EQ(ReadAutoCheck(), -1);
}
