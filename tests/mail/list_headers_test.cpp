// A list's identity and its offer to leave it, read from the header.

#include "mail/list_headers.h"

#include <gtest/gtest.h>

using namespace skywren;

namespace {

// Builds a header ended the way a retrieved one is: the given field lines, then an empty line and
// a lone ".".
TStringList Header(const std::vector<std::string>& lines)
{
    TStringList header;
    for (const std::string& line : lines)
        header.Add(line);
    header.Add("");
    header.Add(".");
    return header;
}

// One row of the offer table: name also names the generated test; https and mailto are the
// addresses expected, "" where none is taken; oneClick is the promise expected.
struct OfferCase {
    const char* name;
    std::vector<std::string> header;
    std::string https, mailto;
    bool oneClick;
};

}  // namespace

class UnsubscribeOfferTable : public testing::TestWithParam<OfferCase> {};

// CanPost is checked against the same expectation as OneClick, so in every row a post is offered
// exactly when the one-click promise is read.
TEST_P(UnsubscribeOfferTable, ReadsTheAddressesAndTheOneClickPromise)
{
    const TUnsubscribeOffer offer = UnsubscribeOffer(Header(GetParam().header));
    EXPECT_EQ(offer.Https, GetParam().https);
    EXPECT_EQ(offer.Mailto, GetParam().mailto);
    EXPECT_EQ(offer.OneClick, GetParam().oneClick);
    EXPECT_EQ(offer.CanPost(), GetParam().oneClick);
}

// The rows show the rules: one-click needs both an https address and the exact post value, so
// mailto alone or plain http is never posted to. Field names, schemes and the post value's
// surrounding blanks are loose: "list-unsubscribe", "HTTPS" and a padded value still match.
// Comments in parentheses are skipped, and a fold inside the angle brackets joins the address back
// together. The last argument names each instance by its name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnsubscribeOfferTable,
    testing::Values(
        OfferCase{"OneClick",
                  {"List-Unsubscribe: <mailto:leave@lists.example?subject=unsubscribe>,",
                   " <https://lists.example/u/abc123?l=7>", "List-Unsubscribe-Post: List-Unsubscribe=One-Click"},
                  "https://lists.example/u/abc123?l=7",
                  "mailto:leave@lists.example?subject=unsubscribe",
                  true},
        OfferCase{"HttpsWithoutThePostField",
                  {"List-Unsubscribe: <https://lists.example/u/abc>"},
                  "https://lists.example/u/abc",
                  "",
                  false},
        OfferCase{"AnotherPostValue",
                  {"List-Unsubscribe: <https://lists.example/u/abc>", "List-Unsubscribe-Post: List-Unsubscribe=Yes"},
                  "https://lists.example/u/abc",
                  "",
                  false},
        OfferCase{
            "PlainHttpIsNeverTaken",
            {"List-Unsubscribe: <http://lists.example/u/abc>", "List-Unsubscribe-Post: List-Unsubscribe=One-Click"},
            "",
            "",
            false},
        OfferCase{
            "MailtoOnly",
            {"List-Unsubscribe: <mailto:leave@lists.example>", "List-Unsubscribe-Post: List-Unsubscribe=One-Click"},
            "",
            "mailto:leave@lists.example",
            false},
        OfferCase{"FoldedUriAndComments",
                  {"list-unsubscribe: (Click to leave) <HTTPS://lists.example/u/",
                   "\tabc123>  (or write) <MAILTO:leave@lists.example>",
                   "List-Unsubscribe-Post:  List-Unsubscribe=One-Click "},
                  "HTTPS://lists.example/u/abc123",
                  "MAILTO:leave@lists.example",
                  true},
        OfferCase{"NoField", {"Subject: hi"}, "", "", false}),
    [](const auto& info) { return info.param.name; });

// The name is taken from the quoted part with its encoded word decoded. The id is the bracketed
// part, lowercased. The post domain is the mailto address's domain, lowercased, without the query.
// A List-Unsubscribe field alone does not make a list, but even "List-Post: NO" does. The offer's
// ListName joins name and id as "name (id)".
TEST(ListIdentity, NameIdAndPostingDomain)
{
    const TStringList header =
        Header({"List-Id: \"Weekly =?utf-8?Q?N=C3=BCws?=\" <News.Shop.Example>",
                "List-Post: <mailto:news@Lists.Shop.Example?subject=x>", "List-Unsubscribe: <https://shop.example/u>"});
    const TListIdentity list = ListIdentity(header);
    EXPECT_EQ(list.Name, "Weekly Nüws");
    EXPECT_EQ(list.Id, "news.shop.example");
    EXPECT_EQ(list.PostDomain, "lists.shop.example");
    EXPECT_TRUE(list.IsList);
    EXPECT_EQ(UnsubscribeOffer(header).ListName, "Weekly Nüws (news.shop.example)");
    EXPECT_FALSE(ListIdentity(Header({"List-Unsubscribe: <https://shop.example/u>"})).IsList);
    EXPECT_TRUE(ListIdentity(Header({"List-Post: NO"})).IsList);
}
