/*
 * Logs in with USER and then PASS, and sends PASS only after USER is accepted; a refusal of either
 * throws an authentication error that carries the server's reply.
 */
#include "pop3/login_method.h"

#include "pop3/pop3_client.h"
#include "pop3/pop3_error.h"

namespace skywren {

TUserPassLogin::TUserPassLogin(std::string user, std::string password)
    : user_(std::move(user)), password_(std::move(password))
{}

void TUserPassLogin::LogIn(TNMPOP3& pop3)
{
    // Reset so that a repeated log-in starts with nothing sent.
    passwordSent_ = false;
    const std::string user = pop3.Command("USER " + user_);
    if (!IsAcceptance(user))
        throw EPop3Error::AuthenticationFailed(user);
    // Set before the PASS command, so it is already true if sending fails or the server refuses.
    passwordSent_ = true;
    const std::string pass = pop3.Command("PASS " + password_);
    if (!IsAcceptance(pass))
        throw EPop3Error::AuthenticationFailed(pass);
}

}  // namespace skywren
