#pragma once
// TOAuthLogin: the credentials step of a POP3 log-in (TLoginMethod) for an account that signs
// in with OAuth 2.0: an access token over SASL (RFC 5034 AUTH) with OAUTHBEARER (RFC 7628)
// where the server lists it under SASL in its capabilities, else XOAUTH2.
//
//   C: AUTH XOAUTH2 dXNlcj1hbm4BYXV0aD1CZWFyZXIgeHl6AQE=    the initial response on the AUTH
//   S: +OK Logged in.                                      line when the line stays within 255
//                                                           octets (RFC 2449 section 4)
//   C: AUTH XOAUTH2                                        otherwise (real tokens are longer)
//   S: +
//   C: dXNlcj1hbm4BYXV0aD1CZWFyZXIgeHl6...AQE=
//   S: + eyJzdGF0dXMiOiI0MDEifQ==                          an error challenge: answered with an
//   C:                                                     empty line (XOAUTH2) or "AQ=="
//   S: -ERR [AUTH] Authentication failed.                  (OAUTHBEARER), then the -ERR is read
//
// When the server refuses the token, the access token is refreshed once and the log-in tried
// again on the same connection; when the fresh token is refused as well, the account needs to
// be signed in again (recorded, so that nothing logs in with it until then): never a loop of
// log-ins.

#include "oauth/oauth_provider.h"
#include "oauth/sasl_oauth.h"
#include "pop3/login_method.h"
#include "settings/accounts_file.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace skywren::oauth {

class TOAuthTokens;

class TOAuthLogin final : public TLoginMethod {
public:
    // An access token; refresh: the server refused the one given before. Raises EOAuthError
    // (SignInNeeded when the account must be signed in again).
    using TTokenSource = std::function<std::string(bool refresh)>;
    // The server refused a freshly refreshed token too: the account needs sign-in, for this reason.
    using TRefusalRecord = std::function<void(const std::string& reason)>;

    TOAuthLogin(std::string user, TTokenSource tokens, TRefusalRecord recordRefusal);

    // Raises EPop3Error (MechanismUnavailable: the server offers neither mechanism, and nothing
    // was sent; Authentication: the server refused the log-in for a reason that no other token
    // mends, such as [SYS/TEMP] or [IN-USE]), EOAuthError (SignInNeeded, or why no token could
    // be had) or the connection's ESockError.
    void LogIn(TNMPOP3& pop3) override;

    // What the last LogIn found, for the diagnosis.
    // The mechanisms the server lists under SASL; none when it lists no SASL capability.
    const std::optional<std::string>& Offered() const { return offered_; }
    // The mechanism the log-in used; none when it did not get as far.
    const std::optional<TSaslMechanism>& Used() const { return used_; }
    // True when the server refused the first token and a refreshed one was tried.
    bool Refreshed() const { return refreshed_; }
    // The status of the server's last error challenge ("401", "invalid_token"); empty when none.
    const std::string& ChallengeStatus() const { return challengeStatus_; }

private:
    struct TAttempt;
    TAttempt Authenticate(TNMPOP3& pop3, TSaslMechanism mechanism, const std::string& token);

    std::string user_;
    TTokenSource tokens_;
    TRefusalRecord recordRefusal_;
    std::optional<std::string> offered_;
    std::optional<TSaslMechanism> used_;
    bool refreshed_ = false;
    std::string challengeStatus_;
};

// The arguments of the server's SASL capability (RFC 2449 section 6.3); none without one.
std::optional<std::string> SaslCapability(const std::vector<std::string>& capabilities);
// The mechanism to use among those offered: OAUTHBEARER, else XOAUTH2; none when neither is.
std::optional<TSaslMechanism> OfferedMechanism(const std::optional<std::string>& saslArguments);

// The log-in of an OAuth account: its tokens from `tokens` (which must outlive the method),
// with the kinds of token failures that mean a new sign-in raised as SignInNeeded, and a
// refused fresh token recorded as the account's need to be signed in again.
TOAuthLogin AccountLogin(const Account& account, const TOAuthSettings& settings, TOAuthTokens& tokens);

}  // namespace skywren::oauth
