#pragma once
// One attachment part written while its lines arrive: decoded by the part's own encoding
// (base64, quoted-printable, uuencode) or, in any other encoding, as received with CR LF after
// each line, into a file the caller has created. Nothing of the part is held in memory beyond
// one buffer.

#include "pop3/mime_header.h"
#include "pop3/streams.h"
#include "pop3/uu_processor.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace skywren {

class TPartWriter {
public:
    TPartWriter(TStream& file, TPartEncoding encoding);
    TPartWriter(const TPartWriter&) = delete;
    TPartWriter& operator=(const TPartWriter&) = delete;

    // One line of the part without its line end.
    void Line(std::string_view line);
    // Writes what is still buffered: the file is whole.
    void Finish();
    // The part's bytes as received, each line end counted as CR LF; 0 when no line came.
    std::int64_t ReceivedBytes() const { return received_; }

private:
    TPartEncoding encoding_;
    TBufferedWriter out_;
    std::optional<TUULineDecoder> decoder_;  // for base64 and uuencode
    std::string decoded_;                    // a quoted-printable line decoded
    std::int64_t received_ = 0;
};

}  // namespace skywren
