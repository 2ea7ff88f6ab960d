/*
 * Reads what a mailing list says about itself from a message header. BracketedValues pulls the
 * angle-bracketed values out of a field and skips parenthesised comments. ListIdentity applies it
 * to List-Id and List-Post to get the id, the display name and the posting domain.
 * UnsubscribeOffer applies it to List-Unsubscribe, checks List-Unsubscribe-Post, and builds its
 * list name from ListIdentity.
 */
#include "mail/list_headers.h"

#include "pop3/display_text.h"
#include "pop3/hidden_characters.h"

namespace skywren {

namespace {

// Only ASCII A–Z change; every other byte, UTF-8 included, passes through unchanged.
std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    // Only the text side is lowered, so `prefix` must already be lower case.
    return text.size() >= prefix.size() && Lower(text.substr(0, prefix.size())) == prefix;
}

std::string Trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    // An all-blank text gives an empty string.
    return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

}  // namespace

std::vector<std::string> BracketedValues(std::string_view field)
{
    std::vector<std::string> values;
    // Depth of parentheses; a ')' without an open '(' is ignored, so the depth never drops below
    // zero.
    int comment = 0;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c == '(') {
            ++comment;
        } else if (c == ')' && comment > 0) {
            --comment;
        } else if (c == '<' && comment == 0) {
            const std::size_t close = field.find('>', i + 1);
            // An unclosed '<' ends the scan; the values found before it are kept.
            if (close == std::string_view::npos)
                break;
            std::string value;
            for (const char v : field.substr(i + 1, close - i - 1))
                if (v != ' ' && v != '\t' && v != '\r' && v != '\n')
                    value += v;
            values.push_back(value);
            // Jumping to '>' keeps a '(' inside brackets from opening a comment: "(x) <a b>" gives
            // "ab".
            i = close;
        }
    }
    return values;
}

TListIdentity ListIdentity(const TStringList& header)
{
    TListIdentity list;
    const std::string listId = UnfoldedField(header, "List-Id");
    const std::string listPost = UnfoldedField(header, "List-Post");
    // IsList holds even when List-Id has no bracketed id.
    list.IsList = !Trimmed(listId).empty() || !Trimmed(listPost).empty();
    const std::vector<std::string> ids = BracketedValues(listId);
    if (!ids.empty()) {
        list.Id = Lower(ids.front());
        // The name is the decoded text before the first '<'; the quotes are stripped below only
        // when both ends carry one.
        list.Name = DecodeHeaderText(listId.substr(0, listId.find('<')));
        if (list.Name.size() >= 2 && list.Name.front() == '"' && list.Name.back() == '"')
            list.Name = list.Name.substr(1, list.Name.size() - 2);
    }
    for (const std::string& uri : BracketedValues(listPost))
        if (StartsWithNoCase(uri, "mailto:")) {
            const std::string address =
                uri.substr(7, uri.find('?') == std::string::npos ? std::string::npos : uri.find('?') - 7);
            if (const std::size_t at = address.rfind('@'); at != std::string::npos)
                list.PostDomain = Lower(address.substr(at + 1));
            // Only the first mailto URI is looked at, even when it has no '@'.
            break;
        }
    return list;
}

TUnsubscribeOffer UnsubscribeOffer(const TStringList& header)
{
    TUnsubscribeOffer offer;
    for (const std::string& uri : BracketedValues(UnfoldedField(header, "List-Unsubscribe"))) {
        // The first URI of each scheme wins; later ones are ignored.
        if (offer.Https.empty() && StartsWithNoCase(uri, "https://"))
            offer.Https = uri;
        else if (offer.Mailto.empty() && StartsWithNoCase(uri, "mailto:"))
            offer.Mailto = uri;
    }
    // RFC 8058 section 3.1: exactly this key and value.
    const std::string post = Trimmed(UnfoldedField(header, "List-Unsubscribe-Post"));
    // An exact, case-sensitive match after trimming, and only together with an https URI.
    offer.OneClick = !offer.Https.empty() && post == "List-Unsubscribe=One-Click";
    const TListIdentity list = ListIdentity(header);
    // "Dev" and "dev.lists.example" give "Dev (dev.lists.example)"; without a name, only the id.
    if (!list.Name.empty() && !list.Id.empty())
        offer.ListName = list.Name + " (" + list.Id + ")";
    else
        offer.ListName = list.Id;
    offer.ListName = VisibleMarks(offer.ListName);
    return offer;
}

}  // namespace skywren
