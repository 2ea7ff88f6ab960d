#pragma once
// Byte strings below the windows, QString in them. Protocol lines, header values,
// accounts file fields and passwords stay bytes; only the windows convert.

#include <QString>
#include <string>
#include <string_view>

namespace skywren {

// UTF-8 where the bytes are valid UTF-8, Latin-1 otherwise.
QString ToDisplay(std::string_view bytes);

// What the user typed, as UTF-8 bytes.
std::string FromDisplay(const QString& text);

bool IsValidUtf8(std::string_view bytes);

// The first maxBytes bytes of text; when text is UTF-8 the cut never splits a character.
std::string CutBytes(std::string_view text, size_t maxBytes);

// text without the blanks and control bytes (0x00-0x20) at its ends, or at its start only.
std::string_view TrimBlanks(std::string_view text);
std::string_view TrimLeadingBlanks(std::string_view text);
// True when a and b are the same text but for the case of ASCII letters (protocol keywords).
bool SameAsciiText(std::string_view a, std::string_view b);

}  // namespace skywren
