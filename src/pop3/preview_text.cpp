/*
 * Builds a short text preview from the start of a message, which may be cut off anywhere. GMime
 * parses it, Walk picks the first inline text/plain and text/html parts in document order and
 * records attachment names, PartText decodes the chosen part to UTF-8, and HtmlToText strips
 * markup when there is no plain part. MessagePreviewText then trims the lines and keeps the first
 * maxLines. The part pointers that Walk records hold no reference of their own, so they are only
 * used while the parsed message in MessagePreviewText is alive. TGObject and TGChars release GLib
 * objects and strings on every return path.
 */
#include "pop3/preview_text.h"

#include "platform/text.h"
#include "pop3/gmime_options.h"
#include "pop3/hidden_characters.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <utility>

namespace skywren {

namespace {

// Parts nested deeper than this are not looked into: no message needs more, and a hostile one
// must not make the walk deep.
constexpr int kMostDepth = 32;
// An attachment's name in the preview, in bytes.
constexpr std::size_t kMostNameBytes = 200;

// Takes over one GObject reference, from a *_new or construct call, and drops it on destruction; a
// null object is allowed. Copying is deleted so that the reference is released exactly once.
template <typename T>
struct TGObject {
    explicit TGObject(T* object) : Object(object) {}
    ~TGObject()
    {
        if (Object)
            g_object_unref(Object);
    }
    TGObject(const TGObject&) = delete;
    TGObject& operator=(const TGObject&) = delete;
    T* Object;
};

// Strings allocated by GLib or GMime must be released with g_free, not delete, so TGChars uses
// this deleter.
struct TGFree {
    void operator()(char* p) const { g_free(p); }
};
using TGChars = std::unique_ptr<char, TGFree>;

// ---- HTML

struct TNamedReference {
    // Matched case-sensitively against the text between "&" and ";", which is why "auml" and
    // "Auml" are separate entries.
    const char* Name;
    char32_t CodePoint;
};

// The character references that mail in the wild uses; others stay as written.
constexpr TNamedReference kNamedReferences[] = {
    {"amp", '&'},      {"lt", '<'},       {"gt", '>'},        {"quot", '"'},      {"apos", '\''},    {"nbsp", 0xA0},
    {"ensp", 0x2002},  {"emsp", 0x2003},  {"thinsp", 0x2009}, {"zwnj", 0x200C},   {"zwj", 0x200D},   {"shy", 0xAD},
    {"copy", 0xA9},    {"reg", 0xAE},     {"trade", 0x2122},  {"hellip", 0x2026}, {"mdash", 0x2014}, {"ndash", 0x2013},
    {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"sbquo", 0x201A},  {"ldquo", 0x201C},  {"rdquo", 0x201D}, {"bdquo", 0x201E},
    {"laquo", 0xAB},   {"raquo", 0xBB},   {"bull", 0x2022},   {"middot", 0xB7},   {"euro", 0x20AC},  {"pound", 0xA3},
    {"yen", 0xA5},     {"cent", 0xA2},    {"sect", 0xA7},     {"para", 0xB6},     {"deg", 0xB0},     {"times", 0xD7},
    {"divide", 0xF7},  {"plusmn", 0xB1},  {"iexcl", 0xA1},    {"iquest", 0xBF},   {"auml", 0xE4},    {"ouml", 0xF6},
    {"uuml", 0xFC},    {"Auml", 0xC4},    {"Ouml", 0xD6},     {"Uuml", 0xDC},     {"szlig", 0xDF},   {"aacute", 0xE1},
    {"eacute", 0xE9},  {"iacute", 0xED},  {"oacute", 0xF3},   {"uacute", 0xFA},   {"Aacute", 0xC1},  {"Eacute", 0xC9},
    {"agrave", 0xE0},  {"egrave", 0xE8},  {"ugrave", 0xF9},   {"Agrave", 0xC0},   {"Egrave", 0xC8},  {"acirc", 0xE2},
    {"ecirc", 0xEA},   {"icirc", 0xEE},   {"ocirc", 0xF4},    {"ucirc", 0xFB},    {"ccedil", 0xE7},  {"Ccedil", 0xC7},
    {"ntilde", 0xF1},  {"Ntilde", 0xD1},  {"atilde", 0xE3},   {"otilde", 0xF5},   {"aring", 0xE5},   {"Aring", 0xC5},
    {"aelig", 0xE6},   {"AElig", 0xC6},   {"oslash", 0xF8},   {"Oslash", 0xD8},   {"euml", 0xEB},    {"iuml", 0xEF},
    {"yuml", 0xFF},    {"rarr", 0x2192},  {"larr", 0x2190},   {"check", 0x2713},
};

// Numeric references to 0x80-0x9F mean the windows-1252 characters there (the HTML standard's
// table); 0 where windows-1252 has none.
constexpr std::array<char32_t, 32> kWindows1252High = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                                       0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The character reference at html[i] ("&"): its character into `c` and its length returned;
// 0 when it is none (the "&" is then text).
std::size_t TakeReference(std::string_view html, std::size_t i, char32_t& out)
{
    // A ";" more than 34 bytes after the "&" means the "&" is plain text. For "&amp;" at i=0, the
    // semicolon is at 4 and the length returned is 5.
    const std::size_t semicolon = html.find(';', i + 1);
    if (semicolon == std::string_view::npos || semicolon - i > 34)
        return 0;
    const std::string_view name = html.substr(i + 1, semicolon - i - 1);
    // A numeric reference needs "#" plus at least one more character, so name[1] always exists
    // here.
    if (name.size() >= 2 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        // At most 8 digits keeps the value inside uint32: 0xFFFFFFFF in hex, 99,999,999 in
        // decimal.
        if (digits.empty() || digits.size() > 8)
            return 0;
        std::uint32_t value = 0;
        for (const char d : digits) {
            const int digit = hex ? g_ascii_xdigit_value(d) : g_ascii_digit_value(d);
            if (digit < 0)
                return 0;
            value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
        }
        char32_t c = value;
        // For example, "&#150;" is 0x96, which is index 22 in the table and maps to U+2013 (en
        // dash). A zero entry keeps the original C1 code point.
        if (c >= 0x80 && c <= 0x9F && kWindows1252High[c - 0x80] != 0)
            c = kWindows1252High[c - 0x80];
        // NUL, values beyond Unicode and surrogate halves become U+FFFD, so only Unicode scalar
        // values reach the output.
        if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        out = c;
        return semicolon - i + 1;
    }
    // A name missing from the table returns 0, so "&foo;" stays in the text as written.
    for (const TNamedReference& reference : kNamedReferences)
        if (name == reference.Name) {
            out = reference.CodePoint;
            return semicolon - i + 1;
        }
    return 0;
}

// Tag-name characters; ":" admits prefixed names such as "o:p".
bool IsNameCharacter(char c)
{
    return g_ascii_isalnum(c) || c == '-' || c == ':';
}

// The position after the element's end tag "</name ...>" from `from` on, or the end of html.
std::size_t AfterEndTag(std::string_view html, std::size_t from, std::string_view name)
{
    // The character after the name must not be a name character, so "</scripts>" does not close
    // "script". With no matching end tag, everything from `from` to the end is skipped.
    for (std::size_t at = html.find("</", from); at != std::string_view::npos; at = html.find("</", at + 2)) {
        const std::string_view candidate = html.substr(at + 2, name.size());
        const std::size_t after = at + 2 + name.size();
        if (SameAsciiText(candidate, name) && (after >= html.size() || !IsNameCharacter(html[after]))) {
            const std::size_t close = html.find('>', after);
            // An end tag that has no ">" also swallows the rest of the input.
            return close == std::string_view::npos ? html.size() : close + 1;
        }
    }
    return html.size();
}

bool OneOf(std::string_view name, std::initializer_list<std::string_view> names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Ends the line: a hard break (<br>) always, a soft one (a block's edge) only when the line
// holds more than blanks, so that two blocks in a row leave no empty line between them.
void Break(std::string& out, bool hard)
{
    // Trailing spaces go first so no line ends in blanks. A hard break on "a  " gives "a\n"; a
    // soft break on "a\n" or on empty output adds nothing.
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    if (hard || (!out.empty() && out.back() != '\n'))
        out += '\n';
}

// Blanks collapsed and trimmed on every line; no two empty lines together, none at either end.
std::string TidyLines(std::string_view text)
{
    std::string out;
    bool pendingEmpty = false;
    std::size_t start = 0;
    // The loop uses "<=" so that a final line after the last "\n" is also handled. It stops once
    // start passes text.size().
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string line;
        bool blank = false;
        for (const char c : text.substr(start, end - start)) {
            if (c == ' ') {
                // A blank only counts after a non-blank on the line, and is written only before
                // the next non-blank. So "  a   b  " becomes "a b".
                blank = !line.empty();
                continue;
            }
            if (blank)
                line += ' ';
            blank = false;
            line += c;
        }
        if (line.empty()) {
            // Any run of empty lines after text becomes a single "\n\n" before the next text line.
            // Empty lines at the start or end are never written.
            pendingEmpty = !out.empty();
        } else {
            if (!out.empty())
                out += pendingEmpty ? "\n\n" : "\n";
            out += line;
            pendingEmpty = false;
        }
        start = end + 1;
    }
    return out;
}

// ---- MIME

struct TFoundText {
    // The first inline plain and HTML parts met in walk order; these pointers hold no reference.
    GMimePart* Plain = nullptr;
    GMimePart* Html = nullptr;
    std::vector<std::string> Attachments;
};

std::string PartName(GMimeObject* object)
{
    std::string name;
    if (GMIME_IS_PART(object))
        if (const char* file = g_mime_part_get_filename(GMIME_PART(object)))
            name = file;
    if (name.empty()) {
        const TGChars type(g_mime_content_type_get_mime_type(g_mime_object_get_content_type(object)));
        // The MIME type string is allocated and freed by TGChars; if it is null, the name falls
        // back to "attachment".
        name = type ? type.get() : "attachment";
    }
    for (char& c : name)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    if (name.size() > kMostNameBytes) {
        std::size_t cut = kMostNameBytes;
        // Steps back over UTF-8 continuation bytes (10xxxxxx) so the cut never splits a character.
        // If byte 200 is the second byte of "é", the cut becomes 199. name[cut] is in range
        // because size > 200.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name = name.substr(0, cut) + "\u2026";
    }
    const TGChars valid(g_utf8_make_valid(name.c_str(), -1));
    return VisibleMarks(valid.get());
}

bool IsAttachment(GMimeObject* object)
{
    // Only an explicit "attachment" disposition counts. An inline or missing disposition leaves
    // the part as possible body text.
    GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(object);
    return disposition && g_mime_content_disposition_is_attachment(disposition);
}

void NoteAttachment(TFoundText& found, GMimeObject* object)
{
    // Names beyond kMostPreviewAttachments are dropped silently, and Walk continues.
    if (found.Attachments.size() < kMostPreviewAttachments)
        found.Attachments.push_back(PartName(object));
}

void Walk(GMimeObject* object, int depth, TFoundText& found)
{
    // Null parts, which can come from a truncated message, and anything nested more than
    // kMostDepth levels down are ignored.
    if (!object || depth > kMostDepth)
        return;
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        const int count = g_mime_multipart_get_count(multipart);
        // Children are visited in order, so "first" means first in the document.
        for (int i = 0; i < count; ++i)
            Walk(g_mime_multipart_get_part(multipart, i), depth + 1, found);
        return;
    }
    if (GMIME_IS_MESSAGE_PART(object)) {
        // A forwarded message: its text counts where nothing before it had one.
        if (IsAttachment(object)) {
            NoteAttachment(found, object);
            return;
        }
        // A truncated embedded message can have no parsed message, and is then skipped.
        if (GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object)))
            Walk(g_mime_message_get_mime_part(inner), depth + 1, found);
        return;
    }
    if (!GMIME_IS_PART(object))
        return;
    GMimeContentType* type = g_mime_object_get_content_type(object);
    // Text parts marked as attachments, and all non-text parts, fall through to be listed. A
    // second inline plain or HTML part is neither used nor listed.
    if (!IsAttachment(object)) {
        if (g_mime_content_type_is_type(type, "text", "plain")) {
            if (!found.Plain)
                found.Plain = GMIME_PART(object);
            return;
        }
        if (g_mime_content_type_is_type(type, "text", "html")) {
            if (!found.Html)
                found.Html = GMIME_PART(object);
            return;
        }
    }
    NoteAttachment(found, object);
}

bool IsUtf8OrAscii(const char* charset)
{
    // These charsets skip the conversion; their bytes are checked as UTF-8 further down instead.
    const std::string_view name = charset;
    return SameAsciiText(name, "utf-8") || SameAsciiText(name, "utf8") || SameAsciiText(name, "us-ascii") ||
           SameAsciiText(name, "ascii");
}

// The part's content without its transfer encoding, in UTF-8 from its charset: a declared
// charset that iconv knows is converted (bytes it cannot take are left out); UTF-8, ASCII, no
// charset or an unknown one: valid UTF-8 as it is, else the fallback charsets.
std::string PartText(GMimePart* part)
{
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content)
        return {};
    const TGObject<GMimeStream> memory(g_mime_stream_mem_new());
    const char* charset = g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
    bool converted = false;
    if (charset && *charset && !IsUtf8OrAscii(charset)) {
        // Returns null for a charset that iconv does not know; converted then stays false, and the
        // raw bytes take the unconverted path.
        if (GMimeFilter* filter = g_mime_filter_charset_new(charset, "UTF-8")) {
            const TGObject<GMimeStream> filtered(g_mime_stream_filter_new(memory.Object));
            g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered.Object), filter);
            // The filter stream keeps its own reference to the filter, so the one from creation is
            // dropped here.
            g_object_unref(filter);
            g_mime_data_wrapper_write_to_stream(content, filtered.Object);
            // The flush pushes out bytes the charset filter still holds. It must come before the
            // memory stream's bytes are read.
            g_mime_stream_flush(filtered.Object);
            converted = true;
        }
    }
    if (!converted)
        g_mime_data_wrapper_write_to_stream(content, memory.Object);
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(memory.Object));
    const std::string_view all(reinterpret_cast<const char*>(bytes->data), bytes->len);
    // GLib and GMime take C strings: each run between NUL bytes on its own, and the NUL bytes,
    // control characters like any other, stay to be shown.
    std::string text;
    text.reserve(all.size());
    // Splits the content at NUL bytes, because the GLib calls take C strings. The "<=" also
    // handles the run after the last NUL, or the whole text when there is none.
    for (std::size_t start = 0; start <= all.size();) {
        std::size_t nul = all.find('\0', start);
        if (nul == std::string_view::npos)
            nul = all.size();
        const std::string run(all.substr(start, nul - start));
        if (g_utf8_validate(run.c_str(), -1, nullptr)) {
            text += run;
        } else if (converted) {
            // A converter may leave a character cut short at the end.
            const TGChars valid(g_utf8_make_valid(run.c_str(), -1));
            text += valid.get();
        } else {
            // Bytes that are not UTF-8 and had no usable charset are decoded with the fallback
            // charsets from MimeDecodingOptions. A null result falls back to the raw run made
            // valid.
            const TGChars decoded(g_mime_utils_decode_8bit(MimeDecodingOptions(), run.c_str(), run.size()));
            const TGChars valid(g_utf8_make_valid(decoded ? decoded.get() : run.c_str(), -1));
            text += valid.get();
        }
        // Puts back each NUL that ended a run, so the text keeps its length in characters.
        if (nul < all.size())
            text += '\0';
        start = nul + 1;
    }
    return text;
}

// Line ends as "\n": CR LF and a lone CR alike.
std::string UnixLines(std::string_view text)
{
    // For example, "a\r\nb\rc" becomes "a\nb\nc".
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Keeps the first maxLines lines without the final "\n". For "a\nb\nc" with maxLines 2, end
// becomes 2 and then 4, and the result is "a\nb". Fewer lines return the whole text; maxLines 0
// returns "".
std::string FirstLines(std::string_view text, std::size_t maxLines)
{
    std::size_t end = 0;
    for (std::size_t line = 0; line < maxLines; ++line) {
        const std::size_t feed = text.find('\n', end);
        if (feed == std::string_view::npos)
            return std::string(text);
        end = feed + 1;
    }
    return std::string(text.substr(0, end == 0 ? 0 : end - 1));
}

}  // namespace

// A single pass that only tracks the position i: text and references are copied, tags are read to
// their end and turned into breaks or skipped, and TidyLines cleans the result.
std::string HtmlToText(std::string_view html)
{
    std::string out;
    out.reserve(html.size() / 2);
    std::size_t i = 0;
    while (i < html.size()) {
        const char c = html[i];
        if (c == '&') {
            char32_t character = 0;
            // A referenced no-break space, tab or line break becomes a plain blank, so TidyLines
            // can collapse it.
            if (const std::size_t length = TakeReference(html, i, character)) {
                // A referenced blank or line break is a blank like any in the source.
                if (character == 0xA0 || character == '\t' || character == '\n' || character == '\r')
                    out += ' ';
                else
                    AppendUtf8(out, character);
                i += length;
                continue;
            }
            out += c;
            ++i;
            continue;
        }
        if (c != '<') {
            // Raw whitespace becomes a blank; lines break only at tags.
            out += (c == '\n' || c == '\r' || c == '\t' || c == '\f') ? ' ' : c;
            ++i;
            continue;
        }
        // An unterminated comment drops the rest of the input.
        if (html.substr(i, 4) == "<!--") {
            const std::size_t end = html.find("-->", i + 4);
            i = end == std::string_view::npos ? html.size() : end + 3;
            continue;
        }
        std::size_t j = i + 1;
        const bool closing = j < html.size() && html[j] == '/';
        if (closing)
            ++j;
        // "<!DOCTYPE ...>", "<?xml ...?>" and the like are skipped after their end is found.
        const bool declaration = j < html.size() && (html[j] == '!' || html[j] == '?');
        std::string name;
        if (j < html.size() && g_ascii_isalpha(html[j]))
            while (j < html.size() && IsNameCharacter(html[j]))
                name += static_cast<char>(g_ascii_tolower(html[j++]));
        // So "a < b" keeps its "<".
        if (name.empty() && !declaration) {
            out += c;  // a "<" that starts no tag is text
            ++i;
            continue;
        }
        // The tag's end: the first ">" outside quoted attribute values.
        char quote = 0;
        // A ">" inside a quoted attribute does not end the tag: <a title="x>y"> ends at its last
        // ">". An unclosed quote consumes the rest of the input.
        while (j < html.size() && (quote || html[j] != '>')) {
            if (quote && html[j] == quote)
                quote = 0;
            else if (!quote && (html[j] == '"' || html[j] == '\''))
                quote = html[j];
            ++j;
        }
        i = j < html.size() ? j + 1 : html.size();
        if (declaration)
            continue;
        // Only an opening tag skips its contents. A stray "</script>" matches none of the cases
        // below and leaves nothing.
        if (!closing && OneOf(name, {"head", "script", "style", "template", "title", "noscript"})) {
            i = AfterEndTag(html, i, name);
            continue;
        }
        if (name == "br") {
            Break(out, true);
            continue;
        }
        // Opening and closing block tags both cause a soft break, so a block never shares a line
        // with the text around it.
        if (OneOf(name, {"p",          "div",  "tr",      "li",      "h1",      "h2",       "h3",     "h4",
                         "h5",         "h6",   "table",   "ul",      "ol",      "dl",       "dt",     "dd",
                         "blockquote", "hr",   "pre",     "section", "article", "header",   "footer", "nav",
                         "aside",      "main", "address", "center",  "form",    "fieldset", "figure", "figcaption"}))
            Break(out, false);
        // Cells get a blank so that neighbouring cell texts do not run together.
        if (name == "li" && !closing)
            out += "\u2022 ";
        else if ((name == "td" || name == "th") && !closing)
            out += ' ';
    }
    return TidyLines(out);
}

TPreviewText MessagePreviewText(std::string_view message, std::size_t maxLines)
{
    TPreviewText preview;
    const TGObject<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(message.data(), message.size()));
    const TGObject<GMimeParser> parser(g_mime_parser_new_with_stream(stream.Object));
    // GMIME_FORMAT_MESSAGE makes the parser read a header before the body.
    g_mime_parser_set_format(parser.Object, GMIME_FORMAT_MESSAGE);
    const TGObject<GMimeMessage> parsed(g_mime_parser_construct_message(parser.Object, MimeDecodingOptions()));
    // An unparseable message yields an empty preview with no attachments.
    if (!parsed.Object)
        return preview;
    TFoundText found;
    Walk(g_mime_message_get_mime_part(parsed.Object), 0, found);
    preview.Attachments = std::move(found.Attachments);
    std::string text;
    // A plain part is preferred even when an HTML part came before it.
    if (found.Plain) {
        text = UnixLines(PartText(found.Plain));
    } else if (found.Html) {
        text = HtmlToText(UnixLines(PartText(found.Html)));
        preview.FromHtml = true;
    }
    // Blanks at the ends of lines and blank lines at either end say nothing.
    std::string tidy;
    std::size_t start = 0;
    // Strips trailing blanks and tabs from each line, since plain text is not tidied like HTML
    // output. Every line gets a "\n", so tidy ends with one.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line = std::string_view(text).substr(start, end - start);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        tidy.append(line).append(1, '\n');
        start = end + 1;
    }
    const std::size_t first = tidy.find_first_not_of('\n');
    // When only blank lines remain, Text stays empty, but the attachment names are still returned.
    if (first == std::string::npos)
        return preview;
    tidy = tidy.substr(first, tidy.find_last_not_of('\n') - first + 1);
    // maxLines counts from the first non-empty line, and VisibleMarks is applied after the cut.
    preview.Text = VisibleMarks(FirstLines(tidy, maxLines));
    return preview;
}

}  // namespace skywren
