/*
 * Implements the client side of an encrypted secret-transfer session. The constructor draws a
 * private exponent and computes the public value 2^x mod p, and PublicKey exports that value.
 * Agree raises the peer's value to the private exponent and runs HKDF over the result to fix the
 * AES key, which Seal and Open then use, each sealed secret with its own IV. Agree must succeed
 * before Seal or Open, which throw while no key is held.
 */
#include "secrets/session_crypto.h"

#include "platform/exception.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

namespace skywren {

namespace {

constexpr int kPrimeBytes = 128;
constexpr int kKeyBytes = 16;
constexpr int kBlockBytes = 16;

// These numbers hold the private exponent and shared values, so they are freed with BN_clear_free,
// which zeroes them first.
struct TBnFree {
    void operator()(BIGNUM* bn) const { BN_clear_free(bn); }
};
using TBn = std::unique_ptr<BIGNUM, TBnFree>;
struct TCtxFree {
    void operator()(BN_CTX* ctx) const { BN_CTX_free(ctx); }
};
struct TCipherFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
struct TKdfFree {
    void operator()(EVP_KDF* kdf) const { EVP_KDF_free(kdf); }
};
struct TKdfCtxFree {
    void operator()(EVP_KDF_CTX* ctx) const { EVP_KDF_CTX_free(ctx); }
};

// OpenSSL failures that are not the peer's fault end here as an Exception; bad input from the peer
// instead makes Agree return false or Open return none.
[[noreturn]] void CryptoFailure(const char* what)
{
    throw Exception(std::string("the keyring's session encryption failed: ") + what);
}

}  // namespace

// Any of the three allocations may yield null; the constructor checks them all before use. Key
// stays empty until Agree succeeds, and Seal and Open take its size of 16 as the sign that a key
// was agreed.
struct TSessionCrypto::TImpl {
    TBn Prime{BN_get_rfc2409_prime_1024(nullptr)};
    TBn Private{BN_new()};
    TBn Public{BN_new()};
    QByteArray Key;
};

TSessionCrypto::TSessionCrypto() : impl_(std::make_unique<TImpl>())
{
    std::unique_ptr<BN_CTX, TCtxFree> ctx(BN_CTX_new());
    TBn generator(BN_new());
    if (!impl_->Prime || !impl_->Private || !impl_->Public || !ctx || !generator || !BN_set_word(generator.get(), 2))
        CryptoFailure("no memory");
    // A private exponent in [2, p - 2].
    TBn range(BN_dup(impl_->Prime.get()));
    // Since range is p - 3, BN_priv_rand_range draws from [0, p - 4]; adding 2 moves that to [2, p
    // - 2], keeping out the exponents 0, 1 and p - 1.
    if (!range || !BN_sub_word(range.get(), 3) || !BN_priv_rand_range(impl_->Private.get(), range.get()) ||
        !BN_add_word(impl_->Private.get(), 2))
        CryptoFailure("no random numbers");
    if (!BN_mod_exp(impl_->Public.get(), generator.get(), impl_->Private.get(), impl_->Prime.get(), ctx.get()))
        CryptoFailure("exponentiation");
}

TSessionCrypto::~TSessionCrypto() = default;

QByteArray TSessionCrypto::PublicKey() const
{
    // A public value whose top bytes are zero is left-padded, so the peer always gets a 128-byte
    // big-endian number.
    QByteArray bytes(kPrimeBytes, '\0');
    BN_bn2binpad(impl_->Public.get(), reinterpret_cast<unsigned char*>(bytes.data()), kPrimeBytes);
    return bytes;
}

bool TSessionCrypto::Agree(const QByteArray& peerPublic)
{
    // Shorter values are accepted because a peer may drop leading zero bytes; more than 128 bytes
    // could not be below p.
    if (peerPublic.isEmpty() || peerPublic.size() > kPrimeBytes)
        return false;
    TBn peer(BN_bin2bn(reinterpret_cast<const unsigned char*>(peerPublic.constData()),
                       static_cast<int>(peerPublic.size()), nullptr));
    TBn upper(BN_dup(impl_->Prime.get()));
    std::unique_ptr<BN_CTX, TCtxFree> ctx(BN_CTX_new());
    TBn shared(BN_new());
    if (!peer || !upper || !ctx || !shared || !BN_sub_word(upper.get(), 1))
        CryptoFailure("no memory");
    // 1 and p - 1 (and anything outside) would give a secret anyone can guess.
    if (BN_cmp(peer.get(), BN_value_one()) <= 0 || BN_cmp(peer.get(), upper.get()) >= 0)
        return false;
    if (!BN_mod_exp(shared.get(), peer.get(), impl_->Private.get(), impl_->Prime.get(), ctx.get()))
        CryptoFailure("exponentiation");
    // The shared value is padded to the full 128 bytes before hashing, so a value with leading
    // zero bytes still yields the key the peer derives from its padded copy.
    unsigned char secret[kPrimeBytes];
    BN_bn2binpad(shared.get(), secret, kPrimeBytes);

    std::unique_ptr<EVP_KDF, TKdfFree> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    std::unique_ptr<EVP_KDF_CTX, TKdfCtxFree> kctx(kdf ? EVP_KDF_CTX_new(kdf.get()) : nullptr);
    if (!kctx)
        CryptoFailure("no HKDF");
    // Not const because OSSL_PARAM_construct_utf8_string takes char*; the size 0 makes OpenSSL
    // take the string's own length.
    char digest[] = "SHA256";
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, secret, sizeof secret),
        OSSL_PARAM_construct_end(),
    };
    unsigned char key[kKeyBytes];
    const bool derived = EVP_KDF_derive(kctx.get(), key, sizeof key, params) == 1;
    // The shared secret is wiped before the result is checked, so it is cleared on the failing
    // path too.
    OPENSSL_cleanse(secret, sizeof secret);
    if (!derived)
        CryptoFailure("key derivation");
    impl_->Key = QByteArray(reinterpret_cast<const char*>(key), kKeyBytes);
    OPENSSL_cleanse(key, sizeof key);
    return true;
}

QByteArray TSessionCrypto::Key() const
{
    return impl_->Key;
}

TSessionCrypto::TSealed TSessionCrypto::Seal(const std::string& secret) const
{
    if (impl_->Key.size() != kKeyBytes)
        CryptoFailure("no key agreed");
    TSealed sealed;
    sealed.Parameters.resize(kBlockBytes);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(sealed.Parameters.data()), kBlockBytes) != 1)
        CryptoFailure("no random numbers");
    std::unique_ptr<EVP_CIPHER_CTX, TCipherFree> ctx(EVP_CIPHER_CTX_new());
    // PKCS#7 adds 1 to 16 bytes, so the output may need 16 more than the input: a 20-byte secret
    // seals to 32 bytes, a 16-byte one to 32, an empty one to 16.
    sealed.Value.resize(static_cast<qsizetype>(secret.size()) + kBlockBytes);
    int written = 0;
    int last = 0;
    if (!ctx ||
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr,
                           reinterpret_cast<const unsigned char*>(impl_->Key.constData()),
                           reinterpret_cast<const unsigned char*>(sealed.Parameters.constData())) != 1 ||
        EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(sealed.Value.data()), &written,
                          reinterpret_cast<const unsigned char*>(secret.data()),
                          static_cast<int>(secret.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(sealed.Value.data()) + written, &last) != 1)
        CryptoFailure("encryption");
    sealed.Value.resize(written + last);
    return sealed;
}

std::optional<std::string> TSessionCrypto::Open(const QByteArray& parameters, const QByteArray& value) const
{
    if (impl_->Key.size() != kKeyBytes)
        CryptoFailure("no key agreed");
    // A padded CBC ciphertext is a non-empty whole number of 16-byte blocks; anything else is
    // refused before OpenSSL sees it.
    if (parameters.size() != kBlockBytes || value.isEmpty() || value.size() % kBlockBytes != 0)
        return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, TCipherFree> ctx(EVP_CIPHER_CTX_new());
    std::string plain(static_cast<size_t>(value.size()) + kBlockBytes, '\0');
    int written = 0;
    int last = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr,
                                   reinterpret_cast<const unsigned char*>(impl_->Key.constData()),
                                   reinterpret_cast<const unsigned char*>(parameters.constData())) != 1)
        CryptoFailure("decryption");
    if (EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &written,
                          reinterpret_cast<const unsigned char*>(value.constData()),
                          static_cast<int>(value.size())) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + written, &last) != 1) {
        OPENSSL_cleanse(plain.data(), plain.size());
        return std::nullopt;
    }
    plain.resize(static_cast<size_t>(written + last));
    return plain;
}

}  // namespace skywren
