/*
 * Turns the options given after --oauth into the settings an account signs in with, and handles
 * those settings and the keyring tokens when accounts are added or removed. OAuthSettingsOf checks
 * the options and normalises them into a settings value, or returns the reason they cannot work.
 * KeepOAuthSettings then replaces whatever the settings store held for the address, once the
 * accounts file is written. ForgetOAuthOfAccount clears the settings and the tokens of a removed
 * account, unless a remaining account still uses them. Only KeepOAuthSettings turns a failure into
 * a non-zero exit status; ForgetOAuthOfAccount only reports.
 */
#include "cli/cli_oauth_accounts.h"

#include "cli/cli_accounts_file.h"
#include "cli/cli_commands.h"
#include "oauth/http_client.h"
#include "oauth/oauth_account.h"
#include "oauth/oauth_tokens.h"
#include "platform/exception.h"
#include "platform/text.h"
#include "secrets/secret_service.h"

#include <QUrl>
#include <algorithm>
#include <cctype>

namespace skywren::cli {

// True when any option besides the provider was given, even one given with an empty value.
bool TOAuthOptions::AnyOverride() const
{
    return ClientId || ClientSecret || AuthorizeUrl || TokenUrl || DeviceUrl || Scope;
}

std::optional<std::string> OAuthSettingsOf(const TOAuthOptions& options, oauth::TOAuthSettings& settings)
{
    // Reset first so that nothing from an earlier value of settings carries over. When a reason is
    // returned, settings may be partly filled and must not be kept.
    settings = {};
    const std::string provider = options.Provider.value_or("");
    if (provider.empty())
        return Said(QT_TRANSLATE_NOOP("cli", "--oauth needs a provider: microsoft, google, custom, or the issuer's "
                                             "https URL"));
    // The three names are stored lowercased whatever case was accepted, so "Google" becomes
    // "google", and the comparison with "custom" further down holds.
    if (SameAsciiText(provider, "microsoft") || SameAsciiText(provider, "google") ||
        SameAsciiText(provider, "custom")) {
        settings.Provider = provider;
        std::transform(settings.Provider.begin(), settings.Provider.end(), settings.Provider.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    } else if (oauth::IsKnownProvider(provider)) {
        // Kept exactly as given; only names the oauth module recognises get this far.
        settings.Provider = provider;  // an issuer: its metadata names the endpoints
    } else {
        return Said(QT_TRANSLATE_NOOP("cli", "unknown OAuth provider %1: give microsoft, google, custom, or the "
                                             "issuer's https URL (RFC 8414 metadata)"),
                    {provider});
    }
    // Pairs each optional option with the settings member it fills, so one loop checks and copies
    // all six in the same way.
    const std::pair<const std::optional<std::string>*, std::string oauth::TOAuthSettings::*> fields[] = {
        {&options.ClientId, &oauth::TOAuthSettings::ClientId},
        {&options.ClientSecret, &oauth::TOAuthSettings::ClientSecret},
        {&options.AuthorizeUrl, &oauth::TOAuthSettings::AuthorizeUrl},
        {&options.TokenUrl, &oauth::TOAuthSettings::TokenUrl},
        {&options.DeviceUrl, &oauth::TOAuthSettings::DeviceUrl},
        {&options.Scope, &oauth::TOAuthSettings::Scope}};
    for (const auto& [given, field] : fields)
        if (given->has_value()) {
            // Only options that were given are checked and copied; the rest keep the empty value
            // from the reset. The three-character constructor is needed so the NUL counts as one
            // of the searched characters; a plain literal would end before it.
            if ((*given)->empty() || (*given)->find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
                return Said(QT_TRANSLATE_NOOP("cli", "an OAuth option is empty or holds a line end"));
            settings.*field = **given;
        }
    // Empty URLs are not checked: they leave the endpoint to the built-in or discovered values.
    for (const std::string* url : {&settings.AuthorizeUrl, &settings.TokenUrl, &settings.DeviceUrl})
        if (!url->empty() && !oauth::THttpClient::AllowedEndpoint(QUrl(QString::fromStdString(*url))))
            return Said(QT_TRANSLATE_NOOP("cli", "%1 is not an https URL (plain http only to this machine)"), {*url});
    if (settings.Provider == "custom") {
        // A custom provider needs a token URL and at least one way to sign in: an authorize URL
        // for the browser, a device URL for a code, or both.
        if (settings.TokenUrl.empty() || (settings.AuthorizeUrl.empty() && settings.DeviceUrl.empty()))
            return Said(
                QT_TRANSLATE_NOOP("cli", "--oauth custom needs --token-url and --authorize-url (or --device-url)"));
        if (settings.ClientId.empty())
            return Said(QT_TRANSLATE_NOOP("cli", "--oauth custom needs --client-id: %1"),
                        {oauth::ClientIdAdvice(settings.Provider)});
    } else if (oauth::IsBuiltInProvider(settings.Provider) && oauth::WithDefaults(settings).ClientId.empty()) {
        return oauth::ClientIdAdvice(settings.Provider);
    }
    // No reason means settings can be kept as they are.
    return std::nullopt;
}

int KeepOAuthSettings(const std::string& address, const std::optional<oauth::TOAuthSettings>& settings)
{
    // Nothing is forgotten or written before the accounts file itself has been written.
    try {
        // What an earlier account of this address left (a need to sign in, say) goes first.
        oauth::ForgetOAuthSettings(address);
        if (settings)
            oauth::WriteOAuthSettings(address, *settings);
    } catch (const Exception& error) {
        // The exit status is the accounts file's (1) although the file itself was written; the
        // message says so.
        return Fail(
            kExitAccountsFile,
            Said(QT_TRANSLATE_NOOP("cli", "the account was added, but its OAuth settings could not be stored (%1)"),
                 {error.Shown()}));
    }
    return kExitOk;
}

void ForgetOAuthOfAccount(const Account& removed, const std::vector<Account>& remaining)
{
    // Tests whether any remaining account satisfies the given predicate.
    const auto any = [&remaining](const auto& test) { return std::any_of(remaining.begin(), remaining.end(), test); };
    bool oauthAccount = false;
    try {
        // Read before anything is forgotten, since that would erase what shows the account used
        // OAuth. The settings are kept per address, so they stay while another account has the
        // same address.
        oauthAccount = oauth::ReadOAuthSettings(removed.Address).has_value();
        if (!any([&](const Account& account) { return account.Address == removed.Address; }))
            oauth::ForgetOAuthSettings(removed.Address);
    } catch (const Exception& error) {
        // kExitOk: the message is only said and the result is dropped. When the read throws,
        // oauthAccount stays false and the tokens are left alone.
        Fail(kExitOk, Said(QT_TRANSLATE_NOOP("cli", "the settings store: %1"), {error.Shown()}));
    }
    if (!oauthAccount)
        return;
    // The tokens belong to the mailbox (server, port, user): another account of it keeps them.
    const TSecretAttributes item = oauth::TOAuthTokens::RefreshTokenAttributes(removed);
    // Remaining accounts with an empty address are not compared.
    if (any([&](const Account& account) {
            return !account.Address.empty() && oauth::TOAuthTokens::RefreshTokenAttributes(account) == item;
        }))
        return;
    try {
        // Refuse: a locked keyring fails at once instead of showing its unlock prompt. Both the
        // refresh token and the access token of the mailbox are removed.
        TSecretService service(TUnlockPolicy::Refuse);
        service.Remove(oauth::TOAuthTokens::RefreshTokenAttributes(removed));
        service.Remove(oauth::TOAuthTokens::AccessTokenAttributes(removed));
    } catch (const ESecretError& error) {
        // A keyring failure is reported and does not change the command's exit status.
        Fail(kExitOk, Said(QT_TRANSLATE_NOOP("cli", "the desktop's keyring may still hold the sign-in of %1: %2"),
                           {removed.Address, error.Shown()}));
    }
}

}  // namespace skywren::cli
