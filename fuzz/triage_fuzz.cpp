// Feeds arbitrary bytes, as a message's header and first lines (a "TOP n 40" response), to
// everything that looks at a message before it is downloaded: the preview's text (GMime's
// parser, the decoding, HTML reduced to text, the visible marks), the sender warnings and the
// list headers of its header lines, and the https address of an unsubscribe offer. The
// sanitizers catch reads and writes out of bounds; the checks below catch results that must
// never come out: invalid UTF-8, hidden characters left in what is shown, more lines than
// asked for.

#include "mail/list_headers.h"
#include "mail/one_click_unsubscribe.h"
#include "mail/sender_warnings.h"
#include "pop3/hidden_characters.h"
#include "pop3/preview_text.h"

#include <glib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace skywren;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Valid UTF-8 with no hidden character but tab and line feed: what a person may be shown.
void CheckShowable(const std::string& text)
{
    Check(g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr));
    Check(FindHiddenCharacters(text, true).empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t lines = data[0] % 64;
    const std::string message(reinterpret_cast<const char*>(data) + 1, size - 1);

    const TPreviewText preview = MessagePreviewText(message, lines);
    Check(static_cast<std::size_t>(std::count(preview.Text.begin(), preview.Text.end(), '\n')) <= lines);
    CheckShowable(preview.Text);
    Check(preview.Attachments.size() <= kMostPreviewAttachments);
    for (const std::string& name : preview.Attachments)
        CheckShowable(name);
    if (g_utf8_validate(message.data(), static_cast<gssize>(message.size()), nullptr))
        CheckShowable(VisibleMarks(HtmlToText(message)));

    TStringList header;
    std::size_t start = 0;
    while (start < message.size()) {
        std::size_t end = message.find('\n', start);
        if (end == std::string::npos)
            end = message.size();
        std::string line = message.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        header.Add(line);
        start = end + 1;
    }
    for (const TSenderWarning& warning : SenderWarnings(header)) {
        Check(!warning.Name.empty());
        Check(warning.Reason.find('\n') == std::string::npos);
    }
    const TUnsubscribeOffer offer = UnsubscribeOffer(header);
    Check(!offer.CanPost() || !offer.Https.empty());
    std::string why;
    if (const std::optional<THttpsAddress> address = ParseHttpsAddress(offer.Https, why)) {
        const std::string text = address->Text();
        Check(text.rfind("https://", 0) == 0);
        Check(std::none_of(text.begin(), text.end(),
                           [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7F; }));
    }
    return 0;
}
