/*
 * Maps a mail server's host name to a fixed paragraph of advice about what the provider behind it
 * requires before a POP3 log-in can work. Each rule is a constexpr TProviderRule whose Advice is
 * wrapped in QT_TRANSLATE_NOOP, so the constant holds the untranslated source text and translation
 * happens where it is shown. kHosts pairs domains with rules, and several domains share one rule.
 * ProviderRuleFor walks that table in order and returns the first rule whose domain equals the
 * host or ends it at a label boundary.
 */
#include "diagnose/provider_advice.h"

#include "platform/text.h"

#include <QtGlobal>

namespace skywren {

namespace {

// Four rows of kHosts point at this rule. Its Provider field is the display name, and its Advice
// is the catalogue's source text.
constexpr TProviderRule kMicrosoft{
    "Outlook.com / Microsoft 365",
    QT_TRANSLATE_NOOP(
        "diagnose",
        "Outlook.com, Hotmail and Microsoft 365 (Exchange Online) accept only OAuth2 log-ins: Microsoft "
        "switched password log-ins off for Exchange Online in 2022 and 2023 and for Outlook.com in September "
        "2024. Their POP3 servers refuse USER and PASS whatever the password. Add the account to sign in "
        "instead: skywren-cli accounts add ADDRESS ADDRESS outlook.office365.com 995 --oauth microsoft (with "
        "--client-id where this build has none), then skywren-cli accounts sign-in ADDRESS. In Microsoft 365 "
        "the administrator must allow POP for the mailbox.")};

constexpr TProviderRule kGmail{
    "Gmail", QT_TRANSLATE_NOOP(
                 "diagnose",
                 "Gmail: POP must be switched on in Gmail's settings (See all settings, Forwarding and POP/IMAP, "
                 "Enable POP). Google takes no account password from mail programs: switch on 2-Step Verification "
                 "and log in with an app password (Google Account, Security, App passwords), or add the account with "
                 "--oauth google and sign in. The user name is the whole address.")};

constexpr TProviderRule kICloud{
    "iCloud",
    QT_TRANSLATE_NOOP("diagnose", "iCloud Mail has no POP3 service at all, only IMAP: Skywren cannot check an "
                                  "iCloud mailbox.")};

constexpr TProviderRule kGmx{
    "GMX",
    QT_TRANSLATE_NOOP("diagnose", "GMX: POP3 access must be switched on in the GMX web mail settings (POP3 & IMAP) "
                                  "before a mail program can log in. The user name is the whole address.")};

constexpr TProviderRule kWebDe{
    "WEB.DE",
    QT_TRANSLATE_NOOP("diagnose", "WEB.DE: POP3 access must be switched on in the WEB.DE web mail settings (POP3 & "
                                  "IMAP) before a mail program can log in.")};

constexpr TProviderRule kYahoo{
    "Yahoo",
    QT_TRANSLATE_NOOP("diagnose", "Yahoo Mail refuses the account's own password from mail programs: create an app "
                                  "password (Account security, Generate app password) and use it here.")};

constexpr TProviderRule kAol{
    "AOL",
    QT_TRANSLATE_NOOP("diagnose", "AOL Mail refuses the account's own password from mail programs: create an app "
                                  "password (Account security, Generate app password) and use it here.")};

constexpr TProviderRule kZoho{
    "Zoho",
    QT_TRANSLATE_NOOP("diagnose", "Zoho Mail: POP access must be switched on in Zoho Mail's settings (Mail accounts, "
                                  "POP access); with two-factor authentication, log in with an application-specific "
                                  "password.")};

// Rule points at one of the constexpr rules above, which have static storage, so a pointer handed
// out by ProviderRuleFor stays valid for the program's whole run.
struct THostRule {
    std::string_view Domain;
    const TProviderRule* Rule;
};

// One row per domain whose hosts the rule covers ("outlook.office365.com", "pop-mail.outlook.com",
// "pop.gmail.com", "pop.mail.me.com", "pop.gmx.net", ...).
constexpr THostRule kHosts[] = {
    {"office365.com", &kMicrosoft},
    {"outlook.com", &kMicrosoft},
    {"hotmail.com", &kMicrosoft},
    {"live.com", &kMicrosoft},
    {"gmail.com", &kGmail},
    {"googlemail.com", &kGmail},
    {"me.com", &kICloud},
    {"icloud.com", &kICloud},
    {"mac.com", &kICloud},
    {"gmx.net", &kGmx},
    {"gmx.com", &kGmx},
    {"gmx.de", &kGmx},
    {"web.de", &kWebDe},
    {"yahoo.com", &kYahoo},
    {"aol.com", &kAol},
    {"zoho.com", &kZoho},
    {"zoho.eu", &kZoho},
};

}  // namespace

const TProviderRule* ProviderRuleFor(std::string_view host)
{
    // A fully qualified name such as "pop.example.org." is matched as "pop.example.org". Only one
    // final dot is removed. An empty host stays empty and matches no row, since every domain is
    // longer.
    if (!host.empty() && host.back() == '.')
        host.remove_suffix(1);
    for (const THostRule& row : kHosts) {
        // A host shorter than the domain cannot end in it. Skipping it here also keeps the substr
        // and the index below from running before the start of the string.
        if (host.size() < row.Domain.size())
            continue;
        // Worked example: host "pop.gmail.com" (13 bytes) and domain "gmail.com" (9 bytes) give
        // the tail "gmail.com". Since whole is false, host[3] must be '.', and it is, so the row
        // matches.
        const std::string_view tail = host.substr(host.size() - row.Domain.size());
        const bool whole = host.size() == row.Domain.size();
        // The dot test is what keeps "notgmail.com" from matching "gmail.com": its tail compares
        // equal, but the byte before it is 't'. A host equal to the domain matches through whole.
        if (SameAsciiText(tail, row.Domain) && (whole || host[host.size() - row.Domain.size() - 1] == '.'))
            return row.Rule;
    }
    // No row matched, as for an IP address or a server whose domain is not in the table.
    return nullptr;
}

}  // namespace skywren
