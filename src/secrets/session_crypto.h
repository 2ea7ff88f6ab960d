#pragma once
// The encryption of secrets on their way over the bus, for the Secret Service's
// "dh-ietf1024-sha256-aes128-cbc-pkcs7" session: Diffie-Hellman in the 1024-bit MODP group of
// RFC 2409 (section 6.2) with generator 2, HKDF-SHA256 (RFC 5869, no salt, no info) of the
// shared secret padded to 128 bytes gives a 16-byte AES key; each secret is AES-128-CBC with
// PKCS#7 padding under a fresh random IV, which travels as the secret's parameters.

#include <QByteArray>
#include <memory>
#include <optional>
#include <string>

namespace skywren {

class TSessionCrypto {
public:
    TSessionCrypto();
    ~TSessionCrypto();
    TSessionCrypto(const TSessionCrypto&) = delete;
    TSessionCrypto& operator=(const TSessionCrypto&) = delete;

    // Our public value, big-endian, for OpenSession.
    QByteArray PublicKey() const;
    // Derives the key from the service's public value; false when that value is no valid one.
    bool Agree(const QByteArray& peerPublic);

    struct TSealed {
        QByteArray Parameters;  // the IV
        QByteArray Value;
    };
    TSealed Seal(const std::string& secret) const;
    // None when the value does not decrypt under this session's key.
    std::optional<std::string> Open(const QByteArray& parameters, const QByteArray& value) const;

    // For tests: the key Agree derived.
    QByteArray Key() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> impl_;
};

}  // namespace skywren
