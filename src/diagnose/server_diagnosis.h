#pragma once
// TServerDiagnosis: what a helpful administrator looks at when an account fails. It goes the
// check's way to one account's server, one step at a time, with the program's own operations:
// where the password comes from, name look-up, connection, TLS with the certificate, greeting,
// capabilities before and after the log-in, the log-in, the mailbox, UIDL, TOP, PIPELINING and
// the log-out. Each step is reported as soon as it has ended; at the end comes advice for what failed, with the rules of
// the large providers (provider_advice.h).
//
// It never changes what the program remembers about servers (known_servers.h): a certificate
// that cannot be verified is described, not trusted, and a server that offers STLS is not
// remembered for it. It never reports the password (a server text that repeats it shows
// "********" instead), and never sends it unencrypted to a server known to offer STLS.
//
// Texts that come from the server (greeting, replies, capabilities) are reported as received,
// without their line end and cut short; they may hold control characters, so a caller that
// writes them to a terminal cleans them first.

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
    // just slowly enough cannot hold it for ever.
    TServerDiagnosis(Account account, int32_t timeOutMs);
    ~TServerDiagnosis();
    TServerDiagnosis(const TServerDiagnosis&) = delete;
    TServerDiagnosis& operator=(const TServerDiagnosis&) = delete;

    // How the session is protected: Automatic is what the check does (port 995 TLS from the
    // first byte, else STLS when the server lists it).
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
    // A server's text as reported: no line end, the password masked once it has been sent, cut.
    std::string Shown(std::string_view text) const;
    // Why an operation failed, in words: the time-out, the stop, a socket error, a reply.
    std::string Why(const std::exception& error) const;
    std::string Seconds(int64_t ms) const;
    bool TimedOut(const std::exception& error) const;
    // "host port 110".
    std::string Where() const;
    // True when the reply is an acceptance, as the POP3 component judges it.
    static bool Accepted(const std::string& reply);

    bool CheckAccount();
    // Where the password comes from, and the password itself (never reported).
    bool FindPassword();
    bool LookUp();
    bool Connect();
    bool Encrypt(const char* title);
    void DescribeCertificate(const TCertificateInfo& info, bool accepted);
    bool Greeting();
    bool Capabilities(const char* title);
    bool SecureAfterGreeting();
    bool LogIn();
    bool Mailbox();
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
    std::unique_ptr<TNMPOP3> pop3_;
    std::unique_ptr<TFindings> found_;
    TDiagnosisResult result_;
    QTimer deadline_;
    bool deadlinePassed_ = false;
    QEventLoop* lookupLoop_ = nullptr;
};

}  // namespace skywren
