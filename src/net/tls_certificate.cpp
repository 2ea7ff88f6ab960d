/*
 * Builds the multi-line trust question from a TCertificateInfo, naming the server as host:port
 * (mail.example.org:995) and listing the subject, issuer, validity and fingerprint.
 */
#include "net/tls_certificate.h"

namespace skywren {

std::string CertificateQuestion(const TCertificateInfo& info)
{
    const std::string server = info.Host + ":" + std::to_string(info.Port);
    return "The certificate of " + server + " cannot be verified: " + info.Problem + ".\n\n" +
           "Subject: " + info.Subject + "\n" + "Issuer: " + info.Issuer + "\n" + "Valid from " + info.NotBefore +
           " to " + info.NotAfter + "\n" + "SHA-256 fingerprint: " + info.Fingerprint + "\n\n" +
           "Trust this certificate for " + server + " from now on and go on?";
}

}  // namespace skywren
