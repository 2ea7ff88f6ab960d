#pragma once
// Byte strings below the windows, QString in them. Protocol lines, header values,
// accounts file fields and passwords stay bytes; only the windows convert.

#include <string>
#include <string_view>

// Only the windows' two conversions use it, and this header stays free of Qt's macros for the
// files that also include other libraries' headers (GLib names a member "signals").
class QString;

namespace skywren {

// UTF-8 where the bytes are valid UTF-8, Latin-1 otherwise.
QString ToDisplay(std::string_view bytes);

// What the user typed, as UTF-8 bytes.
std::string FromDisplay(const QString& text);

bool IsValidUtf8(std::string_view bytes);

// The length (2 to 4) of the valid UTF-8 sequence of more than one byte at bytes[at], with its
// code point in codePoint; 0 when none starts there (an ASCII byte, an overlong form, a
// surrogate, a value past U+10FFFF, a cut or broken sequence).
size_t Utf8SequenceAt(std::string_view bytes, size_t at, char32_t& codePoint);

// The first maxBytes bytes of text; when text is UTF-8 the cut never splits a character.
std::string CutBytes(std::string_view text, size_t maxBytes);

// text without the blanks and control bytes (0x00-0x20) at its ends, or at its start only.
std::string_view TrimBlanks(std::string_view text);
std::string_view TrimLeadingBlanks(std::string_view text);
// True when a and b are the same text but for the case of the ASCII letters (protocol keywords,
// host names, charset names); every other byte must be the same, whatever the locale.
bool SameAsciiText(std::string_view a, std::string_view b);

// A server's text (a reply, a greeting, an error that repeats one) as one line that is safe to
// keep and to show anywhere: its line end dropped, then at most maxBytes bytes of it (a text
// that was cut ends in "..."), with every control character written out: "\r", "\n", "\t",
// "\xNN" for the other C0 controls, for DEL and for a byte 0x80 to 0x9F outside valid UTF-8
// (a terminal takes it for a C1 control), "\u00NN" for a C1 control in UTF-8. Every other
// byte is kept as it is, so valid UTF-8 stays valid.
std::string OneSafeLine(std::string_view text, size_t maxBytes = std::string_view::npos);

}  // namespace skywren
