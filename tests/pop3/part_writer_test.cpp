// TPartWriter: a part decoded line by line as it arrives gives exactly the bytes that the
// stream decoders give for the whole part text afterwards (each line followed by CR LF), for
// every encoding, with lines cut at the decoders' 200-byte pieces and CRs in awkward places.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pop3/part_writer.h"
#include "pop3/quoted_printable.h"
#include "pop3/uu_processor.h"

using namespace skywren;

namespace {

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// What the part's file was when the whole part was decoded from a file after it arrived.
std::string DecodedAfterwards(TPartEncoding encoding, const std::vector<std::string>& lines)
{
    const std::string text = Joined(lines);
    if (encoding == TPartEncoding::AsIs)
        return text;
    TStringStream in(text);
    TMemoryStream out;
    if (encoding == TPartEncoding::QuotedPrintable) {
        DecodeQuotedPrintable(in, out);
    } else {
        TNMUUProcessor decoder;
        decoder.Method = encoding == TPartEncoding::Uuencode ? uuCode : uuMime;
        decoder.InputStream = &in;
        decoder.OutputStream = &out;
        decoder.Decode();
    }
    return out.DataString();
}

std::string DecodedOnTheWay(TPartEncoding encoding, const std::vector<std::string>& lines,
                            std::int64_t* received = nullptr)
{
    TMemoryStream out;
    TPartWriter writer(out, encoding);
    for (const std::string& line : lines)
        writer.Line(line);
    writer.Finish();
    if (received != nullptr)
        *received = writer.ReceivedBytes();
    return out.DataString();
}

const char* Name(TPartEncoding encoding)
{
    switch (encoding) {
    case TPartEncoding::AsIs:
        return "as is";
    case TPartEncoding::Base64:
        return "base64";
    case TPartEncoding::QuotedPrintable:
        return "quoted-printable";
    case TPartEncoding::Uuencode:
        return "uuencode";
    }
    return "?";
}

struct LinesCase {
    const char* name;
    TPartEncoding encoding;
    std::vector<std::string> lines;
    std::string file;
};

class PartLines : public testing::TestWithParam<LinesCase> {};

TEST_P(PartLines, DecodeAsTheWholePartDoes)
{
    const LinesCase& c = GetParam();
    std::int64_t received = 0;
    const std::string onTheWay = DecodedOnTheWay(c.encoding, c.lines, &received);
    EXPECT_EQ(onTheWay, DecodedAfterwards(c.encoding, c.lines));
    EXPECT_EQ(onTheWay, c.file);
    EXPECT_EQ(received, static_cast<std::int64_t>(Joined(c.lines).size()));
}

const std::string k64(64, 'Q');  // 48 bytes of 0x41 0x04 0x10 ...

INSTANTIATE_TEST_SUITE_P(
    Table, PartLines,
    testing::Values(LinesCase{"AsIs", TPartEncoding::AsIs, {"one", "", "tw\ro"}, "one\r\n\r\ntw\ro\r\n"},
                    LinesCase{"Base64", TPartEncoding::Base64, {"YWJj", "ZGVm"}, "abcdef"},
                    // The pad ends the data: the lines after it are not decoded.
                    LinesCase{"Base64EndsAtThePad", TPartEncoding::Base64, {"YWI=", "ZGVm"}, "ab"},
                    // A line of 200 characters and more is decoded in pieces of 200, as the file was read.
                    LinesCase{"Base64LongLine",
                              TPartEncoding::Base64,
                              {std::string(204, 'Q')},
                              DecodedAfterwards(TPartEncoding::Base64, {std::string(204, 'Q')})},
                    LinesCase{"QuotedPrintableSoftBreak",
                              TPartEncoding::QuotedPrintable,
                              {"caf=", "=C3=A9 ", "x"},
                              "caf\xC3\xA9\r\nx\r\n"},
                    LinesCase{
                        "Uuencode", TPartEncoding::Uuencode, {"begin 644 f.bin", "#86)C", "`", "end", "#86)C"}, "abc"},
                    // A zero-count line passes over the line after it.
                    LinesCase{"UuencodeZeroCount", TPartEncoding::Uuencode, {"`xx", "#86)C", "#86)C"}, "abc"}),
    [](const auto& info) { return info.param.name; });

// Lines of every length around the 200-byte pieces, from the characters that steer the
// decoders (the alphabet, pads, CR inside a line, blanks, the uuencode words), in many
// random mixes: decoding on the way never differs from decoding afterwards.
TEST(PartWriter, RandomPartsDecodeAsTheWholePartDoes)
{
    const std::vector<std::size_t> lengths{0,   1,   2,   3,   4,   5,   60,  76,  197, 198,
                                           199, 200, 201, 202, 203, 399, 400, 401, 402};
    const std::string alphabet = "QUJDRGVm+/09az=\r \t-`#!\"end begin ";
    std::mt19937 random(20261213);
    for (const TPartEncoding encoding :
         {TPartEncoding::Base64, TPartEncoding::Uuencode, TPartEncoding::QuotedPrintable, TPartEncoding::AsIs}) {
        for (int round = 0; round < 400; ++round) {
            std::vector<std::string> lines(random() % 8);
            for (std::string& line : lines) {
                const std::size_t length = random() % 3 == 0 ? random() % 450 : lengths[random() % lengths.size()];
                for (std::size_t i = 0; i < length; ++i)
                    line += random() % 4 == 0 ? alphabet[random() % alphabet.size()] : "QUJD"[random() % 4];
                if (random() % 10 == 0)
                    line = random() % 2 == 0 ? "end" : "begin 644 x";
            }
            ASSERT_EQ(DecodedOnTheWay(encoding, lines), DecodedAfterwards(encoding, lines))
                << Name(encoding) << ", round " << round;
        }
    }
}

}  // namespace
