// TNMUUProcessor: base64 and uuencode decoding, line by line, from one stream to another.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>

#include <fstream>
#include <random>
#include <string>

#include "pop3/uu_processor.h"
#include "support/temp_environment.h"

using namespace skywren;

namespace {

// Wraps the input in a string stream, decodes it once into a fresh memory stream, and returns the
// bytes written. Both streams start at position 0.
std::string Decode(UUMethods method, const std::string& input)
{
    TStringStream in(input);
    TMemoryStream out;
    TNMUUProcessor decoder;
    decoder.Method = method;
    decoder.InputStream = &in;
    decoder.OutputStream = &out;
    decoder.Decode();
    return out.DataString();
}

// Qt encodes without line breaks, so the result is one unbroken line with padding. The raw view
// does not copy bytes, which lives for the whole expression.
std::string Base64(const std::string& bytes)
{
    return QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64().toStdString();
}

struct Case {
    const char* name;
    std::string input;
    std::string expected;
};

// Makes gtest print only the case name for a parameter, not the encoded and expected bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// --- base64 ---

class Base64Table : public ::testing::TestWithParam<Case> {};

TEST_P(Base64Table, DecodesLineByLine)
{
    EXPECT_EQ(Decode(uuMime, GetParam().input), GetParam().expected);
}

// A padded group gives its bytes, the rest of that line is still decoded, and decoding then ends:
// "YQ==YWJj" gives "aabc" and the next line is never used. Lines of one, two, four or five pads
// are skipped, but "===" or a line starting with "=" ends decoding. Partial groups at a line end
// give 1 or 2 bytes, and a lone last character gives none. A two-character line such as "YQ" is
// skipped entirely. Characters outside the alphabet are ignored inside a line.
INSTANTIATE_TEST_SUITE_P(
    Mime, Base64Table,
    ::testing::Values(Case{"AbcWithLineEnd", "YWJj\r\n", "abc"}, Case{"AbcLastLineWithoutLineEnd", "YWJj", "abc"},
                      Case{"AbcThenBlankLine", "YWJj\r\n\r\n", "abc"}, Case{"TwoLines", "YWJj\r\nZGVm\r\n", "abcdef"},
                      Case{"TwoLinesLastWithoutLineEnd", "YWJj\r\nZGVm", "abcdef"},
                      Case{"BareLineFeeds", "YWJj\nZGVm\n", "abcdef"},
                      Case{"DoublePadGivesOneByteAndEnds", "YWJjZA==\r\nZGVm\r\n", "abcd"},
                      Case{"SinglePadGivesTwoBytesAndEnds", "YWJjZGU=\r\nZGVm\r\n", "abcde"},
                      Case{"RestOfPaddedLineStillDecoded", "YQ==YWJj\r\nZGVm\r\n", "aabc"},
                      Case{"FourPadLineSkipped", "YWJj\r\n====\r\nZGVm\r\n", "abcdef"},
                      Case{"LongerPadLineSkipped", "YWJj\r\n=====\r\nZGVm\r\n", "abcdef"},
                      Case{"OnePadLineSkipped", "YWJj\r\n=\r\nZGVm\r\n", "abcdef"},
                      Case{"TwoPadLineSkipped", "YWJj\r\n==\r\nZGVm\r\n", "abcdef"},
                      Case{"LeadingPadEndsDecoding", "YWJj\r\n=ZGVm\r\nZGVm\r\n", "abc"},
                      Case{"ThreePadLineEndsDecoding", "YWJj\r\n===\r\nZGVm\r\n", "abc"},
                      Case{"BlankLinesBetween", "YWJj\r\n\r\n\r\nZGVm\r\n\r\n", "abcdef"},
                      Case{"ShortLinesSkipped", "YQ\r\nYWJj\r\n", "abc"},
                      Case{"LeadingOutsideCharactersSkipped", "  \tYWJj\r\n", "abc"},
                      Case{"OneCharacterLeftSkipsLine", "   Y\r\nYWJj\r\n", "abc"},
                      Case{"LeadingCarriageReturnEndsDecoding", "YWJj\r\n\rZGVm\r\nZGVm\r\n", "abc"},
                      Case{"OutsideCharactersInsideGroupIgnored", "YW Jj\r\nZG*V-m\r\n", "abcdef"},
                      Case{"GroupCutShortByLineEnd", "YWJjZA\r\nZGU\r\nZg==\r\n", "abcddef"},
                      Case{"LoneLastCharacterGivesNothing", "YWJjZ\r\nZGVm\r\n", "abcdef"},
                      Case{"PadAtGroupStartGivesNothing", "YWJj==\r\nZGVm\r\n", "abc"},
                      Case{"DataAfterPadInGroupNotWritten", "YQ=A\r\nZGVm\r\n", "a"}, Case{"EmptyInput", "", ""},
                      Case{"OnlyLineEnds", "\r\n\r\n\n", ""}));

TEST(Base64, LinesLongerThanTheLineBufferDecodeWhole)
{
    // The fixed seed makes the bytes the same on every run. Sizes 147 to 152 encode to 196, 200
    // and 204 characters, so the line straddles the 200-byte read, and 300 and 1000 need several
    // reads.
    std::mt19937 random(7);
    for (std::size_t size : {147u, 148u, 149u, 150u, 151u, 152u, 300u, 1000u}) {
        std::string bytes(size, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        const std::string encoded = Base64(bytes);
        // Each size is decoded both with a CR LF and as a last line with no line end.
        EXPECT_EQ(Decode(uuMime, encoded + "\r\n"), bytes) << size;
        EXPECT_EQ(Decode(uuMime, encoded), bytes) << size;
    }
}

TEST(Base64, LineOf199CharactersBeforeItsLineEnd)
{
    // 199 characters and CR LF: the 200-byte read ends on the CR.
    const std::string bytes(147, 'x');
    std::string encoded = Base64(bytes);  // 196 characters
    // Three leading blanks, which the decoder skips, make 199 characters. The CR is then the 200th
    // byte and the LF falls into the next read. The following "ZGVm" line must still give "def".
    encoded = "   " + encoded;
    ASSERT_EQ(encoded.size(), 199u);
    EXPECT_EQ(Decode(uuMime, encoded + "\r\nZGVm\r\n"), bytes + "def");
}

// --- uuencode ---

class UUTable : public ::testing::TestWithParam<Case> {};

TEST_P(UUTable, DecodesLineByLine)
{
    EXPECT_EQ(Decode(uuCode, GetParam().input), GetParam().expected);
}

// The table pairs this line with First45, the bytes 0 to 44.
const std::string kM45 = "M  $\" P0%!@<(\"0H+# T.#Q 1$A,4%187&!D:&QP='A\\@(2(C)\"4F)R@I*BLL";

std::string First45()
{
    std::string bytes;
    for (int i = 0; i < 45; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

// The first character gives the byte count. Trailing spaces or backticks pad the last group.
// "begin" lines and a lone space or backtick line give nothing, and "end" stops decoding. A
// zero-count line also drops the line after it, so of three "#86)C" lines around one only two give
// "abc". When the count exceeds the groups present, only those groups decode, as in "M86)C" giving
// "abc". A partial group gives what it holds: "$86)C86" gives "abca".
INSTANTIATE_TEST_SUITE_P(
    UU, UUTable,
    ::testing::Values(Case{"AbcWithLineEnd", "#86)C\r\n", "abc"}, Case{"AbcLastLineWithoutLineEnd", "#86)C", "abc"},
                      Case{"AbcThenBlankLine", "#86)C\r\n\r\n", "abc"},
                      Case{"BareLineFeeds", "#86)C\n#86)C\n", "abcabc"},
                      Case{"MLineGives45Bytes", kM45 + "\r\n", First45()}, Case{"CountOne", "!80  \r\n", "a"},
                      Case{"CountTwo", "\"86( \r\n", "ab"}, Case{"CountFour", "$86)C9   \r\n", "abcd"},
                      Case{"CountFiveBacktickPadding", "%86)C9&4`\r\n", "abcde"},
                      Case{"FramedWithSpaces", "begin 644 abc.txt\r\n#86)C\r\n \r\nend\r\n", "abc"},
                      Case{"FramedWithBackticks", "begin 644 abc.txt\r\n#86)C\r\n`\r\nend\r\n", "abc"},
                      Case{"EndLineEndsDecoding", "#86)C\r\nend\r\n#86)C\r\n", "abc"},
                      Case{"ZeroCountLineDiscardsNextLine", "#86)C\r\n`  \r\n#86)C\r\n#86)C\r\n", "abcabc"},
                      Case{"ZeroCountLineAtEnd", "#86)C\r\n```", "abc"},
                      Case{"ShortLinesSkipped", "!8\r\n#86)C\r\n", "abc"},
                      Case{"CountLargerThanLine", "M86)C\r\n#86)C\r\n", "abcabc"},
                      Case{"GroupCutShortByLineEnd", "$86)C86\r\n", "abca"},
                      Case{"CountOnlyLine", "M\r\n#86)C\r\n", "abc"}, Case{"EmptyInput", "", ""}));

TEST(UU, OverlongLinesNeverSpillIntoTheNextLine)
{
    // Only the first 200 bytes of an overlong line are decoded; its rest is discarded.
    const std::string longData = "M" + std::string(300, 'A') + "\r\n";
    const std::string out = Decode(uuCode, longData + "#86)C\r\n");
    // The count 'M' limits the output to 45 bytes though 300 characters follow. The next line's 3
    // bytes come directly after those 45.
    EXPECT_EQ(out.size(), 45u + 3u);
    EXPECT_EQ(out.substr(45), "abc");

    const std::string longBegin = "begin 644 " + std::string(300, 'n') + "\r\n";
    // The 300-character tail of a long begin line must not be taken as a data line.
    EXPECT_EQ(Decode(uuCode, longBegin + "#86)C\r\n"), "abc");
}

TEST(UU, CharactersOutsideThePrintableRangeDecodeModulo64)
{
    // 0xC3 - 32 = 163 = 35 (mod 64) = "C"; 0x16 - 32 = -10 = 54 (mod 64) = "V".
    EXPECT_EQ(Decode(uuCode, "#86)\xC3\r\n"), Decode(uuCode, "#86)C\r\n"));
    // The shift by 32 is taken modulo 64, so a control character below the space decodes too.
    EXPECT_EQ(Decode(uuCode, "#86)\x16\r\n"), Decode(uuCode, "#86)V\r\n"));
}

// --- both ---

TEST(Decoder, RaisesItsEventsAroundTheDecoding)
{
    // Checks that the default Method is uuMime. Even with empty input, both events fire once each,
    // begin before end, with the decoder as sender.
    for (UUMethods method : {uuMime, uuCode}) {
        TStringStream in("");
        TMemoryStream out;
        TNMUUProcessor decoder;
        EXPECT_EQ(decoder.Method, uuMime);
        decoder.Method = method;
        decoder.InputStream = &in;
        decoder.OutputStream = &out;
        std::string log;
        decoder.OnBeginDecode = [&](TNMUUProcessor* sender) {
            EXPECT_EQ(sender, &decoder);
            log += "begin;";
        };
        decoder.OnEndDecode = [&](TNMUUProcessor* sender) {
            EXPECT_EQ(sender, &decoder);
            log += "end;";
        };
        decoder.Decode();
        EXPECT_EQ(log, "begin;end;");
    }
}

TEST(Decoder, ReadsFromTheInputPositionAndWritesAtTheOutputPosition)
{
    TStringStream in("header line\r\nYWJj\r\n");
    // Position 13 skips "header line" and its CR LF, so only "YWJj" is decoded.
    in.SetPosition(13);
    TStringStream out("0123456789");
    out.SetPosition(4);
    TNMUUProcessor decoder;
    decoder.InputStream = &in;
    decoder.OutputStream = &out;
    decoder.Decode();
    // Output goes in at position 4 and overwrites "456". The stream is neither truncated nor
    // appended to, so "789" survives.
    EXPECT_EQ(out.DataString(), "0123abc789");
    EXPECT_EQ(in.Position(), in.Size());
}

TEST(Decoder, StopsReadingAtAPadOrEndLine)
{
    // The first line, with its CR LF, is 6 bytes.
    TStringStream in("YQ==\r\nrest\r\n");
    TMemoryStream out;
    TNMUUProcessor decoder;
    decoder.InputStream = &in;
    decoder.OutputStream = &out;
    decoder.Decode();
    EXPECT_EQ(in.Position(), 6);  // the line after the pad is left unread

    TStringStream uu("#86)C\r\nend\r\nrest\r\n");
    decoder.Method = uuCode;
    decoder.InputStream = &uu;
    decoder.Decode();
    // "#86)C\r\n" and "end\r\n" are 7 and 5 bytes, so the end line itself is consumed but nothing
    // after it.
    EXPECT_EQ(uu.Position(), 12);
}

TEST(Decoder, StreamErrorsPassThroughWithoutTheEndEvent)
{
    test::ScopedWorkDir dir;
    const std::string name = dir.File("out.bin").toStdString();
    {
        TFileStream create(name, TFileMode::fmCreate);
    }
    TFileStream readOnly(name, TFileMode::fmOpenRead);
    TStringStream in("YWJj\r\n");
    TNMUUProcessor decoder;
    decoder.InputStream = &in;
    decoder.OutputStream = &readOnly;
    bool ended = false;
    decoder.OnEndDecode = [&](TNMUUProcessor*) { ended = true; };
    // The write to a read-only file raises EInOutError, which leaves Decode unchanged and skips
    // OnEndDecode.
    EXPECT_THROW(decoder.Decode(), EInOutError);
    EXPECT_FALSE(ended);
}

TEST(Decoder, MissingStreamIsAnError)
{
    TNMUUProcessor decoder;
    bool begun = false;
    decoder.OnBeginDecode = [&](TNMUUProcessor*) { begun = true; };
    // With neither stream set, Decode raises before OnBeginDecode runs.
    EXPECT_THROW(decoder.Decode(), Exception);
    EXPECT_FALSE(begun);
}

// --- a megabyte encoded by Python's own modules, decoded back from file to file ---

class PythonRoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skips the whole suite when no python3 is on the path. The random megabyte is then
        // written to a file for Python to encode.
        if (QStandardPaths::findExecutable("python3").isEmpty())
            GTEST_SKIP() << "no python3";
        std::mt19937 random(20240607);
        bytes_.resize(1 << 20);
        for (char& c : bytes_)
            c = static_cast<char>(random());
        original_ = dir_.File("original.bin").toStdString();
        std::ofstream(original_, std::ios::binary).write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
    }

    // Both file streams end with the inner block, before LoadFromFile reads the decoded file back.
    // The fmCreate output empties any decoded file left by the previous loop.
    std::string DecodeFile(UUMethods method, const std::string& encoded)
    {
        const std::string decoded = dir_.File("decoded.bin").toStdString();
        {
            TFileStream in(encoded, TFileMode::fmOpenRead);
            TFileStream out(decoded, TFileMode::fmCreate);
            TNMUUProcessor decoder;
            decoder.Method = method;
            decoder.InputStream = &in;
            decoder.OutputStream = &out;
            decoder.Decode();
        }
        TMemoryStream result;
        result.LoadFromFile(decoded);
        return result.DataString();
    }

    test::ScopedWorkDir dir_;
    std::string bytes_;
    std::string original_;
};

// Lines end in CR LF, as the message code writes them; "lf" keeps Python's bare LF.
const char* kBase64Script = R"(
import base64, sys
data = open(sys.argv[1], 'rb').read()
text = base64.encodebytes(data)
if sys.argv[3] == 'crlf':
    text = text.replace(b'\n', b'\r\n')
open(sys.argv[2], 'wb').write(text)
)";

// The uu module where this Python still has it; otherwise its exact output built from binascii.
const char* kUUScript = R"(
import binascii, io, sys
src, dst, ending, backtick = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] == 'backtick'
out = io.BytesIO()
try:
    import uu
    uu.encode(open(src, 'rb'), out, 'original.bin', 0o644, backtick=backtick)
except ImportError:
    data = open(src, 'rb').read()
    out.write(b'begin 644 original.bin\n')
    for i in range(0, len(data), 45):
        out.write(binascii.b2a_uu(data[i:i + 45], backtick=backtick))
    out.write(binascii.b2a_uu(b'', backtick=backtick) + b'end\n')
text = out.getvalue()
if ending == 'crlf':
    text = text.replace(b'\n', b'\r\n')
open(dst, 'wb').write(text)
)";

TEST_F(PythonRoundTrip, Base64)
{
    // Python's encodebytes writes lines of 76 characters ending in LF. The "crlf" run converts
    // them to CR LF, so both kinds of line end are decoded.
    for (const char* ending : {"crlf", "lf"}) {
        const std::string encoded = dir_.File("encoded.b64").toStdString();
        QProcess python;
        python.start("python3",
                     {"-c", kBase64Script, QString::fromStdString(original_), QString::fromStdString(encoded), ending});
        // Allows a minute for Python. A nonzero exit prints Python's error output in the failure.
        ASSERT_TRUE(python.waitForFinished(60000));
        ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        const std::string decoded = DecodeFile(uuMime, encoded);
        ASSERT_EQ(decoded.size(), bytes_.size()) << ending;
        // The sizes were compared first, so a mismatch here means wrong bytes and not a short
        // decode. Comparing with == avoids printing a megabyte on failure.
        EXPECT_TRUE(decoded == bytes_) << ending;
    }
}

TEST_F(PythonRoundTrip, UUEncode)
{
    for (const char* ending : {"crlf", "lf"}) {
        // Each line-end style is tried with both padding styles, so the decoder sees four
        // encodings of the same data, each framed by begin and end lines.
        for (const char* style : {"space", "backtick"}) {
            const std::string encoded = dir_.File("encoded.uu").toStdString();
            QProcess python;
            python.start("python3", {"-W", "ignore", "-c", kUUScript, QString::fromStdString(original_),
                                     QString::fromStdString(encoded), ending, style});
            ASSERT_TRUE(python.waitForFinished(60000));
            ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
            // The encoded file is rewritten under the same name on every pass, and the decoded
            // file is recreated each time by fmCreate.
            const std::string decoded = DecodeFile(uuCode, encoded);
            ASSERT_EQ(decoded.size(), bytes_.size()) << ending << " " << style;
            EXPECT_TRUE(decoded == bytes_) << ending << " " << style;
        }
    }
}

}  // namespace
