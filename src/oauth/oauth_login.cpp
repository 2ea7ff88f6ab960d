#include "oauth/oauth_login.h"

#include "oauth/oauth_account.h"
#include "oauth/oauth_error.h"
#include "oauth/oauth_tokens.h"
#include "platform/text.h"
#include "platform/translations.h"
#include "pop3/extensions.h"
#include "pop3/pop3_client.h"
#include "pop3/pop3_error.h"

#include <QByteArray>
#include <string_view>

namespace skywren::oauth {

namespace {

constexpr size_t kMostReplyShown = 200;
constexpr std::string_view kNeedsSignIn = "needs sign-in: ";

// The server's "+ " that asks for the next line of the exchange (RFC 5034 section 4); "+OK"
// and anything else that merely begins with '+' is not one.
bool IsContinuation(std::string_view reply)
{
    return !reply.empty() && reply[0] == '+' &&
           (reply.size() == 1 || reply[1] == ' ' || reply[1] == '\r' || reply[1] == '\n');
}

std::string Base64(const std::string& bytes)
{
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64().toStdString();
}

bool ListsWord(std::string_view words, std::string_view word)
{
    size_t pos = 0;
    while (pos < words.size()) {
        const size_t end = std::min(words.find_first_of(" \t", pos), words.size());
        if (SameAsciiText(words.substr(pos, end - pos), word))
            return true;
        pos = end + 1;
    }
    return false;
}

TTwoTexts NoMechanismText(const std::optional<std::string>& offered)
{
    if (!offered)
        return TrBoth("pop3", QT_TRANSLATE_NOOP("pop3", "The server lists no SASL log-ins in its capabilities, so it "
                                                        "takes no OAuth 2.0 access token; nothing was sent"));
    const std::string listed = OneSafeLine(TrimBlanks(*offered), kMostReplyShown);
    return TrBoth("pop3",
                  QT_TRANSLATE_NOOP("pop3", "The server takes no OAuth 2.0 access token: its SASL log-ins are %1, not "
                                            "XOAUTH2 or OAUTHBEARER; nothing was sent"),
                  {listed.empty() ? std::string_view("none") : std::string_view(listed)});
}

// A token failure that means a new sign-in: the provider no longer takes the refresh token,
// or knows no such client.
bool MeansNewSignIn(TOAuthErrorKind kind)
{
    return kind == TOAuthErrorKind::InvalidGrant || kind == TOAuthErrorKind::InvalidClient ||
           kind == TOAuthErrorKind::NoClientId || kind == TOAuthErrorKind::SignInNeeded;
}

}  // namespace

struct TOAuthLogin::TAttempt {
    bool Accepted = false;
    bool TokenSent = false;  // the response with the token reached the server
    bool Ended = true;       // the server ended the exchange (not: it went on challenging)
    std::string Reply;       // the server's last reply
};

std::optional<std::string> SaslCapability(const std::vector<std::string>& capabilities)
{
    for (const std::string& line : capabilities) {
        const std::string_view text = TrimBlanks(line);
        const size_t end = std::min(text.find_first_of(" \t"), text.size());
        if (SameAsciiText(text.substr(0, end), "SASL"))
            return std::string(TrimBlanks(text.substr(end)));
    }
    return std::nullopt;
}

std::optional<TSaslMechanism> OfferedMechanism(const std::optional<std::string>& saslArguments)
{
    if (!saslArguments)
        return std::nullopt;
    if (ListsWord(*saslArguments, "OAUTHBEARER"))
        return TSaslMechanism::OAuthBearer;
    if (ListsWord(*saslArguments, "XOAUTH2"))
        return TSaslMechanism::XOAuth2;
    return std::nullopt;
}

TOAuthLogin::TOAuthLogin(std::string user, TTokenSource tokens, TRefusalRecord recordRefusal)
    : user_(std::move(user)), tokens_(std::move(tokens)), recordRefusal_(std::move(recordRefusal))
{}

TOAuthLogin::TAttempt TOAuthLogin::Authenticate(TNMPOP3& pop3, TSaslMechanism mechanism, const std::string& token)
{
    TAttempt attempt;
    const std::string response = Base64(ClientResponse(mechanism, user_, token, pop3.Host, pop3.Port));
    if (const std::optional<std::string> line = AuthLineWithInitialResponse(mechanism, response)) {
        attempt.Reply = pop3.Command(*line);
        attempt.TokenSent = true;
    } else {
        attempt.Reply = pop3.Command(std::string("AUTH ") + MechanismName(mechanism));
        if (IsContinuation(attempt.Reply)) {
            attempt.Reply = pop3.Respond(response);
            attempt.TokenSent = true;
        }
    }
    if (attempt.TokenSent && IsContinuation(attempt.Reply)) {
        // An error challenge (RFC 7628 section 3.2.2): the client answers it so that the server
        // can end the exchange with its -ERR.
        challengeStatus_ = oauth::ChallengeStatus(attempt.Reply);
        attempt.Reply = pop3.Respond(FailureAcknowledgement(mechanism));
        // A server that goes on asking: the exchange is cancelled (RFC 5034 section 4), once.
        if (IsContinuation(attempt.Reply))
            attempt.Reply = pop3.Respond("*");
        if (IsContinuation(attempt.Reply)) {
            attempt.Ended = false;
            return attempt;
        }
    }
    attempt.Accepted = IsAcceptance(attempt.Reply);
    return attempt;
}

void TOAuthLogin::LogIn(TNMPOP3& pop3)
{
    offered_ = SaslCapability(pop3.Capabilities());
    used_.reset();
    refreshed_ = false;
    challengeStatus_.clear();
    const std::optional<TSaslMechanism> mechanism = OfferedMechanism(offered_);
    if (!mechanism)
        throw EPop3Error(NoMechanismText(offered_), TPop3ErrorKind::MechanismUnavailable);
    used_ = mechanism;

    // Only a refusal of the token itself is mended by another token: not a server that is busy
    // or in trouble ([IN-USE], [SYS/TEMP], [LOGIN-DELAY], ...), nor one that refuses the
    // mechanism before the token went out.
    const auto tokenRefused = [](const TAttempt& attempt) {
        const TResponseCode code = ResponseCode(attempt.Reply);
        return attempt.TokenSent && attempt.Ended && (code == TResponseCode::Auth || code == TResponseCode::None);
    };
    TAttempt attempt = Authenticate(pop3, *mechanism, tokens_(false));
    if (attempt.Accepted)
        return;
    if (!tokenRefused(attempt))
        throw EPop3Error::AuthenticationFailed(attempt.Reply);
    refreshed_ = true;
    attempt = Authenticate(pop3, *mechanism, tokens_(true));
    if (attempt.Accepted)
        return;
    if (!tokenRefused(attempt))
        throw EPop3Error::AuthenticationFailed(attempt.Reply);
    const std::string reason =
        "the server refused a freshly refreshed access token: " + OneSafeLine(attempt.Reply, kMostReplyShown);
    if (recordRefusal_)
        recordRefusal_(reason);
    throw EOAuthError(TOAuthErrorKind::SignInNeeded, std::string(kNeedsSignIn) + reason);
}

TOAuthLogin AccountLogin(const Account& account, const TOAuthSettings& settings, TOAuthTokens& tokens)
{
    auto source = [account, settings, &tokens](bool refresh) {
        try {
            return tokens.AccessToken(account, settings, refresh);
        } catch (const EOAuthError& error) {
            if (!MeansNewSignIn(error.Kind))
                throw;
            // TOAuthTokens has recorded the need; the caller hears of it by one kind.
            const std::string& text = error.Message();
            throw EOAuthError(TOAuthErrorKind::SignInNeeded,
                              text.rfind(kNeedsSignIn, 0) == 0 ? text : std::string(kNeedsSignIn) + text, error.Code);
        }
    };
    auto record = [address = account.Address](const std::string& reason) { RecordSignInNeed(address, {true, reason}); };
    return TOAuthLogin(account.AccountName, source, record);
}

}  // namespace skywren::oauth
