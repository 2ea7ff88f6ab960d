#pragma once
// Quoted-printable (RFC 2045 section 6.7) decoding, for attachment parts written in it.

#include "pop3/streams.h"

#include <string>
#include <string_view>

namespace skywren {

// Decodes `in` from its current position to its end into `out`. "=XY" (hex digits in either
// case) is the byte XY; "=" at the end of a line joins it to the next (a soft line break);
// blanks at a line's end are the transport's and go (rule 3); every other line break becomes
// CR LF, the canonical form. An "=" that starts neither is kept as it is. Lines of any length.
// Errors of the streams pass through.
void DecodeQuotedPrintable(TStream& in, TStream& out);

// One line of it, without its line break, appended to `out` decoded; `ended` tells whether a
// line break followed it. Decoding a text line by line gives what DecodeQuotedPrintable gives.
void DecodeQuotedPrintableLine(std::string_view line, bool ended, std::string& out);

}  // namespace skywren
