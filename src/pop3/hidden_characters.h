#pragma once
// Characters that change what a text seems to say without being seen: control characters,
// bidirectional controls (the explicit formatting characters of the Unicode bidirectional
// algorithm, which reorder the text around them) and invisible format characters (zero-width
// spaces, word joiners, fillers, tag characters). Found in UTF-8 text, and shown
// as visible marks.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace skywren {

enum class THiddenKind {
    Control,    // C0 controls, DEL, C1 controls
    Bidi,       // U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069
    Invisible,  // zero-width and filler characters that print nothing
};

struct THiddenCharacter {
    char32_t CodePoint = 0;
    THiddenKind Kind = THiddenKind::Control;
    std::size_t Offset = 0;  // of its first byte in the text
    std::size_t Length = 0;  // its bytes
};

// The hidden characters of a UTF-8 text, in order; tab and line feed count when `layout` is
// false, never when it is true. Joiners (U+200C, U+200D) and variation selectors between two
// characters outside ASCII are the writing's own (Persian, Indic scripts, emoji sequences) and
// do not count, nor do tag characters that follow a black flag (emoji sub-region flags). A
// byte outside valid UTF-8 is taken as one character of its own and is not hidden.
std::vector<THiddenCharacter> FindHiddenCharacters(std::string_view utf8, bool layout = false);

// The text with every hidden character (tab and line feed excepted) replaced by a visible
// mark: a C0 control by its control picture (U+2400 + code, "␀" to "␟"), DEL by "␡", every
// other one by its code point in angle brackets ("⟨U+202E⟩").
std::string VisibleMarks(std::string_view utf8);

// Appends a code point (at most U+10FFFF) to a text as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

// "U+202E": the code point as it is written in the Unicode standard.
std::string CodePointName(char32_t codePoint);

}  // namespace skywren
