#pragma once
// A command-line program's output as the tests look at it: what a terminal would take as a
// control (nothing a server sends may reach the terminal as one), and wrapped paragraphs.

#include <QString>

#include <algorithm>
#include <string>

namespace skywren::test {

// The first byte that a terminal would take as a control: C0 other than tab and line feed,
// DEL, and C1 (U+0080 to U+009F as UTF-8, or a byte 0x80 to 0x9F outside a UTF-8 sequence).
// npos when there is none.
inline size_t FirstControl(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7F)
            return i;
        if (byte < 0x80) {
            ++i;
            continue;
        }
        const QString one = QString::fromUtf8(text.data() + i, std::min<qsizetype>(4, text.size() - i));
        const char32_t first = one.isEmpty() ? 0xFFFD : one.toUcs4().front();
        if (first != 0xFFFD) {  // a valid sequence
            if (first <= 0x9F)
                return i;
            i += first < 0x800 ? 2 : first < 0x10000 ? 3 : 4;
            continue;
        }
        if (byte <= 0x9F)
            return i;
        ++i;
    }
    return std::string::npos;
}

// The output with each wrapped paragraph on one line again: a line break followed by the four
// blanks of a continuation line becomes one blank.
inline std::string Unwrapped(const std::string& text)
{
    std::string joined;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 5, "\n    ") == 0) {
            joined += ' ';
            i += 4;
        } else {
            joined += text[i];
        }
    }
    return joined;
}

}  // namespace skywren::test
