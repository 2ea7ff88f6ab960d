// The text a preview shows of a message's first lines: the part it takes, its decoding, HTML
// reduced to text, attachments named, hidden characters made visible.

#include "pop3/hidden_characters.h"
#include "pop3/preview_text.h"

#include <gtest/gtest.h>

using namespace skywren;

namespace {

// One row of the preview table: the raw message, the text, HtmlToText flag and attachment names
// MessagePreviewText should give for it; name also becomes the test's name.
struct PreviewCase {
    const char* name;
    std::string message;
    std::string text;
    // Left false for plain-text rows, so only HTML rows need to set it.
    bool fromHtml = false;
    // Empty by default, so a row that expects no attachment names need not list any.
    std::vector<std::string> attachments = {};
};

// The header lines every built message shares; they end with CR LF but leave out the blank line
// that closes the header, so a row can add its own header fields.
const char* const kTop = "From: Ann <ann@example.org>\r\nSubject: Hi\r\nMIME-Version: 1.0\r\n";

// Joins kTop, the row's header fields and the blank line before the body. The header argument must
// end each of its lines with CR LF; with an empty header the message has no Content-Type at all,
// as the undeclared 8-bit row needs.
std::string Message(const std::string& header, const std::string& body)
{
    return kTop + header + "\r\n" + body;
}

}  // namespace

class PreviewTable : public testing::TestWithParam<PreviewCase> {};

TEST_P(PreviewTable, ShowsTheFirstTextDecoded)
{
    // Every row asks for 40 lines, well above what any row's body holds, so no row's text is cut
    // by the line limit.
    const TPreviewText preview = MessagePreviewText(GetParam().message, 40);
    EXPECT_EQ(preview.Text, GetParam().text);
    EXPECT_EQ(preview.FromHtml, GetParam().fromHtml);
    EXPECT_EQ(preview.Attachments, GetParam().attachments);
}

// Rows whose message is one part, named by their name field through the lambda at the end.
INSTANTIATE_TEST_SUITE_P(
    SinglePart, PreviewTable,
    testing::Values(
        PreviewCase{"Plain",
                    Message("Content-Type: text/plain; charset=us-ascii\r\n", "Hello Ann,\r\n\r\nsee you.\r\n"),
                    "Hello Ann,\n\nsee you."},
        PreviewCase{"NoContentTypeAtAll", std::string("Subject: x\r\n\r\n\r\n\r\nFirst line   \r\n\r\n\r\n"),
                    "First line"},
        PreviewCase{
            "QuotedPrintable",
            Message("Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n",
                    "Gr=C3=BC=C3=9Fe aus=\r\n Berlin =3D 100%\r\n"),
            "Grüße aus Berlin = 100%"},
        PreviewCase{"Base64",
                    Message("Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n",
                            "R3LDvMOfZSBhdXMgQmVybGluCg==\r\n"),
                    "Grüße aus Berlin"},
        PreviewCase{"Latin1EightBit",
                    Message("Content-Type: text/plain; charset=ISO-8859-1\r\nContent-Transfer-Encoding: 8bit\r\n",
                            "J\xfcrgen M\xfcller\r\n"),
                    "Jürgen Müller"},
        PreviewCase{"Koi8rEightBit",
                    Message("Content-Type: text/plain; charset=\"koi8-r\"\r\nContent-Transfer-Encoding: 8bit\r\n",
                            "\xf0\xd2\xc9\xd7\xc5\xd4, \xcd\xc9\xd2\r\n"),
                    "Привет, мир"},
        PreviewCase{"Windows1252QuotedPrintable",
                    Message("Content-Type: text/plain; charset=windows-1252\r\n"
                            "Content-Transfer-Encoding: quoted-printable\r\n",
                            "=93Caf=E9=94 5 =80\r\n"),
                    "“Café” 5 €"},
        // 8-bit text without a charset: UTF-8 where it is valid, else windows-1252.
        PreviewCase{"UndeclaredEightBit", Message("", "Caf\xe9 cr\xe8me\r\n"), "Café crème"},
        PreviewCase{"UnknownCharsetValidUtf8",
                    Message("Content-Type: text/plain; charset=x-nonsense\r\n", "Tschüs\r\n"), "Tschüs"},
        PreviewCase{"HtmlOnly",
                    Message("Content-Type: text/html; charset=utf-8\r\n",
                            "<html><head><title>Offer</title><style>p {color: red}</style></head>\r\n"
                            "<body><p>Hello&nbsp;<b>Ann</b>,</p><script>document.write('x')</script>\r\n"
                            "<img src=\"https://tracker.example/p.gif\"><p>Fish &amp; chips</p></body></html>\r\n"),
                    "Hello Ann,\nFish & chips", true},
        PreviewCase{"AttachmentOnly",
                    Message("Content-Type: text/plain; name=notes.txt\r\n"
                            "Content-Disposition: attachment; filename=notes.txt\r\n",
                            "private notes\r\n"),
                    "",
                    false,
                    {"notes.txt"}}),
    [](const auto& info) { return info.param.name; });

// Rows with multipart bodies: which part the text comes from, nested parts, parts cut short by the
// line limit, and a boundary that never appears.
INSTANTIATE_TEST_SUITE_P(
    Multipart, PreviewTable,
    testing::Values(
        PreviewCase{"AlternativeTakesThePlainPartWhereverItIs",
                    Message("Content-Type: multipart/alternative; boundary=\"b1\"\r\n",
                            "--b1\r\nContent-Type: text/html\r\n\r\n<p>the html</p>\r\n"
                            "--b1\r\nContent-Type: text/plain\r\n\r\nthe plain text\r\n--b1--\r\n"),
                    "the plain text"},
        PreviewCase{"NestedWithAttachment",
                    Message("Content-Type: multipart/mixed; boundary=outer\r\n",
                            "This is a multi-part message in MIME format.\r\n"
                            "--outer\r\nContent-Type: multipart/alternative; boundary=inner\r\n\r\n"
                            "--inner\r\nContent-Type: text/plain; charset=utf-8\r\n"
                            "Content-Transfer-Encoding: quoted-printable\r\n\r\nSee the r=C3=A9sum=C3=A9.\r\n"
                            "--inner\r\nContent-Type: text/html\r\n\r\n<p>See</p>\r\n--inner--\r\n"
                            "--outer\r\nContent-Type: application/pdf\r\n"
                            "Content-Disposition: attachment; filename*=UTF-8''R%C3%A9sum%C3%A9%20Ann.pdf\r\n"
                            "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQK\r\n--outer--\r\n"),
                    "See the résumé.",
                    false,
                    {"Résumé Ann.pdf"}},
        PreviewCase{
            "RelatedHtmlWithInlineImage",
            Message("Content-Type: multipart/related; boundary=r\r\n",
                    "--r\r\nContent-Type: text/html; charset=iso-8859-1\r\n"
                    "Content-Transfer-Encoding: quoted-printable\r\n\r\n<ul><li>Gr=FC=DFe</li><li>two</li></ul>\r\n"
                    "--r\r\nContent-Type: image/png\r\nContent-ID: <logo>\r\n"
                    "Content-Transfer-Encoding: base64\r\n\r\niVBORw0KGgo=\r\n--r--\r\n"),
            "• Grüße\n• two",
            true,
            {"image/png"}},
        PreviewCase{"FirstPartAnAttachmentThenText",
                    Message("Content-Type: multipart/mixed; boundary=m\r\n",
                            "--m\r\nContent-Type: image/jpeg; name=\"photo.jpg\"\r\n"
                            "Content-Disposition: attachment\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                            "/9j/4AAQSkZJRgABAQ==\r\n--m\r\nContent-Type: text/plain\r\n\r\nThe photo.\r\n--m--\r\n"),
                    "The photo.",
                    false,
                    {"photo.jpg"}},
        // The lines end inside the first part, an attachment: no text yet, and the part named.
        PreviewCase{"FirstPartAnAttachmentCutShort",
                    Message("Content-Type: multipart/mixed; boundary=m\r\n",
                            "--m\r\nContent-Type: application/pdf; name=invoice.pdf\r\n"
                            "Content-Disposition: attachment; filename=invoice.pdf\r\n"
                            "Content-Transfer-Encoding: base64\r\n\r\n"
                            "JVBERi0xLjQKJcfsj6IKNSAwIG9iago8PC9MZW5ndGggNiAwIFIvRmlsdGVyIC9GbGF0ZUR\r\n"
                            "JVBERi0xLjQKJcfsj6IKNSAwIG9iago8PC9MZW5ndGggNiAwIFIvRmlsdGVyIC9GbGF0ZUR\r\n"),
                    "",
                    false,
                    {"invoice.pdf"}},
        // A text part whose closing boundary is beyond the lines gives what arrived of it.
        PreviewCase{"TextPartCutShort",
                    Message("Content-Type: multipart/mixed; boundary=m\r\n",
                            "--m\r\nContent-Type: text/plain; charset=utf-8\r\n"
                            "Content-Transfer-Encoding: base64\r\n\r\n"
                            "VGhlIGZpcnN0IGxpbmUuClRoZSBzZWNvbmQgbGluZS4K\r\nVGhlIHRoaXJk\r\n"),
                    "The first line.\nThe second line.\nThe third"},
        PreviewCase{"ForwardedMessageInline",
                    Message("Content-Type: multipart/mixed; boundary=f\r\n",
                            "--f\r\nContent-Type: message/rfc822\r\n\r\n"
                            "From: Bob <bob@example.net>\r\nSubject: original\r\n\r\nThe original text.\r\n--f--\r\n"),
                    "The original text."},
        PreviewCase{"MultipartWithoutItsBoundary",
                    Message("Content-Type: multipart/mixed; boundary=nowhere\r\n", "just text\r\n"), ""}),
    [](const auto& info) { return info.param.name; });

// Control characters become their control-picture signs (BEL ␇, ESC ␛, NUL ␀, DEL ␡), U+202E
// becomes the mark ⟨U+202E⟩, while tab and line feed stay as they are.
TEST(Preview, ControlAndBidiCharactersInTheTextAreShownAsMarks)
{
    // The NUL is appended on its own because a string literal would end at it.
    const std::string message = Message("Content-Type: text/plain; charset=utf-8\r\n",
                                        std::string("bell\x07 esc\x1b[31m nul") + '\0' + " del\x7f\r\n" +
                                            "invoice_\u202Efdp.exe\r\ntab\there\r\n");
    EXPECT_EQ(MessagePreviewText(message, 40).Text, "bell␇ esc␛[31m nul␀ del␡\ninvoice_⟨U+202E⟩fdp.exe\ntab\there");
}

// Character references in HTML go through the same marking after they are resolved: &#150; comes
// out as the en dash rather than a C1 control, and &#0; and the lone surrogate &#xD800; both
// become U+FFFD.
TEST(Preview, HtmlNumericReferencesToControlsAreShownAsMarks)
{
    const std::string message =
        Message("Content-Type: text/html\r\n", "<p>a&#8238;b &#x1b; &#150; &#x20AC; &#0; &#xD800;</p>\r\n");
    EXPECT_EQ(MessagePreviewText(message, 40).Text, "a⟨U+202E⟩b ␛ – € \uFFFD \uFFFD");
}

TEST(Preview, AtMostTheLinesAskedFor)
{
    std::string body;
    for (int i = 1; i <= 60; ++i)
        body += "line " + std::to_string(i) + "\r\n";
    const TPreviewText preview = MessagePreviewText(Message("", body), 40);
    EXPECT_EQ(std::count(preview.Text.begin(), preview.Text.end(), '\n'), 39);
    EXPECT_TRUE(preview.Text.starts_with("line 1\n"));
    EXPECT_TRUE(preview.Text.ends_with("\nline 40"));
}

// 30 attachment parts, each named by an encoded word that hides U+202E: the list stops at
// kMostPreviewAttachments entries and the name shows the mark in place of the override.
TEST(Preview, AttachmentNamesCannotHideOrBreakTheList)
{
    std::string body;
    for (int i = 0; i < 30; ++i)
        body += "--m\r\nContent-Type: application/octet-stream\r\n"
                "Content-Disposition: attachment; filename=\"=?utf-8?q?a=E2=80=AEexe.txt?=\"\r\n\r\nx\r\n";
    const TPreviewText preview = MessagePreviewText(Message("Content-Type: multipart/mixed; boundary=m\r\n", body), 40);
    ASSERT_EQ(preview.Attachments.size(), kMostPreviewAttachments);
    EXPECT_EQ(preview.Attachments[0], "a⟨U+202E⟩exe.txt");
}

// 200 multipart levels, each naming the next boundary, with the only text at the bottom: the walk
// stops before reaching it and the preview text is empty rather than an error.
TEST(Preview, DeeplyNestedPartsEndTheWalkQuietly)
{
    std::string body;
    // Level i opens with boundary b(i) and declares b(i+1) for the level below.
    for (int i = 0; i < 200; ++i)
        body += "--b" + std::to_string(i) + "\r\nContent-Type: multipart/mixed; boundary=b" + std::to_string(i + 1) +
                "\r\n\r\n";
    body += "--b200\r\nContent-Type: text/plain\r\n\r\ndeep\r\n";
    const TPreviewText preview =
        MessagePreviewText(Message("Content-Type: multipart/mixed; boundary=b0\r\n", body), 40);
    EXPECT_EQ(preview.Text, "");
}

// ---------------------------------------------------------------- HTML

struct HtmlCase {
    // Row of the HTML table: its test name, the HTML in and the text HtmlToText must give.
    const char* name;
    std::string html, text;
};

class HtmlTable : public testing::TestWithParam<HtmlCase> {};

TEST_P(HtmlTable, KeepsOnlyTheText)
{
    // HtmlToText is checked on its own, without a message around the HTML.
    EXPECT_EQ(HtmlToText(GetParam().html), GetParam().text);
}

// Blank collapsing, line breaks from block tags, dropped comments, scripts, styles and
// declarations, quoted '>' inside tags, stray '<' kept as text, references, table cells and
// images.
INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlTable,
    testing::Values(HtmlCase{"BlanksCollapse", "  a \n\t b  <b> c </b>\n", "a b c"},
                    HtmlCase{"Breaks", "one<br>two<BR/>three<p>four</p>five", "one\ntwo\nthree\nfour\nfive"},
                    HtmlCase{"NoMoreThanOneEmptyLine", "a<p></p><p></p><div><br><br>b</div>", "a\n\nb"},
                    HtmlCase{"CommentsGo", "a<!-- hidden <p>text</p> -->b<!--[if mso]>x<![endif]-->c", "abc"},
                    HtmlCase{"ScriptAnyCase", "a<SCRIPT type=x>if (a<b) {}</script >b", "ab"},
                    HtmlCase{"UnclosedStyleTakesTheRest", "a<style>p{}", "a"},
                    HtmlCase{"QuotedGreaterThan", "<a href=\"x\" title=\"1 > 0\">link</a> text", "link text"},
                    HtmlCase{"LoneLessThanIsText", "a < b and c<3", "a < b and c<3"},
                    HtmlCase{"UnknownReferenceStays", "&nosuch; &amp &lt;tag&gt;", "&nosuch; &amp <tag>"},
                    HtmlCase{"Declarations", "<!DOCTYPE html><?xml version=\"1.0\"?>x", "x"},
                    HtmlCase{"TableCells", "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>", "a b\nc"},
                    HtmlCase{"ImagesLoadNothingAndShowNothing", "<img src=\"http://x/y.png\" alt=\"logo\">hi", "hi"}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- hidden characters

struct HiddenCase {
    // Row of the hidden-character table: a UTF-8 text and the code points FindHiddenCharacters
    // must report, in order of appearance.
    const char* name;
    std::string text;
    std::vector<char32_t> found;
};

class HiddenTable : public testing::TestWithParam<HiddenCase> {};

TEST_P(HiddenTable, FindsWhatChangesTheTextUnseen)
{
    // Only the code points are compared here; offsets are checked in the layout test below.
    std::vector<char32_t> found;
    for (const THiddenCharacter& c : FindHiddenCharacters(GetParam().text))
        found.push_back(c.CodePoint);
    EXPECT_EQ(found, GetParam().found);
}

// Joiners and variation selectors inside emoji sequences, the Persian non-joiner and tag
// characters after a black flag form visible text and are not reported; the same characters
// between Latin letters or after plain text are. Invalid UTF-8 bytes are not reported either.
INSTANTIATE_TEST_SUITE_P(
    Cases, HiddenTable,
    testing::Values(HiddenCase{"PlainText", "Your invoice for March", {}},
                    HiddenCase{"RightToLeftOverride", "invoice\u202Efdp.exe", {0x202E}},
                    HiddenCase{"IsolatesAndMarks", "a\u2066b\u2069c\u200F", {0x2066, 0x2069, 0x200F}},
                    HiddenCase{"ZeroWidthSpaceInAWord", "Pay\u200BPal", {0x200B}},
                    HiddenCase{"JoinerBetweenLatinLetters", "Pay\u200Dpal", {0x200D}},
                    HiddenCase{"SoftHyphenIsNotHidden", "Rechnungs\u00ADnummer", {}},
                    HiddenCase{"EmojiFamilyWithJoiners", "Family \U0001F468\u200D\U0001F469\u200D\U0001F467", {}},
                    HiddenCase{"EmojiWithVariationSelector", "\u2764\uFE0F Love", {}},
                    HiddenCase{"KeycapSequence", "1\uFE0F\u20E3 first", {}},
                    HiddenCase{"PersianNonJoiner", "\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645", {}},
                    HiddenCase{
                        "ScotlandFlag", "\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F", {}},
                    HiddenCase{"SmuggledTags", "hi\U000E0069\U000E0067", {0xE0069, 0xE0067}},
                    HiddenCase{"ByteOrderMarkAndFiller", "\uFEFFa\u3164b", {0xFEFF, 0x3164}},
                    HiddenCase{"ControlsTabAndC1", "a\tb\x01\u0085", {'\t', 0x01, 0x85}},
                    HiddenCase{"InvalidBytesAreNotHidden", "caf\xe9 \xc2", {}},
                    HiddenCase{"AsciiTabLineFeedAndDelete", "a\tb\nc\x7F", {'\t', '\n', 0x7F}},
                    HiddenCase{"AsciiCarriageReturn", "a\rb", {'\r'}}),
    [](const auto& info) { return info.param.name; });

TEST(HiddenCharacters, LayoutKeepsTabsAndLineFeedsOnly)
{
    // With the layout argument true, tab and line feed count as layout and are not reported.
    EXPECT_TRUE(FindHiddenCharacters("a\tb\nc", true).empty());
    // Byte offsets: 'a' 0, tab 1, 'b' 2, CR 3, LF 4, 'c' 5, ESC 6, so the CR at 3 and the ESC at 6
    // are reported.
    const std::vector<THiddenCharacter> found = FindHiddenCharacters("a\tb\r\nc\x1B", true);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].CodePoint, U'\r');
    EXPECT_EQ(found[0].Offset, 3u);
    EXPECT_EQ(found[1].CodePoint, U'\x1B');
    EXPECT_EQ(found[1].Offset, 6u);
}

TEST(VisibleMarks, KeepLineBreaksAndTabsAndMarkTheRest)
{
    // VisibleMarks keeps tab and line feed, turns C0 controls and DEL into control pictures, and
    // writes other hidden characters as ⟨U+XXXX⟩ in uppercase hex.
    EXPECT_EQ(VisibleMarks("a\tb\nc\r\x1f\x7f\u0085\u202E\u200B"), "a\tb\nc␍␟␡⟨U+0085⟩⟨U+202E⟩⟨U+200B⟩");
    // A code point above U+FFFF gets all five hex digits in its mark.
    EXPECT_EQ(VisibleMarks("\U000E0041"), "⟨U+E0041⟩");
    EXPECT_EQ(VisibleMarks("plain"), "plain");
}
