/*
 * Checks how header text becomes display text. DecodeHeaderText decodes RFC 2047 encoded words and
 * raw 8-bit bytes into UTF-8, removes controls and trims the ends. HeaderDisplayText finds a field
 * among a summary's header lines, unfolds it and decodes it. UnfoldedField and UnfoldedFields
 * return field bodies undecoded, and DecodeHeaderWords decodes words but keeps plain text as it
 * is. HeaderDisplayTable fills a TSummary through Parse and compares its exact-case From and
 * Subject with the display text, which is found with looser name rules.
 */
#include "pop3/display_text.h"
#include "pop3/summary.h"

#include <gtest/gtest.h>

#include <thread>

using namespace skywren;

namespace {

// One row: the raw header value and the text expected after decoding.
struct DecodeCase {
    const char* name;
    std::string raw;
    std::string shown;
};

}  // namespace

// One fixture serves all four decoding tables below.
class DecodeHeaderTextTable : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeHeaderTextTable, ShowsTheTextThePersonWrote)
{
    EXPECT_EQ(DecodeHeaderText(GetParam().raw), GetParam().shown);
}

// Charset names match in any letter case, B and Q encodings in any letter case, and a blank in
// front of the first word is trimmed.
INSTANTIATE_TEST_SUITE_P(
    Charsets, DecodeHeaderTextTable,
    testing::Values(DecodeCase{"Utf8B", " =?UTF-8?B?R3LDvMOfZSBhdXMgQmVybGlu?=", "Grüße aus Berlin"},
                    DecodeCase{"Utf8Q", "=?utf-8?q?Gr=C3=BC=C3=9Fe_aus_Berlin?=", "Grüße aus Berlin"},
                    DecodeCase{"Latin1Q", "=?ISO-8859-1?Q?J=FCrgen_M=FCller?=", "Jürgen Müller"},
                    DecodeCase{"Latin1B", "=?iso-8859-1?b?SvxyZ2VuIE38bGxlcg==?=", "Jürgen Müller"},
                    DecodeCase{"Latin2", "=?ISO-8859-2?Q?=A3=F3d=BC?=", "Łódź"},
                    DecodeCase{"Greek", "=?ISO-8859-7?B?yuHr5+zd8eE=?=", "Καλημέρα"},
                    DecodeCase{"Latin9Euro", "=?ISO-8859-15?Q?Prix_10_=A4?=", "Prix 10 €"},
                    DecodeCase{"Koi8r", "=?KOI8-R?B?8NLJ18XULCDNydI=?=", "Привет, мир"},
                    DecodeCase{"Windows1252", "=?windows-1252?Q?=93Caf=E9=94_5_=80?=", "“Café” 5 €"},
                    DecodeCase{"ShiftJis", "=?Shift_JIS?B?k/qWe4zqgsyDZYNYg2c=?=", "日本語のテスト"},
                    DecodeCase{"Gb2312", "=?GB2312?B?1tDOxNPKvP4=?=", "中文邮件"},
                    // RFC 2231 section 5: a language after the charset.
                    DecodeCase{"CharsetWithLanguage", "=?utf-8*de?Q?Gr=C3=BC=C3=9Fe?=", "Grüße"}),
    [](const auto& info) { return info.param.name; });

// Blanks between two adjacent encoded words vanish, but blanks between a word and plain text stay.
// The bytes of adjacent words of one charset are joined before decoding, so a character split
// across them comes out whole.
INSTANTIATE_TEST_SUITE_P(
    Words, DecodeHeaderTextTable,
    testing::Values(
        // RFC 2047 section 6.2: blanks between adjacent encoded words go, also across a fold.
        DecodeCase{"AdjacentWords", "=?UTF-8?Q?Gr=C3=BC?= =?UTF-8?Q?=C3=9Fe?=", "Grüße"},
        DecodeCase{"AdjacentWordsAcrossFold", "=?UTF-8?B?4oCT?=\t =?UTF-8?B?4pyI?=", "–✈"},
        // A character split between two words comes out whole.
        DecodeCase{"AdjacentPaddedBWords", "=?UTF-8?B?SGVsbG8=?= =?UTF-8?B?IHdvcmxk?=", "Hello world"},
        DecodeCase{"AdjacentPaddedBWordsInAName", "=?UTF-8?B?U3NzxZsgTGHFgmFsYQ==?= =?UTF-8?B?bGFsYQ==?= <s@x>",
                   "Sssś Lałalalala <s@x>"},
        DecodeCase{"CharacterSplitBetweenBWords", "=?UTF-8?B?R3LD?=\r\n =?UTF-8?B?vMOfZQ==?=", "Grüße"},
        DecodeCase{"CharacterSplitBetweenWords", "=?UTF-8?Q?Gr=C3?= =?UTF-8?Q?=BC=C3=9Fe?=", "Grüße"},
        DecodeCase{"WordThenText", "=?UTF-8?Q?Gr=C3=BC=C3=9Fe?= aus Berlin", "Grüße aus Berlin"},
        DecodeCase{"TextThenWord", "Re: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?=", "Re: Grüße"},
        DecodeCase{"UnderscoreIsBlankInQ", "=?UTF-8?Q?a_b__c?=", "a b  c"},
        DecodeCase{"UnderscoreStaysInB", "=?UTF-8?B?YV9i?=", "a_b"},
        DecodeCase{"UnderscoreStaysInPlainText", "snake_case", "snake_case"},
        DecodeCase{"QuotedDisplayName", "\"=?UTF-8?Q?M=C3=BCller,_J=C3=BCrgen?=\" <j@example.org>",
                   "\"Müller, Jürgen\" <j@example.org>"},
        DecodeCase{"NameAndAddress", " =?ISO-8859-1?Q?J=FCrgen_M=FCller?= <juergen.mueller@example.de>",
                   "Jürgen Müller <juergen.mueller@example.de>"},
        DecodeCase{"PlainAscii", " Minutes of Monday's meeting", "Minutes of Monday's meeting"},
        DecodeCase{"InnerBlanksStay", "a  b", "a  b"},
        DecodeCase{"LooksLikeAWordButIsNot", "=?not a word?=", "=?not a word?="}, DecodeCase{"Empty", "", ""},
        // Printable ASCII with no encoded word in it: blanks and tabs at the ends trimmed, tabs
        // inside shown as blanks, the rest as it stands.
        DecodeCase{"PlainTabsAndBlanksAtTheEnds", "\t  a\tb  c \t", "a b  c"},
        DecodeCase{"PlainOnlyBlanks", " \t \t", ""},
        DecodeCase{"PlainEqualsAndQuestionMarks", "a=b? c?=d =x?", "a=b? c?=d =x?"},
        DecodeCase{"PlainThenEightBit", "plain start \xC3\xA9", "plain start \xC3\xA9"}),
    [](const auto& info) { return info.param.name; });

// Raw bytes that are valid UTF-8 are taken as UTF-8; others are read as windows-1252. An unknown
// charset falls back to the raw-byte rules, and an unknown encoding letter or an unterminated word
// is left as plain text. Bad base64 keeps what decoded before it, an incomplete character becomes
// "?", and an empty word disappears along with the blank after it.
INSTANTIATE_TEST_SUITE_P(
    RawAndBroken, DecodeHeaderTextTable,
    testing::Values(DecodeCase{"RawUtf8",
                               " Gr\xC3\xBC\xC3\x9F"
                               "e",
                               "Grüße"},
                    DecodeCase{"RawLatin1", "caf\xE9 cr\xE8me", "café crème"},
                    DecodeCase{"RawWindows1252", "\x93Hi\x94 \x80", "“Hi” €"},
                    // Bytes that are no UTF-8 and undefined in windows-1252 fall back to ISO-8859-1's C1
                    // controls, which are left out.
                    DecodeCase{"RawUndefinedIn1252",
                               "a\x81"
                               "b",
                               "ab"},
                    DecodeCase{"UnknownCharset", "=?x-no-such-charset?Q?abc?=", "abc"},
                    DecodeCase{"UnknownCharset8Bit", "=?x-no-such-charset?Q?caf=E9?=", "café"},
                    DecodeCase{"UnknownEncoding", "=?UTF-8?X?abc?=", "=?UTF-8?X?abc?="},
                    DecodeCase{"BrokenBase64KeepsTheGoodStart", "=?UTF-8?B?R3LDvMOfZSBhdX!!?=", "Grüße a"},
                    DecodeCase{"WordCutShort", "Hello =?UTF-8?Q?Gr=C3=BC", "Hello =?UTF-8?Q?Gr=C3=BC"},
                    DecodeCase{"CharacterCutShort", "=?UTF-8?Q?Gr=C3?=", "Gr?"},
                    DecodeCase{"EmptyWord",
                               "=?UTF-8?B?"
                               "?= x",
                               "x"}),
    [](const auto& info) { return info.param.name; });

// Each tab and each encoded CR or LF becomes one blank, so CR LF gives two. ESC, other C0
// controls, DEL, C1 controls and NUL are removed, leaving their printable followers such as
// "[31m". Blanks at the ends are trimmed even when they come from encoded underscores.
INSTANTIATE_TEST_SUITE_P(ControlCharacters, DecodeHeaderTextTable,
                         testing::Values(DecodeCase{"TabsBecomeBlanks", "a\tb", "a b"},
                                         DecodeCase{"RawControlsGo", "a\x01\x1B[31mb\x7F", "a[31mb"},
                                         DecodeCase{"EncodedEscapeGoes", "=?UTF-8?Q?=1B[31mred?=", "[31mred"},
                                         DecodeCase{"EncodedLineBreaksBecomeBlanks",
                                                    "=?UTF-8?Q?one=0D=0Atwo?=", "one  two"},
                                         DecodeCase{"EncodedC1Goes", "=?UTF-8?B?YcKFYg==?=", "ab"},
                                         DecodeCase{"NulByte", std::string("a\0b", 3), "ab"},
                                         DecodeCase{"OnlyBlanksAndControls", " \t\x01 ", ""},
                                         DecodeCase{"EncodedBlanksAtTheEndsAreTrimmed", "=?UTF-8?Q?__x__?=", "x"}),
                         [](const auto& info) { return info.param.name; });

namespace {

// rawFrom and rawSubject are what TSummary keeps: only the exact-case "From:" and "Subject:"
// fields, the body with its leading blank, and no continuation lines.
struct HeaderCase {
    const char* name;
    std::vector<std::string> lines;   // as they arrive, line ends included
    std::string rawFrom, rawSubject;  // what the exact-case rules give, unchanged
    std::string from, subject;        // what a person reads
};

// Clears first, then ends the header with a blank line and the response with ".", in that order,
// as a header reply arrives.
TSummary Parse(const std::vector<std::string>& lines)
{
    TSummary summary;
    summary.ClearHeader();
    for (const auto& line : lines)
        summary.AddHeaderLine(line);
    summary.AddHeaderLine("\r\n");
    summary.AddHeaderLine(".\r\n");
    return summary;
}

}  // namespace

class HeaderDisplayTable : public testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderDisplayTable, DisplayTextBesideTheUnchangedRuleValues)
{
    const TSummary s = Parse(GetParam().lines);
    EXPECT_EQ(s.From, GetParam().rawFrom);
    EXPECT_EQ(s.Subject, GetParam().rawSubject);
    EXPECT_EQ(HeaderDisplayText(s.Header, "From"), GetParam().from);
    EXPECT_EQ(HeaderDisplayText(s.Header, "Subject"), GetParam().subject);
}

// Only the display lookup finds lower-case names, capitals and a blank before the colon. It joins
// a fold with one blank and removes ESC and BEL. When the last Subject is lower case, the
// exact-case value keeps the first and the display takes the second. "..From" and names that
// merely contain From or Subject match neither rule.
INSTANTIATE_TEST_SUITE_P(
    Table, HeaderDisplayTable,
    testing::Values(
        HeaderCase{"Encoded",
                   {"From: =?ISO-8859-1?Q?J=FCrgen_M=FCller?= <j@example.org>\r\n",
                    "Subject: =?UTF-8?B?R3LDvMOfZSBhdXMgQmVybGlu?=\r\n"},
                   " =?ISO-8859-1?Q?J=FCrgen_M=FCller?= <j@example.org>",
                   " =?UTF-8?B?R3LDvMOfZSBhdXMgQmVybGlu?=",
                   "Jürgen Müller <j@example.org>",
                   "Grüße aus Berlin"},
        HeaderCase{"LowerCaseNames",
                   {"from: cron daemon <root@example.com>\r\n", "subject: nightly build finished\r\n"},
                   "",
                   "",
                   "cron daemon <root@example.com>",
                   "nightly build finished"},
        HeaderCase{
            "CapitalsAndBlankBeforeColon", {"FROM: Ann <a@x>\r\n", "SUBJECT : Hi\r\n"}, "", "", "Ann <a@x>", "Hi"},
        HeaderCase{"FoldedWithSpaceAndTab",
                   {"From: \"Ramirez, Alejandro\"\r\n", "\t<alejandro@example.com>\r\n",
                    "Subject: Re: Quarterly report: the numbers\r\n", " for April, May and June\r\n",
                    "To: demo@localhost\r\n"},
                   " \"Ramirez, Alejandro\"",
                   " Re: Quarterly report: the numbers",
                   "\"Ramirez, Alejandro\" <alejandro@example.com>",
                   "Re: Quarterly report: the numbers for April, May and June"},
        HeaderCase{"FoldedEncodedWords",
                   {"Subject: =?UTF-8?Q?Gr=C3=BC?=\r\n", " =?UTF-8?Q?=C3=9Fe?=\r\n"},
                   "",
                   " =?UTF-8?Q?Gr=C3=BC?=",
                   "",
                   "Grüße"},
        // The last of two fields wins, as in the exact-case rules.
        HeaderCase{"TwoSubjects",
                   {"Subject: first\r\n", "From: a@x\r\n", "Subject: second\r\n", "\tcontinued\r\n"},
                   " a@x",
                   " second",
                   "a@x",
                   "second continued"},
        HeaderCase{
            "TwoSubjectsLastInLowerCase", {"Subject: first\r\n", "subject: second\r\n"}, "", " first", "", "second"},
        HeaderCase{"SimilarNamesDoNotCount",
                   {"X-From: x\r\n", "Subject-Extra: y\r\n", "Resent-From: z\r\n", "From x Tue Jun 3\r\n"},
                   "",
                   "",
                   "",
                   ""},
        // A continuation belongs to the field above it only.
        HeaderCase{"ContinuationOfAnotherField",
                   {"Subject: s\r\n", "Received: by host\r\n", " for <demo@localhost>\r\n"},
                   "",
                   " s",
                   "",
                   "s"},
        HeaderCase{"LeadingContinuationIsIgnored", {" stray\r\n", "Subject: s\r\n"}, "", " s", "", "s"},
        HeaderCase{"EmptySubject", {"Subject:\r\n"}, "", "", "", ""},
        HeaderCase{"ByteStuffedLine", {"..From: dotted\r\n", "Subject: s\r\n"}, "", " s", "", "s"},
        HeaderCase{"Raw8Bit",
                   {"From: Zo\xC3\xAB <z@x>\r\n", "Subject: caf\xE9\r\n"},
                   " Zo\xC3\xAB <z@x>",
                   " caf\xE9",
                   "Zoë <z@x>",
                   "café"},
        HeaderCase{"EscapeSequenceInSubject",
                   {"Subject: \x1B]0;owned\x07 hi\r\n"},
                   "",
                   " \x1B]0;owned\x07 hi",
                   "",
                   "]0;owned hi"}),
    [](const auto& info) { return info.param.name; });

// The lines are stored without line ends. Both the first empty line and a lone "." end the header,
// and fields after either are not read.
TEST(HeaderDisplay, FieldsAfterTheEndOfTheHeaderAreNotRead)
{
    TExStringList header;
    header.Add("From: a@x");
    header.Add("");
    header.Add("Subject: body line");
    header.Add(".");
    EXPECT_EQ(HeaderDisplayText(header, "From"), "a@x");
    EXPECT_EQ(HeaderDisplayText(header, "Subject"), "");

    TExStringList cutShort;  // no empty line: the "." of the response ends it
    cutShort.Add("Subject: s");
    cutShort.Add(".");
    cutShort.Add("From: never");
    EXPECT_EQ(HeaderDisplayText(cutShort, "Subject"), "s");
    EXPECT_EQ(HeaderDisplayText(cutShort, "From"), "");
}

// Field names match in any letter case. The body keeps its own leading blanks and the fold's tab
// and blank as they stand.
TEST(HeaderDisplay, UnfoldedFieldKeepsTheBlanksOfTheFold)
{
    TExStringList header;
    header.Add("Subject:  a");
    header.Add("\t b");
    EXPECT_EQ(UnfoldedField(header, "subject"), "  a\t b");
}

// Returns each matching body in order, with its continuations. A blank before the colon is
// allowed, but "Sub", "Subjects" and "X-Subject" are other fields. "..Subject" matches only
// ".Subject", so stuffed dots are not removed here.
TEST(HeaderDisplay, UnfoldedFieldsFindEveryFieldOfTheNameAndOnlyIt)
{
    TExStringList header;
    for (const char* line : {"Received: one", "\tfolded", "SUBJECT : first", " folded", "Sub: not it", "Subjects: no",
                             "X-Subject: no", "subject:second", "Other: x", " folded into Other", "..Subject: stuffed"})
        header.Add(line);
    EXPECT_EQ(UnfoldedFields(header, "Subject"), (std::vector<std::string>{" first folded", "second"}));
    EXPECT_EQ(UnfoldedFields(header, "received"), (std::vector<std::string>{" one\tfolded"}));
    EXPECT_EQ(UnfoldedFields(header, ".Subject"), (std::vector<std::string>{" stuffed"}));
    EXPECT_TRUE(UnfoldedFields(header, "Reply-To").empty());
}

// 2000 adjacent words, with the blanks between them dropped. Comparing with EXPECT_TRUE avoids
// printing two very long strings on failure.
TEST(HeaderDisplay, LongSubjectIsDecodedWhole)
{
    std::string raw;
    std::string expected;
    for (int i = 0; i < 2000; ++i) {
        raw += " =?UTF-8?B?w7w=?=";  // "ü", adjacent words all joined
        expected += "ü";
    }
    const std::string shown = DecodeHeaderText(raw);
    EXPECT_EQ(shown.size(), expected.size());
    // The size is checked first so that a mismatch also reports the two lengths.
    EXPECT_TRUE(shown == expected);
}

// Four threads each decode the same two-charset text 200 times. Each thread writes only its own
// element of results, so the only thing shared is the decoding itself.
TEST(HeaderDisplay, DecodingFromSeveralThreadsAtOnce)
{
    std::vector<std::thread> threads;
    std::vector<std::string> results(4);
    for (size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&results, t] {
            for (int i = 0; i < 200; ++i)
                results[t] = DecodeHeaderText("=?KOI8-R?B?8NLJ18XULCDNydI=?= =?ISO-8859-2?Q?=A3=F3d=BC?=");
        });
    for (auto& thread : threads)
        thread.join();
    for (const auto& result : results)
        EXPECT_EQ(result, "Привет, мирŁódź");
}

// Plain text keeps its blanks, tabs and controls, untrimmed. Only the blanks between two adjacent
// encoded words go; those between a word and text stay.
TEST(HeaderDisplay, DecodeHeaderWordsKeepsBlanksAndControlsOfPlainText)
{
    const struct {
        std::string raw, decoded;
    } cases[] = {
        {"  two  blanks\tand a tab ", "  two  blanks\tand a tab "},
        {"a =?UTF-8?Q?b?= c", "a b c"},
        {"=?UTF-8?Q?a?=  =?UTF-8?Q?b?=", "ab"},
        {"bell\x07", "bell\x07"},  // control characters stay, for the warnings to find
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeHeaderWords(c.raw), c.decoded) << c.raw;
}
