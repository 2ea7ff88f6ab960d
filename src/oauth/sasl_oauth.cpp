/*
 * Builds and reads the parts of an OAuth SASL exchange for POP3: the mechanism chosen from the
 * SASL capability, the client's first response, the reply to an error challenge, the AUTH line
 * with an inline response when it is short enough, and the status inside an error challenge. The
 * functions keep no state; ClientResponse is base64-encoded by the caller before
 * AuthLineWithInitialResponse receives it.
 */
#include "oauth/sasl_oauth.h"

#include "platform/text.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace skywren::oauth {

const char* MechanismName(TSaslMechanism mechanism)
{
    return mechanism == TSaslMechanism::OAuthBearer ? "OAUTHBEARER" : "XOAUTH2";
}

TSaslMechanism ChooseMechanism(std::string_view saslArguments)
{
    size_t pos = 0;
    while (pos < saslArguments.size()) {
        // Splits on single spaces: find gives npos for the last word, clamped to the size, and
        // repeated spaces give empty words that simply fail to match; in "PLAIN oauthbearer" the
        // second word matches in any letter case.
        const size_t end = std::min(saslArguments.find(' ', pos), saslArguments.size());
        if (SameAsciiText(saslArguments.substr(pos, end - pos), "OAUTHBEARER"))
            return TSaslMechanism::OAuthBearer;
        // After the last word pos passes the end, which ends the loop.
        pos = end + 1;
    }
    return TSaslMechanism::XOAuth2;
}

std::string ClientResponse(TSaslMechanism mechanism, std::string_view user, std::string_view token,
                           std::string_view host, int port)
{
    std::string text;
    if (mechanism == TSaslMechanism::OAuthBearer) {
        // RFC 5801 gs2 header: the authorization identity with ',' and '=' escaped.
        std::string escaped;
        // Only ',' and '=' are escaped in the authorization identity; XOAUTH2 below sends the user
        // as it is.
        for (char c : user) {
            if (c == ',')
                escaped += "=2C";
            else if (c == '=')
                escaped += "=3D";
            else
                escaped += c;
        }
        text = "n,a=" + escaped + ",\x01host=" + std::string(host) + "\x01port=" + std::to_string(port);
        text += std::string("\x01") + "auth=Bearer " + std::string(token) + "\x01\x01";
    } else {
        text = "user=" + std::string(user) + "\x01" + "auth=Bearer " + std::string(token) + "\x01\x01";
    }
    return text;
}

std::string FailureAcknowledgement(TSaslMechanism mechanism)
{
    return mechanism == TSaslMechanism::OAuthBearer ? "AQ==" : "";
}

std::optional<std::string> AuthLineWithInitialResponse(TSaslMechanism mechanism, const std::string& base64Response)
{
    std::string line = std::string("AUTH ") + MechanismName(mechanism) + " " + base64Response;
    // The +2 counts the CRLF: a line of 253 octets goes inline, one of 254 does not.
    if (line.size() + 2 > 255)
        return std::nullopt;
    return line;
}

std::string ChallengeStatus(std::string_view challengeLine)
{
    std::string_view text = challengeLine;
    // The challenge is read with or without its leading '+' and surrounding blanks.
    if (text.size() >= 1 && text[0] == '+')
        text.remove_prefix(1);
    text = TrimBlanks(text);
    // Base64 that does not decode to a JSON object gives an empty status rather than an error.
    const QByteArray json = QByteArray::fromBase64(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return {};
    const QJsonValue status = document.object().value("status");
    if (status.isString())
        return status.toString().toStdString();
    // A numeric status such as 401 yields the same text as the string "401".
    if (status.isDouble())
        return std::to_string(status.toInt());
    return {};
}

}  // namespace skywren::oauth
