/*
 * Logs an account in on a TNMPOP3, either with a password found through TAccountPasswords or, when
 * the settings store names an OAuth provider, with an access token over SASL. It also provides the
 * helpers the check uses to tell and word that an account must be signed in again. Connect fills
 * the component's fields before it chooses a way. The token store is made at the first OAuth
 * log-in and kept for the later ones.
 */
#include "mail/account_login.h"

#include "oauth/oauth_account.h"
#include "oauth/oauth_error.h"
#include "oauth/oauth_login.h"
#include "oauth/oauth_tokens.h"
#include "platform/text.h"
#include "platform/translations.h"
#include "pop3/pop3_client.h"
#include "secrets/account_password.h"
#include "settings/account_security.h"
#include "settings/accounts_file.h"

namespace skywren {

namespace {

constexpr std::string_view kNeedsSignIn = "needs sign-in: ";

}  // namespace

TAccountLogin::TAccountLogin(TAccountPasswords& passwords) : passwords_(passwords) {}

TAccountLogin::~TAccountLogin() = default;

void TAccountLogin::Connect(TNMPOP3& pop3, const Account& account)
{
    pop3.UserID = account.AccountName;
    // The OAuth path never sets Password, so clearing it here keeps an earlier account's password
    // from staying on a reused component.
    pop3.Password.clear();
    pop3.Host = account.Server;
    pop3.Port = account.Port;
    pop3.Security = TAccountSecurity::Read(account.Address);
    const std::optional<oauth::TOAuthSettings> settings = oauth::ReadOAuthSettings(account.Address);
    if (!settings) {
        pop3.Password = passwords_.Find(account, pop3.TimeOut).Password;
        pop3.Connect();
        return;
    }
    // Known before: nothing goes to the server or the provider until the user signs in again.
    if (const std::optional<std::string> reason = SignInNeeded(account.Address))
        throw oauth::EOAuthError(oauth::TOAuthErrorKind::SignInNeeded, SignInNeededReason(*reason));
    // The tokens refer to http_, so the time-out set on it below also governs their refresh
    // requests.
    if (!tokens_) {
        tokens_ = std::make_unique<oauth::TOAuthTokens>(passwords_.Keyring(), http_);
        tokens_->KeepAccessTokensInKeyring = oauth::AccessTokensKeptInKeyring();
    }
    // A token request waits no longer than a server may.
    if (pop3.TimeOut > 0)
        http_.TimeOutMs = pop3.TimeOut;
    oauth::TOAuthLogin method = oauth::AccountLogin(account, *settings, *tokens_);
    pop3.Connect(method);
}

void EndFailedConversation(TNMPOP3& pop3)
{
    try {
        pop3.Disconnect();
    } catch (...) {
        // Ending the conversation has nothing to add to the error that ended it.
    }
    // Disconnect may raise and leave the socket open; Abort then drops it.
    if (pop3.Connected())
        pop3.Abort();
}

bool SignsInWithOAuth(const std::string& address)
{
    return oauth::ReadOAuthSettings(address).has_value();
}

std::optional<std::string> SignInNeeded(const std::string& address)
{
    if (!SignsInWithOAuth(address))
        return std::nullopt;
    oauth::TSignInNeed need = oauth::ReadSignInNeed(address);
    if (!need.Needed)
        return std::nullopt;
    // An empty stored reason gets a default, so the failure line always says something.
    return need.Reason.empty() ? std::string("the provider no longer takes the sign-in") : need.Reason;
}

bool NeedsSignIn(const std::exception& error)
{
    const auto* oauthError = dynamic_cast<const oauth::EOAuthError*>(&error);
    return oauthError && oauthError->Kind == oauth::TOAuthErrorKind::SignInNeeded;
}

std::string SignInNeededReason(std::string_view reason)
{
    // A reason that already starts "needs sign-in: " keeps that prefix only once; the rest is cut
    // to one 200-byte line.
    if (reason.substr(0, kNeedsSignIn.size()) == kNeedsSignIn)
        reason.remove_prefix(kNeedsSignIn.size());
    return std::string(kNeedsSignIn) + OneSafeLine(reason, 200);
}

std::string SignInAdvice(const std::string& address)
{
    return TrFilled("mail",
                    QT_TRANSLATE_NOOP("mail", "Sign in with the Settings' \"Sign in...\", or: skywren-cli accounts "
                                              "sign-in %1"),
                    {address});
}

}  // namespace skywren
