/*
 * Checks how TSummary builds its fields from raw header lines. Parse seeds stale values, calls
 * ClearHeader and feeds lines one at a time to AddHeaderLine. The table shows that Subject, From
 * and Message-ID are picked up only by an exact-case prefix at the start of a line, with values
 * cut from fixed offsets, and that Bytes is left alone. Further tests cover the Header list,
 * WithoutLineEnd, and ReadSummaryResponse, which pulls lines from a callback until the dot line.
 */
#include "pop3/summary.h"

#include <gtest/gtest.h>

using namespace skywren;

namespace {

struct HeaderCase {
    const char* name;
    std::vector<std::string> lines;  // as they arrive, line ends included
    std::string subject, from, messageId;
};

// The "old" Subject is gone after ClearHeader, since cases without a Subject line expect "". Bytes
// keeps its 77.
TSummary Parse(const std::vector<std::string>& lines)
{
    TSummary summary;
    summary.Subject = "old";
    summary.Bytes = 77;
    summary.ClearHeader();
    for (const auto& line : lines)
        summary.AddHeaderLine(line);
    return summary;
}

}  // namespace

class HeaderRules : public testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderRules, FieldsAreCutByExactCasePrefixAndFixedPositions)
{
    const TSummary s = Parse(GetParam().lines);
    EXPECT_EQ(s.Subject, GetParam().subject);
    EXPECT_EQ(s.From, GetParam().from);
    EXPECT_EQ(s.MessageId, GetParam().messageId);
    EXPECT_EQ(s.Bytes, 77);  // the size waits for LIST
}

// Continuation lines, encoded words and other casings change nothing. The last matching line wins.
// Message-ID is taken from offset 12, so without the blank its '<' is lost, and it is cut to 256
// characters. Subject and From drop two characters as the line end, so a lone LF costs "!" in "
// Hi!", yet a bare "Subject:\n" still gives "" rather than failing.
INSTANTIATE_TEST_SUITE_P(
    Table, HeaderRules,
    testing::Values(
        HeaderCase{"OneWord", {"Subject: Hello\r\n"}, " Hello", "", ""},
        HeaderCase{"EmptySubject", {"Subject:\r\n"}, "", "", ""}, HeaderCase{"NoBlank", {"Subject:x\r\n"}, "x", "", ""},
        HeaderCase{"Capitals", {"SUBJECT: a\r\n", "subject: b\r\n", "Message-Id: <x>\r\n"}, "", "", ""},
        HeaderCase{"LastWins", {"From: Ann\r\n", "From: Bob <b@x>\r\n"}, "", " Bob <b@x>", ""},
        HeaderCase{"Folded", {"Subject: first\r\n", "\tsecond\r\n"}, " first", "", ""},
        HeaderCase{"MessageId", {"Message-ID: <abc@host>\r\n"}, "", "", "<abc@host>"},
        HeaderCase{"MessageIdNoBlank", {"Message-ID:<abc@host>\r\n"}, "", "", "abc@host>"},
        HeaderCase{"MessageIdShort", {"Message-ID:\r\n"}, "", "", ""},
        HeaderCase{"MessageIdLong", {"Message-ID: " + std::string(300, 'm') + "\r\n"}, "", "", std::string(256, 'm')},
        // A lone LF still loses the last two characters of a Subject or From value.
        HeaderCase{"LoneLf", {"Subject: Hi!\n", "From: Ann\n"}, " Hi", " An", ""},
        HeaderCase{"ShortLoneLf", {"Subject:\n", "From:\n"}, "", "", ""},
        HeaderCase{"EncodedWordsStay", {"Subject: =?UTF-8?B?w6k=?=\r\n"}, " =?UTF-8?B?w6k=?=", "", ""},
        HeaderCase{"NotAtStart", {" Subject: x\r\n", "X-From: y\r\n"}, "", "", ""}),
    [](const auto& info) { return info.param.name; });

TEST(HeaderRules, HeaderKeepsEveryLineWithoutItsEndIncludingTheBlankLineAndTheDot)
{
    // All six lines are kept in order, the blank line and the final dot included, each without its
    // CR LF or lone LF.
    const TSummary s = Parse({"From: a\r\n", "Subject: b\r\n", "\tfolded\n", "..leading dot\r\n", "\r\n", ".\r\n"});
    ASSERT_EQ(s.Header.Count(), 6);
    EXPECT_EQ(s.Header[2], "\tfolded");
    EXPECT_EQ(s.Header[3], "..leading dot");  // a doubled dot is kept as received
    EXPECT_EQ(s.Header[4], "");
    EXPECT_EQ(s.Header[5], ".");
}

TEST(HeaderRules, LineEndRemoval)
{
    // Either a CR LF pair or a lone LF is removed, and an empty string stays empty.
    EXPECT_EQ(WithoutLineEnd("a\r\n"), "a");
    EXPECT_EQ(WithoutLineEnd("a\n"), "a");
    EXPECT_EQ(WithoutLineEnd("\n"), "");
    EXPECT_EQ(WithoutLineEnd("\r\n"), "");
    EXPECT_EQ(WithoutLineEnd(""), "");
}

// The response ends at the line that is "." without its end, and only there.
TEST(HeaderRules, ResponseEndsAtTheDotLine)
{
    const struct {
        std::vector<std::string> lines;  // as they arrive; the response should take all of them
    } cases[] = {
        {{".\r\n"}},
        {{"A: b\n", ".\n"}},
        {{"..\r\n", ". \r\n", ".\r\r\n", "\r.\r\n", ".\r\n"}},
    };
    // A sentinel line follows each case. The callback pulls lines by index, so next counts exactly
    // how many lines the reader took. Lines such as "..", ". ", ".\r\r\n" and "\r.\r\n" must not
    // end the response.
    for (const auto& c : cases) {
        std::vector<std::string> queue = c.lines;
        queue.push_back("never read\r\n");
        size_t next = 0;
        TSummary summary;
        ReadSummaryResponse(summary, [&] { return queue.at(next++); });
        EXPECT_EQ(next, c.lines.size()) << c.lines.front();
        // Every line taken, including the final dot, is kept in Header.
        EXPECT_EQ(summary.Header.Count(), static_cast<int>(c.lines.size()));
    }
}
