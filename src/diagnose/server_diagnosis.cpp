#include "diagnose/server_diagnosis.h"

#include "diagnose/provider_advice.h"
#include "net/host_lookup.h"
#include "oauth/http_client.h"
#include "oauth/oauth_account.h"
#include "oauth/oauth_error.h"
#include "oauth/oauth_login.h"
#include "oauth/oauth_tokens.h"
#include "platform/convert.h"
#include "platform/error_report.h"
#include "platform/text.h"
#include "pop3/extensions.h"
#include "secrets/account_password.h"
#include "settings/account_security.h"

#include <QEventLoop>
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

namespace skywren {

namespace {

constexpr const char* kMask = "********";

// A text that goes into a command must hold no line end and no zero byte.
bool FitsInACommand(const std::string& text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

std::string Plural(long long count, const char* one, const char* many)
{
    return std::to_string(count).append(" ").append(count == 1 ? one : many);
}

}  // namespace

// What the later steps and the advice need to know about the earlier ones.
struct TServerDiagnosis::TFindings {
    bool ImplicitTls = false;   // TLS from the first byte
    bool StlsDone = false;      // the server agreed to STLS
    bool CapaAnswered = false;  // the last CAPA was answered
    bool AnyCapaAnswered = false;
    std::vector<std::string> Capabilities;  // of the last CAPA that was answered
    bool PasswordFound = false;             // or, for an OAuth account, an access token
    bool PasswordSent = false;
    std::optional<oauth::TOAuthSettings> OAuth;  // the account signs in with OAuth 2.0
    int32_t MessageCount = 0;
    TNMPOP3* Active = nullptr;  // the client whose wait the deadline stops
};

bool TDiagnosisResult::Failed() const
{
    return std::any_of(Steps.begin(), Steps.end(),
                       [](const TDiagnosisStep& step) { return step.Outcome == TStepOutcome::Failed; });
}

TServerDiagnosis::TServerDiagnosis(Account account, int32_t timeOutMs, const TKnownServers& knownServers)
    : account_(std::move(account)), timeOut_(std::max<int32_t>(0, timeOutMs)), readOnly_(knownServers)
{
    Security = TAccountSecurity::Read(account_.Address);
    deadline_.setSingleShot(true);
    QObject::connect(&deadline_, &QTimer::timeout, [this] { Guarded([this] { DeadlinePassed(); }); });
}

TServerDiagnosis::~TServerDiagnosis() = default;

TDiagnosisResult TServerDiagnosis::Run()
{
    result_ = {};
    found_ = std::make_unique<TFindings>();
    deadlinePassed_ = false;
    pop3_ = std::make_unique<TNMPOP3>();
    pop3_->Host = account_.Server;
    pop3_->Port = account_.Port;
    pop3_->TimeOut = timeOut_;
    pop3_->Security = Security;
    pop3_->KnownServers = &readOnly_;
    found_->Active = pop3_.get();
    if (timeOut_ > 0)
        deadline_.start(static_cast<int>(std::min<int64_t>(int64_t{3} * timeOut_, INT_MAX)));

    try {
        RunSteps();
    } catch (const std::exception& error) {
        Step(TStepOutcome::Failed, "Diagnosis", "stopped: " + Why(error));
    } catch (...) {
        Step(TStepOutcome::Failed, "Diagnosis", "stopped by an unknown error");
    }
    try {
        Close();
    } catch (...) {
        // Close reports nothing: what the user needs is the step that failed.
    }
    deadline_.stop();
    AdviseAtTheEnd();
    found_->Active = nullptr;
    pop3_.reset();
    tokens_.reset();
    http_.reset();
    passwords_.reset();
    token_.clear();
    return std::move(result_);
}

void TServerDiagnosis::RunSteps()
{
    if (!CheckAccount())
        return;
    // Without a password the way to the server is still worth diagnosing; only the log-in
    // is left out.
    found_->OAuth = oauth::ReadOAuthSettings(account_.Address);
    found_->PasswordFound = found_->OAuth ? FindAccessToken() : FindPassword();
    if (!LookUp())
        return;
    // The log-in is the component's own, step by step; each part that ends well is reported
    // as it ends, a part that fails where its step raises.
    found_->ImplicitTls = pop3_->TlsFromFirstByte();
    pop3_->OnLoginStageDone = [this](TLoginStage stage) { StageDone(stage); };
    if (!Open() || !Greeting() || !Secure() || !LogIn() || !Mailbox())
        return;
    if (!Capabilities("Capabilities after log-in") || !UniqueIds() || !Top())
        return;
    Pipelining();
    LogOut();
}

// ---------------------------------------------------------------- reporting

void TServerDiagnosis::Step(TStepOutcome outcome, std::string title, std::string text, std::vector<std::string> details)
{
    result_.Steps.push_back({outcome, std::move(title), std::move(text), std::move(details)});
    if (OnStep)
        OnStep(result_.Steps.back());
}

void TServerDiagnosis::Advise(std::string text)
{
    if (std::find(result_.Advice.begin(), result_.Advice.end(), text) == result_.Advice.end())
        result_.Advice.push_back(std::move(text));
}

std::string TServerDiagnosis::Shown(std::string_view text) const
{
    std::string shown(text);
    // Once the password has gone out, a server may repeat it; it is never reported.
    for (const std::string* secret : {&account_.Password, &token_}) {
        const std::string& password = *secret;
        if (found_ && found_->PasswordSent && !password.empty())
            for (size_t at = shown.find(password); at != std::string::npos; at = shown.find(password, at + 1))
                shown.replace(at, password.size(), kMask);
    }
    return OneSafeLine(shown, kMaxServerText);
}

std::string TServerDiagnosis::Seconds(int64_t ms) const
{
    if (ms % 1000 != 0)
        return std::to_string(ms).append(" ms");
    return Plural(ms / 1000, "second", "seconds");
}

bool TServerDiagnosis::TimedOut(const std::exception& error) const
{
    if (const auto* abort = dynamic_cast<const EAbortError*>(&error))
        return abort->TimedOut();
    const auto* sock = dynamic_cast<const ESockError*>(&error);
    return sock && sock->Kind() == TSockErrorKind::TimedOut;
}

std::string TServerDiagnosis::Why(const std::exception& error) const
{
    if (deadlinePassed_)
        return "stopped, as the diagnosis took longer than " + Seconds(int64_t{3} * timeOut_) + " in all";
    if (TimedOut(error))
        return "no answer within " + Seconds(timeOut_);
    const auto* sock = dynamic_cast<const ESockError*>(&error);
    return Shown(sock ? sock->FullText() : error.what());
}

std::string TServerDiagnosis::Where() const
{
    return account_.Server + " port " + std::to_string(account_.Port);
}

void TServerDiagnosis::DeadlinePassed()
{
    deadlinePassed_ = true;
    if (lookupLoop_)
        lookupLoop_->quit();
    if (found_ && found_->Active)
        found_->Active->Abort();
}

// ---------------------------------------------------------------- the steps

bool TServerDiagnosis::CheckAccount()
{
    const std::string& server = account_.Server;
    if (server.empty()) {
        Step(TStepOutcome::Failed, "Account", "the account has no server");
        Advise("Enter the server's name in the window's Settings, or remove the account with skywren-cli "
               "accounts remove and add it again with its server.");
        return false;
    }
    if (THostLookup::Unusable(server) || !FitsInACommand(server)) {
        Step(TStepOutcome::Failed, "Account", "the server name holds a line break or a zero byte");
        Advise("The accounts file holds a damaged server name: enter the account again.");
        return false;
    }
    if (account_.Port < 1 || account_.Port > 65535) {
        Step(TStepOutcome::Failed, "Account",
             std::string("the port ").append(std::to_string(account_.Port)).append(" is no TCP port (1 to 65535)"));
        Advise("Use the server's POP3 port: 110 for POP3 (with STLS where the server offers it) or 995 for POP3 "
               "over TLS.");
        return false;
    }
    return true;
}

bool TServerDiagnosis::FindPassword()
{
    TPasswordSource source = TPasswordSource::File;
    try {
        source = PasswordSourceOf(account_, ReadPasswordCommand(account_.Address));
        TAccountPasswords passwords;
        TAccountPasswords::TFound found = passwords.Find(account_, timeOut_);
        account_.Password = std::move(found.Password);
        Step(TStepOutcome::Ok, "Password", "from " + PasswordSourceText(found.Source));
        return true;
    } catch (const std::exception& error) {
        Step(TStepOutcome::Failed, "Password", "from " + PasswordSourceText(source) + ": " + error.what());
        const auto* keyring = dynamic_cast<const ESecretError*>(&error);
        if (source == TPasswordSource::Command) {
            Advise("Run the account's password command in a terminal to see why it fails. It runs here without a "
                   "terminal and with the check's time-out, so it cannot ask for a passphrase (gpg needs its agent "
                   "running and unlocked).");
        } else if (keyring && (keyring->Kind() == ESecretError::TKind::Locked ||
                               keyring->Kind() == ESecretError::TKind::NotUnlocked)) {
            Advise("Unlock the desktop's keyring (logging in to the desktop, or its password manager, unlocks it) "
                   "and try again; skywren-cli never asks to unlock it.");
        } else if (keyring && (keyring->Kind() == ESecretError::TKind::NoService ||
                               keyring->Kind() == ESecretError::TKind::NoBus)) {
            Advise("No desktop keyring runs here (over SSH or from cron there is often no session bus). Give the "
                   "account a password command, or keep its password in the accounts file (skywren-cli accounts "
                   "passwords --to-file, where the keyring can be reached).");
        } else if (!keyring) {
            Advise("Store the account's password again: the window's Settings with \"Keep passwords in the desktop's "
                   "keyring\" on, or skywren-cli accounts remove and add --keyring.");
        }
        return false;
    }
}

namespace {

// "until 2026-12-12 19:04 (in 55 minutes)", in the local time.
std::string ExpiryText(const QDateTime& expiresAt)
{
    if (!expiresAt.isValid())
        return "the provider named no expiry";
    const qint64 minutes = QDateTime::currentDateTimeUtc().secsTo(expiresAt) / 60;
    const std::string when = expiresAt.toLocalTime().toString("yyyy-MM-dd HH:mm").toStdString();
    if (minutes < 0)
        return "expired at " + when;
    return "valid until " + when + " (in " + Plural(minutes, "minute", "minutes") + ")";
}

std::string ProviderText(const oauth::TOAuthSettings& settings)
{
    if (SameAsciiText(settings.Provider, "microsoft"))
        return "Microsoft";
    if (SameAsciiText(settings.Provider, "google"))
        return "Google";
    if (SameAsciiText(settings.Provider, oauth::kCustomProvider))
        return "the token endpoint " + settings.TokenUrl;
    return "the issuer " + settings.Provider;
}

}  // namespace

bool TServerDiagnosis::FindAccessToken()
{
    const oauth::TOAuthSettings& stored = *found_->OAuth;
    const oauth::TOAuthSettings settings = oauth::WithDefaults(stored);
    std::string client = settings.ClientId.empty() ? "no client id"
                         : stored.ClientId.empty() ? "this build's client id"
                                                   : "the account's client id";
    Step(settings.ClientId.empty() && oauth::IsBuiltInProvider(settings.Provider) ? TStepOutcome::Failed
                                                                                  : TStepOutcome::Ok,
         "Sign-in", "OAuth 2.0 with " + ProviderText(settings) + ", " + client);
    try {
        // Known before: the check would not log in, nor ask the provider (nor the keyring).
        if (const oauth::TSignInNeed need = oauth::ReadSignInNeed(account_.Address); need.Needed)
            throw oauth::EOAuthError(oauth::TOAuthErrorKind::SignInNeeded, need.Reason.rfind("needs sign-in", 0) == 0
                                                                               ? need.Reason
                                                                               : "needs sign-in: " + need.Reason);
        passwords_ = std::make_unique<TAccountPasswords>();
        http_ = std::make_unique<oauth::THttpClient>();
        if (timeOut_ > 0)
            http_->TimeOutMs = timeOut_;
        tokens_ = std::make_unique<oauth::TOAuthTokens>(passwords_->Keyring(), *http_);
        tokens_->KeepAccessTokensInKeyring = oauth::AccessTokensKeptInKeyring();
        token_ = tokens_->AccessToken(account_, stored);
    } catch (const std::exception& error) {
        const auto* oauthError = dynamic_cast<const oauth::EOAuthError*>(&error);
        Step(TStepOutcome::Failed, "Access token",
             oauthError ? OneSafeLine(oauthError->Message(), 400) : "from the desktop's keyring: " + Why(error));
        AdviseOnTokenFailure(error);
        return false;
    }
    Step(TStepOutcome::Ok, "Access token", ExpiryText(tokens_->ExpiresAt(account_)));
    return true;
}

void TServerDiagnosis::AdviseOnTokenFailure(const std::exception& error)
{
    const std::string signIn = "Sign the account in again: the window's Settings, Sign in..., or skywren-cli accounts "
                               "sign-in " +
                               account_.Address + ".";
    const auto* oauthError = dynamic_cast<const oauth::EOAuthError*>(&error);
    if (!oauthError) {
        Advise("Unlock the desktop's keyring (it holds the account's sign-in) and try again; skywren-cli never asks to "
               "unlock it.");
        return;
    }
    switch (oauthError->Kind) {
    case oauth::TOAuthErrorKind::InvalidGrant:
    case oauth::TOAuthErrorKind::SignInNeeded:
        Advise("The provider no longer takes the account's sign-in (it was revoked, expired, or the password was "
               "changed), or the account was never signed in. " +
               signIn);
        break;
    case oauth::TOAuthErrorKind::NoClientId:
        Advise(oauthError->Message());
        break;
    case oauth::TOAuthErrorKind::InvalidClient:
        Advise("The provider does not know the client id. " + oauth::ClientIdAdvice(found_->OAuth->Provider) + " " +
               signIn);
        break;
    case oauth::TOAuthErrorKind::Network:
        Advise("The provider's token endpoint could not be reached: check this computer's network connection. The "
               "check tries again at its next run.");
        break;
    default:
        Advise("The provider's token endpoint refused to give an access token; its answer is above. " + signIn);
        break;
    }
}

bool TServerDiagnosis::LogInWithToken()
{
    const std::optional<std::string> offered = oauth::SaslCapability(pop3_->Capabilities());
    if (!found_->AnyCapaAnswered)
        Step(TStepOutcome::Failed, "SASL", "unknown: the server has no CAPA, so it offers no SASL log-in");
    else if (!offered)
        Step(TStepOutcome::Failed, "SASL", "the server offers no SASL log-in");
    else
        Step(oauth::OfferedMechanism(offered) ? TStepOutcome::Ok : TStepOutcome::Failed, "SASL",
             "offered: " + (TrimBlanks(*offered).empty() ? std::string("none") : Shown(*offered)));
    if (!found_->PasswordFound) {
        Step(TStepOutcome::Note, "Log-in", "not tried: no access token (see the step Access token)");
        return false;
    }
    oauth::TOAuthLogin method = oauth::AccountLogin(account_, *found_->OAuth, *tokens_);
    std::exception_ptr failure;
    try {
        pop3_->LogIn(method);
    } catch (...) {
        failure = std::current_exception();
    }
    found_->PasswordSent = method.Used().has_value();
    const std::string mechanism = method.Used() ? oauth::MechanismName(*method.Used()) : "";
    const std::string challenge = method.ChallengeStatus().empty()
                                      ? std::string()
                                      : " (its error status: " + Shown(method.ChallengeStatus()) + ")";
    if (!failure) {
        Step(TStepOutcome::Ok, "Log-in",
             "access token accepted with " + mechanism + (method.Refreshed() ? " after a refresh" : "") +
                 "; the token went " + (pop3_->Encrypted() ? "encrypted" : "in plain text"));
        if (method.Refreshed())
            Step(TStepOutcome::Note, "Access token", "refreshed: " + ExpiryText(tokens_->ExpiresAt(account_)));
        return true;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const EPop3Error& refusal) {
        if (refusal.Kind() == TPop3ErrorKind::MechanismUnavailable) {
            Step(TStepOutcome::Failed, "Log-in", "not tried: the server offers neither OAUTHBEARER nor XOAUTH2");
            Advise("This server does not take OAuth 2.0 access tokens over POP3. Check the server's name and port; "
                   "if it takes a password instead, add the account again without --oauth.");
        } else {
            Step(TStepOutcome::Failed, "Log-in",
                 "the server refused the log-in with " + mechanism + challenge + ": " + Shown(refusal.Reply()));
            AdviseOnLogIn(refusal.Reply());
        }
    } catch (const oauth::EOAuthError& error) {
        if (error.Kind == oauth::TOAuthErrorKind::SignInNeeded && method.Refreshed())
            Step(TStepOutcome::Failed, "Log-in",
                 "the server refused the access token with " + mechanism + ", and a refreshed one as well" + challenge +
                     ": " + Shown(pop3_->LastReply()));
        else
            Step(TStepOutcome::Failed, "Log-in",
                 "the server refused the access token with " + mechanism + challenge +
                     "; a fresh one could not be had: " + OneSafeLine(error.Message(), 400));
        AdviseOnTokenFailure(error);
        AdviseOnLogIn(pop3_->LastReply());
    } catch (const ESockError& error) {
        if (error.Kind() == TSockErrorKind::Closed) {
            Step(TStepOutcome::Failed, "Log-in", "the server closed the connection during AUTH " + mechanism);
            AdviseOnLogIn({});
        } else {
            Step(TStepOutcome::Failed, "Log-in", "AUTH " + mechanism + ": " + Why(error));
            AdviseBrokenSession();
        }
    } catch (const std::exception& error) {
        Step(TStepOutcome::Failed, "Log-in", "AUTH " + mechanism + ": " + Why(error));
        AdviseBrokenSession();
    }
    return false;
}

bool TServerDiagnosis::LookUp()
{
    const std::string& host = account_.Server;
    if (THostLookup::Literal(host)) {
        Step(TStepOutcome::Ok, "Name look-up", host + " is an address: nothing to look up");
        return true;
    }
    THostLookup lookup;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    lookup.Start(host, &loop, [&loop] { loop.quit(); });
    if (!lookup.Done()) {
        if (timeOut_ > 0)
            timer.start(timeOut_);
        lookupLoop_ = &loop;
        loop.exec();
        lookupLoop_ = nullptr;
    }
    if (lookup.Found()) {
        const std::vector<TSocketAddress>& addresses = lookup.Addresses();
        std::string found = addresses.size() == 1 ? " has the address " : " has the addresses ";
        for (size_t i = 0; i < addresses.size(); ++i)
            found.append(i == 0 ? "" : ", ").append(addresses[i].Text());
        Step(TStepOutcome::Ok, "Name look-up", host + found);
        return true;
    }
    if (!lookup.Done()) {
        lookup.Abandon();
        Step(TStepOutcome::Failed, "Name look-up",
             deadlinePassed_ ? std::string("stopped") : "the name service gave no answer within " + Seconds(timeOut_));
        Advise("Check that this computer is on line and that its name service (DNS) works, for example by "
               "opening a web page.");
        return false;
    }
    Step(TStepOutcome::Failed, "Name look-up",
         "no address for " + host + " (" + SocketErrorText(lookup.ErrorCode()) + ")");
    Advise("The server name " + host +
           " cannot be found. Check its spelling in the accounts file (skywren-cli accounts list), and that "
           "this computer is on line and its name service (DNS) works.");
    return false;
}

bool TServerDiagnosis::Open()
{
    try {
        pop3_->Open();
    } catch (const std::exception& error) {
        if (pop3_->LoginStage() == TLoginStage::Connection)
            ConnectionFailed(error);
        else
            TlsFailed(error);
        return false;
    }
    return true;
}

void TServerDiagnosis::ConnectionFailed(const std::exception& error)
{
    Step(TStepOutcome::Failed, "Connection", "no connection to " + Where() + ": " + Why(error));
    const auto* sock = dynamic_cast<const ESockError*>(&error);
    if (TimedOut(error))
        Advise(account_.Server + " did not answer on port " + std::to_string(account_.Port) +
               ". A firewall on the way may drop connections to this port, or the server is down. Check "
               "the port: 110 for POP3, 995 for POP3 over TLS.");
    else if (sock && sock->Kind() == TSockErrorKind::ConnectFailed && sock->Code() == kWsaConnRefused)
        Advise("Nothing accepts connections on port " + std::to_string(account_.Port) + " of " + account_.Server +
               ". Check the port (110 for POP3, 995 for POP3 over TLS) and that the provider offers POP3 at "
               "all.");
    else
        Advise(account_.Server + " cannot be reached. Check this computer's network connection; a firewall "
                                 "or the network on the way may block it.");
}

void TServerDiagnosis::StageDone(TLoginStage stage)
{
    switch (stage) {
    case TLoginStage::Connection:
        Step(TStepOutcome::Ok, "Connection", "connected to " + Where());
        break;
    case TLoginStage::Tls: {
        const TCertificateInfo info = pop3_->TlsPeerCertificate();
        Step(TStepOutcome::Ok, "TLS", info.Protocol + " with " + info.Cipher);
        DescribeCertificate(info, true);
        break;
    }
    case TLoginStage::Capabilities:
        ReportCapabilities(found_->StlsDone ? "Capabilities after STLS" : "Capabilities before log-in");
        break;
    case TLoginStage::Stls:
        found_->StlsDone = true;
        Step(TStepOutcome::Ok, "STLS", "the server agreed to encrypt the connection");
        break;
    case TLoginStage::Encryption: {
        const std::string secret = found_->OAuth ? "access token" : "password";
        Step(TStepOutcome::Warning, "Encryption",
             "none: the server does not offer STLS, so the " + secret + " goes to it in plain text, as in the check");
        Advise("Anybody on the way to " + account_.Server + " can read the " + secret +
               ". Ask the provider for POP3 with STLS or for POP3 over TLS (port 995).");
        break;
    }
    default:
        break;  // the steps report these themselves, with what they return
    }
}

void TServerDiagnosis::TlsFailed(const std::exception& error)
{
    // A certificate the server sent and that could not be verified: described and refused,
    // never trusted (the component has nobody to ask).
    const auto* rejected = dynamic_cast<const ECertificateError*>(&error);
    if (rejected && !rejected->Certificate().Fingerprint.empty()) {
        const TCertificateInfo& untrusted = rejected->Certificate();
        Step(TStepOutcome::Ok, "TLS", untrusted.Protocol + " with " + untrusted.Cipher);
        DescribeCertificate(untrusted, false);
        return;
    }
    Step(TStepOutcome::Failed, "TLS", Why(error));
    if (deadlinePassed_)
        return;
    const auto* sock = dynamic_cast<const ESockError*>(&error);
    if (sock && sock->Kind() == TSockErrorKind::TlsTooOld)
        Advise("The server seems to offer only TLS 1.0 or 1.1, which are no longer safe; Skywren needs TLS 1.2 "
               "or newer. Ask the provider.");
    if (found_->ImplicitTls && !TimedOut(error) && PortSpeaks(false))
        Advise("Port " + std::to_string(account_.Port) + " of " + account_.Server +
               " speaks plain POP3, not POP3 over TLS. Skywren uses TLS from the first byte on port 995 only; "
               "on any other port it asks for STLS.");
    Advise("The connection could not be encrypted, so the password was not sent. Check the port: 995 is POP3 over "
           "TLS, 110 is POP3 with STLS.");
}

void TServerDiagnosis::DescribeCertificate(const TCertificateInfo& info, bool accepted)
{
    const auto cut = [](const std::string& text) { return CutBytes(text, kMaxServerText); };
    std::vector<std::string> details = {"subject: " + cut(info.Subject), "issuer: " + cut(info.Issuer),
                                        "valid from " + info.NotBefore + " to " + info.NotAfter,
                                        "SHA-256 fingerprint: " + info.Fingerprint};
    if (info.Problem.empty()) {
        Step(TStepOutcome::Ok, "Certificate", "verified for " + account_.Server, std::move(details));
        return;
    }
    if (accepted) {
        Step(TStepOutcome::Note, "Certificate",
             "not verified (" + info.Problem + "), but it is the one you accepted for this server", std::move(details));
        return;
    }
    Step(TStepOutcome::Failed, "Certificate", "not verified: " + info.Problem, std::move(details));
    switch (info.ProblemKind) {
    case TCertificateProblem::Expired:
        Advise("The server's certificate has expired (valid to " + info.NotAfter + "): the provider has to renew it.");
        break;
    case TCertificateProblem::NameMismatch:
        Advise("The server's certificate is made out to another name (" + cut(info.Subject) +
               "). When that name belongs to the same provider, use it as the server name.");
        break;
    case TCertificateProblem::SelfSigned:
    case TCertificateProblem::Untrusted:
        Advise("The server's certificate is not issued by an authority this computer trusts (it is self-signed "
               "or from a private authority).");
        break;
    default:
        break;
    }
    Advise("The password was not sent. If you trust this certificate, compare its SHA-256 "
           "fingerprint with the one your provider publishes, then accept it once in the Skywren window; from "
           "then on Skywren and skywren-cli accept it for this server.");
}

bool TServerDiagnosis::Greeting()
{
    std::string greeting;
    try {
        greeting = pop3_->ReadGreeting();
    } catch (const EPop3Error& refusal) {
        const std::string& line = refusal.Reply();
        Step(TStepOutcome::Failed, "Greeting", "not a POP3 welcome: " + Shown(line));
        if (line.starts_with("* OK") || line.starts_with("* PREAUTH"))
            Advise("This is an IMAP server (its greeting starts with \"* OK\"). POP3 is usually on port 110, or "
                   "995 over TLS.");
        else if (line.starts_with("220"))
            Advise("This is an SMTP or FTP server (its greeting starts with \"220\"). POP3 is usually on port "
                   "110, or 995 over TLS.");
        else
            Advise("The server refuses the session or is not a POP3 server on this port: see its greeting.");
        return false;
    } catch (const ESockError& error) {
        if (error.Kind() != TSockErrorKind::Closed)
            return GreetingFailed(error);
        Step(TStepOutcome::Failed, "Greeting", "the server closed the connection without a greeting");
        Advise("The server closed the connection at once: it may refuse connections from this network, or be "
               "overloaded. Try again later.");
        return false;
    } catch (const std::exception& error) {
        return GreetingFailed(error);
    }
    Step(TStepOutcome::Ok, "Greeting", Shown(greeting));
    return true;
}

bool TServerDiagnosis::GreetingFailed(const std::exception& error)
{
    Step(TStepOutcome::Failed, "Greeting", "no greeting: " + Why(error));
    if (!deadlinePassed_ && TimedOut(error) && !found_->ImplicitTls && PortSpeaks(true))
        Advise("Port " + std::to_string(account_.Port) + " of " + account_.Server +
               " speaks POP3 over TLS from the first byte. Skywren does that on port 995 only; on any other "
               "port it expects plain POP3 and STLS. Use port 995 if the server offers POP3 over TLS there, or "
               "its POP3 port with STLS (usually 110).");
    else if (!deadlinePassed_ && TimedOut(error))
        Advise("The server took the connection but said nothing. It may not be a POP3 server on this port, or "
               "it is overloaded: try again later.");
    else
        AdviseBrokenSession();
    return false;
}

void TServerDiagnosis::ReportCapabilities(const char* title)
{
    found_->CapaAnswered = pop3_->CapaAnswered();
    if (!found_->CapaAnswered) {
        Step(TStepOutcome::Note, title,
             "the server does not answer CAPA (" + Shown(pop3_->LastReply()) +
                 "): it is older than RFC 2449, so what it supports is tried instead");
        return;
    }
    found_->AnyCapaAnswered = true;
    found_->Capabilities = pop3_->Capabilities();
    const std::vector<std::string>& listed = found_->Capabilities;
    std::string text;
    for (size_t i = 0; i < listed.size() && i < kMaxCapabilitiesShown; ++i) {
        if (i > 0)
            text += ", ";
        text += Shown(CutBytes(listed[i], 100));
    }
    if (listed.size() > kMaxCapabilitiesShown)
        text.append(" and ").append(std::to_string(listed.size() - kMaxCapabilitiesShown)).append(" more");
    Step(TStepOutcome::Ok, title, listed.empty() ? std::string("none listed") : text);
}

bool TServerDiagnosis::Capabilities(const char* title)
{
    try {
        pop3_->Capa();
    } catch (const std::exception& error) {
        Step(TStepOutcome::Failed, title, "CAPA failed: " + Why(error));
        AdviseBrokenSession();
        return false;
    }
    ReportCapabilities(title);
    return true;
}

bool TServerDiagnosis::Secure()
{
    try {
        pop3_->Secure();
    } catch (const std::exception& error) {
        const auto* sock = dynamic_cast<const ESockError*>(&error);
        switch (pop3_->LoginStage()) {
        case TLoginStage::Capabilities:
            Step(TStepOutcome::Failed, found_->StlsDone ? "Capabilities after STLS" : "Capabilities before log-in",
                 "CAPA failed: " + Why(error));
            AdviseBrokenSession();
            break;
        case TLoginStage::Stls:
            if (sock && sock->Kind() == TSockErrorKind::EncryptionUnavailable)
                Step(TStepOutcome::Failed, "STLS", "refused: " + Shown(pop3_->LastReply()));
            else if (sock && sock->Kind() == TSockErrorKind::Closed)
                Step(TStepOutcome::Failed, "STLS", "the server closed the connection");
            else {
                Step(TStepOutcome::Failed, "STLS", Why(error));
                AdviseBrokenSession();
                break;
            }
            Advise("The server lists STLS but did not encrypt the connection, so the password was not sent; Skywren "
                   "never falls back to plain text. Try again later, or ask the provider; POP3 over TLS on port 995 "
                   "is another way.");
            break;
        case TLoginStage::Tls:
            TlsFailed(error);
            break;
        case TLoginStage::Encryption:
            Step(TStepOutcome::Failed, "Encryption",
                 account_.Server + " offered STLS before and does not now: the password was not sent");
            Advise("Somebody between this computer and the server may be taking the offer of encryption away to "
                   "read the password. Try again from another network. If the provider has really stopped offering "
                   "STLS, \"skywren -u\" makes Skywren forget what it remembers about servers (also accepted "
                   "certificates).");
            break;
        default:
            Step(TStepOutcome::Failed, "Encryption", Why(error));
            AdviseBrokenSession();
            break;
        }
        return false;
    }
    return true;
}

bool TServerDiagnosis::LogIn()
{
    if (found_->OAuth)
        return LogInWithToken();
    if (!found_->PasswordFound) {
        Step(TStepOutcome::Note, "Log-in", "not tried: no password (see the step Password)");
        return false;
    }
    const std::string& user = account_.AccountName;
    const std::string& password = account_.Password;
    if (user.empty() || password.empty()) {
        Step(TStepOutcome::Failed, "Log-in",
             std::string("the account has no ") + (user.empty() ? "user name" : "password") +
                 " in the accounts file: the log-in was not tried");
        Advise("Enter the account again with its user name and password (the window's Settings, or skywren-cli "
               "accounts remove and add).");
        return false;
    }
    if (!FitsInACommand(user) || !FitsInACommand(password)) {
        Step(TStepOutcome::Failed, "Log-in",
             std::string("the ") + (FitsInACommand(user) ? "password" : "user name") +
                 " holds a line break or a zero byte: the log-in was not tried");
        Advise("The accounts file holds a damaged user name or password: enter the account again.");
        return false;
    }
    TUserPassLogin method(user, password);
    std::exception_ptr failure;
    try {
        pop3_->LogIn(method);
    } catch (...) {
        failure = std::current_exception();
    }
    // From here on a server's text may repeat the password: it is masked.
    found_->PasswordSent = method.PasswordSent();
    const char* command = method.PasswordSent() ? "PASS" : "USER";
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const EPop3Error& refusal) {
            Step(TStepOutcome::Failed, "Log-in",
                 std::string(method.PasswordSent() ? "the server refused the log-in: "
                                                   : "the server refused the user name: ") +
                     Shown(refusal.Reply()));
            AdviseOnLogIn(refusal.Reply());
        } catch (const ESockError& error) {
            if (error.Kind() == TSockErrorKind::Closed) {
                Step(TStepOutcome::Failed, "Log-in", std::string("the server closed the connection after ") + command);
                AdviseOnLogIn({});
            } else {
                Step(TStepOutcome::Failed, "Log-in", std::string(command) + ": " + Why(error));
                AdviseBrokenSession();
            }
        } catch (const std::exception& error) {
            Step(TStepOutcome::Failed, "Log-in", std::string(command) + ": " + Why(error));
            AdviseBrokenSession();
        }
        return false;
    }
    Step(TStepOutcome::Ok, "Log-in",
         std::string("user name and password accepted; the password went ") +
             (pop3_->Encrypted() ? "encrypted" : "in plain text"));
    return true;
}

bool TServerDiagnosis::Mailbox()
{
    std::string reply;
    try {
        reply = pop3_->Stat();
    } catch (const EPop3Error& refusal) {
        Step(TStepOutcome::Failed, "Mailbox", "the server refused STAT: " + Shown(refusal.Reply()));
        AdviseOnLogIn(refusal.Reply());
        return false;
    } catch (const ESockError& error) {
        if (error.Kind() == TSockErrorKind::Closed) {
            Step(TStepOutcome::Failed, "Mailbox", "the server closed the connection after STAT");
            AdviseOnLogIn({});
        } else {
            Step(TStepOutcome::Failed, "Mailbox", "STAT: " + Why(error));
            AdviseBrokenSession();
        }
        return false;
    } catch (const std::exception& error) {
        Step(TStepOutcome::Failed, "Mailbox", "STAT: " + Why(error));
        AdviseBrokenSession();
        return false;
    }
    found_->MessageCount = std::max(0, pop3_->MessageCount());
    std::string text = Plural(found_->MessageCount, "message", "messages");
    const std::string bytes(TrimBlanks(NthField(WithoutLineEnd(reply), ' ', 3)));
    if (!bytes.empty() && bytes.size() <= 20 &&
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= '0' && c <= '9'; }))
        text.append(", ").append(bytes).append(bytes == "1" ? " byte" : " bytes");
    Step(TStepOutcome::Ok, "Mailbox", text);
    return true;
}

bool TServerDiagnosis::UniqueIds()
{
    std::vector<std::pair<int, std::string>> ids;
    bool supported = false;
    try {
        supported = pop3_->RetrieveUniqueIds(ids);
    } catch (const std::exception& error) {
        Step(TStepOutcome::Failed, "UIDL", Why(error));
        AdviseBrokenSession();
        return false;
    }
    if (!supported) {
        Step(TStepOutcome::Warning, "UIDL", "not supported: " + Shown(pop3_->LastReply()));
        Advise("Without unique ids (UIDL) the check lists this account's messages without them, and skywren-cli "
               "delete cannot delete from it.");
        return true;
    }
    const auto unusable = std::count_if(ids.begin(), ids.end(), [](const auto& id) { return id.second.empty(); });
    if (unusable > 0) {
        Step(TStepOutcome::Warning, "UIDL",
             "supported, but " + std::to_string(unusable) + " of " +
                 Plural(static_cast<long long>(ids.size()), "id", "ids") +
                 " are not what RFC 1939 allows (1 to 70 visible characters)");
        Advise("Messages without a usable unique id cannot be deleted with skywren-cli delete.");
        return true;
    }
    Step(TStepOutcome::Ok, "UIDL",
         "supported: " + Plural(static_cast<long long>(ids.size()), "unique id", "unique ids"));
    return true;
}

bool TServerDiagnosis::Top()
{
    if (found_->MessageCount > 0) {
        try {
            pop3_->RetrieveSummary(1);
        } catch (const ESockError& error) {
            Step(TStepOutcome::Failed, "TOP", Why(error));
            AdviseBrokenSession();
            return false;
        } catch (const std::exception& error) {
            // A refusal of TOP (its reply line), or a LIST reply without a size.
            Step(TStepOutcome::Failed, "TOP", "the header of message 1 could not be read: " + Why(error));
            Advise("The check reads every message's header with TOP and its size with LIST; this server refuses "
                   "that, so the check of this account fails. Ask the provider.");
            return true;
        }
        Step(TStepOutcome::Ok, "TOP", "supported: the header of message 1 was read");
        return true;
    }
    if (ListsCapability(found_->Capabilities, "TOP"))
        Step(TStepOutcome::Ok, "TOP", "listed (not tried: the mailbox is empty)");
    else if (found_->CapaAnswered)
        Step(TStepOutcome::Warning, "TOP",
             "not listed (not tried: the mailbox is empty); the check needs it once a message arrives");
    else
        Step(TStepOutcome::Note, "TOP", "not tried: the mailbox is empty and the server has no CAPA");
    return true;
}

void TServerDiagnosis::Pipelining()
{
    if (!found_->AnyCapaAnswered)
        Step(TStepOutcome::Note, "PIPELINING",
             "unknown: the server has no CAPA (the check then asks about one message at a time)");
    else if (ListsCapability(found_->Capabilities, "PIPELINING"))
        Step(TStepOutcome::Ok, "PIPELINING", "offered: the check sends the questions about many messages at once");
    else
        Step(TStepOutcome::Note, "PIPELINING",
             "not offered: the check asks about one message at a time (slower with many messages)");
}

void TServerDiagnosis::LogOut()
{
    try {
        pop3_->Disconnect();
    } catch (const std::exception& error) {
        Step(TStepOutcome::Failed, "Log-out", "QUIT: " + Why(error));
        Advise("The server did not end the session properly; the check of this account fails at its end.");
        return;
    }
    Step(TStepOutcome::Ok, "Log-out", Shown(pop3_->LastReply()));
}

void TServerDiagnosis::Close()
{
    if (pop3_ && pop3_->Connected()) {
        try {
            pop3_->Disconnect();
        } catch (const std::exception&) {
            // The session is given up either way; the step that failed says why.
        }
    }
}

bool TServerDiagnosis::PortSpeaks(bool tls)
{
    TNMPOP3 probe;
    probe.Host = account_.Server;
    probe.Port = account_.Port;
    probe.TimeOut = timeOut_;
    probe.Security = tls ? TSecurityMode::Tls : TSecurityMode::None;
    probe.KnownServers = &readOnly_;
    bool speaks = false;
    found_->Active = &probe;
    try {
        probe.Open();
        if (!tls)
            probe.ReadGreeting();
        speaks = true;
    } catch (const ECertificateError&) {
        // A handshake that got as far as the certificate is enough; it is never trusted here.
        speaks = tls;
    } catch (const std::exception&) {
        // The probe's own failure means only that the port does not speak that way.
    }
    found_->Active = pop3_.get();
    try {
        probe.Abort();
    } catch (const std::exception&) {
        // The probe is given up either way.
    }
    return speaks && !deadlinePassed_;
}

// ---------------------------------------------------------------- advice

void TServerDiagnosis::AdviseBrokenSession()
{
    if (deadlinePassed_)
        Advise("The server answers too slowly: the whole diagnosis may take three times the time-out. Try again "
               "later, or with a longer --timeout.");
    else
        Advise("The server stopped answering, closed the connection or sent what no POP3 server sends in the "
               "middle of the session. Try again later; a slow server may need a longer --timeout.");
}

void TServerDiagnosis::AdviseOnLogIn(const std::string& reply)
{
    const TResponseCode code = ResponseCode(reply);
    if (code == TResponseCode::InUse)
        Advise("The server says another program is logged in to this mailbox right now ([IN-USE]). Close it, or "
               "wait until it has finished, and try again.");
    else if (code == TResponseCode::LoginDelay)
        Advise("The server allows log-ins only every so often ([LOGIN-DELAY]): check this account less often.");
    else if (code == TResponseCode::SysTemp)
        Advise("The server reports a passing problem of its own ([SYS/TEMP]): try again later.");
    else if (code == TResponseCode::SysPerm)
        Advise("The server reports a lasting problem of its own ([SYS/PERM]): ask the provider.");
    else if (code == TResponseCode::Auth)
        Advise("The server says the user name or the password is wrong ([AUTH]).");

    const std::vector<std::string>& listed = found_->Capabilities;
    if (found_->CapaAnswered) {
        const std::vector<std::string> sasl = CapabilityArguments(listed, "SASL");
        const bool oauth = std::any_of(sasl.begin(), sasl.end(), [](const std::string& mechanism) {
            return SameAsciiText(mechanism, "XOAUTH2") || SameAsciiText(mechanism, "OAUTHBEARER");
        });
        if (oauth && !found_->OAuth)
            Advise("The server offers OAuth2 log-ins (SASL XOAUTH2 or OAUTHBEARER). A server that accepts only "
                   "OAuth2 refuses user name and password whatever the password: add the account with skywren-cli "
                   "accounts add ... --oauth PROVIDER and sign it in (skywren-cli accounts sign-in).");
        if (!ListsCapability(listed, "USER") && !found_->OAuth)
            Advise("The server does not list USER among its capabilities: it may not take a user name and password "
                   "at all.");
    }
    if (found_->OAuth) {
        if (code == TResponseCode::None || code == TResponseCode::Auth)
            Advise("The server refused the access token. The user name must be the mailbox the token was given "
                   "for (usually the whole address); the provider must allow POP3 for the mailbox (Microsoft 365: "
                   "its administrator), and the account's scope must cover POP3 access.");
        return;
    }
    if (code == TResponseCode::None || code == TResponseCode::Auth)
        Advise("Check the user name and the password in the accounts file: the password is case-sensitive, many "
               "providers want the whole e-mail address as the user name, and some an app password instead of the "
               "account's own.");
}

void TServerDiagnosis::AdviseAtTheEnd()
{
    if (!result_.Failed())
        return;
    if (const TProviderRule* rule = ProviderRuleFor(account_.Server))
        result_.Advice.insert(result_.Advice.begin(), std::string(rule->Advice));
}

}  // namespace skywren
