#include "cli/cli_console_text.h"

namespace skywren::cli {

namespace {

// The length of the valid UTF-8 sequence at text[i] (2 to 4; shortest form, no surrogates,
// at most U+10FFFF), and its code point; 0 when there is none.
size_t Utf8Sequence(std::string_view text, size_t i, char32_t& codePoint)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    char32_t value = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (next & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    codePoint = value;
    return length;
}

}  // namespace

std::string ConsoleText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if (byte == '\t' || byte == '\r' || byte == '\n')
                out += ' ';
            else if (byte < 0x20 || byte == 0x7F)
                out += '?';
            else
                out += static_cast<char>(byte);
            ++i;
            continue;
        }
        char32_t codePoint = 0;
        if (const size_t length = Utf8Sequence(text, i, codePoint)) {
            if (codePoint <= 0x9F)
                out += '?';
            else
                out.append(text.substr(i, length));
            i += length;
            continue;
        }
        // A byte outside valid UTF-8: a terminal that reads single bytes takes 0x80 to 0x9F
        // as C1 controls (0x9B starts a control sequence).
        out += byte <= 0x9F ? '?' : static_cast<char>(byte);
        ++i;
    }
    return out;
}

std::string ConsoleLines(std::string_view text, std::string_view prefix)
{
    std::string out;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty())
            out.append(prefix).append(ConsoleText(line)).append(1, '\n');
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return out;
}

}  // namespace skywren::cli
