// Quoted-printable decoding of attachment parts: escapes, soft line breaks, the transport's
// trailing blanks, and lines of any length across the decoder's reads.

#include "fakes/scripted_peer.h"
#include "pop3/quoted_printable.h"

#include <gtest/gtest.h>

using namespace skywren;

namespace {

std::string Decoded(const std::string& encoded)
{
    TStringStream in(encoded);
    TMemoryStream out;
    DecodeQuotedPrintable(in, out);
    return out.DataString();
}

struct QpCase {
    const char* name;
    std::string encoded;
    std::string decoded;
};

class QuotedPrintable : public testing::TestWithParam<QpCase> {};

TEST_P(QuotedPrintable, Decodes)
{
    EXPECT_EQ(test::Escaped(Decoded(GetParam().encoded)), test::Escaped(GetParam().decoded));
}

INSTANTIATE_TEST_SUITE_P(
    Table, QuotedPrintable,
    testing::Values(QpCase{"Empty", "", ""}, QpCase{"PlainLines", "a\r\nb\r\n", "a\r\nb\r\n"},
                    QpCase{"LoneLfBecomesCrLf", "a\nb\n", "a\r\nb\r\n"},
                    QpCase{"Escapes", "=41=42=0D=0A=00=FF=e9\r\n", std::string("AB\r\n\0\xFF\xE9\r\n", 9)},
                    QpCase{"SoftBreak", "long=\r\nline\r\n", "longline\r\n"},
                    QpCase{"SoftBreakWithBlanksAfterIt", "long=  \t\r\nline\r\n", "longline\r\n"},
                    QpCase{"TrailingBlanksAreTheTransports", "a b  \t\r\n", "a b\r\n"},
                    QpCase{"EncodedTrailingBlankStays", "a=20\r\n", "a \r\n"},
                    QpCase{"BrokenEscapesStay", "=G1 =4 x= y=Z\r\n", "=G1 =4 x= y=Z\r\n"},
                    QpCase{"LastLineWithoutBreak", "a\r\nend", "a\r\nend"}, QpCase{"LastLineSoft", "end=", "end"}),
    [](const auto& info) { return info.param.name; });

// A line far longer than one read of the decoder, with escapes and the CR LF split across
// the reads, comes out whole.
TEST(QuotedPrintableLongLines, AreDecodedAcrossReads)
{
    std::string encoded;
    std::string expected;
    while (encoded.size() < 200000) {
        encoded += "abc=3D";
        expected += "abc=";
    }
    encoded += "=\r\n";  // a soft break: the next line goes on this one
    // The next line's CR is the last byte of a 64 KiB read, its LF the first of the next.
    const std::size_t pad = 65536 - encoded.size() % 65536 - 1;
    encoded += std::string(pad, 'x') + "\r\ny\r\n";
    expected += std::string(pad, 'x') + "\r\ny\r\n";
    EXPECT_TRUE(Decoded(encoded) == expected);
}

}  // namespace
