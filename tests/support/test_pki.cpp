/*
 * Builds a throwaway certificate authority for TLS tests and issues server certificates from it as
 * PEM files. The constructor makes an EC key and a self-signed CA, and writes ca.pem into the
 * temporary folder. Each Issue call makes a fresh key and a certificate of the requested kind,
 * writes both files under names that carry the serial, and returns their paths, fingerprint and
 * subject. One serial counter runs through the whole object: the CA takes 1, so the first issued
 * certificate is 2. ScopedTrustStore points OpenSSL's trust variables at the CA file and an empty
 * folder, then restores them.
 */
#include "support/test_pki.h"

#include <QDir>
#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>

namespace skywren::test {

namespace {

// Every OpenSSL or file failure becomes an exception, which ends the test instead of leaving a
// half-built certificate.
void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("test certificates: ") + what);
}

EVP_PKEY* NewKey()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    Check(key != nullptr, "key generation");
    return key;
}

void AddExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    // The context has no config database; subject and issuer are both set so that "hash" and
    // "keyid" values can be worked out from their keys.
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    Check(extension != nullptr, "extension");
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

// A certificate for key, signed by signerKey as issuer (itself when issuer is null).
X509* MakeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* signerKey, long fromSeconds,
                      long toSeconds, int serial, bool ca, const char* altNames)
{
    X509* cert = X509_new();
    Check(cert != nullptr, "certificate");
    // The version field counts from zero, so 2 makes an X.509 v3 certificate, which is what
    // carries extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Times are now plus the given seconds: -kDay to 30 * kDay runs from yesterday to thirty days
    // ahead, and -30 * kDay to -kDay ended yesterday.
    X509_gmtime_adj(X509_getm_notBefore(cert), fromSeconds);
    X509_gmtime_adj(X509_getm_notAfter(cert), toSeconds);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Skywren tests"), -1, -1,
                               0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    // For a self-signed certificate the certificate itself stands as issuer in the extension
    // context.
    X509* self = issuer ? issuer : cert;
    AddExtension(cert, self, NID_subject_key_identifier, "hash");
    if (ca) {
        AddExtension(cert, self, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert, self, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(cert, self, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(cert, self, NID_ext_key_usage, "serverAuth");
        AddExtension(cert, self, NID_key_usage, "critical,digitalSignature");
    }
    // The authority key identifier is copied from the issuer's subject key identifier, so it is
    // added only when there is a separate issuer.
    if (issuer)
        AddExtension(cert, self, NID_authority_key_identifier, "keyid");
    if (altNames)
        AddExtension(cert, self, NID_subject_alt_name, altNames);
    Check(X509_sign(cert, signerKey, EVP_sha256()) > 0, "signature");
    return cert;
}

void WritePem(const QString& path, X509* cert, EVP_PKEY* key)
{
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "w");
    Check(file != nullptr, "cannot write a PEM file");
    // A null cert means the key is written instead, unencrypted because no cipher is given.
    const bool ok = cert ? PEM_write_X509(file, cert) == 1
                         : PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    // The file is closed before the check so that a failed write does not leave it open.
    std::fclose(file);
    Check(ok, "PEM");
}

std::string FingerprintOf(X509* cert)
{
    unsigned char* der = nullptr;
    // With der null, i2d_X509 allocates the buffer, which is why it is released with OPENSSL_free.
    const int length = i2d_X509(cert, &der);
    Check(length > 0, "DER");
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(der, static_cast<size_t>(length), digest, &size, EVP_sha256(), nullptr);
    OPENSSL_free(der);
    std::string text;
    char pair[4];
    for (unsigned int i = 0; i < size; ++i) {
        // Four bytes hold a colon, two hex digits and the terminator; only the first byte has no
        // colon, so the 32 SHA-256 bytes give 95 characters.
        std::snprintf(pair, sizeof pair, i ? ":%02X" : "%02X", digest[i]);
        text += pair;
    }
    return text;
}

constexpr long kDay = 24 * 3600;
constexpr const char* kLocalNames = "IP:127.0.0.1,IP:::1,DNS:localhost";

}  // namespace

struct TestPki::Impl {
    EVP_PKEY* caKey = nullptr;
    X509* caCert = nullptr;
};

TestPki::TestPki() : impl_(new Impl)
{
    Check(dir_.isValid(), "temporary folder");
    // SSL_CERT_DIR is given this folder so that no system certificates are found there.
    QDir().mkpath(EmptyDir());
    impl_->caKey = NewKey();
    // The CA has no issuer and signs itself with its own key.
    impl_->caCert = MakeCertificate(impl_->caKey, "Skywren Test CA", nullptr, impl_->caKey, -kDay, 30 * kDay, serial_++,
                                    true, nullptr);
    WritePem(CaFile(), impl_->caCert, nullptr);
}

TestPki::~TestPki()
{
    X509_free(impl_->caCert);
    EVP_PKEY_free(impl_->caKey);
    delete impl_;
}

QString TestPki::CaFile() const
{
    return dir_.filePath(QStringLiteral("ca.pem"));
}

QString TestPki::EmptyDir() const
{
    return dir_.filePath(QStringLiteral("no-certificates"));
}

TestCertificate TestPki::Issue(Kind kind)
{
    const int serial = serial_++;
    EVP_PKEY* key = NewKey();
    X509* cert = nullptr;
    switch (kind) {
    case Kind::Valid:
        cert = MakeCertificate(key, "localhost", impl_->caCert, impl_->caKey, -kDay, 30 * kDay, serial, false,
                               kLocalNames);
        break;
    case Kind::WrongName:
        cert = MakeCertificate(key, "other.example", impl_->caCert, impl_->caKey, -kDay, 30 * kDay, serial, false,
                               "DNS:other.example");
        break;
    case Kind::Expired:
        cert = MakeCertificate(key, "localhost", impl_->caCert, impl_->caKey, -30 * kDay, -kDay, serial, false,
                               kLocalNames);
        break;
    case Kind::SelfSigned:
        cert = MakeCertificate(key, "localhost", nullptr, key, -kDay, 30 * kDay, serial, false, kLocalNames);
        break;
    }
    TestCertificate result;
    result.CertFile = dir_.filePath(QStringLiteral("server-%1.pem").arg(serial));
    result.KeyFile = dir_.filePath(QStringLiteral("server-%1.key").arg(serial));
    WritePem(result.CertFile, cert, nullptr);
    WritePem(result.KeyFile, nullptr, key);
    result.Fingerprint = FingerprintOf(cert);
    // The subject is fixed text that matches the names given to MakeCertificate, not text read
    // back from the certificate.
    result.Subject = kind == Kind::WrongName ? "CN=other.example,O=Skywren tests" : "CN=localhost,O=Skywren tests";
    X509_free(cert);
    EVP_PKEY_free(key);
    return result;
}

// Whether each variable was set is kept apart from its value, so that an unset variable is unset
// again afterwards rather than left empty.
ScopedTrustStore::ScopedTrustStore(const QString& caFile, const QString& emptyDir)
    : file_(qgetenv("SSL_CERT_FILE")), dir_(qgetenv("SSL_CERT_DIR")),
      hadFile_(qEnvironmentVariableIsSet("SSL_CERT_FILE")), hadDir_(qEnvironmentVariableIsSet("SSL_CERT_DIR"))
{
    qputenv("SSL_CERT_FILE", QFile::encodeName(caFile));
    qputenv("SSL_CERT_DIR", QFile::encodeName(emptyDir));
}

ScopedTrustStore::~ScopedTrustStore()
{
    if (hadFile_)
        qputenv("SSL_CERT_FILE", file_);
    else
        qunsetenv("SSL_CERT_FILE");
    if (hadDir_)
        qputenv("SSL_CERT_DIR", dir_);
    else
        qunsetenv("SSL_CERT_DIR");
}

}  // namespace skywren::test
