#pragma once
// Certificates for the TLS tests, made at run time: a test CA, server certificates that it
// signs (for 127.0.0.1, ::1 and localhost, for another name, expired) and a self-signed one, each
// with its key, as PEM files in a temporary folder of their own.
//
//   test::TestPki pki;
//   test::ScopedTrustStore trust(pki.CaFile());   // the CA is the only one trusted
//   const test::TestCertificate server = pki.Issue(test::TestPki::Kind::Valid);
//   ... a server with server.CertFile and server.KeyFile ...

#include <QString>
#include <QTemporaryDir>

#include <string>

namespace skywren::test {

struct TestCertificate {
    QString CertFile;
    QString KeyFile;
    std::string Fingerprint;  // SHA-256 of the DER form, upper-case hex pairs joined by ':'
    std::string Subject;      // "CN=..."
};

class TestPki {
public:
    enum class Kind {
        Valid,       // signed by the CA, for IP 127.0.0.1 and ::1 and DNS localhost, valid now
        WrongName,   // signed by the CA, valid now, but for other.example only
        Expired,     // signed by the CA, for 127.0.0.1 and localhost, ended yesterday
        SelfSigned,  // for 127.0.0.1 and localhost, valid now, signed by its own key
    };

    TestPki();
    ~TestPki();
    TestPki(const TestPki&) = delete;
    TestPki& operator=(const TestPki&) = delete;

    QString CaFile() const;
    TestCertificate Issue(Kind kind);
    // An empty folder, for SSL_CERT_DIR.
    QString EmptyDir() const;

private:
    struct Impl;
    QTemporaryDir dir_;
    Impl* impl_;
    int serial_ = 1;
};

// Makes OpenSSL trust exactly one CA file (SSL_CERT_FILE, and SSL_CERT_DIR an empty folder)
// for the life of the object; the previous values come back afterwards.
class ScopedTrustStore {
public:
    ScopedTrustStore(const QString& caFile, const QString& emptyDir);
    ~ScopedTrustStore();
    ScopedTrustStore(const ScopedTrustStore&) = delete;
    ScopedTrustStore& operator=(const ScopedTrustStore&) = delete;

private:
    QByteArray file_, dir_;
    bool hadFile_, hadDir_;
};

}  // namespace skywren::test
