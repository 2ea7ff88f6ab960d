/*
 * Checks the texts of a message list: sizes in kilobytes with given separators, senders without
 * leading blanks or control characters, and the time of day with no zone.
 */
#include "mail/list_texts.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace skywren;

TEST(ListTexts, SizesAreKilobytesWithTwoDecimalsRoundedHalfAwayFromZero)
{
    struct Case {
        int64_t bytes;
        const char* text;
    };
    for (const Case c :
         {Case{0, "0.00 Kb"}, Case{128, "0.13 Kb"}, Case{5, "0.00 Kb"}, Case{6, "0.01 Kb"}, Case{1536, "1.50 Kb"},
          Case{1048576, "1,024.00 Kb"}, Case{2000000, "1,953.13 Kb"}, Case{1023999, "1,000.00 Kb"},
          Case{1024 * 1000 * 1000, "1,000,000.00 Kb"}, Case{-128, "-0.13 Kb"}, Case{-5, "0.00 Kb"},
          Case{INT32_MAX, "2,097,152.00 Kb"}, Case{INT32_MIN, "-2,097,152.00 Kb"}}) {
        EXPECT_EQ(SizeText(c.bytes, ',', '.'), c.text) << c.bytes;
    }
    EXPECT_EQ(SizeText(2000000, '.', ','), "1.953,13 Kb");
}

TEST(ListTexts, SendersLoseLeadingBlanksAndControlCharactersOnly)
{
    EXPECT_EQ(SenderText(" Ann <a@b>"), "Ann <a@b>");
    EXPECT_EQ(SenderText("\t\r\x01  Ann  "), "Ann  ");
    EXPECT_EQ(SenderText(""), "");
    EXPECT_EQ(SenderText("   "), "");
    EXPECT_EQ(SenderText("\xC3\xA9lise"), "\xC3\xA9lise");  // bytes above 127 are kept
}

// Hour of one or two digits, ":" or "." between parts, an optional AM/PM mark, and nothing after.
TEST(ListTexts, TheTimeOfDayHasNoTimeZone)
{
    const std::string time = TimeOfDay();
    EXPECT_TRUE(QRegularExpression("^\\d{1,2}[:.]\\d{2}[:.]\\d{2}( ?[AaPp]\\.?[Mm]\\.?)?$")
                    .match(QString::fromStdString(time))
                    .hasMatch())
        << time;
}
