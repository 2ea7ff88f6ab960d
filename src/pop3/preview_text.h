#pragma once
// The text of a message for a preview, from its first lines (a "TOP n lines" response): the
// first text/plain part that is not an attachment, decoded from its transfer encoding
// (quoted-printable, base64) and its charset into UTF-8, or where the message has no plain
// text, its first HTML part reduced to text. Nothing is rendered and nothing is loaded: HTML
// only loses its markup. Hidden characters come out as visible marks (hidden_characters.h).

#include <string>
#include <string_view>
#include <vector>

namespace skywren {

struct TPreviewText {
    // UTF-8, lines joined by "\n", without blank lines at either end; empty when the lines
    // hold no text (only attachments, or a text that begins after them).
    std::string Text;
    bool FromHtml = false;  // reduced from an HTML part
    // The names of the attachment parts that begin in the lines (their file names, else their
    // content types), in order; at most kMostPreviewAttachments.
    std::vector<std::string> Attachments;
};

inline constexpr std::size_t kMostPreviewAttachments = 20;

// The preview of a message given as its header, the empty line and the start of its body, lines
// ended by CR LF or LF. At most maxLines lines of text. A message cut short anywhere (a part
// without its closing boundary, base64 that stops at a line) gives what can be read of it.
TPreviewText MessagePreviewText(std::string_view message, std::size_t maxLines);

// HTML reduced to its text: the contents of head, script, style and template elements and of
// comments go, block elements and <br> break lines, list items start with "• ", character
// references are decoded, runs of blanks become one. Never fails.
std::string HtmlToText(std::string_view html);

}  // namespace skywren
