/*
 * Reads the parts of POP3 replies that RFC 2449 and RFC 3206 define: the bracketed response code
 * after "+OK" or "-ERR", and the capability lines a CAPA reply returns. ResponseCode splits the
 * code into its slash-separated levels and matches them against the known codes. The capability
 * helpers find lines by their first word, compared without regard to case, and read the words or
 * the LOGIN-DELAY seconds that follow it. None of them keeps state.
 */
#include "pop3/extensions.h"

#include "net/powersock.h"
#include "platform/text.h"

#include <algorithm>
#include <cctype>

namespace skywren {

namespace {

// The code's levels, "SYS/TEMP" -> {"SYS", "TEMP"}.
std::vector<std::string_view> Levels(std::string_view code)
{
    std::vector<std::string_view> levels;
    size_t start = 0;
    // Each slash ends one level, and the rest after the last slash is always pushed, so an empty
    // code gives one empty level and levels[0] always exists; "SYS/" gives {"SYS", ""}.
    for (size_t slash; (slash = code.find('/', start)) != std::string_view::npos; start = slash + 1)
        levels.push_back(code.substr(start, slash - start));
    levels.push_back(code.substr(start));
    return levels;
}

}  // namespace

TResponseCode ResponseCode(std::string_view reply)
{
    // "+OK" or "-ERR", one blank, then "[" code "]" (RFC 2449 section 8).
    const size_t blank = reply.find(' ');
    // A reply whose first blank is not followed by "[" has no code: "+OK 2 messages" gives None.
    if (blank == std::string_view::npos || blank + 1 >= reply.size() || reply[blank + 1] != '[')
        return TResponseCode::None;
    // The search starts after the "[", so "[]" gives an empty code, which matches nothing and
    // gives None.
    const size_t close = reply.find(']', blank + 2);
    if (close == std::string_view::npos)
        return TResponseCode::None;
    const std::vector<std::string_view> levels = Levels(reply.substr(blank + 2, close - blank - 2));
    // The second level is checked only when one is asked for, and extra levels are ignored:
    // "[SYS/TEMP/DISK]" is SysTemp, while "[SYS]" alone is neither SysTemp nor SysPerm.
    auto is = [&levels](std::string_view first, std::string_view second = {}) {
        return SameAsciiText(levels[0], first) &&
               (second.empty() || (levels.size() > 1 && SameAsciiText(levels[1], second)));
    };
    if (is("LOGIN-DELAY"))
        return TResponseCode::LoginDelay;
    if (is("IN-USE"))
        return TResponseCode::InUse;
    if (is("SYS", "TEMP"))
        return TResponseCode::SysTemp;
    if (is("SYS", "PERM"))
        return TResponseCode::SysPerm;
    if (is("AUTH"))
        return TResponseCode::Auth;
    return TResponseCode::None;
}

bool ListsCapability(const std::vector<std::string>& capabilities, std::string_view name)
{
    return std::any_of(capabilities.begin(), capabilities.end(),
                       [name](const std::string& line) { return SameAsciiText(NthField(line, ' ', 1), name); });
}

std::vector<std::string> CapabilityArguments(const std::vector<std::string>& capabilities, std::string_view name)
{
    std::vector<std::string> words;
    for (const std::string& line : capabilities) {
        if (!SameAsciiText(NthField(line, ' ', 1), name))
            continue;
        std::string_view rest = line;
        // Drops as many bytes as the name has, so rest starts at the blank after the name.
        rest.remove_prefix(std::min(rest.size(), name.size()));
        while (!rest.empty()) {
            const size_t end = rest.find(' ');
            // A blank right at the start (end == 0) gives no word, so "SASL  PLAIN" gives only
            // {"PLAIN"}.
            if (end != 0)
                words.emplace_back(rest.substr(0, end));
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        }
    }
    return words;
}

int LoginDelaySeconds(const std::vector<std::string>& capabilities)
{
    for (const std::string& line : capabilities) {
        // "LOGIN-DELAY" SP seconds, and after log-in possibly SP "USER" (RFC 2449 section 6.5).
        const std::string_view text(line);
        const size_t blank = text.find(' ');
        // With no blank, substr takes the whole line, so a bare "LOGIN-DELAY" matches the name but
        // is skipped for lacking seconds.
        if (!SameAsciiText(text.substr(0, blank), "LOGIN-DELAY") || blank == std::string_view::npos)
            continue;
        long long seconds = 0;
        size_t i = blank + 1;
        const size_t digitsStart = i;
        // Clamping at every digit keeps long digit strings from overflowing: "LOGIN-DELAY
        // 999999999999" gives kMostLoginDelay (86400).
        for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
            seconds = std::min<long long>(seconds * 10 + (text[i] - '0'), kMostLoginDelay);
        // "LOGIN-DELAY 300 USER" gives 300, but "LOGIN-DELAY 30x" or two blanks before the digits
        // give 0, and later LOGIN-DELAY lines are then not tried.
        if (i == digitsStart || (i < text.size() && text[i] != ' '))
            return 0;
        return static_cast<int>(seconds);
    }
    return 0;
}

}  // namespace skywren
