/*
 * Decodes quoted-printable text from one stream into another, one line at a time.
 * DecodeQuotedPrintable reads fixed-size chunks and gathers each line across chunk ends. It strips
 * the LF and any CR before it, then hands the line to DecodeQuotedPrintableLine. That function
 * appends the decoded bytes to a shared string, which is written out once per chunk.
 */
#include "pop3/quoted_printable.h"

#include <cstring>
#include <string>
#include <string_view>

namespace skywren {

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

void DecodeQuotedPrintableLine(std::string_view line, bool ended, std::string& out)
{
    // Blanks are cut before the soft-break test, so "abc= " still ends in a soft break.
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    bool soft = false;
    if (!line.empty() && line.back() == '=') {
        soft = true;
        line.remove_suffix(1);
    }
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '=') {
            // Each digit is checked against the line's length: "=4" at the end gives low -1, so
            // the "=" is kept as text and the 4 follows on the next pass.
            const int high = i + 1 < line.size() ? HexDigit(line[i + 1]) : -1;
            const int low = i + 2 < line.size() ? HexDigit(line[i + 2]) : -1;
            if (high >= 0 && low >= 0) {
                // For "=41", high is 4 and low is 1, so 4*16+1 = 65, the byte 'A'.
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += c;
    }
    if (ended && !soft)
        out += "\r\n";
}

void DecodeQuotedPrintable(TStream& in, TStream& out)
{
    constexpr std::int64_t kChunk = 64 * 1024;
    std::string chunk(static_cast<std::size_t>(kChunk), '\0');
    std::string line;     // the line being gathered, without its break
    std::string decoded;  // what goes out with the next write
    for (;;) {
        const std::int64_t n = in.Read(chunk.data(), kChunk);
        if (n <= 0)
            break;
        std::string_view rest(chunk.data(), static_cast<std::size_t>(n));
        while (!rest.empty()) {
            const std::size_t lf = rest.find('\n');
            if (lf == std::string_view::npos) {
                line.append(rest);
                break;
            }
            line.append(rest.substr(0, lf));
            rest.remove_prefix(lf + 1);
            // A CR that ended the previous chunk stays in line until its LF arrives, so a CR LF
            // split across two reads is still removed.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            DecodeQuotedPrintableLine(line, true, decoded);
            line.clear();
        }
        if (!decoded.empty()) {
            out.WriteBuffer(decoded.data(), static_cast<std::int64_t>(decoded.size()));
            decoded.clear();
        }
    }
    if (!line.empty()) {
        // The text's last line had no line break, so ended is false and it gets no CR LF of its
        // own.
        DecodeQuotedPrintableLine(line, false, decoded);
        out.WriteBuffer(decoded.data(), static_cast<std::int64_t>(decoded.size()));
    }
}

}  // namespace skywren
