#pragma once
// TNMUUProcessor turns the text of an encoded attachment into its bytes: base64 (RFC 2045)
// or uuencode, read line by line from one stream and written to another. TUULineDecoder does
// the same for text handed to it a line at a time, as it arrives.

#include <array>
#include <cstddef>
#include <functional>
#include <string_view>

#include "pop3/streams.h"

namespace skywren {

enum UUMethods { uuMime = 0, uuCode = 1 };

// The decoding itself, fed a line at a time. A line is decoded in pieces of at most
// kMaxPiece bytes, as the stream decoder reads them: Line(text) gives the same bytes as
// TNMUUProcessor decoding the text followed by CR LF. Once the data has ended (a base64 pad,
// the uuencode "end" line) the rest is ignored.
class TUULineDecoder {
public:
    static constexpr std::size_t kMaxPiece = 200;

    TUULineDecoder(UUMethods method, TStream& out) : method_(method), out_(out) {}

    // One line without its line end.
    void Line(std::string_view line);
    // One piece of a line of at most kMaxPiece bytes, its line end (CR LF, LF, or a CR at the
    // piece's end) removed; `complete` when it ended its line.
    void Piece(std::string_view piece, bool complete);
    // The data has ended: what follows is not decoded.
    bool Ended() const { return ended_; }

private:
    void MimePiece(std::string_view line);
    void UUPiece(std::string_view line, bool complete);
    void Put(unsigned value) { bytes_[count_++] = static_cast<char>(value & 0xFF); }
    void Flush();

    UUMethods method_;
    TStream& out_;
    bool ended_ = false;
    // Line ends still to pass over before decoding again (the rest of a uuencode line, and
    // the line after a zero-count line).
    int skipLines_ = 0;
    // A piece of 200 bytes holds at most 50 base64 groups (150 bytes); a uuencode line 63.
    std::array<char, 160> bytes_{};
    std::size_t count_ = 0;
};

class TNMUUProcessor {
public:
    using TNotifyEvent = std::function<void(TNMUUProcessor* Sender)>;

    TNMUUProcessor() = default;
    TNMUUProcessor(const TNMUUProcessor&) = delete;
    TNMUUProcessor& operator=(const TNMUUProcessor&) = delete;

    UUMethods Method = uuMime;
    TNotifyEvent OnBeginDecode;
    TNotifyEvent OnEndDecode;
    // Not owned: the caller creates both streams, sets them, calls Decode and frees them.
    // The input is read from its current position to its end; the output is written at its
    // current position.
    TStream* InputStream = nullptr;
    TStream* OutputStream = nullptr;

    // Raises OnBeginDecode, decodes InputStream into OutputStream by Method, raises
    // OnEndDecode. Malformed input decodes what it can and never stops with an error of its
    // own; errors of the streams pass through (and OnEndDecode is then not raised).
    // Both streams must be set (an Exception otherwise, before any event).
    void Decode();
};

}  // namespace skywren
