/*
 * Checks the text-to-integer conversions and the string list against the behaviour named in the
 * test names. A table gives TryStrToInt's success and value for each text. Two plain tests check
 * the exact messages of the conversion error raised by StrToInt and of the list error raised by
 * TStringList's index checks.
 */
#include "platform/convert.h"
#include "platform/exception.h"

#include <gtest/gtest.h>

using namespace skywren;

// One table row: the text, whether the conversion must succeed, and the value expected. The value
// is only compared when ok is true.
struct ConvertCase {
    const char* text;
    bool ok;
    int32_t value;
};

class StrToIntTest : public testing::TestWithParam<ConvertCase> {};

TEST_P(StrToIntTest, ConvertsLikeTheClassicRuntime)
{
    const auto& c = GetParam();
    // Starts at a value that no row expects, so a conversion that reports success without writing
    // its result fails the comparison.
    int32_t value = 12345;
    EXPECT_EQ(TryStrToInt(c.text, value), c.ok) << '"' << c.text << '"';
    if (c.ok) {
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
}

// Leading blanks are accepted, but trailing blanks, a tab and inner blanks are not. "$", "x", "X"
// and "0x" each start hex. "$FFFFFFFF" wraps to -1 within 32 bits, while decimal "2147483648" and
// "$100000000" are out of range and fail.
INSTANTIATE_TEST_SUITE_P(
    Table, StrToIntTest,
    testing::Values(ConvertCase{"110", true, 110}, ConvertCase{" 12", true, 12}, ConvertCase{"   7", true, 7},
                    ConvertCase{"+5", true, 5}, ConvertCase{"-5", true, -5}, ConvertCase{"$1F", true, 31},
                    ConvertCase{"x1f", true, 31}, ConvertCase{"X10", true, 16}, ConvertCase{"0x10", true, 16},
                    ConvertCase{"0X10", true, 16}, ConvertCase{"-$10", true, -16}, ConvertCase{"$FFFFFFFF", true, -1},
                    ConvertCase{"2147483647", true, 2147483647}, ConvertCase{"-2147483648", true, INT32_MIN},
                    ConvertCase{"70000", true, 70000}, ConvertCase{"0", true, 0}, ConvertCase{"007", true, 7},
                    ConvertCase{"12 ", false, 0}, ConvertCase{"abc", false, 0}, ConvertCase{"", false, 0},
                    ConvertCase{" ", false, 0}, ConvertCase{"+", false, 0}, ConvertCase{"$", false, 0},
                    ConvertCase{"0x", false, 0}, ConvertCase{"2147483648", false, 0},
                    ConvertCase{"$100000000", false, 0}, ConvertCase{"1 2", false, 0}, ConvertCase{"\t5", false, 0},
                    ConvertCase{"1e3", false, 0}, ConvertCase{"$1G", false, 0}, ConvertCase{"--5", false, 0}));

// StrToInt throws instead of reporting failure, and its message quotes the text in single quotes.
TEST(StrToInt, RaisesTheConversionErrorWithTheText)
{
    try {
        StrToInt("abc");
        // Reached only when StrToInt returned normally.
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
    }
}

#include "platform/string_list.h"

// An empty string is kept as an item. Text ends every item with CRLF, the last one included, so
// "a" and "" give "a\r\n\r\n". Index 2, one past the end, and -1 both throw.
TEST(StringList, IndexesAreCheckedWithTheClassicMessage)
{
    TStringList list;
    list.Add("a");
    list.Add("");
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list[1], "");
    EXPECT_EQ(list.Text(), "a\r\n\r\n");
    try {
        list.Strings(2);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (2)");
    }
    EXPECT_THROW(list.Strings(-1), EListError);
}
