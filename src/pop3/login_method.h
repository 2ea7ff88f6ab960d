#pragma once
// TLoginMethod: how the credentials step of a log-in (TNMPOP3::LogIn) proves who the user is.
// It runs after the greeting, once the connection is as secure as it will be. USER and PASS
// (RFC 1939) is the method of this program; a SASL mechanism (RFC 5034 AUTH, such as XOAUTH2
// or OAUTHBEARER) has the same shape: it looks at the server's capabilities, sends its commands
// through the component, and answers each "+ " continuation with a line of its own.

#include <string>

namespace skywren {

class TNMPOP3;

class TLoginMethod {
public:
    virtual ~TLoginMethod() = default;

    // Logs in on pop3, whose Capabilities() list what the server offers (empty when it has no
    // CAPA). Commands go out with pop3.Command(), a line that answers a "+ " continuation with
    // pop3.Respond(). A refusal raises EPop3Error (Authentication) with the server's reply; a
    // broken connection its ESockError.
    virtual void LogIn(TNMPOP3& pop3) = 0;
};

// USER and PASS (RFC 1939 section 7): the user name and the password as bytes, sent as they are.
class TUserPassLogin final : public TLoginMethod {
public:
    TUserPassLogin(std::string user, std::string password);

    // USER, then PASS when USER was accepted.
    void LogIn(TNMPOP3& pop3) override;
    // True once PASS has been sent, whatever the answer: from then on the server may repeat the
    // password in what it says.
    bool PasswordSent() const { return passwordSent_; }

private:
    std::string user_;
    std::string password_;
    bool passwordSent_ = false;
};

}  // namespace skywren
