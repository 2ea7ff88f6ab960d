#pragma once
// Which accounts sign in with OAuth 2.0, and where: kept in the settings store beside the
// accounts file (whose format stays as it is), one key per account:
//
//   [Software\Skywren\OAuth\ann@outlook.com]
//   Provider="microsoft"
//   ClientId="..."                  only where the user gave one (or a registration made one)
//   TokenUrl="..."                  likewise for every endpoint and the scope
//   NeedsSignIn=dword:00000001      the provider no longer takes the refresh token
//   SignInReason="invalid_grant (...)"
//
// An account without such a key logs in with its password.

#include "oauth/oauth_provider.h"

#include <optional>
#include <string>

namespace skywren::oauth {

inline constexpr const char* kOAuthRootKey = "Software\\Skywren\\OAuth";

std::optional<TOAuthSettings> ReadOAuthSettings(const std::string& address);
void WriteOAuthSettings(const std::string& address, const TOAuthSettings& settings);
void ForgetOAuthSettings(const std::string& address);

// The account must be signed in again before it can log in (one notice, not a loop of
// log-ins); a successful sign-in clears it.
struct TSignInNeed {
    bool Needed = false;
    std::string Reason;
};
TSignInNeed ReadSignInNeed(const std::string& address);
void RecordSignInNeed(const std::string& address, const TSignInNeed& need);

}  // namespace skywren::oauth
