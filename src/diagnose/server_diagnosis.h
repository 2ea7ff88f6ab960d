#pragma once
// TServerDiagnosis: what a helpful administrator looks at when an account fails. It goes the
// check's way to one account's server, one step at a time, with the program's own operations:
// where the password comes from, name look-up, connection, TLS with the certificate, greeting,
// capabilities before and after the log-in, the log-in, the mailbox, UIDL, TOP, PIPELINING and
// the log-out. Each step is reported as soon as it has ended; at the end comes advice for what
// failed, with the rules of the large providers (provider_advice.h). The log-in is the POP3
// component's own, run one step at a time (TNMPOP3::Open, ReadGreeting, Secure, LogIn with USER
// and PASS, Stat): the diagnosis sends no command of the log-in itself, so it finds what the
// check finds. An account that signs in with OAuth 2.0 gets its access token the check's way
// (refreshed when due; when the provider refuses, its error text is the step's), and logs in
// with the check's SASL method (oauth/oauth_login.h): the steps say which mechanisms the
// server offers, which one was used and until when the token is valid, never the token.
//
// It never changes what the program remembers about servers (known_servers.h): it reads that
// memory through a read-only view, so a certificate that cannot be verified is described, not
// trusted, and a server that offers STLS is not remembered for it. It never reports the
// password (a server text that repeats it shows "********" instead), and never sends it
// unencrypted to a server known to offer STLS.
//
// Texts that come from the server (greeting, replies, capabilities) are reported each as one
// safe line (platform/text.h: OneSafeLine): without their line end, cut short, and with their
// control characters written out.

#include "net/known_servers.h"
#include "net/tls_certificate.h"
#include "pop3/pop3_client.h"
#include "settings/accounts_file.h"

#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QEventLoop;

namespace skywren {

class TAccountPasswords;
namespace oauth {
class THttpClient;
class TOAuthTokens;
}  // namespace oauth

enum class TStepOutcome {
    Ok,       // worked
    Note,     // worth knowing; nothing is wrong for the check
    Warning,  // works, but not as it should (the password in plain text, no unique ids)
    Failed,   // the check of this account fails here
};

struct TDiagnosisStep {
    TStepOutcome Outcome = TStepOutcome::Ok;
    std::string Title;                 // "Name look-up", "Log-in", ...
    std::string Text;                  // what was found, one line
    std::vector<std::string> Details;  // further lines (the certificate's fields)
};

struct TDiagnosisResult {
    std::vector<TDiagnosisStep> Steps;
    std::vector<std::string> Advice;  // what to do, one paragraph each, most specific first
    bool Failed() const;
};

class TServerDiagnosis {
public:
    // The longest piece of a server's text in a step, in bytes.
    static constexpr size_t kMaxServerText = 200;
    // The most capabilities listed in one step.
    static constexpr size_t kMaxCapabilitiesShown = 40;

    // timeOutMs limits each wait for the name service or the server (0: none); the whole
    // diagnosis is stopped after three times that at the latest, so a server that answers
    // just slowly enough cannot hold it for ever. What is remembered about servers is read from
    // knownServers (which must outlive the diagnosis) and never written.
    TServerDiagnosis(Account account, int32_t timeOutMs, const TKnownServers& knownServers = StoredKnownServers());
    ~TServerDiagnosis();
    TServerDiagnosis(const TServerDiagnosis&) = delete;
    TServerDiagnosis& operator=(const TServerDiagnosis&) = delete;

    // How the session is protected: the account's stored choice (settings/account_security.h),
    // which is what its check does; Automatic when none is stored (port 995 TLS from the first
    // byte, else STLS when the server lists it).
    TSecurityMode Security = TSecurityMode::Automatic;
    // Each step, as soon as it has ended.
    std::function<void(const TDiagnosisStep&)> OnStep;

    // Runs every step that can run and returns them with the advice. Raises nothing.
    TDiagnosisResult Run();

private:
    // What the later steps and the advice need to know about the earlier ones.
    struct TFindings;

    void RunSteps();
    void Step(TStepOutcome outcome, std::string title, std::string text, std::vector<std::string> details = {});
    void Advise(std::string text);
    // A server's text as reported: the password masked once it has been sent, then one safe line.
    std::string Shown(std::string_view text) const;
    // Why an operation failed, in words: the time-out, the stop, a socket error, a reply.
    std::string Why(const std::exception& error) const;
    std::string Seconds(int64_t ms) const;
    bool TimedOut(const std::exception& error) const;
    // "host port 110".
    std::string Where() const;

    bool CheckAccount();
    // Where the password comes from, and the password itself (never reported).
    bool FindPassword();
    // For an OAuth account: the provider, and an access token with its expiry (the token is
    // never reported).
    bool FindAccessToken();
    // The log-in with the access token over SASL.
    bool LogInWithToken();
    void AdviseOnTokenFailure(const std::exception& error);
    bool LookUp();
    // The steps of the component's log-in (TNMPOP3::Open, ReadGreeting, Secure, LogIn, Stat),
    // each reported with what it found; false when it failed.
    bool Open();
    bool Greeting();
    bool Secure();
    bool LogIn();
    bool Mailbox();
    // A part of the log-in that ended well, reported as it ends.
    void StageDone(TLoginStage stage);
    void ConnectionFailed(const std::exception& error);
    void TlsFailed(const std::exception& error);
    bool GreetingFailed(const std::exception& error);
    void DescribeCertificate(const TCertificateInfo& info, bool accepted);
    // The capabilities of the last CAPA.
    void ReportCapabilities(const char* title);
    // CAPA once more, outside the log-in.
    bool Capabilities(const char* title);
    bool UniqueIds();
    // False only when the session broke; a refused TOP is a failed step, and the session goes on.
    bool Top();
    void Pipelining();
    void LogOut();
    // The session ended as the check ends it (QUIT where the connection allows it).
    void Close();
    // A second connection the other way (TLS from the first byte, or plain), to tell what the
    // port speaks; true when it does.
    bool PortSpeaks(bool tls);
    void AdviseBrokenSession();
    void AdviseOnLogIn(const std::string& reply);
    // The provider's rules first, when a step failed.
    void AdviseAtTheEnd();
    void DeadlinePassed();

    Account account_;
    int32_t timeOut_;
    TReadOnlyKnownServers readOnly_;
    std::unique_ptr<TNMPOP3> pop3_;
    std::unique_ptr<TFindings> found_;
    TDiagnosisResult result_;
    QTimer deadline_;
    bool deadlinePassed_ = false;
    QEventLoop* lookupLoop_ = nullptr;
    // An OAuth account's keyring, token endpoint and tokens, while the diagnosis runs.
    std::unique_ptr<TAccountPasswords> passwords_;
    std::unique_ptr<oauth::THttpClient> http_;
    std::unique_ptr<oauth::TOAuthTokens> tokens_;
    std::string token_;  // masked like the password in what a server says
};

}  // namespace skywren
