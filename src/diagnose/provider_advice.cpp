#include "diagnose/provider_advice.h"

#include "platform/text.h"

namespace skywren {

namespace {

constexpr TProviderRule kMicrosoft{
    "Outlook.com / Microsoft 365",
    "Outlook.com, Hotmail and Microsoft 365 (Exchange Online) accept only OAuth2 log-ins: Microsoft "
    "switched password log-ins off for Exchange Online in 2022 and 2023 and for Outlook.com in September "
    "2024. Their POP3 servers refuse USER and PASS whatever the password, so Skywren cannot check this "
    "mailbox; forwarding its mail to a mailbox that allows POP3 log-ins is a way out."};

constexpr TProviderRule kGmail{
    "Gmail", "Gmail: POP must be switched on in Gmail's settings (See all settings, Forwarding and POP/IMAP, "
             "Enable POP). Google takes no account password from mail programs: switch on 2-Step Verification "
             "and log in with an app password (Google Account, Security, App passwords). The user name is the "
             "whole address."};

constexpr TProviderRule kICloud{"iCloud", "iCloud Mail has no POP3 service at all, only IMAP: Skywren cannot check an "
                                          "iCloud mailbox."};

constexpr TProviderRule kGmx{"GMX", "GMX: POP3 access must be switched on in the GMX web mail settings (POP3 & IMAP) "
                                    "before a mail program can log in. The user name is the whole address."};

constexpr TProviderRule kWebDe{"WEB.DE",
                               "WEB.DE: POP3 access must be switched on in the WEB.DE web mail settings (POP3 & "
                               "IMAP) before a mail program can log in."};

constexpr TProviderRule kYahoo{"Yahoo",
                               "Yahoo Mail refuses the account's own password from mail programs: create an app "
                               "password (Account security, Generate app password) and use it here."};

constexpr TProviderRule kAol{"AOL", "AOL Mail refuses the account's own password from mail programs: create an app "
                                    "password (Account security, Generate app password) and use it here."};

constexpr TProviderRule kZoho{"Zoho",
                              "Zoho Mail: POP access must be switched on in Zoho Mail's settings (Mail accounts, "
                              "POP access); with two-factor authentication, log in with an application-specific "
                              "password."};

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
    if (!host.empty() && host.back() == '.')
        host.remove_suffix(1);
    for (const THostRule& row : kHosts) {
        if (host.size() < row.Domain.size())
            continue;
        const std::string_view tail = host.substr(host.size() - row.Domain.size());
        const bool whole = host.size() == row.Domain.size();
        if (SameAsciiText(tail, row.Domain) && (whole || host[host.size() - row.Domain.size() - 1] == '.'))
            return row.Rule;
    }
    return nullptr;
}

}  // namespace skywren
