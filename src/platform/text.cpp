/*
 * Works on byte strings. Utf8SequenceAt decodes one multi-byte UTF-8 sequence, and validation,
 * display conversion and the escaping in OneSafeLine all rest on it. ToDisplay and CutBytes treat
 * text as UTF-8 only when the whole string validates. Trimming and ASCII comparison look only at
 * byte values, so the locale never changes their result.
 */
#include "platform/text.h"

#include <QString>
#include <algorithm>

namespace skywren {

// bytes[at] is read unchecked, so at must be below bytes.size(). Example: C3 A9 has a two-byte
// lead with value 0x03, then (0x03 << 6) | 0x29 = 0xE9, which is at least 0x80, so the call
// returns 2 with U+00E9.
size_t Utf8SequenceAt(std::string_view bytes, size_t at, char32_t& codePoint)
{
    const auto lead = static_cast<unsigned char>(bytes[at]);
    size_t length = 0;
    char32_t value = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text returns 0 before any byte past the end is read.
    if (length > bytes.size() - at)
        return 0;
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(bytes[at + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    codePoint = value;
    return length;
}

bool IsValidUtf8(std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        // ASCII bytes are skipped here because Utf8SequenceAt returns 0 for them, which would
        // count as invalid.
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t codePoint = 0;
        const size_t length = Utf8SequenceAt(bytes, i, codePoint);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

QString ToDisplay(std::string_view bytes)
{
    const auto size = static_cast<qsizetype>(bytes.size());
    // The check covers the whole text, so a single stray byte makes every byte display as Latin-1.
    if (IsValidUtf8(bytes))
        return QString::fromUtf8(bytes.data(), size);
    return QString::fromLatin1(bytes.data(), size);
}

std::string FromDisplay(const QString& text)
{
    return text.toStdString();
}

std::string CutBytes(std::string_view text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return std::string(text);
    size_t cut = maxBytes;
    // Only in valid UTF-8 does the cut move back over continuation bytes (10xxxxxx). Example: 61
    // C3 A9 with maxBytes 2 stops at cut 1 and gives "a". text[cut] exists because size >
    // maxBytes.
    if (IsValidUtf8(text)) {
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
    }
    return std::string(text.substr(0, cut));
}

namespace {
bool IsBlank(char c)
{
    // Tab, CR, LF and NUL all count as blanks, as does every byte up to space.
    return static_cast<unsigned char>(c) <= ' ';
}
}  // namespace

std::string_view TrimLeadingBlanks(std::string_view text)
{
    size_t first = 0;
    while (first < text.size() && IsBlank(text[first]))
        ++first;
    return text.substr(first);
}

std::string_view TrimBlanks(std::string_view text)
{
    text = TrimLeadingBlanks(text);
    size_t last = text.size();
    while (last > 0 && IsBlank(text[last - 1]))
        --last;
    return text.substr(0, last);
}

namespace {
// Only A-Z: the C library's case mapping follows the locale, in which a byte above 0x7F may
// be a letter with a case of its own.
char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

bool SameAsciiText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

std::string OneSafeLine(std::string_view text, size_t maxBytes)
{
    // Every trailing CR and LF is dropped before the length check, so none counts toward maxBytes.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    const bool cut = text.size() > maxBytes;
    const std::string kept = cut ? CutBytes(text, maxBytes) : std::string(text);
    static const char kHex[] = "0123456789ABCDEF";
    const auto hex = [](const char* prefix, unsigned value) {
        return std::string(prefix) + kHex[(value >> 4) & 15] + kHex[value & 15];
    };
    std::string line;
    line.reserve(kept.size() + (cut ? 3 : 0));
    for (size_t i = 0; i < kept.size();) {
        const auto byte = static_cast<unsigned char>(kept[i]);
        if (byte < 0x80) {
            if (byte == '\r')
                line += "\\r";
            else if (byte == '\n')
                line += "\\n";
            else if (byte == '\t')
                line += "\\t";
            else if (byte < 0x20 || byte == 0x7F)
                line += hex("\\x", byte);
            else
                line += kept[i];
            ++i;
            continue;
        }
        char32_t codePoint = 0;
        if (const size_t length = Utf8SequenceAt(kept, i, codePoint)) {
            if (codePoint <= 0x9F)
                line += hex("\\u00", static_cast<unsigned>(codePoint));
            else
                line.append(kept, i, length);
            i += length;
            continue;
        }
        // A byte outside a valid sequence is escaped only when it is 0x80 to 0x9F. Escapes can
        // make the line longer than maxBytes.
        line += byte <= 0x9F ? hex("\\x", byte) : std::string(1, kept[i]);
        ++i;
    }
    if (cut)
        line += "...";
    return line;
}

}  // namespace skywren
