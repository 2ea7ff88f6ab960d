#include "platform/text.h"

#include <gtest/gtest.h>

using namespace skywren;

TEST(Text, DisplaysUtf8AsUtf8AndOtherBytesAsLatin1)
{
    EXPECT_EQ(ToDisplay("caf\xC3\xA9"), QString::fromUtf8("café"));
    EXPECT_EQ(ToDisplay("caf\xE9"), QString::fromUtf8("café"));
    EXPECT_EQ(ToDisplay("\xC0\xAF"), QString::fromLatin1("\xC0\xAF"));  // overlong form is not UTF-8
    EXPECT_EQ(ToDisplay(std::string("a\0b", 3)).size(), 3);
}

TEST(Text, CutsNeverSplitACharacter)
{
    const std::string e = "\xC3\xA9";  // é, two bytes
    EXPECT_EQ(CutBytes(std::string(29, 'a') + e, 30), std::string(29, 'a'));
    EXPECT_EQ(CutBytes(std::string(28, 'a') + e + "b", 30), std::string(28, 'a') + e);
    EXPECT_EQ(CutBytes(std::string(35, 'a'), 30), std::string(30, 'a'));
    EXPECT_EQ(CutBytes("short", 30), "short");
    // Bytes that are not UTF-8 are cut where they stand.
    EXPECT_EQ(CutBytes(std::string(29, 'a') + "\xE9\xE9", 30), std::string(29, 'a') + "\xE9");
}

TEST(Text, TrimBlanksCutsBlanksAndControlBytesAtTheEndsOnly)
{
    struct {
        std::string_view in, both, leading;
    } cases[] = {
        {"", "", ""},
        {" \t\r\n", "", ""},
        {"  a b  ", "a b", "a b  "},
        {"\x01x\x7f", "x\x7f", "x\x7f"},  // DEL is not a blank
        {"\xc3\xa4 ", "\xc3\xa4", "\xc3\xa4 "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(skywren::TrimBlanks(c.in), c.both) << c.in;
        EXPECT_EQ(skywren::TrimLeadingBlanks(c.in), c.leading) << c.in;
    }
}
