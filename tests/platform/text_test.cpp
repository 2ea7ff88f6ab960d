/*
 * Checks the byte-text helpers: ToDisplay decodes for display, CutBytes cuts to a byte limit
 * without splitting characters, and TrimBlanks trims blanks. SameAsciiText compares with
 * ASCII-only case folding, and OneSafeLine makes a server reply printable on one line. Each helper
 * takes std::string bytes that may or may not be UTF-8.
 */
#include "platform/text.h"

#include <QString>
#include <gtest/gtest.h>

using namespace skywren;

TEST(Text, DisplaysUtf8AsUtf8AndOtherBytesAsLatin1)
{
    // Valid UTF-8 is decoded as UTF-8; otherwise every byte is read as Latin-1, so a lone 0xE9
    // also shows as é.
    EXPECT_EQ(ToDisplay("caf\xC3\xA9"), QString::fromUtf8("café"));
    EXPECT_EQ(ToDisplay("caf\xE9"), QString::fromUtf8("café"));
    EXPECT_EQ(ToDisplay("\xC0\xAF"), QString::fromLatin1("\xC0\xAF"));  // overlong form is not UTF-8
    // A NUL byte is kept as a character rather than ending the text.
    EXPECT_EQ(ToDisplay(std::string("a\0b", 3)).size(), 3);
}

TEST(Text, CutsNeverSplitACharacter)
{
    const std::string e = "\xC3\xA9";  // é, two bytes
    // With a limit of 30, 29 letters plus a two-byte character would need 31 bytes, so the
    // character is dropped. With 28 letters it ends exactly at 30 and stays.
    EXPECT_EQ(CutBytes(std::string(29, 'a') + e, 30), std::string(29, 'a'));
    EXPECT_EQ(CutBytes(std::string(28, 'a') + e + "b", 30), std::string(28, 'a') + e);
    EXPECT_EQ(CutBytes(std::string(35, 'a'), 30), std::string(30, 'a'));
    EXPECT_EQ(CutBytes("short", 30), "short");
    // Bytes that are not UTF-8 are cut where they stand.
    EXPECT_EQ(CutBytes(std::string(29, 'a') + "\xE9\xE9", 30), std::string(29, 'a') + "\xE9");
}

TEST(Text, TrimBlanksCutsBlanksAndControlBytesAtTheEndsOnly)
{
    // Each row gives the input, the result of trimming both ends, and the result of trimming the
    // start only. Bytes below 0x20 trim like blanks.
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

// Only A-Z and a-z are the same letter in two cases; a byte above 0x7F is never folded, whatever
// the locale says about it.
TEST(Text, SameAsciiTextFoldsOnlyAsciiLetters)
{
    EXPECT_TRUE(SameAsciiText("STLS", "stls"));
    EXPECT_TRUE(SameAsciiText("Pop.GMAIL.com", "pop.gmail.COM"));
    EXPECT_TRUE(SameAsciiText("", ""));
    EXPECT_FALSE(SameAsciiText("STLS", "STL"));
    // Same-letter pairs differ only in bit 0x20, but that bit alone must not make other bytes
    // equal.
    EXPECT_FALSE(SameAsciiText("[", "{"));  // 0x5B and 0x7B differ by the case bit, and are no letters
    EXPECT_FALSE(SameAsciiText("@", "`"));
    EXPECT_FALSE(SameAsciiText("\xC9", "\xE9"));  // É and é in Latin-1
    EXPECT_TRUE(SameAsciiText("\xE9", "\xE9"));
}

// One row: the reply bytes, the byte limit applied before escaping, and the printable line
// expected.
struct SafeLineCase {
    const char* name;
    std::string text;
    size_t most;
    std::string line;
};

class OneSafeLineTable : public testing::TestWithParam<SafeLineCase> {};

TEST_P(OneSafeLineTable, WritesOutEveryControlAndKeepsEverythingElse)
{
    EXPECT_EQ(OneSafeLine(GetParam().text, GetParam().most), GetParam().line);
}

// npos as the limit means no cut.
constexpr size_t kWhole = std::string_view::npos;

INSTANTIATE_TEST_SUITE_P(
    Table, OneSafeLineTable,
    testing::Values(SafeLineCase{"Plain", "-ERR no such message", kWhole, "-ERR no such message"},
                    SafeLineCase{"LineEndDropped", "-ERR busy\r\n", kWhole, "-ERR busy"},
                    SafeLineCase{"LoneLfDropped", "+OK\n\n", kWhole, "+OK"},
                    SafeLineCase{"OnlyALineEnd", "\r\n", kWhole, ""},
                    SafeLineCase{"InnerLineEndsAndTab", "a\r\nb\tc\rd", kWhole, "a\\r\\nb\\tc\\rd"},
                    SafeLineCase{"EscapeSequence", "-ERR \x1b[2J\x07x", kWhole, "-ERR \\x1B[2J\\x07x"},
                    SafeLineCase{"NulAndDel", std::string("a\0b\x7f", 4), kWhole, "a\\x00b\\x7F"},
                    SafeLineCase{"C1InUtf8",
                                 "a\xc2\x9b"
                                 "b",
                                 kWhole, "a\\u009Bb"},
                    SafeLineCase{"C1AsAByte",
                                 "a\x9b"
                                 "b",
                                 kWhole, "a\\x9Bb"},
                    SafeLineCase{"Utf8Kept",
                                 "Gr\xc3\xbc\xc3\x9f"
                                 "e \xe2\x82\xac \xc2\xa0",
                                 kWhole,
                                 "Gr\xc3\xbc\xc3\x9f"
                                 "e \xe2\x82\xac \xc2\xa0"},
                    SafeLineCase{"Latin1Kept",
                                 "Gr\xfc\xdf"
                                 "e",
                                 kWhole,
                                 "Gr\xfc\xdf"
                                 "e"},
                    SafeLineCase{"BackslashKept", "a\\x41", kWhole, "a\\x41"},
                    // The limit counts the server's bytes, before anything is written out.
                    SafeLineCase{"CutLong", "-ERR " + std::string(300, 'x') + "\r\n", 200,
                                 "-ERR " + std::string(195, 'x') + "..."},
                    SafeLineCase{"CutCountsTheText", std::string(10, '\x01'), 4, "\\x01\\x01\\x01\\x01..."},
                    SafeLineCase{"CutNeverSplitsACharacter", "ab\xc3\xa9", 3, "ab..."},
                    SafeLineCase{"ExactlyTheLimit", "abc\r\n", 3, "abc"}),
    [](const auto& info) { return std::string(info.param.name); });
