/*
 * Makes PKCE verifiers and state values as random strings over the 66 unreserved URI characters
 * and derives the S256 challenge that goes into the authorization request.
 */
#include "oauth/pkce.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>

namespace skywren::oauth {

namespace {

std::string RandomUnreserved(int length)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
    std::string text;
    text.reserve(length);
    QRandomGenerator* random = QRandomGenerator::system();
    for (int i = 0; i < length; ++i)
        text += kAlphabet[random->bounded(static_cast<int>(sizeof kAlphabet - 1))];
    return text;
}

}  // namespace

std::string MakeCodeVerifier()
{
    // 64 lies within RFC 7636's range of 43 to 128 characters.
    return RandomUnreserved(64);
}

std::string MakeState()
{
    return RandomUnreserved(32);
}

std::string CodeChallengeS256(const std::string& verifier)
{
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(verifier), QCryptographicHash::Sha256);
    // A 32-byte SHA-256 digest gives 43 URL-safe characters once the padding is left off.
    return digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).toStdString();
}

}  // namespace skywren::oauth
