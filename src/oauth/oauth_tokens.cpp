/*
 * Hands out access tokens for OAuth accounts, trying a process-wide in-memory cache, then
 * optionally a copy in the keyring, and only then a refresh with the refresh token stored in the
 * keyring. A recorded sign-in need gates refreshing: once set, AccessToken raises InvalidGrant
 * without contacting the provider until SignedIn clears it. Remember is the one place that updates
 * the cache and the optional keyring copy, used by both refresh and sign-in; Forget removes the
 * cache entry and both keyring items.
 */
#include "oauth/oauth_tokens.h"

#include "oauth/http_client.h"
#include "oauth/oauth_account.h"
#include "oauth/oauth_error.h"

#include <map>

namespace skywren::oauth {

namespace {

// An invalid ExpiresAt means the expiry is unknown.
struct TCachedToken {
    std::string Token;
    QDateTime ExpiresAt;
};

// Access tokens of this process, by mailbox: they live as long as the program.
std::map<std::string, TCachedToken>& Cache()
{
    // A function-local static shared by every TOAuthTokens instance, which is why
    // ForgetAccessTokensInMemory can be static.
    static std::map<std::string, TCachedToken> cache;
    return cache;
}

std::string MailboxKey(const Account& account)
{
    // Fields are joined with newlines so that neighbouring fields cannot run together, and the
    // same address at another server or port gets its own cached token.
    return account.Address + '\n' + account.AccountName + '\n' + account.Server + '\n' + std::to_string(account.Port);
}

TSecretAttributes AttributesOf(const Account& account, const char* kind)
{
    // Keyring items are identified by server, port and account name; the address appears only in
    // the item's label.
    return {{"application", "skywren"},
            {"kind", kind},
            {"server", account.Server},
            {"port", std::to_string(account.Port)},
            {"user", account.AccountName}};
}

// With the 300-second margin, a token expiring in 301 seconds is still used, one expiring in 300
// or fewer is refreshed; an empty token is never fresh.
bool FreshEnough(const TCachedToken& token, const QDateTime& now)
{
    // A token without a known expiry is used until the server refuses it.
    return !token.Token.empty() && (!token.ExpiresAt.isValid() || now.secsTo(token.ExpiresAt) > kRefreshMarginSeconds);
}

}  // namespace

TOAuthTokens::TOAuthTokens(TSecretStore& keyring, const THttpClient& http) : keyring_(keyring), http_(http) {}

TSecretAttributes TOAuthTokens::RefreshTokenAttributes(const Account& account)
{
    return AttributesOf(account, "oauth-refresh");
}

TSecretAttributes TOAuthTokens::AccessTokenAttributes(const Account& account)
{
    return AttributesOf(account, "oauth-access");
}

QDateTime TOAuthTokens::ExpiresAt(const Account& account) const
{
    const auto it = Cache().find(MailboxKey(account));
    return it == Cache().end() ? QDateTime() : it->second.ExpiresAt;
}

void TOAuthTokens::Remember(const Account& account, const TTokens& tokens)
{
    // The cache always takes the new token; the keyring copy is written only when asked for and
    // when an expiry is known, as ISO date, newline, token, the form AccessToken parses back.
    Cache()[MailboxKey(account)] = {tokens.AccessToken, tokens.ExpiresAt};
    if (KeepAccessTokensInKeyring && tokens.ExpiresAt.isValid())
        keyring_.Store(AccessTokenAttributes(account), "Skywren: " + account.Address + " (access token)",
                       tokens.ExpiresAt.toString(Qt::ISODate).toStdString() + "\n" + tokens.AccessToken);
}

std::string TOAuthTokens::AccessToken(const Account& account, const TOAuthSettings& settings, bool forceRefresh)
{
    const QDateTime now = Now();
    // forceRefresh skips both stored copies, so a token the server just refused is not handed out
    // again.
    if (!forceRefresh) {
        const auto it = Cache().find(MailboxKey(account));
        if (it != Cache().end() && FreshEnough(it->second, now))
            return it->second.Token;
        if (KeepAccessTokensInKeyring) {
            if (const auto kept = keyring_.Lookup(AccessTokenAttributes(account))) {
                const size_t newline = kept->find('\n');
                // A kept item without a newline or with an unreadable expiry is ignored and a
                // refresh follows; a fresh one is copied into the cache for the rest of the
                // process.
                if (newline != std::string::npos) {
                    TCachedToken token{
                        kept->substr(newline + 1),
                        QDateTime::fromString(QString::fromStdString(kept->substr(0, newline)), Qt::ISODate)};
                    if (token.ExpiresAt.isValid() && FreshEnough(token, now)) {
                        Cache()[MailboxKey(account)] = token;
                        return token.Token;
                    }
                }
            }
        }
    }

    // Checked before the keyring lookup, so an account already marked needs no provider round trip
    // to fail.
    const TSignInNeed need = ReadSignInNeed(account.Address);
    if (need.Needed)
        throw EOAuthError(TOAuthErrorKind::InvalidGrant, "needs sign-in: " + need.Reason, "invalid_grant");
    const std::optional<std::string> refresh = keyring_.Lookup(RefreshTokenAttributes(account));
    // A missing or empty refresh token is recorded as a sign-in need, so later calls stop at the
    // check above.
    if (!refresh || refresh->empty()) {
        RecordSignInNeed(account.Address, {true, "not signed in yet"});
        throw EOAuthError(TOAuthErrorKind::InvalidGrant, "needs sign-in: not signed in yet", "invalid_grant");
    }
    try {
        // The settings pass through WithDefaults so that built-in endpoints and client id apply
        // even when the account stores only overrides.
        const TTokens tokens = Refresh(WithDefaults(settings), http_, *refresh, now);
        // Rotated refresh tokens are written back at once: the old one no longer works.
        if (tokens.RefreshToken != *refresh)
            keyring_.Store(RefreshTokenAttributes(account), "Skywren: " + account.Address + " (sign-in)",
                           tokens.RefreshToken);
        Remember(account, tokens);
        return tokens.AccessToken;
    } catch (const EOAuthError& error) {
        // Only grant, client and client-id failures mark the account; other errors propagate
        // unrecorded, so a later call tries the refresh again.
        if (error.Kind == TOAuthErrorKind::InvalidGrant || error.Kind == TOAuthErrorKind::InvalidClient ||
            error.Kind == TOAuthErrorKind::NoClientId)
            RecordSignInNeed(account.Address, {true, error.Message()});
        throw;
    }
}

void TOAuthTokens::SignedIn(const Account& account, const TTokens& tokens)
{
    // A sign-in that returns no refresh token keeps the stored one; the access token is cached
    // either way and the recorded need is cleared.
    if (!tokens.RefreshToken.empty())
        keyring_.Store(RefreshTokenAttributes(account), "Skywren: " + account.Address + " (sign-in)",
                       tokens.RefreshToken);
    Remember(account, tokens);
    RecordSignInNeed(account.Address, {false, {}});
}

void TOAuthTokens::ForgetAccessTokensInMemory()
{
    Cache().clear();
}

void TOAuthTokens::Forget(const Account& account)
{
    // Other accounts' cached tokens stay; only this account's cache entry and keyring items go.
    Cache().erase(MailboxKey(account));
    keyring_.Remove(RefreshTokenAttributes(account));
    keyring_.Remove(AccessTokenAttributes(account));
}

}  // namespace skywren::oauth
