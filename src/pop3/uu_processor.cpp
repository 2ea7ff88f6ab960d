#include "pop3/uu_processor.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace skywren {

namespace {

// Longest piece of a line handed to a decoder at once.
constexpr std::int64_t kMaxLine = static_cast<std::int64_t>(TUULineDecoder::kMaxPiece);

// Reads the input one line at a time. A line ends at LF; a CR just before the LF is dropped
// with it (a bare LF ending is accepted as well, without losing the byte before it). A last
// line without LF is a line. A line longer than 200 bytes is handed out in pieces of 200 bytes
// (a CR at the end of a piece is dropped); Complete() tells whether the piece just read ended
// its line. Nothing beyond the bytes actually read is ever looked at.
//
// The input is read ahead in large blocks; when the reader goes, the stream is set back to
// just behind the last line handed out, as if it had been read line by line.
class LineReader {
public:
    explicit LineReader(TStream& in) : in_(in), buffer_(std::make_unique<char[]>(kReadAhead)) {}
    ~LineReader()
    {
        try {
            if (end_ > start_)
                in_.Seek(-static_cast<std::int64_t>(end_ - start_), TSeekOrigin::soCurrent);
        } catch (...) {
            // A stream that cannot seek back has failed already; decoding is over either way.
        }
    }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // False when the input is exhausted.
    bool Next(std::string_view& line)
    {
        if (end_ - start_ < static_cast<std::size_t>(kMaxLine))
            Fill();
        const std::size_t got = std::min(end_ - start_, static_cast<std::size_t>(kMaxLine));
        if (got == 0)
            return false;

        const char* window = buffer_.get() + start_;
        std::size_t length = 0;
        const void* found = std::memchr(window, '\n', got);
        if (found != nullptr) {
            length = static_cast<std::size_t>(static_cast<const char*>(found) - window);
            start_ += length + 1;
            complete_ = true;
        } else {
            length = got;
            start_ += got;
            complete_ = got < static_cast<std::size_t>(kMaxLine);  // the end of the input ends the line
        }
        if (length > 0 && window[length - 1] == '\r')
            --length;
        line = std::string_view(window, length);
        return true;
    }

    bool Complete() const { return complete_; }

private:
    static constexpr std::size_t kReadAhead = 64 * 1024;

    // Moves what is left to the front and reads until a whole piece is held or the input ends.
    void Fill()
    {
        if (ended_)
            return;
        std::memmove(buffer_.get(), buffer_.get() + start_, end_ - start_);
        end_ -= start_;
        start_ = 0;
        while (end_ < static_cast<std::size_t>(kMaxLine)) {
            const std::int64_t n = in_.Read(buffer_.get() + end_, static_cast<std::int64_t>(kReadAhead - end_));
            if (n <= 0) {
                ended_ = true;
                return;
            }
            end_ += static_cast<std::size_t>(n);
        }
    }

    TStream& in_;
    std::unique_ptr<char[]> buffer_;
    std::size_t start_ = 0;  // next byte to hand out
    std::size_t end_ = 0;    // end of the bytes read
    bool ended_ = false;
    bool complete_ = true;
};

constexpr int kPad = 64;
constexpr int kOutside = -1;

// RFC 2045 values; "=" is 64, every other byte outside the alphabet.
constexpr std::array<int, 256> MakeBase64Table()
{
    std::array<int, 256> table{};
    for (auto& v : table)
        v = kOutside;
    for (int i = 0; i < 26; ++i) {
        table['A' + i] = i;
        table['a' + i] = 26 + i;
    }
    for (int i = 0; i < 10; ++i)
        table['0' + i] = 52 + i;
    table['+'] = 62;
    table['/'] = 63;
    table['='] = kPad;
    return table;
}

constexpr std::array<int, 256> kBase64 = MakeBase64Table();

int Base64Value(char c)
{
    return kBase64[static_cast<unsigned char>(c)];
}

unsigned UUValue(char c)
{
    return (static_cast<unsigned char>(c) - 32u) & 63u;
}

bool IsUUEndLine(std::string_view line)
{
    if (line.substr(0, 3) != "end")
        return false;
    for (char c : line.substr(3)) {
        if (c != ' ' && c != '\t')
            return false;
    }
    return true;
}

}  // namespace

void TNMUUProcessor::Decode()
{
    if (InputStream == nullptr || OutputStream == nullptr) {
        throw Exception("Decode needs an input and an output stream");
    }
    if (OnBeginDecode)
        OnBeginDecode(this);
    {
        LineReader reader(*InputStream);
        TUULineDecoder decoder(Method, *OutputStream);
        std::string_view piece;
        while (!decoder.Ended() && reader.Next(piece))
            decoder.Piece(piece, reader.Complete());
    }
    if (OnEndDecode)
        OnEndDecode(this);
}

void TUULineDecoder::Line(std::string_view line)
{
    // The pieces a reader of the line followed by CR LF hands out: kMaxPiece bytes at a time
    // while its line feed lies beyond them, each without a CR at its end.
    std::string_view rest = line;
    while (rest.size() + 2 > kMaxPiece && !ended_) {
        if (rest.size() + 1 == kMaxPiece) {
            // The piece is the line and its CR; the LF, alone, is the next (empty) piece.
            Piece(rest, false);
            rest = {};
            if (!ended_)
                Piece({}, true);
            return;
        }
        std::string_view piece = rest.substr(0, kMaxPiece);
        rest.remove_prefix(kMaxPiece);
        if (piece.back() == '\r')
            piece.remove_suffix(1);
        Piece(piece, false);
    }
    if (!ended_)
        Piece(rest, true);
}

void TUULineDecoder::Piece(std::string_view piece, bool complete)
{
    if (ended_)
        return;
    if (skipLines_ > 0) {
        if (complete)
            --skipLines_;
        return;
    }
    if (method_ == uuCode)
        UUPiece(piece, complete);
    else
        MimePiece(piece);
}

void TUULineDecoder::Flush()
{
    if (count_ > 0)
        out_.WriteBuffer(bytes_.data(), static_cast<std::int64_t>(count_));
    count_ = 0;
}

// Base64. Per line: lines of two characters or fewer and lines starting "====" are skipped; a
// line starting (after characters outside the alphabet) with CR, LF or "=" ends the decoding.
// Groups are four alphabet characters of the line; characters outside the alphabet between
// them are ignored (RFC 2045, 6.8). A "=" in a group ends the group's data and ends the
// decoding with this line (the rest of the line is still decoded); bytes that would need the
// value of a "=" or of a missing character are not written. A group cut short by the end of
// the line yields the bytes its characters determine (two characters: one byte, three: two).
void TUULineDecoder::MimePiece(std::string_view line)
{
    const std::size_t len = line.size();
    if (len <= 2 || line.substr(0, 4) == "====")
        return;

    // The usual line: whole groups of alphabet characters only, no pad. It decodes the same as
    // below, without the per-character decisions: in one pass into a local buffer, kept only
    // when no character was outside 0..63 (outside is -1, the pad 64).
    if (len % 4 == 0) {
        std::array<char, kMaxPiece / 4 * 3> decoded;
        char* to = decoded.data();
        unsigned any = 0;
        for (std::size_t g = 0; g < len; g += 4) {
            const unsigned a = static_cast<unsigned>(Base64Value(line[g]));
            const unsigned b = static_cast<unsigned>(Base64Value(line[g + 1]));
            const unsigned c = static_cast<unsigned>(Base64Value(line[g + 2]));
            const unsigned d = static_cast<unsigned>(Base64Value(line[g + 3]));
            any |= a | b | c | d;
            const unsigned v = (a << 18) | (b << 12) | (c << 6) | d;
            to[0] = static_cast<char>(v >> 16);
            to[1] = static_cast<char>(v >> 8);
            to[2] = static_cast<char>(v);
            to += 3;
        }
        if (any < 64) {
            out_.WriteBuffer(decoded.data(), static_cast<std::int64_t>(to - decoded.data()));
            return;
        }
    }

    std::size_t i = 0;
    for (; i < len; ++i) {
        const char c = line[i];
        if (c == '\r' || c == '\n' || c == '=') {
            ended_ = true;
            return;
        }
        if (Base64Value(c) != kOutside)
            break;
    }
    if (len - i == 1)
        return;

    bool padded = false;
    while (i + 1 < len) {
        if (Base64Value(line[i]) == kOutside) {
            ++i;
            continue;
        }
        std::array<unsigned, 4> v{};
        std::size_t k = 0;
        std::size_t data = 0;  // characters before the group's first "="
        bool groupPadded = false;
        while (k < 4 && i < len) {
            const int value = Base64Value(line[i++]);
            if (value == kOutside)
                continue;
            if (value == kPad)
                groupPadded = true;
            if (!groupPadded)
                ++data;
            v[k++] = static_cast<unsigned>(value);
        }
        padded = padded || groupPadded;
        if (data >= 2)
            Put(v[0] * 4 + v[1] / 16);
        if (data >= 3)
            Put(v[1] * 16 + v[2] / 4);
        if (data >= 4)
            Put(v[2] * 64 + v[3]);
    }
    Flush();
    ended_ = padded;
}

// Uuencode. Per line: lines of two characters or fewer and the "begin mode name" line are
// skipped; the "end" line ends the decoding. The first character gives the byte count; a zero
// count line is followed by its end line, which is passed over. Bytes come only from the
// line's own characters: a count larger than the line holds yields the bytes of the characters
// present (a group cut short yields what its characters determine). A line longer than 200
// bytes is decoded from its first 200 and the rest is passed over (no uuencode line is that
// long).
void TUULineDecoder::UUPiece(std::string_view line, bool complete)
{
    // Whatever the piece, the rest of its line is not decoded.
    const int restOfLine = complete ? 0 : 1;
    const std::size_t len = line.size();
    if (len <= 2 || line.substr(0, 6) == "begin ") {
        skipLines_ = restOfLine;
        return;
    }
    if (complete && IsUUEndLine(line)) {
        ended_ = true;
        return;
    }
    unsigned n = UUValue(line[0]);
    if (n == 0) {
        skipLines_ = restOfLine + 1;
        return;
    }
    std::size_t i = 1;
    while (n > 0 && i < len) {
        const std::size_t k = std::min<std::size_t>(4, len - i);
        std::array<unsigned, 4> v{};
        for (std::size_t j = 0; j < k; ++j)
            v[j] = UUValue(line[i + j]);
        if (k >= 2)
            Put(v[0] * 4 + v[1] / 16);
        if (k >= 3 && n >= 2)
            Put(v[1] * 16 + v[2] / 4);
        if (k >= 4 && n >= 3)
            Put(v[2] * 64 + v[3]);
        i += k;
        n = n > 3 ? n - 3 : 0;
    }
    Flush();
    skipLines_ = restOfLine;
}

}  // namespace skywren
