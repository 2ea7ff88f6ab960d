#include "pop3/display_text.h"

#include "platform/text.h"
#include "pop3/gmime_options.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace skywren {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

char Lowered(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

struct GFreeDeleter {
    void operator()(char* p) const { g_free(p); }
};
using GChars = std::unique_ptr<char, GFreeDeleter>;

// Valid UTF-8 with tabs and line breaks as blanks, other control characters (C0, DEL, C1)
// left out, and the blanks at both ends trimmed.
std::string Readable(const char* text)
{
    const GChars valid(g_utf8_make_valid(text, -1));
    std::string out;
    for (const char* p = valid.get(); *p;) {
        const gunichar c = g_utf8_get_char(p);
        const char* next = g_utf8_next_char(p);
        if (c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')
            out += ' ';
        else if (c >= 0x20 && (c < 0x7F || c > 0x9F))
            out.append(p, next);
        p = next;
    }
    const size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// The end of the encoded word "=?charset?B?payload?=" that starts at `start`, or npos when
// no B word starts there. The charset may carry an RFC 2231 language ("utf-8*de").
size_t BWordEnd(std::string_view text, size_t start, std::string_view& charset, std::string_view& payload)
{
    const size_t charsetStart = start + 2;
    const size_t charsetEnd = text.find('?', charsetStart);
    if (charsetEnd == std::string_view::npos || charsetEnd == charsetStart || charsetEnd + 2 >= text.size())
        return std::string_view::npos;
    if (g_ascii_toupper(text[charsetEnd + 1]) != 'B' || text[charsetEnd + 2] != '?')
        return std::string_view::npos;
    const size_t payloadStart = charsetEnd + 3;
    const size_t payloadEnd = text.find('?', payloadStart);
    if (payloadEnd == std::string_view::npos || payloadEnd + 1 >= text.size() || text[payloadEnd + 1] != '=')
        return std::string_view::npos;
    charset = text.substr(charsetStart, charsetEnd - charsetStart);
    payload = text.substr(payloadStart, payloadEnd - payloadStart);
    for (const std::string_view part : {charset, payload})
        for (const char c : part)
            if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7F)
                return std::string_view::npos;
    return payloadEnd + 2;
}

// GMime 3.2.13 joins the payloads of adjacent B words of one charset before it decodes them,
// and its base64 decoder stops at the first padding "=", so "=?UTF-8?B?YQ==?= =?UTF-8?B?Yg==?="
// came out as "a". Every B word is therefore handed over as the Q word of the same bytes; Q
// words join safely (a character split between two words still comes out whole).
std::string BWordsAsQWords(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    size_t done = 0;
    size_t start = text.find("=?");
    while (start != std::string_view::npos) {
        std::string_view charset, payload;
        const size_t end = BWordEnd(text, start, charset, payload);
        if (end == std::string_view::npos) {
            start = text.find("=?", start + 2);
            continue;
        }
        out.append(text.substr(done, start - done));
        // GLib's decoder leaves out characters outside the base64 alphabet.
        const std::string encoded(payload);
        gsize length = 0;
        guchar* bytes = g_base64_decode(encoded.c_str(), &length);
        out += "=?";
        out.append(charset);
        out += "?Q?";
        for (gsize i = 0; i < length; ++i) {
            out += '=';
            out += kHex[bytes[i] >> 4];
            out += kHex[bytes[i] & 0x0F];
        }
        out += "?=";
        g_free(bytes);
        done = end;
        start = text.find("=?", end);
    }
    out.append(text.substr(done));
    return out;
}

// Printable ASCII (and tabs) without the start of an encoded word: a text that decoding leaves
// as it is, and the header text of most messages.
bool IsPlainText(std::string_view raw)
{
    return raw.find("=?") == std::string_view::npos &&
           std::all_of(raw.begin(), raw.end(), [](char c) { return (c >= 0x20 && c < 0x7F) || c == '\t'; });
}

}  // namespace

std::vector<std::string> UnfoldedFields(const TStringList& header, std::string_view name)
{
    std::vector<std::string> values;
    bool inField = false;  // the lines now read continue the field asked for
    for (const std::string& stored : header) {
        if (stored.empty() || stored == ".")
            break;
        std::string_view line = stored;
        if (line.front() == '.')
            line.remove_prefix(1);  // RFC 1939 section 3: byte-stuffed
        if (!line.empty() && IsBlank(line.front())) {
            if (inField)
                values.back() += line;
            continue;
        }
        inField = false;
        // Most lines are other fields: their first letter tells, without looking for the colon.
        if (!name.empty() && (line.empty() || Lowered(line.front()) != Lowered(name.front())))
            continue;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string_view fieldName = line.substr(0, colon);
        while (!fieldName.empty() && IsBlank(fieldName.back()))
            fieldName.remove_suffix(1);
        if (SameAsciiText(fieldName, name)) {
            values.emplace_back(line.substr(colon + 1));
            inField = true;
        }
    }
    return values;
}

std::string UnfoldedField(const TStringList& header, std::string_view name)
{
    std::vector<std::string> values = UnfoldedFields(header, name);
    return values.empty() ? std::string() : std::move(values.back());
}

std::string DecodeHeaderWords(std::string_view raw)
{
    if (IsPlainText(raw))
        return std::string(raw);
    // GMime takes C strings: a NUL byte would end the text early, and is a control character
    // that no display shows anyway.
    std::string text;
    text.reserve(raw.size());
    for (const char c : raw)
        if (c != '\0')
            text += c;
    text = BWordsAsQWords(text);
    const GChars decoded(g_mime_utils_header_decode_text(MimeDecodingOptions(), text.c_str()));
    const GChars valid(g_utf8_make_valid(decoded ? decoded.get() : text.c_str(), -1));
    return valid.get();
}

std::string DecodeHeaderText(std::string_view raw)
{
    if (IsPlainText(raw)) {
        // What Readable makes of it: tabs as blanks, the blanks at both ends trimmed.
        const size_t first = raw.find_first_not_of(" \t");
        if (first == std::string_view::npos)
            return {};
        std::string out(raw.substr(first, raw.find_last_not_of(" \t") - first + 1));
        std::replace(out.begin(), out.end(), '\t', ' ');
        return out;
    }
    return Readable(DecodeHeaderWords(raw).c_str());
}

std::string CharsetToUtf8(std::string_view charset, std::string_view bytes)
{
    const std::string from(charset);
    auto convert = [&](const char* name) -> std::optional<std::string> {
        gsize written = 0;
        GError* error = nullptr;
        gchar* converted =
            g_convert(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8", name, nullptr, &written, &error);
        if (error != nullptr)
            g_error_free(error);
        if (converted == nullptr)
            return std::nullopt;
        std::string text(converted, written);
        g_free(converted);
        return text;
    };
    if (!from.empty() && from.find('\0') == std::string::npos)
        if (std::optional<std::string> text = convert(from.c_str()))
            return *text;
    if (g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr))
        return std::string(bytes);
    if (std::optional<std::string> text = convert("WINDOWS-1252"))
        return *text;
    return convert("ISO-8859-1").value_or(std::string(bytes));
}

std::string HeaderDisplayText(const TStringList& header, std::string_view name)
{
    return DecodeHeaderText(UnfoldedField(header, name));
}

}  // namespace skywren
