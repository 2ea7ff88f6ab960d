// The POP3 component over TLS against a real Dovecot: POP3 over TLS on one port, STLS on the
// other, certificates made for the test by its own CA, and the certificates that fail.

#include "fakes/scripted_peer.h"
#include "integration/dovecot_test.h"
#include "net/known_servers.h"
#include "pop3/pop3_client.h"
#include "support/test_pki.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace skywren;
using skywren::test::DovecotServer;
using skywren::test::TestPki;
using testing::HasSubstr;

namespace {

struct Row {
    int number;
    std::string from, subject, messageId;
    int32_t bytes;
    bool operator==(const Row&) const = default;
};

class Pop3Tls : public test::DovecotTest {
protected:
    void SetUp() override
    {
        DovecotTest::SetUp();
        if (IsSkipped())
            return;
        pop3.Host = DovecotServer::Host().toStdString();
        pop3.TimeOut = 20000;
        pop3.UserID = "alice";
        pop3.Password = "secret";
    }

    void StartServer(TestPki::Kind kind)
    {
        certificate = pki.Issue(kind);
        ASSERT_TRUE(server.StartWithTls({{"alice", "secret"}}, certificate.CertFile, certificate.KeyFile))
            << server.Error().toStdString();
    }

    // The whole session: log-in, every summary, log-out.
    std::vector<Row> Rows()
    {
        std::vector<Row> rows;
        pop3.Connect();
        for (int i = 1; i <= pop3.MessageCount(); ++i) {
            pop3.RetrieveSummary(i);
            const TSummary& s = pop3.Summary();
            rows.push_back({i, s.From, s.Subject, s.MessageId, s.Bytes});
        }
        pop3.Disconnect();
        return rows;
    }

    // The error of a Connect that must fail, with its kind.
    std::pair<std::string, TSockErrorKind> ConnectFailure()
    {
        try {
            pop3.Connect();
        } catch (const ESockError& error) {
            return {error.what(), error.Kind()};
        } catch (const std::exception& error) {
            return {error.what(), TSockErrorKind::Other};
        }
        return {"(connected)", TSockErrorKind::Other};
    }

    TestPki pki;
    test::ScopedTrustStore trust{pki.CaFile(), pki.EmptyDir()};
    test::TestCertificate certificate;
    TNMPOP3 pop3;
};

}  // namespace

TEST_F(Pop3Tls, TheSameRowsOverTlsOverStlsAndInPlainText)
{
    StartServer(TestPki::Kind::Valid);
    for (const char* sample : {"plain.eml", "encoded-words.eml", "folded.eml", "attachment.eml"})
        ASSERT_TRUE(server.AddMessage("alice", DovecotServer::Sample(sample)));

    pop3.Security = TSecurityMode::None;
    pop3.Port = server.Port();
    const std::vector<Row> plain = Rows();
    ASSERT_EQ(plain.size(), 4u);
    EXPECT_EQ(plain[0].subject, " Minutes of Monday's meeting");

    EXPECT_EQ(pop3.TlsPeerCertificate().Fingerprint, "");  // no encryption, no certificate
    int plainWarnings = 0;
    pop3.OnPlainTextLogin = [&](QObject*) { ++plainWarnings; };

    // TLS from the first byte, by name (SNI and the DNS entry) and by address (the IP entry).
    pop3.Security = TSecurityMode::Tls;
    pop3.Port = server.TlsPort();
    for (const char* host : {"localhost", "127.0.0.1"}) {
        pop3.Host = host;
        pop3.OnConnect = [&](QObject*) {
            EXPECT_TRUE(pop3.Encrypted());
            EXPECT_THAT(pop3.TlsProtocol(), testing::AnyOf("TLSv1.2", "TLSv1.3"));
            const TCertificateInfo session = pop3.TlsPeerCertificate();
            EXPECT_EQ(session.Problem, "");
            EXPECT_EQ(session.Fingerprint, certificate.Fingerprint);
            EXPECT_EQ(session.Subject, certificate.Subject);
            EXPECT_EQ(session.Protocol, pop3.TlsProtocol());
            EXPECT_THAT(session.Cipher, testing::MatchesRegex("[A-Z0-9_-]+"));
        };
        EXPECT_EQ(Rows(), plain) << host;
    }

    // STLS, chosen by the server's capabilities.
    pop3.Security = TSecurityMode::Automatic;
    pop3.Port = server.Port();
    EXPECT_FALSE(StoredKnownServers().OffersStls("127.0.0.1", server.Port()));
    pop3.OnConnect = [&](QObject*) {
        EXPECT_TRUE(pop3.Encrypted());
        // Asked again once encrypted: Dovecot lists STLS only in plain text.
        EXPECT_TRUE(pop3.HasCapability("UIDL"));
        EXPECT_FALSE(pop3.HasCapability("STLS"));
    };
    EXPECT_EQ(Rows(), plain);
    EXPECT_TRUE(StoredKnownServers().OffersStls("127.0.0.1", server.Port()));

    pop3.Security = TSecurityMode::Stls;
    EXPECT_EQ(Rows(), plain);
    EXPECT_EQ(plainWarnings, 0);
}

TEST_F(Pop3Tls, ACertificateThatFailsIsRefusedWithoutAHandler)
{
    struct Case {
        TestPki::Kind kind;
        const char* problem;
        TCertificateProblem problemKind;
    };
    for (const Case& c :
         {Case{TestPki::Kind::WrongName, "IP address mismatch", TCertificateProblem::NameMismatch},
          Case{TestPki::Kind::Expired, "certificate has expired", TCertificateProblem::Expired},
          Case{TestPki::Kind::SelfSigned, "self-signed certificate", TCertificateProblem::SelfSigned}}) {
        StartServer(c.kind);
        pop3.Security = TSecurityMode::Tls;
        pop3.Port = server.TlsPort();
        // The refusal carries the certificate and why it failed, for whoever explains it.
        try {
            pop3.Connect();
            ADD_FAILURE() << "connected";
        } catch (const ECertificateError& error) {
            EXPECT_EQ(error.Certificate().ProblemKind, c.problemKind) << error.what();
            EXPECT_EQ(error.Certificate().Fingerprint, certificate.Fingerprint);
        }
        const auto [text, kind] = ConnectFailure();
        EXPECT_EQ(kind, TSockErrorKind::CertificateRejected) << text;
        EXPECT_THAT(text, HasSubstr(c.problem));
        EXPECT_THAT(text, HasSubstr(certificate.Fingerprint));
        EXPECT_THAT(text, HasSubstr("Accepting it once in the Skywren window trusts it"));
        EXPECT_FALSE(pop3.Connected());
        EXPECT_EQ(StoredKnownServers().TrustedCertificate("127.0.0.1", server.TlsPort()), "");

        // The same over STLS: the password never goes out.
        pop3.Security = TSecurityMode::Automatic;
        pop3.Port = server.Port();
        EXPECT_EQ(ConnectFailure().second, TSockErrorKind::CertificateRejected);
        server.Stop();
    }
}

TEST_F(Pop3Tls, AcceptingASelfSignedCertificateRemembersExactlyThatOne)
{
    StartServer(TestPki::Kind::SelfSigned);
    pop3.Security = TSecurityMode::Tls;
    pop3.Port = server.TlsPort();

    std::vector<TCertificateInfo> asked;
    bool answer = false;
    pop3.OnUntrustedCertificate = [&](const TCertificateInfo& info) {
        asked.push_back(info);
        return answer;
    };

    // No: the account fails and nothing is remembered.
    const auto [refused, kind] = ConnectFailure();
    EXPECT_EQ(kind, TSockErrorKind::CertificateRejected);
    EXPECT_THAT(refused, HasSubstr("was not accepted (self-signed certificate)"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Host, "127.0.0.1");
    EXPECT_EQ(asked[0].Port, server.TlsPort());
    EXPECT_EQ(asked[0].Problem, "self-signed certificate");
    EXPECT_EQ(asked[0].Subject, certificate.Subject);
    EXPECT_EQ(asked[0].Issuer, certificate.Subject);
    EXPECT_EQ(asked[0].Fingerprint, certificate.Fingerprint);
    EXPECT_THAT(asked[0].NotAfter, testing::EndsWith(" UTC"));
    const std::string question = CertificateQuestion(asked[0]);
    for (const std::string& part : {asked[0].Subject, asked[0].Fingerprint, asked[0].NotBefore, asked[0].NotAfter,
                                    std::string("127.0.0.1:") + std::to_string(server.TlsPort())})
        EXPECT_THAT(question, HasSubstr(part));
    EXPECT_EQ(StoredKnownServers().TrustedCertificate("127.0.0.1", server.TlsPort()), "");

    // Yes: the session goes on, and the fingerprint is remembered for this host and port.
    answer = true;
    ASSERT_TRUE(server.AddMessage("alice", DovecotServer::Sample("plain.eml")));
    pop3.Connect();
    EXPECT_EQ(pop3.MessageCount(), 1);
    pop3.Disconnect();
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(StoredKnownServers().TrustedCertificate("127.0.0.1", server.TlsPort()), certificate.Fingerprint);

    // From now on it is accepted without a question, also where nobody could be asked.
    pop3.OnUntrustedCertificate = nullptr;
    pop3.Connect();
    EXPECT_EQ(pop3.MessageCount(), 1);
    pop3.Disconnect();

    // Another certificate on a server whose remembered fingerprint is that one: refused.
    const test::TestCertificate first = certificate;
    server.Stop();
    StartServer(TestPki::Kind::SelfSigned);
    StoredKnownServers().TrustCertificate("127.0.0.1", server.TlsPort(), first.Fingerprint);
    pop3.Port = server.TlsPort();
    const auto [text, otherKind] = ConnectFailure();
    EXPECT_EQ(otherKind, TSockErrorKind::CertificateRejected);
    EXPECT_THAT(text, HasSubstr(certificate.Fingerprint));
}

// A connection handed a memory of its own remembers an accepted certificate there, and takes
// it from there the next time; the settings store never hears of it.
TEST_F(Pop3Tls, AnAcceptedCertificateIsRememberedInTheMemoryHandedIn)
{
    StartServer(TestPki::Kind::SelfSigned);
    TMemoryKnownServers memory;
    pop3.KnownServers = &memory;
    pop3.Security = TSecurityMode::Tls;
    pop3.Port = server.TlsPort();
    int asked = 0;
    pop3.OnUntrustedCertificate = [&](const TCertificateInfo&) {
        ++asked;
        return true;
    };
    pop3.Connect();
    pop3.Disconnect();
    EXPECT_EQ(memory.TrustedCertificate("127.0.0.1", server.TlsPort()), certificate.Fingerprint);
    EXPECT_EQ(StoredKnownServers().TrustedCertificate("127.0.0.1", server.TlsPort()), "");

    pop3.OnUntrustedCertificate = nullptr;
    pop3.Connect();
    pop3.Disconnect();
    EXPECT_EQ(asked, 1);
}

// After Connect the server's capabilities are known in every security mode but None, TLS from
// the first byte included, each time as the encrypted connection lists them; and the summaries
// sent ahead (Dovecot lists PIPELINING) are the same encrypted as in plain text one at a time.
TEST_F(Pop3Tls, CapabilitiesAfterConnectAndPipelinedSummariesInEveryMode)
{
    StartServer(TestPki::Kind::Valid);
    for (const char* sample : {"plain.eml", "encoded-words.eml", "folded.eml", "attachment.eml"})
        ASSERT_TRUE(server.AddMessage("alice", DovecotServer::Sample(sample)));
    pop3.Security = TSecurityMode::None;
    pop3.Port = server.Port();
    const std::vector<Row> plain = Rows();
    ASSERT_EQ(plain.size(), 4u);

    struct ModeCase {
        const char* name;
        TSecurityMode mode;
        bool tlsPort;
    };
    for (const ModeCase& c :
         {ModeCase{"None", TSecurityMode::None, false}, ModeCase{"Automatic", TSecurityMode::Automatic, false},
          ModeCase{"Stls", TSecurityMode::Stls, false}, ModeCase{"Tls", TSecurityMode::Tls, true}}) {
        SCOPED_TRACE(c.name);
        pop3.Security = c.mode;
        pop3.Port = c.tlsPort ? server.TlsPort() : server.Port();
        pop3.Connect();
        const bool none = c.mode == TSecurityMode::None;
        EXPECT_EQ(pop3.Encrypted(), !none);
        EXPECT_EQ(pop3.Capabilities().empty(), none);
        EXPECT_EQ(pop3.HasCapability("PIPELINING"), !none);
        EXPECT_EQ(pop3.HasCapability("UIDL"), !none);
        EXPECT_FALSE(pop3.HasCapability("STLS"));  // Dovecot lists it only in plain text

        std::vector<Row> rows;
        pop3.RetrieveSummaries({1, 2, 3, 4}, nullptr, [&](int n) {
            const TSummary& s = pop3.Summary();
            rows.push_back({n, s.From, s.Subject, s.MessageId, s.Bytes});
        });
        pop3.Disconnect();
        EXPECT_EQ(rows, plain);
    }
}

TEST_F(Pop3Tls, OverIPv6TheAddressIsCheckedAgainstTheCertificate)
{
    if (!test::HasIPv6Loopback())
        GTEST_SKIP() << "this machine has no IPv6 loopback";
    certificate = pki.Issue(TestPki::Kind::Valid);
    ASSERT_TRUE(server.StartWithTls({{"alice", "secret"}}, certificate.CertFile, certificate.KeyFile, true))
        << server.Error().toStdString();
    ASSERT_TRUE(server.AddMessage("alice", DovecotServer::Sample("plain.eml")));
    for (const char* host : {"::1", "[::1]"}) {
        pop3.Host = host;
        pop3.Security = TSecurityMode::Tls;
        pop3.Port = server.TlsPort();
        pop3.OnConnect = [&](QObject*) {
            EXPECT_TRUE(pop3.Encrypted());
            EXPECT_EQ(pop3.TlsPeerCertificate().Problem, "");
        };
        ASSERT_EQ(Rows().size(), 1u) << host;
        pop3.Security = TSecurityMode::Stls;
        pop3.Port = server.Port();
        ASSERT_EQ(Rows().size(), 1u) << host;
    }

    // A certificate for another name does not pass for ::1.
    server.Stop();
    certificate = pki.Issue(TestPki::Kind::WrongName);
    ASSERT_TRUE(server.StartWithTls({{"alice", "secret"}}, certificate.CertFile, certificate.KeyFile, true))
        << server.Error().toStdString();
    pop3.OnConnect = nullptr;
    pop3.Host = "[::1]";
    pop3.Security = TSecurityMode::Tls;
    pop3.Port = server.TlsPort();
    const auto [text, kind] = ConnectFailure();
    EXPECT_EQ(kind, TSockErrorKind::CertificateRejected) << text;
}
