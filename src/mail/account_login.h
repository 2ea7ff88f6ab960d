#pragma once
// How the mail operations (the check run, Delete, Open, skywren-cli fetch and delete) log in to
// an account's server: with the account's password (USER and PASS, the password from where
// TAccountPasswords finds it), or, for an account that signs in with OAuth 2.0 (a provider in
// the settings store, oauth/oauth_account.h), with an access token over SASL
// (oauth/oauth_login.h). An account that needs to be signed in again is not logged in to at
// all until it has been: no connection, no refresh, no loop of refused log-ins.

#include "oauth/http_client.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace skywren {

class TNMPOP3;
class TAccountPasswords;
struct Account;

namespace oauth {
class TOAuthTokens;
}

class TAccountLogin {
public:
    // passwords (and its keyring, which also holds the OAuth tokens) must outlive this.
    explicit TAccountLogin(TAccountPasswords& passwords);
    ~TAccountLogin();
    TAccountLogin(const TAccountLogin&) = delete;
    TAccountLogin& operator=(const TAccountLogin&) = delete;

    // Sets pop3's UserID, Password, Host, Port and Security (the account's stored choice,
    // settings/account_security.h) for the account and logs in with its Connect
    // in the account's way. Raises the reason no password was found, what Connect raises, or
    // oauth::EOAuthError: SignInNeeded (NeedsSignIn), or why no access token could be had (the
    // token endpoint could not be reached, say: tried again at the next log-in).
    void Connect(TNMPOP3& pop3, const Account& account);

private:
    TAccountPasswords& passwords_;
    oauth::THttpClient http_;
    std::unique_ptr<oauth::TOAuthTokens> tokens_;
};

// Ends a conversation that failed after the log-in without leaving it open: QUIT where the
// server still takes one (a refused command allows it), else the connection is dropped (a
// response cut short has closed it already). Raises nothing. Not for Delete: its QUIT would
// carry out the deletions.
void EndFailedConversation(TNMPOP3& pop3);

// The account signs in with OAuth 2.0 (the settings store names its provider).
bool SignsInWithOAuth(const std::string& address);
// Why the account must be signed in again before it can log in ("not signed in yet", the
// provider's refusal of the refresh token, ...); none when it need not, or signs in with a
// password.
std::optional<std::string> SignInNeeded(const std::string& address);
// The error says that the account must be signed in again.
bool NeedsSignIn(const std::exception& error);
// "needs sign-in: REASON", the account's failure reason on one line.
std::string SignInNeededReason(std::string_view reason);
// What the log tells the user to do: "Sign in with Settings, Sign in..., or: skywren-cli
// accounts sign-in ADDRESS".
std::string SignInAdvice(const std::string& address);

}  // namespace skywren
