#pragma once
// GMime's set-up for this library's decoding (header texts, message previews); internal to the
// POP3 library, which alone links GMime.

#include <gmime/gmime.h>

namespace skywren {

// The parser options every decoding uses, made once together with GMime's own set-up. 8-bit
// text that is not UTF-8 is read as windows-1252 (the usual meaning of undeclared 8-bit mail
// text, and a superset of ISO-8859-1's printable characters); ISO-8859-1 takes what
// windows-1252 cannot.
GMimeParserOptions* MimeDecodingOptions();

}  // namespace skywren
