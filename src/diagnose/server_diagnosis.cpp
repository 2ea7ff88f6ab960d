/*
 * Runs a step-by-step diagnosis of one POP3 account against its server and collects each step's
 * outcome, plus advice without duplicates, into a TDiagnosisResult. Run builds fresh per-run state
 * (a TFindings record, a TNMPOP3 client and an overall deadline of three times the time-out).
 * RunSteps then calls the steps in a fixed order: account, password or access token, name look-up,
 * connection, greeting, encryption, log-in, mailbox, capabilities, UIDL, TOP, pipelining and
 * log-out. A step returns false to end the chain once it has reported why. Login stages the client
 * completes on its own arrive through OnLoginStageDone in StageDone, while a failing stage is
 * reported by the step that catches its exception, which reads the client's LoginStage to know
 * which part failed. All server text passes through Shown, which masks the password or token once
 * it has been sent.
 */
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
#include "platform/translations.h"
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

// Every occurrence of a sent secret in shown text becomes this fixed mask, so the mask's length
// says nothing about the secret's length.
constexpr const char* kMask = "********";

// A text that goes into a command must hold no line end and no zero byte.
bool FitsInACommand(const std::string& text)
{
    // The string_view is built with an explicit length of 3 so that the zero byte is part of the
    // set. A plain "\r\n\0" literal would end at the zero and search only for the line ends.
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

// A marked text of the diagnosis in the user's language with %1 to %9 filled in; n >= 0 picks
// the plural form of a counted text and fills in %n.
std::string Say(const char* text, std::initializer_list<std::string_view> values = {}, int n = -1)
{
    return TrFilled("diagnose", text, values, n);
}

// A count that may not fit the plural forms' int: the plural form of the nearest int.
int PluralCount(long long count)
{
    // Plural forms take an int. A count such as 5000000000 becomes INT_MAX, and a negative count
    // becomes 0.
    return static_cast<int>(std::clamp<long long>(count, 0, INT_MAX));
}

// Where the password comes from, in words.
std::string SourceText(TPasswordSource source)
{
    // A value outside the three sources falls through to the empty text after the switch.
    switch (source) {
    case TPasswordSource::File:
        return TrText("diagnose", "from the accounts file");
    case TPasswordSource::Keyring:
        return TrText("diagnose", "from the desktop's keyring");
    case TPasswordSource::Command:
        return TrText("diagnose", "from the password command");
    }
    return {};
}

}  // namespace

// What the later steps and the advice need to know about the earlier ones.
struct TServerDiagnosis::TFindings {
    // Read from the client in RunSteps before Open. TlsFailed and GreetingFailed use it to choose
    // which other way of speaking PortSpeaks should probe.
    bool ImplicitTls = false;   // TLS from the first byte
    bool StlsDone = false;      // the server agreed to STLS
    // Reflects only the most recent CAPA. A server that answered before STLS but not after has
    // this false and AnyCapaAnswered true. Top and AdviseOnLogIn read this field, while
    // LogInWithToken and Pipelining read AnyCapaAnswered.
    bool CapaAnswered = false;  // the last CAPA was answered
    bool AnyCapaAnswered = false;
    // Replaced only by a CAPA that was answered, so an unanswered later CAPA leaves the earlier
    // list in place.
    std::vector<std::string> Capabilities;  // of the last CAPA that was answered
    bool PasswordFound = false;             // or, for an OAuth account, an access token
    // Set from the log-in method after the log-in. From then on Shown masks the password and the
    // token in everything reported.
    bool PasswordSent = false;
    std::optional<oauth::TOAuthSettings> OAuth;  // the account signs in with OAuth 2.0
    // Taken from STAT and kept at zero or more. Top reads message 1 only when this is positive.
    int32_t MessageCount = 0;
    // Points at pop3_ during the steps, at the probe while PortSpeaks runs, and at nothing after
    // Run. DeadlinePassed therefore aborts whichever connection is waiting at that moment.
    TNMPOP3* Active = nullptr;  // the client whose wait the deadline stops
};

bool TDiagnosisResult::Failed() const
{
    // A single Failed step makes the whole result failed. Warning and Note steps do not.
    return std::any_of(Steps.begin(), Steps.end(),
                       [](const TDiagnosisStep& step) { return step.Outcome == TStepOutcome::Failed; });
}

// A negative time-out is raised to 0. Run and LookUp take 0 as no limit: they start neither the
// overall deadline nor the look-up timer. Security is read once here and copied into each run's
// client.
TServerDiagnosis::TServerDiagnosis(Account account, int32_t timeOutMs, const TKnownServers& knownServers)
    : account_(std::move(account)), timeOut_(std::max<int32_t>(0, timeOutMs)), readOnly_(knownServers)
{
    Security = TAccountSecurity::Read(account_.Address);
    deadline_.setSingleShot(true);
    // The single-shot timer fires from the event loop while a step is waiting on the network, so
    // DeadlinePassed runs in the middle of a wait rather than between steps.
    QObject::connect(&deadline_, &QTimer::timeout, [this] { Guarded([this] { DeadlinePassed(); }); });
}

TServerDiagnosis::~TServerDiagnosis() = default;

TDiagnosisResult TServerDiagnosis::Run()
{
    // Everything a run touches is rebuilt here, so the same object can run a diagnosis again
    // without carrying over findings, steps or a client from the last run.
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
    // The limit is three times the per-operation time-out, computed in 64 bits and capped to int.
    // For example, 30000 ms gives 90000 ms, and 1000000000 ms would give 3000000000, which is
    // capped to INT_MAX.
    if (timeOut_ > 0)
        deadline_.start(static_cast<int>(std::min<int64_t>(int64_t{3} * timeOut_, INT_MAX)));

    // An exception that escapes every step's own handling becomes one failed "Diagnosis" step, so
    // the caller still gets the steps reported so far.
    try {
        RunSteps();
    } catch (const std::exception& error) {
        Step(TStepOutcome::Failed, TrText("diagnose", "Diagnosis"),
             Say(QT_TRANSLATE_NOOP("diagnose", "stopped: %1"), {Why(error)}));
    } catch (...) {
        Step(TStepOutcome::Failed, TrText("diagnose", "Diagnosis"), TrText("diagnose", "stopped by an unknown error"));
    }
    try {
        // Close runs after both a completed and an interrupted chain, to end a session a failed
        // step left open.
        Close();
    } catch (...) {
        // Close reports nothing: what the user needs is the step that failed.
    }
    // The deadline is stopped before the client is destroyed, and Active is cleared before pop3_
    // is reset, so nothing left points at a freed client.
    deadline_.stop();
    // The end advice depends on whether any step failed, so it can only run after all steps.
    AdviseAtTheEnd();
    found_->Active = nullptr;
    pop3_.reset();
    // tokens_ was built from passwords_'s keyring and *http_, so it is destroyed before them. The
    // access token is cleared so that no secret outlives the run.
    tokens_.reset();
    http_.reset();
    passwords_.reset();
    token_.clear();
    return std::move(result_);
}

void TServerDiagnosis::RunSteps()
{
    // Without a usable server name and port nothing later can work, so a failed account check ends
    // the diagnosis.
    if (!CheckAccount())
        return;
    // Without a password the way to the server is still worth diagnosing; only the log-in
    // is left out.
    found_->OAuth = oauth::ReadOAuthSettings(account_.Address);
    // A missing password or token does not stop the chain: PasswordFound stays false, and LogIn
    // reports a Note and ends the chain there.
    found_->PasswordFound = found_->OAuth ? FindAccessToken() : FindPassword();
    if (!LookUp())
        return;
    // The log-in is the component's own, step by step; each part that ends well is reported
    // as it ends, a part that fails where its step raises.
    found_->ImplicitTls = pop3_->TlsFromFirstByte();
    // The callback is installed before Open, so even the Connection stage is reported as it
    // completes.
    pop3_->OnLoginStageDone = [this](TLoginStage stage) { StageDone(stage); };
    // The short-circuit order is the session's order. Each step reports its own failure and
    // returns false, so the ones after it are not attempted.
    if (!Open() || !Greeting() || !Secure() || !LogIn() || !Mailbox())
        return;
    // This CAPA is sent explicitly after the log-in. UniqueIds and Top return false only when the
    // session itself broke; a missing feature is reported and the chain goes on.
    if (!Capabilities(QT_TRANSLATE_NOOP("diagnose", "Capabilities after log-in")) || !UniqueIds() || !Top())
        return;
    // Pipelining only reads what CAPA reported and sends nothing, so it cannot fail. The log-out
    // comes last to end the session properly.
    Pipelining();
    LogOut();
}

// ---------------------------------------------------------------- reporting

void TServerDiagnosis::Step(TStepOutcome outcome, std::string title, std::string text, std::vector<std::string> details)
{
    // OnStep receives a reference into Steps that stays valid only until the next push_back, which
    // may reallocate the vector.
    result_.Steps.push_back({outcome, std::move(title), std::move(text), std::move(details)});
    if (OnStep)
        OnStep(result_.Steps.back());
}

void TServerDiagnosis::Advise(std::string text)
{
    // Advice is deduplicated by exact text, and the first occurrence keeps its place. Several
    // failures can therefore share one piece of advice, such as AdviseBrokenSession's.
    if (std::find(result_.Advice.begin(), result_.Advice.end(), text) == result_.Advice.end())
        result_.Advice.push_back(std::move(text));
}

std::string TServerDiagnosis::Shown(std::string_view text) const
{
    // Both the account password and the OAuth access token are masked. For example, once the
    // password "hunter2" has gone out, "-ERR hunter2 rejected" is shown as "-ERR ********
    // rejected".
    std::string shown(text);
    // Once the password has gone out, a server may repeat it; it is never reported.
    for (const std::string* secret : {&account_.Password, &token_}) {
        const std::string& password = *secret;
        // An empty secret is skipped, because searching for an empty string would match at every
        // position. Before anything has been sent, nothing is masked.
        if (found_ && found_->PasswordSent && !password.empty())
            for (size_t at = shown.find(password); at != std::string::npos; at = shown.find(password, at + 1))
                shown.replace(at, password.size(), kMask);
    }
    return OneSafeLine(shown, kMaxServerText);
}

std::string TServerDiagnosis::Seconds(int64_t ms) const
{
    // Whole seconds use the plural form, other values milliseconds. For example, 30000 gives "30
    // seconds", 1500 gives "1500 ms", and 0 gives "0 seconds".
    if (ms % 1000 != 0)
        return Say(QT_TRANSLATE_NOOP("diagnose", "%1 ms"), {std::to_string(ms)});
    return Say(QT_TRANSLATE_N_NOOP("diagnose", "%n second(s)"), {}, PluralCount(ms / 1000));
}

bool TServerDiagnosis::TimedOut(const std::exception& error) const
{
    // A time-out arrives in two shapes: an abort from the client, which can report whether it was
    // a time-out, or a socket error of kind TimedOut.
    if (const auto* abort = dynamic_cast<const EAbortError*>(&error))
        return abort->TimedOut();
    const auto* sock = dynamic_cast<const ESockError*>(&error);
    return sock && sock->Kind() == TSockErrorKind::TimedOut;
}

std::string TServerDiagnosis::Why(const std::exception& error) const
{
    // The deadline is checked first, because the abort it causes would otherwise be described by
    // its own text. For example, timeOut_ 20000 gives "longer than 60 seconds in all".
    if (deadlinePassed_)
        return Say(QT_TRANSLATE_NOOP("diagnose", "stopped, as the diagnosis took longer than %1 in all"),
                   {Seconds(int64_t{3} * timeOut_)});
    if (TimedOut(error))
        return Say(QT_TRANSLATE_NOOP("diagnose", "no answer within %1"), {Seconds(timeOut_)});
    const auto* sock = dynamic_cast<const ESockError*>(&error);
    // Any other error is described by its own text, the socket error's full text where there is
    // one, and passed through Shown so that a repeated secret is masked.
    return Shown(sock ? sock->ShownFullText() : ShownText(error));
}

std::string TServerDiagnosis::Where() const
{
    return Say(QT_TRANSLATE_NOOP("diagnose", "%1 port %2"), {account_.Server, std::to_string(account_.Port)});
}

void TServerDiagnosis::DeadlinePassed()
{
    // The flag is set before anything is interrupted, so the step that catches the resulting
    // exception words it as the overall deadline. Quitting lookupLoop_ ends a pending name
    // look-up; Abort ends a waiting connection.
    deadlinePassed_ = true;
    if (lookupLoop_)
        lookupLoop_->quit();
    if (found_ && found_->Active)
        found_->Active->Abort();
}

// ---------------------------------------------------------------- the steps

bool TServerDiagnosis::CheckAccount()
{
    // Three checks in turn, each ending with one failed Account step and one piece of advice.
    const std::string& server = account_.Server;
    if (server.empty()) {
        Step(TStepOutcome::Failed, TrText("diagnose", "Account"), TrText("diagnose", "the account has no server"));
        Advise(TrText("diagnose", "Enter the server's name in the window's Settings, or remove the account with "
                                  "skywren-cli accounts remove and add it again with its server."));
        return false;
    }
    if (THostLookup::Unusable(server) || !FitsInACommand(server)) {
        Step(TStepOutcome::Failed, TrText("diagnose", "Account"),
             TrText("diagnose", "the server name holds a line break or a zero byte"));
        Advise(TrText("diagnose", "The accounts file holds a damaged server name: enter the account again."));
        return false;
    }
    // A port of 0 or 70000 fails here, before any look-up or connection is tried.
    if (account_.Port < 1 || account_.Port > 65535) {
        Step(TStepOutcome::Failed, TrText("diagnose", "Account"),
             Say(QT_TRANSLATE_NOOP("diagnose", "the port %1 is no TCP port (1 to 65535)"),
                 {std::to_string(account_.Port)}));
        Advise(TrText("diagnose", "Use the server's POP3 port: 110 for POP3 (with STLS where the server offers it) or "
                                  "995 for POP3 over TLS."));
        return false;
    }
    return true;
}

bool TServerDiagnosis::FindPassword()
{
    // The source defaults to File before the try, so the catch can still name a source when
    // PasswordSourceOf itself throws.
    TPasswordSource source = TPasswordSource::File;
    try {
        source = PasswordSourceOf(account_, ReadPasswordCommand(account_.Address));
        TAccountPasswords passwords;
        // Find is given the diagnosis's time-out; per the advice below, a password command runs
        // with it.
        TAccountPasswords::TFound found = passwords.Find(account_, timeOut_);
        // The found password goes into this copy of the account, where LogIn reads it and Shown
        // masks it.
        account_.Password = std::move(found.Password);
        Step(TStepOutcome::Ok, TrText("diagnose", "Password"), SourceText(found.Source));
        return true;
    } catch (const std::exception& error) {
        Step(TStepOutcome::Failed, TrText("diagnose", "Password"), SourceText(source) + ": " + ShownText(error));
        const auto* keyring = dynamic_cast<const ESecretError*>(&error);
        // The advice is chosen first by source, a password command, and then by the keyring
        // error's kind. An ESecretError of any other kind gets the failed step but no advice.
        if (source == TPasswordSource::Command) {
            Advise(TrText("diagnose", "Run the account's password command in a terminal to see why it fails. It "
                                      "runs here without a terminal and with the check's time-out, so it cannot ask "
                                      "for a passphrase (gpg needs its agent running and unlocked)."));
        } else if (keyring && (keyring->Kind() == ESecretError::TKind::Locked ||
                               keyring->Kind() == ESecretError::TKind::NotUnlocked)) {
            Advise(TrText("diagnose", "Unlock the desktop's keyring (logging in to the desktop, or its password "
                                      "manager, unlocks it) and try again; skywren-cli never asks to unlock it."));
        } else if (keyring && (keyring->Kind() == ESecretError::TKind::NoService ||
                               keyring->Kind() == ESecretError::TKind::NoBus)) {
            Advise(TrText("diagnose", "No desktop keyring runs here (over SSH or from cron there is often no session "
                                      "bus). Give the account a password command, or keep its password in the "
                                      "accounts file (skywren-cli accounts passwords --to-file, where the keyring "
                                      "can be reached)."));
        } else if (!keyring) {
            Advise(TrText("diagnose", "Store the account's password again: the window's Settings with \"Keep "
                                      "passwords in the desktop's keyring\" on, or skywren-cli accounts remove and "
                                      "add --keyring."));
        }
        return false;
    }
}

namespace {

// "until 2026-12-12 19:04 (in 55 minutes)", in the local time.
std::string ExpiryText(const QDateTime& expiresAt)
{
    // An invalid time is how a missing expiry from the provider arrives.
    if (!expiresAt.isValid())
        return TrText("diagnose", "the provider named no expiry");
    // The integer division truncates: 3599 seconds ahead gives 59 minutes.
    const qint64 minutes = QDateTime::currentDateTimeUtc().secsTo(expiresAt) / 60;
    const std::string when = expiresAt.toLocalTime().toString("yyyy-MM-dd HH:mm").toStdString();
    if (minutes < 0)
        return Say(QT_TRANSLATE_NOOP("diagnose", "expired at %1"), {when});
    return Say(QT_TRANSLATE_N_NOOP("diagnose", "valid until %1 (in %n minute(s))"), {when}, PluralCount(minutes));
}

std::string ProviderText(const oauth::TOAuthSettings& settings)
{
    // Built-in providers get a display name. A custom provider is named by its token endpoint, and
    // any other by its issuer text.
    if (SameAsciiText(settings.Provider, "microsoft"))
        return "Microsoft";
    if (SameAsciiText(settings.Provider, "google"))
        return "Google";
    if (SameAsciiText(settings.Provider, oauth::kCustomProvider))
        return Say(QT_TRANSLATE_NOOP("diagnose", "the token endpoint %1"), {settings.TokenUrl});
    return Say(QT_TRANSLATE_NOOP("diagnose", "the issuer %1"), {settings.Provider});
}

}  // namespace

bool TServerDiagnosis::FindAccessToken()
{
    const oauth::TOAuthSettings& stored = *found_->OAuth;
    // stored is the account's own settings, and settings fills in build defaults. Comparing the
    // two tells whether the client id came from the account or from this build.
    const oauth::TOAuthSettings settings = oauth::WithDefaults(stored);
    std::string client = settings.ClientId.empty() ? TrText("diagnose", "no client id")
                         : stored.ClientId.empty() ? TrText("diagnose", "this build's client id")
                                                   : TrText("diagnose", "the account's client id");
    // The Sign-in step fails only when a built-in provider has no client id at all.
    Step(settings.ClientId.empty() && oauth::IsBuiltInProvider(settings.Provider) ? TStepOutcome::Failed
                                                                                  : TStepOutcome::Ok,
         TrText("diagnose", "Sign-in"),
         Say(QT_TRANSLATE_NOOP("diagnose", "OAuth 2.0 with %1, %2"), {ProviderText(settings), client}));
    try {
        // Known before: the check would not log in, nor ask the provider (nor the keyring).
        if (const oauth::TSignInNeed need = oauth::ReadSignInNeed(account_.Address); need.Needed)
            throw oauth::EOAuthError(oauth::TOAuthErrorKind::SignInNeeded, need.Reason.rfind("needs sign-in", 0) == 0
                                                                               ? need.Reason
                                                                               : "needs sign-in: " + need.Reason);
        // These are kept as members because LogInWithToken later refreshes the token through
        // tokens_. Run resets them at its end.
        passwords_ = std::make_unique<TAccountPasswords>();
        http_ = std::make_unique<oauth::THttpClient>();
        // A time-out of 0 leaves the HTTP client's own default in place.
        if (timeOut_ > 0)
            http_->TimeOutMs = timeOut_;
        tokens_ = std::make_unique<oauth::TOAuthTokens>(passwords_->Keyring(), *http_);
        tokens_->KeepAccessTokensInKeyring = oauth::AccessTokensKeptInKeyring();
        // The token is kept in token_ so that Shown can mask it once it has been sent.
        token_ = tokens_->AccessToken(account_, stored);
    } catch (const std::exception& error) {
        const auto* oauthError = dynamic_cast<const oauth::EOAuthError*>(&error);
        // An OAuth error shows its own text, cut to 400 bytes. Any other exception is taken to
        // come from the keyring, matching AdviseOnTokenFailure.
        Step(TStepOutcome::Failed, TrText("diagnose", "Access token"),
             oauthError ? OneSafeLine(oauthError->Shown(), 400)
                        : Say(QT_TRANSLATE_NOOP("diagnose", "from the desktop's keyring: %1"), {Why(error)}));
        AdviseOnTokenFailure(error);
        return false;
    }
    Step(TStepOutcome::Ok, TrText("diagnose", "Access token"), ExpiryText(tokens_->ExpiresAt(account_)));
    return true;
}

void TServerDiagnosis::AdviseOnTokenFailure(const std::exception& error)
{
    // Built once and appended to several of the pieces of advice below.
    const std::string signIn = Say(QT_TRANSLATE_NOOP("diagnose", "Sign the account in again: the window's Settings, "
                                                                 "Sign in..., or skywren-cli accounts sign-in %1."),
                                   {account_.Address});
    const auto* oauthError = dynamic_cast<const oauth::EOAuthError*>(&error);
    // A non-OAuth exception reached this point from the keyring's side of the token store, so the
    // advice is to unlock the keyring.
    if (!oauthError) {
        Advise(TrText("diagnose", "Unlock the desktop's keyring (it holds the account's sign-in) and try again; "
                                  "skywren-cli never asks to unlock it."));
        return;
    }
    switch (oauthError->Kind) {
    case oauth::TOAuthErrorKind::InvalidGrant:
    case oauth::TOAuthErrorKind::SignInNeeded:
        Advise(TrText("diagnose", "The provider no longer takes the account's sign-in (it was revoked, expired, or "
                                  "the password was changed), or the account was never signed in.") +
               " " + signIn);
        break;
    case oauth::TOAuthErrorKind::NoClientId:
        Advise(oauthError->Shown());
        break;
    case oauth::TOAuthErrorKind::InvalidClient:
        // This is called only on the OAuth path, where found_->OAuth is set, so the dereference
        // has a value.
        Advise(TrText("diagnose", "The provider does not know the client id.") + " " +
               oauth::ClientIdAdvice(found_->OAuth->Provider) + " " + signIn);
        break;
    case oauth::TOAuthErrorKind::Network:
        Advise(TrText("diagnose", "The provider's token endpoint could not be reached: check this computer's network "
                                  "connection. The check tries again at its next run."));
        break;
    default:
        Advise(
            TrText("diagnose", "The provider's token endpoint refused to give an access token; its answer is above.") +
            " " + signIn);
        break;
    }
}

bool TServerDiagnosis::LogInWithToken()
{
    // The server's SASL offer is reported before the log-in is tried, even when there is no token.
    // The three cases are: no CAPA answered, no SASL listed, or a list whose mechanisms decide Ok
    // or Failed.
    const std::optional<std::string> offered = oauth::SaslCapability(pop3_->Capabilities());
    if (!found_->AnyCapaAnswered)
        Step(TStepOutcome::Failed, "SASL",
             TrText("diagnose", "unknown: the server has no CAPA, so it offers no SASL log-in"));
    else if (!offered)
        Step(TStepOutcome::Failed, "SASL", TrText("diagnose", "the server offers no SASL log-in"));
    else
        Step(oauth::OfferedMechanism(offered) ? TStepOutcome::Ok : TStepOutcome::Failed, "SASL",
             Say(QT_TRANSLATE_NOOP("diagnose", "offered: %1"),
                 {TrimBlanks(*offered).empty() ? TrText("diagnose", "none") : Shown(*offered)}));
    // Without a token the SASL step above is still reported, and the log-in is left out here.
    if (!found_->PasswordFound) {
        Step(TStepOutcome::Note, TrText("diagnose", "Log-in"),
             TrText("diagnose", "not tried: no access token (see the step Access token)"));
        return false;
    }
    oauth::TOAuthLogin method = oauth::AccountLogin(account_, *found_->OAuth, *tokens_);
    // The exception is captured rather than handled at once, so that PasswordSent and the
    // mechanism's name are known for every outcome before the failure is rethrown to be
    // classified.
    std::exception_ptr failure;
    try {
        pop3_->LogIn(method);
    } catch (...) {
        failure = std::current_exception();
    }
    // The token counts as sent as soon as a mechanism was used. The replies quoted below are then
    // masked.
    found_->PasswordSent = method.Used().has_value();
    const std::string mechanism = method.Used() ? oauth::MechanismName(*method.Used()) : "";
    // When the server answered the mechanism with an error challenge, its status is added in
    // parentheses to the refusal text.
    const std::string challenge =
        method.ChallengeStatus().empty()
            ? std::string()
            : Say(QT_TRANSLATE_NOOP("diagnose", " (its error status: %1)"), {Shown(method.ChallengeStatus())});
    if (!failure) {
        const bool encrypted = pop3_->Encrypted();
        Step(TStepOutcome::Ok, TrText("diagnose", "Log-in"),
             method.Refreshed()
                 ? Say(encrypted ? QT_TRANSLATE_NOOP("diagnose", "access token accepted with %1 after a refresh; the "
                                                                 "token went encrypted")
                                 : QT_TRANSLATE_NOOP("diagnose", "access token accepted with %1 after a refresh; the "
                                                                 "token went in plain text"),
                       {mechanism})
                 : Say(encrypted
                           ? QT_TRANSLATE_NOOP("diagnose", "access token accepted with %1; the token went encrypted")
                           : QT_TRANSLATE_NOOP("diagnose",
                                               "access token accepted with %1; the token went in plain text"),
                       {mechanism}));
        // A refresh during the log-in adds a Note with the new token's expiry.
        if (method.Refreshed())
            Step(TStepOutcome::Note, TrText("diagnose", "Access token"),
                 Say(QT_TRANSLATE_NOOP("diagnose", "refreshed: %1"), {ExpiryText(tokens_->ExpiresAt(account_))}));
        return true;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const EPop3Error& refusal) {
        if (refusal.Kind() == TPop3ErrorKind::MechanismUnavailable) {
            Step(TStepOutcome::Failed, TrText("diagnose", "Log-in"),
                 TrText("diagnose", "not tried: the server offers neither OAUTHBEARER nor XOAUTH2"));
            Advise(TrText("diagnose", "This server does not take OAuth 2.0 access tokens over POP3. Check the server's "
                                      "name and port; if it takes a password instead, add the account again without "
                                      "--oauth."));
        } else {
            Step(TStepOutcome::Failed, TrText("diagnose", "Log-in"),
                 Say(QT_TRANSLATE_NOOP("diagnose", "the server refused the log-in with %1%2: %3"),
                     {mechanism, challenge, Shown(refusal.Reply())}));
            AdviseOnLogIn(refusal.Reply());
        }
    } catch (const oauth::EOAuthError& error) {
        // SignInNeeded after a refresh means the server refused both the old and the refreshed
        // token, so the server's last reply is quoted.
        if (error.Kind == oauth::TOAuthErrorKind::SignInNeeded && method.Refreshed())
            Step(TStepOutcome::Failed, TrText("diagnose", "Log-in"),
                 Say(QT_TRANSLATE_NOOP("diagnose", "the server refused the access token with %1, and a refreshed one "
                                                   "as well%2: %3"),
                     {mechanism, challenge, Shown(pop3_->LastReply())}));
        else
            Step(TStepOutcome::Failed, TrText("diagnose", "Log-in"),
                 Say(QT_TRANSLATE_NOOP(
                         "diagnose", "the server refused the access token with %1%2; a fresh one could not be had: %3"),
                     {mechanism, challenge, OneSafeLine(error.Shown(), 400)}));
        // The token's and the server's side are both advised, since either may be the cause.
        AdviseOnTokenFailure(error);
        AdviseOnLogIn(pop3_->LastReply());
    } catch (const ESockError& error) {
        if (error.Kind() == TSockErrorKind::Closed) {
            Step(TStepOutcome::Failed, TrText("diagnose", "Log-in"),
                 Say(QT_TRANSLATE_NOOP("diagnose", "the server closed the connection during AUTH %1"), {mechanism}));
            // An empty reply has no response code, so AdviseOnLogIn gives its general advice on
            // the credentials.
            AdviseOnLogIn({});
        } else {
            Step(TStepOutcome::Failed, TrText("diagnose", "Log-in"), "AUTH " + mechanism + ": " + Why(error));
            AdviseBrokenSession();
        }
    } catch (const std::exception& error) {
        Step(TStepOutcome::Failed, TrText("diagnose", "Log-in"), "AUTH " + mechanism + ": " + Why(error));
        AdviseBrokenSession();
    }
    return false;
}

bool TServerDiagnosis::LookUp()
{
    const std::string& host = account_.Server;
    // An IP address needs no name service, and the step succeeds without a look-up.
    if (THostLookup::Literal(host)) {
        Step(TStepOutcome::Ok, TrText("diagnose", "Name look-up"),
             Say(QT_TRANSLATE_NOOP("diagnose", "%1 is an address: nothing to look up"), {host}));
        return true;
    }
    THostLookup lookup;
    // A local event loop waits for the asynchronous look-up. It is quit by the completion
    // callback, by the time-out timer, or by DeadlinePassed through lookupLoop_.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    lookup.Start(host, &loop, [&loop] { loop.quit(); });
    // Start may complete at once. Its quit would then come before exec and be lost, so the loop
    // runs only when the look-up is still pending.
    if (!lookup.Done()) {
        if (timeOut_ > 0)
            timer.start(timeOut_);
        // Set only while exec runs, so DeadlinePassed quits a running loop and never touches a
        // destroyed one.
        lookupLoop_ = &loop;
        loop.exec();
        lookupLoop_ = nullptr;
    }
    if (lookup.Found()) {
        const std::vector<TSocketAddress>& addresses = lookup.Addresses();
        std::string found;
        // The addresses are joined with ", ": three addresses give "a, b, c".
        for (size_t i = 0; i < addresses.size(); ++i)
            found.append(i == 0 ? "" : ", ").append(addresses[i].Text());
        Step(TStepOutcome::Ok, TrText("diagnose", "Name look-up"),
             Say(addresses.size() == 1 ? QT_TRANSLATE_NOOP("diagnose", "%1 has the address %2")
                                       : QT_TRANSLATE_NOOP("diagnose", "%1 has the addresses %2"),
                 {host, found}));
        return true;
    }
    // Still pending after the loop means the timer or the deadline ended the wait. The look-up is
    // abandoned before loop goes out of scope.
    if (!lookup.Done()) {
        lookup.Abandon();
        Step(TStepOutcome::Failed, TrText("diagnose", "Name look-up"),
             deadlinePassed_ ? TrText("diagnose", "stopped")
                             : Say(QT_TRANSLATE_NOOP("diagnose", "the name service gave no answer within %1"),
                                   {Seconds(timeOut_)}));
        Advise(TrText("diagnose", "Check that this computer is on line and that its name service (DNS) works, for "
                                  "example by opening a web page."));
        return false;
    }
    // The name service answered, but with no address, and its error code is shown.
    Step(
        TStepOutcome::Failed, TrText("diagnose", "Name look-up"),
        Say(QT_TRANSLATE_NOOP("diagnose", "no address for %1 (%2)"), {host, ShownSocketErrorText(lookup.ErrorCode())}));
    Advise(Say(QT_TRANSLATE_NOOP("diagnose", "The server name %1 cannot be found. Check its spelling in the accounts "
                                             "file (skywren-cli accounts list), and that this computer is on line and "
                                             "its name service (DNS) works."),
               {host}));
    return false;
}

bool TServerDiagnosis::Open()
{
    try {
        pop3_->Open();
    } catch (const std::exception& error) {
        // The stage tells whether the TCP connection failed or, with TLS from the first byte, the
        // handshake after it.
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
    Step(TStepOutcome::Failed, TrText("diagnose", "Connection"),
         Say(QT_TRANSLATE_NOOP("diagnose", "no connection to %1: %2"), {Where(), Why(error)}));
    const auto* sock = dynamic_cast<const ESockError*>(&error);
    const std::string port = std::to_string(account_.Port);
    // The advice follows the cause: no answer at all, an active refusal (nothing listening on the
    // port), or any other failure to reach the host.
    if (TimedOut(error))
        Advise(Say(QT_TRANSLATE_NOOP("diagnose", "%1 did not answer on port %2. A firewall on the way may drop "
                                                 "connections to this port, or the server is down. Check the port: "
                                                 "110 for POP3, 995 for POP3 over TLS."),
                   {account_.Server, port}));
    else if (sock && sock->Kind() == TSockErrorKind::ConnectFailed && sock->Code() == kWsaConnRefused)
        Advise(Say(QT_TRANSLATE_NOOP("diagnose", "Nothing accepts connections on port %1 of %2. Check the port (110 "
                                                 "for POP3, 995 for POP3 over TLS) and that the provider offers POP3 "
                                                 "at all."),
                   {port, account_.Server}));
    else
        Advise(Say(QT_TRANSLATE_NOOP("diagnose", "%1 cannot be reached. Check this computer's network connection; a "
                                                 "firewall or the network on the way may block it."),
                   {account_.Server}));
}

void TServerDiagnosis::StageDone(TLoginStage stage)
{
    // Only these stages are reported as they complete; the others are reported by the steps that
    // ran them, with what those steps return.
    switch (stage) {
    case TLoginStage::Connection:
        Step(TStepOutcome::Ok, TrText("diagnose", "Connection"),
             Say(QT_TRANSLATE_NOOP("diagnose", "connected to %1"), {Where()}));
        break;
    case TLoginStage::Tls: {
        const TCertificateInfo info = pop3_->TlsPeerCertificate();
        Step(TStepOutcome::Ok, "TLS", Say(QT_TRANSLATE_NOOP("diagnose", "%1 with %2"), {info.Protocol, info.Cipher}));
        // The certificate passed the client's checks, so it is described as accepted: with a
        // problem it reads as a Note, because the user accepted it before.
        DescribeCertificate(info, true);
        break;
    }
    case TLoginStage::Capabilities:
        // The title depends on whether STLS has already succeeded. The Stls stage comes before the
        // second Capabilities stage and sets StlsDone first.
        ReportCapabilities(found_->StlsDone ? QT_TRANSLATE_NOOP("diagnose", "Capabilities after STLS")
                                            : QT_TRANSLATE_NOOP("diagnose", "Capabilities before log-in"));
        break;
    case TLoginStage::Stls:
        found_->StlsDone = true;
        Step(TStepOutcome::Ok, "STLS", TrText("diagnose", "the server agreed to encrypt the connection"));
        break;
    case TLoginStage::Encryption: {
        const bool token = found_->OAuth.has_value();
        // A Warning, not a failure: the log-in goes on in plain text, as the check itself does.
        Step(TStepOutcome::Warning, TrText("diagnose", "Encryption"),
             token ? TrText("diagnose", "none: the server does not offer STLS, so the access token goes to it in plain "
                                        "text, as in the check")
                   : TrText("diagnose", "none: the server does not offer STLS, so the password goes to it in plain "
                                        "text, as in the check"));
        Advise(Say(token
                       ? QT_TRANSLATE_NOOP("diagnose", "Anybody on the way to %1 can read the access token. Ask the "
                                                       "provider for POP3 with STLS or for POP3 over TLS (port 995).")
                       : QT_TRANSLATE_NOOP("diagnose", "Anybody on the way to %1 can read the password. Ask the "
                                                       "provider for POP3 with STLS or for POP3 over TLS (port 995)."),
                   {account_.Server}));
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
    // A refused certificate that carries a fingerprint shows the handshake got that far. TLS is
    // reported Ok with its protocol and cipher, and the certificate step fails instead. Without a
    // fingerprint it is handled as a plain TLS failure.
    if (rejected && !rejected->Certificate().Fingerprint.empty()) {
        const TCertificateInfo& untrusted = rejected->Certificate();
        Step(TStepOutcome::Ok, "TLS",
             Say(QT_TRANSLATE_NOOP("diagnose", "%1 with %2"), {untrusted.Protocol, untrusted.Cipher}));
        DescribeCertificate(untrusted, false);
        return;
    }
    Step(TStepOutcome::Failed, "TLS", Why(error));
    // After the deadline no probe is tried and no more advice is given; the failure's text already
    // says the diagnosis ran out of time.
    if (deadlinePassed_)
        return;
    const auto* sock = dynamic_cast<const ESockError*>(&error);
    if (sock && sock->Kind() == TSockErrorKind::TlsTooOld)
        Advise(TrText("diagnose", "The server seems to offer only TLS 1.0 or 1.1, which are no longer safe; Skywren "
                                  "needs TLS 1.2 or newer. Ask the provider."));
    // A handshake that failed without a time-out, with TLS from the first byte, may mean the port
    // speaks plain POP3. PortSpeaks(false) opens a second connection to find out.
    if (found_->ImplicitTls && !TimedOut(error) && PortSpeaks(false))
        Advise(Say(QT_TRANSLATE_NOOP("diagnose", "Port %1 of %2 speaks plain POP3, not POP3 over TLS. Skywren uses TLS "
                                                 "from the first byte on port 995 only; on any other port it asks for "
                                                 "STLS."),
                   {std::to_string(account_.Port), account_.Server}));
    Advise(TrText("diagnose", "The connection could not be encrypted, so the password was not sent. Check the port: "
                              "995 is POP3 over TLS, 110 is POP3 with STLS."));
}

void TServerDiagnosis::DescribeCertificate(const TCertificateInfo& info, bool accepted)
{
    // Subject and issuer come from the server and are cut to kMaxServerText; the dates and the
    // fingerprint are shown whole.
    const auto cut = [](const std::string& text) { return CutBytes(text, kMaxServerText); };
    std::vector<std::string> details = {
        Say(QT_TRANSLATE_NOOP("diagnose", "subject: %1"), {cut(info.Subject)}),
        Say(QT_TRANSLATE_NOOP("diagnose", "issuer: %1"), {cut(info.Issuer)}),
        Say(QT_TRANSLATE_NOOP("diagnose", "valid from %1 to %2"), {info.NotBefore, info.NotAfter}),
        Say(QT_TRANSLATE_NOOP("diagnose", "SHA-256 fingerprint: %1"), {info.Fingerprint})};
    const std::string title = TrText("diagnose", "Certificate");
    // Three outcomes: verified (Ok), not verified but accepted before (Note), or not verified and
    // refused (Failed, with advice by the kind of problem).
    if (info.Problem.empty()) {
        Step(TStepOutcome::Ok, title, Say(QT_TRANSLATE_NOOP("diagnose", "verified for %1"), {account_.Server}),
             std::move(details));
        return;
    }
    if (accepted) {
        Step(TStepOutcome::Note, title,
             Say(QT_TRANSLATE_NOOP("diagnose", "not verified (%1), but it is the one you accepted for this server"),
                 {info.Problem}),
             std::move(details));
        return;
    }
    Step(TStepOutcome::Failed, title, Say(QT_TRANSLATE_NOOP("diagnose", "not verified: %1"), {info.Problem}),
         std::move(details));
    switch (info.ProblemKind) {
    case TCertificateProblem::Expired:
        Advise(Say(QT_TRANSLATE_NOOP(
                       "diagnose", "The server's certificate has expired (valid to %1): the provider has to renew it."),
                   {info.NotAfter}));
        break;
    case TCertificateProblem::NameMismatch:
        Advise(Say(QT_TRANSLATE_NOOP("diagnose", "The server's certificate is made out to another name (%1). When that "
                                                 "name belongs to the same provider, use it as the server name."),
                   {cut(info.Subject)}));
        break;
    case TCertificateProblem::SelfSigned:
    case TCertificateProblem::Untrusted:
        Advise(TrText("diagnose", "The server's certificate is not issued by an authority this computer trusts (it is "
                                  "self-signed or from a private authority)."));
        break;
    default:
        break;
    }
    // Added for every refused certificate, whatever its kind, since accepting it in the window is
    // the one way past it.
    Advise(TrText("diagnose", "The password was not sent. If you trust this certificate, compare its SHA-256 "
                              "fingerprint with the one your provider publishes, then accept it once in the Skywren "
                              "window; from then on Skywren and skywren-cli accept it for this server."));
}

bool TServerDiagnosis::Greeting()
{
    std::string greeting;
    try {
        greeting = pop3_->ReadGreeting();
    } catch (const EPop3Error& refusal) {
        const std::string& line = refusal.Reply();
        Step(TStepOutcome::Failed, TrText("diagnose", "Greeting"),
             Say(QT_TRANSLATE_NOOP("diagnose", "not a POP3 welcome: %1"), {Shown(line)}));
        // The refused greeting's prefix identifies another protocol on the port. For example, "*
        // OK IMAP4rev1 ready" points to IMAP, and "220 ..." to SMTP or FTP.
        if (line.starts_with("* OK") || line.starts_with("* PREAUTH"))
            Advise(TrText("diagnose", "This is an IMAP server (its greeting starts with \"* OK\"). POP3 is usually on "
                                      "port 110, or 995 over TLS."));
        else if (line.starts_with("220"))
            Advise(TrText("diagnose", "This is an SMTP or FTP server (its greeting starts with \"220\"). POP3 is "
                                      "usually on port 110, or 995 over TLS."));
        else
            Advise(TrText("diagnose",
                          "The server refuses the session or is not a POP3 server on this port: see its greeting."));
        return false;
    } catch (const ESockError& error) {
        // A closed connection gets its own wording; any other socket error goes to GreetingFailed.
        if (error.Kind() != TSockErrorKind::Closed)
            return GreetingFailed(error);
        Step(TStepOutcome::Failed, TrText("diagnose", "Greeting"),
             TrText("diagnose", "the server closed the connection without a greeting"));
        Advise(TrText("diagnose", "The server closed the connection at once: it may refuse connections from this "
                                  "network, or be overloaded. Try again later."));
        return false;
    } catch (const std::exception& error) {
        return GreetingFailed(error);
    }
    Step(TStepOutcome::Ok, TrText("diagnose", "Greeting"), Shown(greeting));
    return true;
}

bool TServerDiagnosis::GreetingFailed(const std::exception& error)
{
    Step(TStepOutcome::Failed, TrText("diagnose", "Greeting"),
         Say(QT_TRANSLATE_NOOP("diagnose", "no greeting: %1"), {Why(error)}));
    // A greeting that timed out on a plain connection may mean the port does TLS from its first
    // byte. Such a server waits for the client's handshake and sends no greeting, so
    // PortSpeaks(true) probes for TLS.
    if (!deadlinePassed_ && TimedOut(error) && !found_->ImplicitTls && PortSpeaks(true))
        Advise(Say(QT_TRANSLATE_NOOP("diagnose", "Port %1 of %2 speaks POP3 over TLS from the first byte. Skywren does "
                                                 "that on port 995 only; on any other port it expects plain POP3 and "
                                                 "STLS. Use port 995 if the server offers POP3 over TLS there, or its "
                                                 "POP3 port with STLS (usually 110)."),
                   {std::to_string(account_.Port), account_.Server}));
    else if (!deadlinePassed_ && TimedOut(error))
        Advise(TrText("diagnose", "The server took the connection but said nothing. It may not be a POP3 server on "
                                  "this port, or it is overloaded: try again later."));
    else
        AdviseBrokenSession();
    return false;
}

void TServerDiagnosis::ReportCapabilities(const char* title)
{
    // Whether this CAPA was answered is recorded either way. The capability fields are replaced
    // only when it was, so an earlier list survives an unanswered later CAPA.
    found_->CapaAnswered = pop3_->CapaAnswered();
    if (!found_->CapaAnswered) {
        Step(TStepOutcome::Note, TrMarked("diagnose", title),
             Say(QT_TRANSLATE_NOOP("diagnose", "the server does not answer CAPA (%1): it is older than RFC 2449, so "
                                               "what it supports is tried instead"),
                 {Shown(pop3_->LastReply())}));
        return;
    }
    found_->AnyCapaAnswered = true;
    found_->Capabilities = pop3_->Capabilities();
    const std::vector<std::string>& listed = found_->Capabilities;
    std::string text;
    // At most kMaxCapabilitiesShown entries are shown, each cut to 100 bytes. With a limit of N
    // and N + 3 listed, the text ends "and 3 more".
    for (size_t i = 0; i < listed.size() && i < kMaxCapabilitiesShown; ++i) {
        if (i > 0)
            text += ", ";
        text += Shown(CutBytes(listed[i], 100));
    }
    if (listed.size() > kMaxCapabilitiesShown)
        text = Say(QT_TRANSLATE_NOOP("diagnose", "%1 and %2 more"),
                   {text, std::to_string(listed.size() - kMaxCapabilitiesShown)});
    // An answered CAPA with an empty list reads "none listed" rather than an empty text.
    Step(TStepOutcome::Ok, TrMarked("diagnose", title), listed.empty() ? TrText("diagnose", "none listed") : text);
}

bool TServerDiagnosis::Capabilities(const char* title)
{
    try {
        // Unlike the CAPA commands before the log-in, which the client sends inside Secure, this
        // one is sent explicitly by the step.
        pop3_->Capa();
    } catch (const std::exception& error) {
        Step(TStepOutcome::Failed, TrMarked("diagnose", title),
             Say(QT_TRANSLATE_NOOP("diagnose", "CAPA failed: %1"), {Why(error)}));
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
        // Secure covers the first CAPA, STLS, the handshake and the check for a lost STLS offer;
        // the stage reached tells which of them failed.
        switch (pop3_->LoginStage()) {
        case TLoginStage::Capabilities:
            Step(TStepOutcome::Failed,
                 found_->StlsDone ? TrText("diagnose", "Capabilities after STLS")
                                  : TrText("diagnose", "Capabilities before log-in"),
                 Say(QT_TRANSLATE_NOOP("diagnose", "CAPA failed: %1"), {Why(error)}));
            AdviseBrokenSession();
            break;
        case TLoginStage::Stls:
            // A refused STLS and a closed connection both fall through to the advice after the if
            // chain. Any other error breaks out with the broken-session advice instead.
            if (sock && sock->Kind() == TSockErrorKind::EncryptionUnavailable)
                Step(TStepOutcome::Failed, "STLS",
                     Say(QT_TRANSLATE_NOOP("diagnose", "refused: %1"), {Shown(pop3_->LastReply())}));
            else if (sock && sock->Kind() == TSockErrorKind::Closed)
                Step(TStepOutcome::Failed, "STLS", TrText("diagnose", "the server closed the connection"));
            else {
                Step(TStepOutcome::Failed, "STLS", Why(error));
                AdviseBrokenSession();
                break;
            }
            Advise(TrText("diagnose", "The server lists STLS but did not encrypt the connection, so the password was "
                                      "not sent; Skywren never falls back to plain text. Try again later, or ask the "
                                      "provider; POP3 over TLS on port 995 is another way."));
            break;
        case TLoginStage::Tls:
            TlsFailed(error);
            break;
        // The client remembered STLS from an earlier session (KnownServers) and refuses to go on
        // without it, so no password was sent.
        case TLoginStage::Encryption:
            Step(
                TStepOutcome::Failed, TrText("diagnose", "Encryption"),
                Say(QT_TRANSLATE_NOOP("diagnose", "%1 offered STLS before and does not now: the password was not sent"),
                    {account_.Server}));
            Advise(TrText("diagnose", "Somebody between this computer and the server may be taking the offer of "
                                      "encryption away to read the password. Try again from another network. If the "
                                      "provider has really stopped offering STLS, \"skywren -u\" makes Skywren "
                                      "forget what it remembers about servers (also accepted certificates)."));
            break;
        default:
            Step(TStepOutcome::Failed, TrText("diagnose", "Encryption"), Why(error));
            AdviseBrokenSession();
            break;
        }
        return false;
    }
    return true;
}

bool TServerDiagnosis::LogIn()
{
    // OAuth accounts log in through SASL, and the user name and password checks below do not apply
    // to them.
    if (found_->OAuth)
        return LogInWithToken();
    if (!found_->PasswordFound) {
        Step(TStepOutcome::Note, TrText("diagnose", "Log-in"),
             TrText("diagnose", "not tried: no password (see the step Password)"));
        return false;
    }
    const std::string& user = account_.AccountName;
    const std::string& password = account_.Password;
    // A password found, but empty, or no user name ends the step before anything is sent.
    if (user.empty() || password.empty()) {
        Step(TStepOutcome::Failed, TrText("diagnose", "Log-in"),
             user.empty()
                 ? TrText("diagnose", "the account has no user name in the accounts file: the log-in was not tried")
                 : TrText("diagnose", "the account has no password in the accounts file: the log-in was not tried"));
        Advise(TrText("diagnose", "Enter the account again with its user name and password (the window's Settings, or "
                                  "skywren-cli accounts remove and add)."));
        return false;
    }
    // A line end in either value would end the USER or PASS command early and send the rest as a
    // separate command.
    if (!FitsInACommand(user) || !FitsInACommand(password)) {
        Step(TStepOutcome::Failed, TrText("diagnose", "Log-in"),
             FitsInACommand(user)
                 ? TrText("diagnose", "the password holds a line break or a zero byte: the log-in was not tried")
                 : TrText("diagnose", "the user name holds a line break or a zero byte: the log-in was not tried"));
        Advise(TrText("diagnose", "The accounts file holds a damaged user name or password: enter the account again."));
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
    // Names the command the failure followed, so the failure text and the advice can say which of
    // the two the server did not take.
    const char* command = method.PasswordSent() ? "PASS" : "USER";
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const EPop3Error& refusal) {
            Step(TStepOutcome::Failed, TrText("diagnose", "Log-in"),
                 Say(method.PasswordSent() ? QT_TRANSLATE_NOOP("diagnose", "the server refused the log-in: %1")
                                           : QT_TRANSLATE_NOOP("diagnose", "the server refused the user name: %1"),
                     {Shown(refusal.Reply())}));
            AdviseOnLogIn(refusal.Reply());
        } catch (const ESockError& error) {
            if (error.Kind() == TSockErrorKind::Closed) {
                Step(TStepOutcome::Failed, TrText("diagnose", "Log-in"),
                     Say(QT_TRANSLATE_NOOP("diagnose", "the server closed the connection after %1"), {command}));
                AdviseOnLogIn({});
            } else {
                Step(TStepOutcome::Failed, TrText("diagnose", "Log-in"), std::string(command) + ": " + Why(error));
                AdviseBrokenSession();
            }
        } catch (const std::exception& error) {
            Step(TStepOutcome::Failed, TrText("diagnose", "Log-in"), std::string(command) + ": " + Why(error));
            AdviseBrokenSession();
        }
        return false;
    }
    Step(TStepOutcome::Ok, TrText("diagnose", "Log-in"),
         pop3_->Encrypted() ? TrText("diagnose", "user name and password accepted; the password went encrypted")
                            : TrText("diagnose", "user name and password accepted; the password went in plain text"));
    return true;
}

bool TServerDiagnosis::Mailbox()
{
    std::string reply;
    try {
        // STAT is the first command after the log-in, and some servers give their refusals here,
        // such as [IN-USE], so the log-in advice is given.
        reply = pop3_->Stat();
    } catch (const EPop3Error& refusal) {
        Step(TStepOutcome::Failed, TrText("diagnose", "Mailbox"),
             Say(QT_TRANSLATE_NOOP("diagnose", "the server refused STAT: %1"), {Shown(refusal.Reply())}));
        AdviseOnLogIn(refusal.Reply());
        return false;
    } catch (const ESockError& error) {
        if (error.Kind() == TSockErrorKind::Closed) {
            Step(TStepOutcome::Failed, TrText("diagnose", "Mailbox"),
                 Say(QT_TRANSLATE_NOOP("diagnose", "the server closed the connection after %1"), {"STAT"}));
            AdviseOnLogIn({});
        } else {
            Step(TStepOutcome::Failed, TrText("diagnose", "Mailbox"), "STAT: " + Why(error));
            AdviseBrokenSession();
        }
        return false;
    } catch (const std::exception& error) {
        Step(TStepOutcome::Failed, TrText("diagnose", "Mailbox"), "STAT: " + Why(error));
        AdviseBrokenSession();
        return false;
    }
    // A negative message count is kept at 0, so Top's test stays meaningful.
    found_->MessageCount = std::max(0, pop3_->MessageCount());
    std::string text = Say(QT_TRANSLATE_N_NOOP("diagnose", "%n message(s)"), {}, found_->MessageCount);
    // The size field of the reply is shown only when it is 1 to 20 digits. For example, "320"
    // gives "2 messages, 320 bytes", "1" gives "1 byte", and "12a" leaves the count alone.
    const std::string bytes(TrimBlanks(NthField(WithoutLineEnd(reply), ' ', 3)));
    if (!bytes.empty() && bytes.size() <= 20 &&
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= '0' && c <= '9'; }))
        text = Say(bytes == "1" ? QT_TRANSLATE_NOOP("diagnose", "%1, 1 byte")
                                : QT_TRANSLATE_NOOP("diagnose", "%1, %2 bytes"),
                   {text, bytes});
    Step(TStepOutcome::Ok, TrText("diagnose", "Mailbox"), text);
    return true;
}

bool TServerDiagnosis::UniqueIds()
{
    std::vector<std::pair<int, std::string>> ids;
    bool supported = false;
    try {
        // The call returns false when the server does not support UIDL. Otherwise it fills ids,
        // where an empty id marks one the client could not use.
        supported = pop3_->RetrieveUniqueIds(ids);
    } catch (const std::exception& error) {
        Step(TStepOutcome::Failed, "UIDL", Why(error));
        AdviseBrokenSession();
        return false;
    }
    if (!supported) {
        Step(TStepOutcome::Warning, "UIDL",
             Say(QT_TRANSLATE_NOOP("diagnose", "not supported: %1"), {Shown(pop3_->LastReply())}));
        Advise(TrText("diagnose", "Without unique ids (UIDL) the check lists this account's messages without them, and "
                                  "skywren-cli delete cannot delete from it."));
        return true;
    }
    const auto unusable = std::count_if(ids.begin(), ids.end(), [](const auto& id) { return id.second.empty(); });
    if (unusable > 0) {
        Step(TStepOutcome::Warning, "UIDL",
             Say(QT_TRANSLATE_N_NOOP("diagnose", "supported, but %1 of %n id(s) are not what RFC 1939 allows (1 to 70 "
                                                 "visible characters)"),
                 {std::to_string(unusable)}, PluralCount(static_cast<long long>(ids.size()))));
        Advise(TrText("diagnose", "Messages without a usable unique id cannot be deleted with skywren-cli delete."));
        return true;
    }
    Step(TStepOutcome::Ok, "UIDL",
         Say(QT_TRANSLATE_N_NOOP("diagnose", "supported: %n unique id(s)"), {},
             PluralCount(static_cast<long long>(ids.size()))));
    return true;
}

bool TServerDiagnosis::Top()
{
    // Reading message 1's header is the real test of TOP, and it is possible only when the mailbox
    // has a message.
    if (found_->MessageCount > 0) {
        try {
            pop3_->RetrieveSummary(1);
        } catch (const ESockError& error) {
            Step(TStepOutcome::Failed, "TOP", Why(error));
            AdviseBrokenSession();
            return false;
        } catch (const std::exception& error) {
            // A refusal of TOP (its reply line), or a LIST reply without a size.
            Step(TStepOutcome::Failed, "TOP",
                 Say(QT_TRANSLATE_NOOP("diagnose", "the header of message 1 could not be read: %1"), {Why(error)}));
            Advise(TrText("diagnose", "The check reads every message's header with TOP and its size with LIST; this "
                                      "server refuses that, so the check of this account fails. Ask the provider."));
            // A refused TOP or LIST leaves the session usable, so the chain goes on to the
            // log-out. A socket error ends it.
            return true;
        }
        Step(TStepOutcome::Ok, "TOP", TrText("diagnose", "supported: the header of message 1 was read"));
        return true;
    }
    // With an empty mailbox only CAPA can tell: listed, not listed in an answered CAPA, or unknown
    // without CAPA.
    if (ListsCapability(found_->Capabilities, "TOP"))
        Step(TStepOutcome::Ok, "TOP", TrText("diagnose", "listed (not tried: the mailbox is empty)"));
    else if (found_->CapaAnswered)
        Step(TStepOutcome::Warning, "TOP",
             TrText("diagnose",
                    "not listed (not tried: the mailbox is empty); the check needs it once a message arrives"));
    else
        Step(TStepOutcome::Note, "TOP",
             TrText("diagnose", "not tried: the mailbox is empty and the server has no CAPA"));
    return true;
}

void TServerDiagnosis::Pipelining()
{
    if (!found_->AnyCapaAnswered)
        Step(TStepOutcome::Note, "PIPELINING",
             TrText("diagnose", "unknown: the server has no CAPA (the check then asks about one message at a time)"));
    else if (ListsCapability(found_->Capabilities, "PIPELINING"))
        Step(TStepOutcome::Ok, "PIPELINING",
             TrText("diagnose", "offered: the check sends the questions about many messages at once"));
    else
        Step(TStepOutcome::Note, "PIPELINING",
             TrText("diagnose", "not offered: the check asks about one message at a time (slower with many messages)"));
}

void TServerDiagnosis::LogOut()
{
    try {
        pop3_->Disconnect();
    } catch (const std::exception& error) {
        Step(TStepOutcome::Failed, TrText("diagnose", "Log-out"), "QUIT: " + Why(error));
        Advise(TrText("diagnose",
                      "The server did not end the session properly; the check of this account fails at its end."));
        return;
    }
    // The server's reply to QUIT is shown, masked like any server text.
    Step(TStepOutcome::Ok, TrText("diagnose", "Log-out"), Shown(pop3_->LastReply()));
}

void TServerDiagnosis::Close()
{
    // Ends a session that a failed step left open; a session that is no longer connected is left
    // alone.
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
    // A separate client with the account's host, port and time-out, but with the other security
    // mode forced, so the main session is not disturbed.
    TNMPOP3 probe;
    probe.Host = account_.Server;
    probe.Port = account_.Port;
    probe.TimeOut = timeOut_;
    probe.Security = tls ? TSecurityMode::Tls : TSecurityMode::None;
    probe.KnownServers = &readOnly_;
    bool speaks = false;
    // Active is pointed at the probe so that the deadline aborts it, and it is set back to pop3_
    // before the probe is given up.
    found_->Active = &probe;
    try {
        probe.Open();
        // Plain POP3 is proven by a greeting; TLS is proven by the completed handshake alone.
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
    // A probe that succeeded after the deadline is not reported, since its advice would not be
    // given then anyway.
    return speaks && !deadlinePassed_;
}

// ---------------------------------------------------------------- advice

void TServerDiagnosis::AdviseBrokenSession()
{
    // After the overall deadline the cause is slowness, so the advice is about the time-out rather
    // than a broken session.
    if (deadlinePassed_)
        Advise(TrText("diagnose", "The server answers too slowly: the whole diagnosis may take three times the "
                                  "time-out. Try again later, or with a longer --timeout."));
    else
        Advise(TrText("diagnose", "The server stopped answering, closed the connection or sent what no POP3 server "
                                  "sends in the middle of the session. Try again later; a slow server may need a "
                                  "longer --timeout."));
}

void TServerDiagnosis::AdviseOnLogIn(const std::string& reply)
{
    const TResponseCode code = ResponseCode(reply);
    if (code == TResponseCode::InUse)
        Advise(TrText("diagnose", "The server says another program is logged in to this mailbox right now ([IN-USE]). "
                                  "Close it, or wait until it has finished, and try again."));
    else if (code == TResponseCode::LoginDelay)
        Advise(TrText("diagnose",
                      "The server allows log-ins only every so often ([LOGIN-DELAY]): check this account less often."));
    else if (code == TResponseCode::SysTemp)
        Advise(TrText("diagnose", "The server reports a passing problem of its own ([SYS/TEMP]): try again later."));
    else if (code == TResponseCode::SysPerm)
        Advise(TrText("diagnose", "The server reports a lasting problem of its own ([SYS/PERM]): ask the provider."));
    else if (code == TResponseCode::Auth)
        Advise(TrText("diagnose", "The server says the user name or the password is wrong ([AUTH])."));

    const std::vector<std::string>& listed = found_->Capabilities;
    // The capability-based advice needs a CAPA that was answered last; without one, nothing can be
    // said about SASL or USER.
    if (found_->CapaAnswered) {
        const std::vector<std::string> sasl = CapabilityArguments(listed, "SASL");
        const bool oauth = std::any_of(sasl.begin(), sasl.end(), [](const std::string& mechanism) {
            return SameAsciiText(mechanism, "XOAUTH2") || SameAsciiText(mechanism, "OAUTHBEARER");
        });
        if (oauth && !found_->OAuth)
            Advise(TrText("diagnose", "The server offers OAuth2 log-ins (SASL XOAUTH2 or OAUTHBEARER). A server that "
                                      "accepts only OAuth2 refuses user name and password whatever the password: add "
                                      "the account with skywren-cli accounts add ... --oauth PROVIDER and sign it in "
                                      "(skywren-cli accounts sign-in)."));
        if (!ListsCapability(listed, "USER") && !found_->OAuth)
            Advise(TrText("diagnose", "The server does not list USER among its capabilities: it may not take a user "
                                      "name and password at all."));
    }
    // An OAuth account gets the token advice and stops here, since the password advice does not
    // apply to it.
    if (found_->OAuth) {
        if (code == TResponseCode::None || code == TResponseCode::Auth)
            Advise(TrText("diagnose",
                          "The server refused the access token. The user name must be the mailbox the token "
                          "was given for (usually the whole address); the provider must allow POP3 for "
                          "the mailbox (Microsoft 365: its administrator), and the account's scope must "
                          "cover POP3 access."));
        return;
    }
    if (code == TResponseCode::None || code == TResponseCode::Auth)
        Advise(TrText("diagnose", "Check the user name and the password in the accounts file: the password is "
                                  "case-sensitive, many providers want the whole e-mail address as the user name, and "
                                  "some an app password instead of the account's own."));
}

void TServerDiagnosis::AdviseAtTheEnd()
{
    // Provider advice is added only when a step failed, and it goes first in the list, ahead of
    // the steps' own advice.
    if (!result_.Failed())
        return;
    // rule->Advice views a NUL-terminated string literal, so data() can be handed to TrMarked as a
    // C string and translated with the "diagnose" context it was marked with.
    if (const TProviderRule* rule = ProviderRuleFor(account_.Server))
        result_.Advice.insert(result_.Advice.begin(), TrMarked("diagnose", rule->Advice.data()));
}

}  // namespace skywren
