#pragma once
// TCertificateInfo: what a person needs to decide about a server certificate that could not be
// verified. A plain description, free of the TLS library, so that the windows can show it.

#include <cstdint>
#include <string>

namespace skywren {

// Why a certificate could not be verified.
enum class TCertificateProblem {
    None,           // it was verified
    Expired,        // its validity has ended
    NotYetValid,    // its validity has not begun
    SelfSigned,     // it, or the root of its chain, signs itself and is not trusted here
    Untrusted,      // its issuer is not known or not trusted here (a private authority)
    NameMismatch,   // it is made out to another name or address
    NoCertificate,  // the server sent none
    Other,          // any other reason (a bad signature, a revoked or unusable certificate)
};

struct TCertificateInfo {
    std::string Host;     // the host the connection was made to, as given
    uint16_t Port = 0;    // and its port
    std::string Problem;  // why verification failed, in words ("self-signed certificate", ...)
    TCertificateProblem ProblemKind = TCertificateProblem::None;  // and the kind of that
    std::string Subject;    // the certificate's subject, RFC 2253 form ("CN=mail.example.org")
    std::string Issuer;     // its issuer, the same form
    std::string NotBefore;  // validity, "2025-01-31 12:00:00 UTC"
    std::string NotAfter;
    std::string Fingerprint;  // SHA-256 of the certificate (DER), upper-case hex pairs joined by ':'
    // The session the certificate came with.
    std::string Protocol;  // "TLSv1.3"
    std::string Cipher;    // "TLS_AES_256_GCM_SHA384"
};

// The question the window asks, with every detail of the certificate.
std::string CertificateQuestion(const TCertificateInfo& info);

}  // namespace skywren
