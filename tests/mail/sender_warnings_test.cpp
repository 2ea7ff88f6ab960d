// Sender warnings on header sets as they arrive from real providers: true alarms, and the
// lookalikes that must stay silent (mailing lists, forwarded mail, signatures broken by lists,
// the writing of other languages).

#include "mail/sender_warnings.h"

#include <gtest/gtest.h>

using namespace skywren;

namespace {

struct WarningCase {
    const char* name;
    std::vector<std::string> header;  // lines without their ends, as TSummary::Header keeps them
    std::string names;                // WarningNames of the result
};

TStringList Header(const std::vector<std::string>& lines)
{
    TStringList header;
    for (const std::string& line : lines)
        header.Add(line);
    header.Add("");
    header.Add(".");
    return header;
}

const char* const kGmailPass =
    "Authentication-Results: mx.google.com;\tdkim=pass header.i=@github.com header.s=pf2023 header.b=Gx1a2b3c;";
const char* const kGmailPassSpf =
    "       spf=pass (google.com: domain of noreply@github.com designates 192.30.252.201 as permitted sender)"
    " smtp.mailfrom=noreply@github.com;";
const char* const kGmailPassDmarc = "       dmarc=pass (p=REJECT sp=REJECT dis=NONE) header.from=github.com";

}  // namespace

class SenderWarningTable : public testing::TestWithParam<WarningCase> {};

TEST_P(SenderWarningTable, NamesExactlyTheWarningsTheHeaderGivesCauseFor)
{
    EXPECT_EQ(WarningNames(SenderWarnings(Header(GetParam().header))), GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(
    Alarms, SenderWarningTable,
    testing::Values(
        WarningCase{"ProviderReportsEveryFailure",
                    {"Delivered-To: me@gmail.example", "Authentication-Results: mx.google.com;",
                     "       dkim=fail header.i=@paypal.com header.s=pp-dkim1 header.b=Xy12;",
                     "       spf=fail (google.com: domain of service@paypal.com does not designate 203.0.113.9 as "
                     "permitted sender) smtp.mailfrom=service@paypal.com;",
                     "       dmarc=fail (p=REJECT sp=REJECT dis=QUARANTINE) header.from=paypal.com",
                     "From: PayPal <service@paypal.com>", "Subject: Your account is limited"},
                    "dmarc-fail,spf-fail,dkim-fail"},
        WarningCase{"OnlyTheTopmostReportCounts",
                    {"Authentication-Results: mx.provider.example; dmarc=fail header.from=bank.example",
                     "Received: from mail.bank-secure.example", "Authentication-Results: mx.bank.example; dmarc=pass",
                     "From: Bank <alerts@bank.example>"},
                    "dmarc-fail"},
        WarningCase{"SpfFailWithoutDmarcResult",
                    {"Authentication-Results: mx.example.net; spf=fail smtp.mailfrom=billing@shop.example",
                     "From: billing@shop.example"},
                    "spf-fail"},
        WarningCase{"QuotedAddressAsName",
                    {"From: \"service@bank.example\" <x7@elsewhere.example>", "Subject: Verify now"},
                    "display-name-address"},
        WarningCase{
            "UnquotedAddressAsName", {"From: support@bank.example <noreply@mailer.example>"}, "display-name-address"},
        WarningCase{"EncodedAddressAsName",
                    {"From: =?utf-8?Q?security=40bank=2Eexample?= <a1@b.example>"},
                    "display-name-address"},
        WarningCase{"CommentAsName", {"From: x@evil.example (service@bank.example)"}, "display-name-address"},
        WarningCase{"ReplyToAnotherDomain",
                    {"From: Bank Support <support@bank.example>", "Reply-To: <bank.claims@payout-desk.example>"},
                    "reply-to-domain"},
        WarningCase{"ReplyToAnotherCompanyUnderCoUk",
                    {"From: orders@shop.co.uk", "Reply-To: orders@other.co.uk"},
                    "reply-to-domain"},
        WarningCase{"ListHeaderDoesNotCoverAThirdDomain",
                    {"From: Ann <ann@mail.example>", "Reply-To: collect@third.example", "List-Id: <dev.lists.example>"},
                    "reply-to-domain"},
        WarningCase{
            "PunycodeWithMixedScripts", {"From: Apple <id@xn--pple-43d.com>"}, "punycode-domain,mixed-script-domain"},
        WarningCase{"PunycodeWholeScript", {"From: Apple <id@xn--80ak6aa92e.com>"}, "punycode-domain"},
        WarningCase{"PunycodeLatinOnly", {"From: Stadt <info@xn--mnchen-3ya.example>"}, "punycode-domain"},
        WarningCase{
            "PunycodeInCapitalsBelowTheTop", {"From: Stadt <info@mail.XN--mnchen-3ya.example>"}, "punycode-domain"},
        WarningCase{"PunycodeTopLevelLabel", {"From: Shop <info@shop.xn--p1ai>"}, "punycode-domain"},
        WarningCase{"RawUtf8MixedScripts", {"From: PayPal <service@p\xd0\xb0ypal.example>"}, "mixed-script-domain"},
        WarningCase{"OverrideInTheSubject",
                    {"From: a@b.example", "Subject: Invoice =?utf-8?Q?=E2=80=AEfdp.exe?="},
                    "bidi-controls"},
        WarningCase{"ZeroWidthSpaceInTheName",
                    {"From: =?utf-8?Q?Pay=E2=80=8BPal?= <service@paypal.com>"},
                    "invisible-characters"},
        WarningCase{
            "RawEscapeInTheSubject", {"From: a@b.example", "Subject: Hello\x1b[2Jworld"}, "invisible-characters"},
        WarningCase{"TagCharactersSmuggledIntoTheSubject",
                    {"From: a@b.example", "Subject: =?utf-8?B?aGnzoIGp86CBpw==?="},
                    "invisible-characters"}),
    [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Lookalikes, SenderWarningTable,
    testing::Values(
        WarningCase{"NoHeader", {}, ""},
        WarningCase{"GmailEverythingPasses",
                    {kGmailPass, kGmailPassSpf, kGmailPassDmarc, "From: GitHub <noreply@github.com>",
                     "Reply-To: GitHub <noreply@github.com>", "Subject: [GitHub] A new sign-in"},
                    ""},
        WarningCase{"ResultWordsInCommentsAreNotResults",
                    {"Authentication-Results: mx.example; spf=pass (was dmarc=fail; dkim=fail before)"
                     " smtp.mailfrom=a.example",
                     "From: a@a.example"},
                    ""},
        WarningCase{"ALowerForgedFailureIsIgnored",
                    {"Authentication-Results: mx.provider.example; dmarc=pass header.from=shop.example",
                     "Authentication-Results: evil.example; dmarc=fail; spf=fail; dkim=fail",
                     "From: shop@shop.example"},
                    ""},
        WarningCase{"ArcResultsAreNotTheVerdict",
                    {"ARC-Authentication-Results: i=1; mx.example; dmarc=fail; spf=fail",
                     "Authentication-Results: mx.example; dmarc=pass", "From: a@a.example"},
                    ""},
        WarningCase{"SoftFailAndNeutralSayNothing",
                    {"Authentication-Results: mx.example; spf=softfail; dkim=neutral; dmarc=none", "From: a@a.example"},
                    ""},
        WarningCase{"ForwardedMailFailsSpfButPassesDmarc",
                    {"Authentication-Results: mx.final.example; spf=fail smtp.mailfrom=shop.example;"
                     " dkim=pass header.d=shop.example; dmarc=pass header.from=shop.example",
                     "From: Shop <news@shop.example>"},
                    ""},
        WarningCase{"ForwardedMailWithoutDmarc",
                    {"X-Forwarded-To: me@final.example", "X-Forwarded-For: me@old.example me@final.example",
                     "Authentication-Results: mx.final.example; spf=fail smtp.mailfrom=friend.example",
                     "From: Friend <friend@friend.example>", "Reply-To: friend@home.example"},
                    ""},
        WarningCase{
            "ResentMailKeepsItsReplyTo",
            {"Resent-From: colleague@work.example", "From: client@client.example", "Reply-To: billing@third.example"},
            ""},
        WarningCase{"ListBrokeTheAuthorsSignatureAndSignedAnew",
                    {"Authentication-Results: mx.example; dkim=fail (body hash did not verify) header.d=gmail.com;"
                     " dkim=pass header.d=lists.example; spf=pass smtp.mailfrom=lists.example",
                     "From: Ann <ann@gmail.example>", "List-Id: Developers <dev.lists.example>"},
                    ""},
        WarningCase{"MailingListWithItsOwnReplyTo",
                    {"From: Ann <ann@gmail.example>", "Reply-To: Developers <dev@lists.example>",
                     "List-Id: Developers <dev.lists.example>", "List-Post: <mailto:dev@lists.example>"},
                    ""},
        WarningCase{"MailingListReplyToWithListPostOnly",
                    {"From: ann@gmail.example", "Reply-To: dev@lists.example",
                     "List-Post: <mailto:dev@lists.example?subject=post>"},
                    ""},
        WarningCase{"MailingListThatRewritesTheSender",
                    {"From: \"Ann via dev\" <dev@lists.example>", "Reply-To: ann@gmail.example",
                     "List-Id: <dev.lists.example>"},
                    ""},
        WarningCase{"ReplyToSameOrganisation",
                    {"From: Shop News <news@mail.shop.example>", "Reply-To: support@shop.example"},
                    ""},
        WarningCase{
            "ReplyToSameOrganisationUnderCoUk", {"From: orders@shop.co.uk", "Reply-To: help@support.shop.co.uk"}, ""},
        WarningCase{"NameIsTheSameAddress", {"From: \"john@example.com\" <John@Example.COM>"}, ""},
        WarningCase{"NameWithAnAtSign", {"From: \"Team @ Example\" <team@example.com>", "Subject: @all: lunch"}, ""},
        WarningCase{"LabelThatOnlyContainsXn", {"From: a@foxn--x.example"}, ""},
        WarningCase{"ShortLabelsLikeXn", {"From: a@xn.x.xn-.example"}, ""},
        WarningCase{"JapaneseDomainMixesItsOwnScripts",
                    {"From: support@\xe6\x97\xa5\xe6\x9c\xac\xe3\x83\x89\xe3\x83\xa1\xe3\x82\xa4\xe3\x83\xb3.example"},
                    ""},
        WarningCase{"EmojiInTheSubject",
                    {"From: a@a.example", "Subject: =?utf-8?B?8J+OiSBQYXJ0eSDwn5Go4oCN8J+RqeKAjfCfkacg4p2k77iP?="},
                    ""},
        WarningCase{"PersianSubjectWithItsNonJoiner",
                    {"From: a@a.example", "Subject: =?utf-8?B?2YXbjOKAjNiu2YjYp9mH2YU=?="},
                    ""},
        WarningCase{"FoldedSubject", {"From: a@a.example", "Subject: first part", "\tsecond part"}, ""}),
    [](const auto& info) { return info.param.name; });

TEST(SenderWarnings, ReasonsNameWhatWasFoundAndShowHiddenCharacters)
{
    const std::vector<TSenderWarning> warnings =
        SenderWarnings(Header({"Authentication-Results: mx.google.com; dmarc=fail header.from=bank.example",
                               "From: =?utf-8?Q?service=40bank=2Eexample=E2=80=AE?= <x@xn--pple-43d.com>",
                               "Reply-To: claims@payout.example"}));
    EXPECT_EQ(WarningNames(warnings),
              "dmarc-fail,display-name-address,reply-to-domain,punycode-domain,mixed-script-domain,bidi-controls");
    EXPECT_EQ(WarningReasons(warnings),
              "mx.google.com reports that the sender's domain failed its DMARC check (dmarc=fail)\n"
              "The sender's name shows the address service@bank.example⟨U+202E⟩, but the message comes from "
              "x@xn--pple-43d.com\n"
              "Replies go to claims@payout.example, not to the sender's domain \u0430pple.com\n"
              "The sender's domain xn--pple-43d.com is written in punycode; it reads \u0430pple.com\n"
              "The sender's domain \u0430pple.com mixes Latin and Cyrillic letters\n"
              "The sender holds characters that reverse the direction of the text (U+202E)");
}

TEST(SenderWarnings, ServerNamesInReasonsCannotHideText)
{
    const std::vector<TSenderWarning> warnings =
        SenderWarnings(Header({"Authentication-Results: mx\x1b]0;x\x07.example; dmarc=fail", "From: a@a.example"}));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].Reason.find('\x1b'), std::string::npos);
    EXPECT_TRUE(warnings[0].Reason.starts_with("mx␛]0"));
}

struct OrganisationCase {
    const char* domain;
    const char* organisation;
};

class OrganisationTable : public testing::TestWithParam<OrganisationCase> {};

TEST_P(OrganisationTable, LastTwoLabelsOrThreeUnderACountrysSecondLevel)
{
    EXPECT_EQ(OrganisationDomain(GetParam().domain), GetParam().organisation);
}

INSTANTIATE_TEST_SUITE_P(Cases, OrganisationTable,
                         testing::Values(OrganisationCase{"mail.shop.example", "shop.example"},
                                         OrganisationCase{"Shop.Example.", "shop.example"},
                                         OrganisationCase{"a.b.shop.co.uk", "shop.co.uk"},
                                         OrganisationCase{"shop.co.uk", "shop.co.uk"},
                                         OrganisationCase{"x.y.com.au", "y.com.au"},
                                         OrganisationCase{"www.co.example", "co.example"},
                                         OrganisationCase{"localhost", "localhost"}, OrganisationCase{"", ""}));
