/*
 * Writes one part's lines to its file as they arrive: base64 and uuencode through a line decoder,
 * quoted-printable decoded line by line, anything else copied with CR LF restored; Finish flushes
 * what the buffered writer still holds.
 */
#include "pop3/part_writer.h"

#include "pop3/quoted_printable.h"

namespace skywren {

TPartWriter::TPartWriter(TStream& file, TPartEncoding encoding) : encoding_(encoding), out_(file)
{
    if (encoding == TPartEncoding::Base64)
        decoder_.emplace(uuMime, out_);
    else if (encoding == TPartEncoding::Uuencode)
        decoder_.emplace(uuCode, out_);
}

void TPartWriter::Line(std::string_view line)
{
    // Counted before any decoding, with CR LF, so ReceivedBytes is the part's size as sent.
    received_ += static_cast<std::int64_t>(line.size()) + 2;
    switch (encoding_) {
    case TPartEncoding::Base64:
    case TPartEncoding::Uuencode:
        decoder_->Line(line);
        break;
    case TPartEncoding::QuotedPrintable:
        decoded_.clear();
        DecodeQuotedPrintableLine(line, true, decoded_);
        out_.WriteBuffer(decoded_.data(), static_cast<std::int64_t>(decoded_.size()));
        break;
    case TPartEncoding::AsIs:
        out_.WriteBuffer(line.data(), static_cast<std::int64_t>(line.size()));
        out_.WriteBuffer("\r\n", 2);
        break;
    }
}

void TPartWriter::Finish()
{
    out_.Flush();
}

}  // namespace skywren
