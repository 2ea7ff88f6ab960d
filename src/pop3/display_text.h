#pragma once
// Header texts made readable for people: a field found without regard to case, its folded
// lines joined (RFC 5322 section 2.2.3), RFC 2047 encoded words decoded from their charsets,
// everything as UTF-8. The exact-case values of TSummary stay as received; these texts are
// only for showing.

#include "platform/string_list.h"

#include <string>
#include <string_view>
#include <vector>

namespace skywren {

// The unfolded raw value of the last field called `name` (compared without regard to case;
// blanks before the colon allowed) among header lines kept without their line ends, as in
// TSummary::Header. Continuation lines are joined as they stand (only the line break goes);
// the header ends at its first empty line or at the "." that ends a TOP response, and a
// dot-stuffed line loses its first dot. Empty when there is no such field.
std::string UnfoldedField(const TStringList& header, std::string_view name);
// As UnfoldedField, every field called `name`, from the top of the header down.
std::vector<std::string> UnfoldedFields(const TStringList& header, std::string_view name);

// A raw header value as readable UTF-8: encoded words decoded (adjacent words joined without
// the blanks between them, "_" a blank in Q words; an unknown charset, a broken word or a word
// cut short shows what can be shown), other 8-bit text read as UTF-8 where it is valid and else
// as windows-1252; tabs and line breaks become blanks, other control characters go, and blanks
// at both ends are trimmed. Never fails.
std::string DecodeHeaderText(std::string_view raw);

// The encoded words of a raw header value decoded as DecodeHeaderText decodes them, and nothing
// else changed: control, format and bidirectional characters, line breaks and outer blanks
// stay (invalid UTF-8 is made valid; NUL bytes go). For looking at what a display would hide.
std::string DecodeHeaderWords(std::string_view raw);

// Bytes in the named charset (an RFC 2231 parameter value) as UTF-8. An unknown charset, or
// bytes that are not valid in it, are read as undeclared 8-bit text is: UTF-8 where valid,
// else windows-1252. Control characters stay (the caller decides about them). Never fails.
std::string CharsetToUtf8(std::string_view charset, std::string_view bytes);

// DecodeHeaderText of UnfoldedField: what a list shows for "From" or "Subject".
std::string HeaderDisplayText(const TStringList& header, std::string_view name);

}  // namespace skywren
