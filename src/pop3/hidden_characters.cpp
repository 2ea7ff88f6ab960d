#include "pop3/hidden_characters.h"

#include "platform/text.h"

#include <algorithm>
#include <optional>

namespace skywren {

namespace {

// The length of the valid UTF-8 sequence at text[i] (1 for ASCII) and its code point; 0 when
// none starts there.
std::size_t DecodeAt(std::string_view text, std::size_t i, char32_t& codePoint)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    return Utf8SequenceAt(text, i, codePoint);
}

bool IsBidiControl(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Format and filler characters that print nothing and carry no meaning of their own in a
// sender or a subject.
bool IsInvisible(char32_t c)
{
    return c == 0x034F ||                   // combining grapheme joiner
           c == 0x115F || c == 0x1160 ||    // Hangul choseong and jungseong fillers
           c == 0x17B4 || c == 0x17B5 ||    // Khmer inherent vowels
           c == 0x180E ||                   // Mongolian vowel separator
           c == 0x200B ||                   // zero width space
           (c >= 0x2060 && c <= 0x2064) ||  // word joiner, invisible operators
           c == 0x2028 || c == 0x2029 ||    // line and paragraph separators
           c == 0x3164 || c == 0xFFA0 ||    // Hangul fillers
           c == 0xFEFF ||                   // zero width no-break space
           (c >= 0xFFF9 && c <= 0xFFFB) ||  // interlinear annotation
           (c >= 0xE0000 && c <= 0xE007F);  // tag characters
}

bool IsJoinerOrSelector(char32_t c)
{
    return c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}

struct TCharacter {
    char32_t CodePoint = 0;
    std::size_t Offset = 0;
    std::size_t Length = 0;
    bool Valid = false;
};

std::vector<TCharacter> Characters(std::string_view text)
{
    std::vector<TCharacter> characters;
    characters.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        TCharacter c;
        c.Offset = i;
        c.Length = DecodeAt(text, i, c.CodePoint);
        c.Valid = c.Length != 0;
        if (!c.Valid) {
            c.Length = 1;
            c.CodePoint = static_cast<unsigned char>(text[i]);
        }
        characters.push_back(c);
        i += c.Length;
    }
    return characters;
}

// Whether the character at index i of the text is hidden, and of which kind.
std::optional<THiddenKind> KindAt(const std::vector<TCharacter>& text, std::size_t i, bool layout)
{
    const TCharacter& c = text[i];
    if (!c.Valid)
        return std::nullopt;
    const char32_t cp = c.CodePoint;
    if (cp == '\t' || cp == '\n')
        return layout ? std::nullopt : std::optional(THiddenKind::Control);
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F))
        return THiddenKind::Control;
    if (IsBidiControl(cp))
        return THiddenKind::Bidi;
    if (IsJoinerOrSelector(cp)) {
        // Between two characters outside ASCII a joiner or a selector shapes the writing.
        const auto outsideAscii = [](const TCharacter& n) { return n.Valid && n.CodePoint >= 0x80; };
        std::size_t after = i + 1;
        while (after < text.size() && text[after].Valid && IsJoinerOrSelector(text[after].CodePoint))
            ++after;
        const bool before = i > 0 && (outsideAscii(text[i - 1]) || IsJoinerOrSelector(text[i - 1].CodePoint));
        if (before && after < text.size() && outsideAscii(text[after]))
            return std::nullopt;
        // A variation selector after an emoji or a keycap digit ends its sequence.
        if (cp >= 0xFE00 && cp <= 0xFE0F && i > 0 && text[i - 1].Valid)
            return std::nullopt;
        return THiddenKind::Invisible;
    }
    if (cp >= 0xE0000 && cp <= 0xE007F) {
        // A sub-region flag: the black flag, tag letters, the cancel tag.
        std::size_t k = i;
        while (k > 0 && text[k - 1].Valid && text[k - 1].CodePoint >= 0xE0020 && text[k - 1].CodePoint <= 0xE007F)
            --k;
        if (k > 0 && text[k - 1].Valid && text[k - 1].CodePoint == 0x1F3F4 && cp >= 0xE0020)
            return std::nullopt;
        return THiddenKind::Invisible;
    }
    if (IsInvisible(cp))
        return THiddenKind::Invisible;
    return std::nullopt;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::vector<THiddenCharacter> FindHiddenCharacters(std::string_view utf8, bool layout)
{
    // Most header texts are printable ASCII, which hides nothing: said without decoding.
    const bool plain = std::all_of(utf8.begin(), utf8.end(), [layout](char c) {
        return (c >= 0x20 && c < 0x7F) || (layout && (c == '\t' || c == '\n'));
    });
    if (plain)
        return {};
    const std::vector<TCharacter> text = Characters(utf8);
    std::vector<THiddenCharacter> hidden;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (const std::optional<THiddenKind> kind = KindAt(text, i, layout))
            hidden.push_back({text[i].CodePoint, *kind, text[i].Offset, text[i].Length});
    return hidden;
}

std::string CodePointName(char32_t codePoint)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string digits;
    for (char32_t rest = codePoint; rest != 0 || digits.size() < 4; rest >>= 4)
        digits.insert(digits.begin(), kHex[rest & 0xF]);
    return "U+" + digits;
}

std::string VisibleMarks(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t done = 0;
    for (const THiddenCharacter& c : FindHiddenCharacters(utf8, true)) {
        out.append(utf8.substr(done, c.Offset - done));
        if (c.CodePoint < 0x20)
            AppendUtf8(out, 0x2400 + c.CodePoint);
        else if (c.CodePoint == 0x7F)
            AppendUtf8(out, 0x2421);
        else
            out.append("\u27E8").append(CodePointName(c.CodePoint)).append("\u27E9");
        done = c.Offset + c.Length;
    }
    out.append(utf8.substr(done));
    return out;
}

}  // namespace skywren
