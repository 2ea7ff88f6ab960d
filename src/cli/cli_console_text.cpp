/*
 * Cleans text for the terminal. ConsoleText walks the input once, keeping printable ASCII and
 * valid UTF-8 sequences above U+009F byte for byte, turning tab, CR and LF into a blank and other
 * controls into "?". ConsoleLines splits on LF, drops a trailing CR and empty lines, and puts
 * prefix before each cleaned line.
 */
#include "cli/cli_console_text.h"

#include "platform/text.h"

namespace skywren::cli {

std::string ConsoleText(std::string_view text)
{
    std::string out;
    // Each byte or sequence yields itself or one character, so the input size is always enough.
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
        if (const size_t length = Utf8SequenceAt(text, i, codePoint)) {
            // Code points 0x80 to 0x9F are C1 controls; U+0085 sent as C2 85 becomes one "?".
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
        // "a\r\n\r\nb" gives prefix+"a" and prefix+"b"; the empty middle line is skipped.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty())
            out.append(prefix).append(ConsoleText(line)).append(1, '\n');
        // Without a further LF the rest was the last line, and the loop ends.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return out;
}

}  // namespace skywren::cli
