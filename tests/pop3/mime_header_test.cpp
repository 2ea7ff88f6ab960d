// The MIME header fields a split needs: parameters in all their forms, the boundary, a part's
// file name and transfer encoding.

#include "fakes/scripted_peer.h"
#include "pop3/mime_header.h"

#include <gtest/gtest.h>

using namespace skywren;

namespace {

// Feeds the lines to AddLine in order, as they would come from a message, so continuation lines
// fold onto the field before them.
TMimeFields Fields(std::initializer_list<std::string> lines)
{
    TMimeFields fields;
    for (const std::string& line : lines)
        fields.AddLine(line);
    return fields;
}

struct ParameterCase {
    const char* name;
    std::string field;
    std::string parameter;
    std::optional<std::string> value;  // nullopt: absent
    // Expected charset as reported, lower-cased: "UTF-8''" comes back as "utf-8".
    std::string charset;
};

class Parameter : public testing::TestWithParam<ParameterCase> {};

// Quoted values end at the closing quote, so blanks and ';' inside them stay; a backslash escapes
// only a quote or a backslash and is kept before anything else, as in the Windows path; an
// unclosed quote runs to the end of the field; a name without '=' is passed over.
TEST_P(Parameter, IsReadAsTheFieldGivesIt)
{
    const ParameterCase& c = GetParam();
    // The field is given as its raw value, and the parameter name matches in any case.
    const std::optional<TMimeParameter> found = MimeParameter(c.field, c.parameter);
    ASSERT_EQ(found.has_value(), c.value.has_value());
    if (found) {
        EXPECT_EQ(test::Escaped(found->Value), test::Escaped(*c.value));
        EXPECT_EQ(found->Charset, c.charset);
    }
}

// Numbered sections are joined by number, not by their order in the field, and the join stops at
// the first missing number; without a section 0 they are ignored and the plain parameter counts;
// an extended value beats a plain one even when it comes later; broken percent escapes stay as
// written; text before the first ';' is the type, never a parameter.
INSTANTIATE_TEST_SUITE_P(
    Table, Parameter,
    testing::Values(
        ParameterCase{"Quoted", " multipart/mixed; boundary=\"b 1;x\"", "boundary", "b 1;x", ""},
        ParameterCase{"Token", "multipart/mixed;boundary=b1", "boundary", "b1", ""},
        ParameterCase{"AnyCase", "multipart/mixed; BOUNDARY=b1", "Boundary", "b1", ""},
        ParameterCase{"BlanksAroundTheEquals", "text/plain; name = \"a.txt\" ; x=1", "name", "a.txt", ""},
        ParameterCase{"UnquotedWithBlanks", "text/plain; name=my file.txt", "name", "my file.txt", ""},
        ParameterCase{"Escapes", R"(a; name="say \"hi\" \\ now")", "name", R"(say "hi" \ now)", ""},
        ParameterCase{"WindowsPathStaysAsSent", R"(a; name="C:\temp\a.doc")", "name", R"(C:\temp\a.doc)", ""},
        ParameterCase{"QuoteNeverClosed", "multipart/mixed; boundary=\"cut", "boundary", "cut", ""},
        ParameterCase{"Missing", "multipart/mixed; charset=x", "boundary", std::nullopt, ""},
        ParameterCase{"OnlyTheType", "multipart/mixed", "boundary", std::nullopt, ""},
        ParameterCase{"NotInTheType", "boundary=x/y; a=b", "boundary", std::nullopt, ""},
        ParameterCase{"NameIsNotFilename", "a; filename=\"f\"", "name", std::nullopt, ""},
        ParameterCase{"EmptyValue", "a; name=\"\"", "name", "", ""},
        ParameterCase{"WithoutEquals", "a; name; name=x", "name", "x", ""},
        ParameterCase{"ExtendedValue", "a; filename*=UTF-8''%E2%82%AC%20rate.txt", "filename", "\xE2\x82\xAC rate.txt",
                      "utf-8"},
        ParameterCase{"ExtendedWithLanguage", "a; name*=iso-8859-1'fr'caf%E9", "name", "caf\xE9", "iso-8859-1"},
        ParameterCase{"ExtendedWithoutCharset", "a; name*=''a%2Fb", "name", "a/b", ""},
        ParameterCase{"ExtendedWithoutApostrophes", "a; name*=a%41", "name", "aA", ""},
        ParameterCase{"BrokenPercent", "a; name*=''%4%ZZ%", "name", "%4%ZZ%", ""},
        ParameterCase{"ExtendedBeatsPlain", "a; name=\"fallback.txt\"; name*=utf-8''real.txt", "name", "real.txt",
                      "utf-8"},
        ParameterCase{"Continuations", "a; name*1=\"def\"; name*0=\"abc\"; name*2=ghi", "name", "abcdefghi", ""},
        ParameterCase{"ExtendedContinuations", "a; name*0*=utf-8''caf%C3%A9; name*1*=%20au; name*2=\" lait.txt\"",
                      "name", "caf\xC3\xA9 au lait.txt", "utf-8"},
        ParameterCase{"ContinuationsUpToAGap", "a; name*0=a; name*1=b; name*3=d", "name", "ab", ""},
        ParameterCase{"ContinuationsWithoutTheFirst", "a; name*1=b; name=plain", "name", "plain", ""},
        ParameterCase{"BoundaryContinued", "multipart/mixed; boundary*0=\"--=_a\"; boundary*1=\"b\"", "boundary",
                      "--=_ab", ""},
        ParameterCase{"BoundaryExtended", "multipart/mixed; boundary*=us-ascii'en'%3D_b%3D", "boundary",
                      "=_b=", "us-ascii"},
        ParameterCase{"HugeSectionNumber", "a; name*99999=x", "name", std::nullopt, ""}),
    [](const auto& info) { return info.param.name; });

// Continuation lines are appended with their leading blanks, the field name matches in any case
// even with a blank before the colon, a repeated field keeps only its last value, and an unrelated
// field's continuation attaches to nothing kept.
TEST(MimeFields, UnfoldsTheThreeFieldsAndKeepsTheLastOfEach)
{
    const TMimeFields fields = Fields({"Content-Type: text/plain;", "\tname=\"a.txt\"", "X-Other: y", " continued",
                                       "content-transfer-encoding :", " BASE64", "Content-Disposition: inline",
                                       "Content-Disposition: attachment;", "  filename=\"b.txt\""});
    EXPECT_EQ(fields.ContentType(), " text/plain;\tname=\"a.txt\"");
    EXPECT_EQ(fields.TransferEncoding(), " BASE64");
    EXPECT_EQ(fields.ContentDisposition(), " attachment;  filename=\"b.txt\"");
    // The file name comes from the last Content-Disposition, not the inline one before it.
    EXPECT_EQ(MimeFileName(fields), "b.txt");
    EXPECT_EQ(PartEncoding(fields), TPartEncoding::Base64);
}

struct NameCase {
    const char* name;
    std::vector<std::string> lines;
    std::string file;
};

class FileName : public testing::TestWithParam<NameCase> {};

// What comes back is not yet a safe name: CleanAttachmentName takes it from here.
TEST_P(FileName, IsDecodedFromWhateverFormItCameIn)
{
    TMimeFields fields;
    for (const std::string& line : GetParam().lines)
        fields.AddLine(line);
    // Non-ASCII bytes make up most of these cases, so both sides go through test::Escaped before
    // they are compared.
    EXPECT_EQ(test::Escaped(MimeFileName(fields)), test::Escaped(GetParam().file));
}

// Disposition filename wins over type name, and an empty filename counts as none. "name=" in
// Subject is never read. Bare 8-bit bytes stay as sent, but RFC 2231 values come out in UTF-8:
// Latin-1 %E9 becomes C3 A9, bytes under an unknown charset pass through, and invalid UTF-8 comes
// out as if it were Latin-1. RFC 2047 encoded words are decoded even when unquoted, and words
// split across a fold are joined without the blank between them.
INSTANTIATE_TEST_SUITE_P(
    Table, FileName,
    testing::Values(
        NameCase{"DispositionFirst",
                 {"Content-Type: a/b; name=\"t.bin\"", "Content-Disposition: x; filename=f.bin"},
                 "f.bin"},
        NameCase{"TypeWhenTheDispositionHasNone",
                 {"Content-Type: a/b; name=\"t.bin\"", "Content-Disposition: inline"},
                 "t.bin"},
        NameCase{"TypeWhenTheDispositionsIsEmpty",
                 {"Content-Type: a/b; name=\"t.bin\"", "Content-Disposition: attachment; filename=\"\""},
                 "t.bin"},
        NameCase{"None", {"Content-Type: text/plain", "Subject: name=\"not.me\""}, ""},
        NameCase{"PlainBytesStay", {"Content-Disposition: attachment; filename=\"caf\xE9.txt\""}, "caf\xE9.txt"},
        NameCase{
            "Rfc2231Latin1", {"Content-Disposition: attachment; filename*=iso-8859-1''caf%E9.txt"}, "caf\xC3\xA9.txt"},
        NameCase{"Rfc2231UnknownCharset",
                 {"Content-Disposition: attachment; filename*=x-nonesuch''caf%C3%A9.txt"},
                 "caf\xC3\xA9.txt"},
        NameCase{"Rfc2231BadUtf8", {"Content-Disposition: attachment; filename*=utf-8''caf%E9.txt"}, "caf\xC3\xA9.txt"},
        NameCase{
            "Rfc2047B", {"Content-Type: application/pdf; name=\"=?UTF-8?B?w6l0w6kucGRm?=\""}, "\xC3\xA9t\xC3\xA9.pdf"},
        NameCase{
            "Rfc2047QFolded",
            {"Content-Disposition: attachment;", " filename=\"=?iso-8859-1?Q?r=E9sum=E9?=", " =?iso-8859-1?Q?.doc?=\""},
            "r\xC3\xA9sum\xC3\xA9.doc"},
        NameCase{"Rfc2047Unquoted", {"Content-Type: a/b; name==?utf-8?Q?a=2Fb.txt?="}, "a/b.txt"}),
    [](const auto& info) { return info.param.name; });

struct EncodingCase {
    const char* name;
    std::string value;
    TPartEncoding encoding;
};

class Encoding : public testing::TestWithParam<EncodingCase> {};

TEST_P(Encoding, ComesFromTheFieldsFirstWord)
{
    TMimeFields fields;
    // An empty value means no Content-Transfer-Encoding field at all, giving the Absent row.
    if (!GetParam().value.empty())
        fields.AddLine("Content-Transfer-Encoding:" + GetParam().value);
    // Only the first word counts, in any case: surrounding blanks and a comment in parentheses are
    // ignored, "x-uue" and "x-uuencode" both mean uuencode, and a word that only contains "base64"
    // falls back to AsIs like 7bit and binary.
    EXPECT_EQ(PartEncoding(fields), GetParam().encoding);
}

INSTANTIATE_TEST_SUITE_P(Table, Encoding,
                         testing::Values(EncodingCase{"Absent", "", TPartEncoding::AsIs},
                                         EncodingCase{"Base64", " base64", TPartEncoding::Base64},
                                         EncodingCase{"Base64Capitals", " BASE64 ", TPartEncoding::Base64},
                                         EncodingCase{"Base64Comment", " base64(x)", TPartEncoding::Base64},
                                         EncodingCase{"QuotedPrintable", " Quoted-Printable",
                                                      TPartEncoding::QuotedPrintable},
                                         EncodingCase{"XUuencode", " x-uuencode", TPartEncoding::Uuencode},
                                         EncodingCase{"XUuencodeCapitals", " X-UUENCODE", TPartEncoding::Uuencode},
                                         EncodingCase{"XUue", " x-uue", TPartEncoding::Uuencode},
                                         EncodingCase{"SevenBit", " 7bit", TPartEncoding::AsIs},
                                         EncodingCase{"Binary", " binary", TPartEncoding::AsIs},
                                         EncodingCase{"Base64Inside", " not-base64", TPartEncoding::AsIs}),
                         [](const auto& info) { return info.param.name; });

TEST(MimeToken, IsTheFirstWordInLowerCase)
{
    // Leading blanks and tabs are skipped, the word ends at ';', and it comes back in lower case;
    // an empty field gives an empty token.
    EXPECT_EQ(MimeToken(" Multipart/Mixed; boundary=x"), "multipart/mixed");
    EXPECT_EQ(MimeToken("\t multipart/alternative"), "multipart/alternative");
    EXPECT_EQ(MimeToken(""), "");
}

}  // namespace
