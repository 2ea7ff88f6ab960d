#include "app/check_run.h"

#include "app/kept_summaries.h"
#include "app/message_listing.h"
#include "platform/text.h"
#include "pop3/pop3_client.h"
#include "settings/accounts_file.h"

namespace skywren {

namespace {

// Why an account failed, on one line: the error's text (a server's reply, a socket error, or
// the time-out in words), without its line end, cut, and with control characters written out.
std::string FailureReason(const std::exception& error, const std::string& refusal, int32_t timeOut)
{
    const auto* abort = dynamic_cast<const EAbortError*>(&error);
    if (abort && abort->TimedOut())
        return "No answer from the server within " + std::to_string(timeOut / 1000) +
               (timeOut / 1000 == 1 ? " second" : " seconds");
    // A refused log-in ends with the cancel of the retry: the refusal is what the user needs.
    std::string text = refusal.empty() ? error.what() : refusal;
    // A failed connect names the socket error it ended with.
    const auto* sockError = dynamic_cast<const ESockError*>(&error);
    if (sockError && sockError->Code() != 0 && text != SocketErrorText(sockError->Code()))
        text += " (" + SocketErrorText(sockError->Code()) + ")";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    // A server's text is cut short; our own reasons for refusing encryption name a certificate's
    // fingerprint and what to do, and are kept whole.
    const size_t kMost = sockError && IsSecurityFailure(sockError->Kind()) ? 1000 : 200;
    const bool cut = text.size() > kMost;
    std::string reason;
    for (const char c : cut ? CutBytes(text, kMost) : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            reason += c;
        } else {
            static const char kHex[] = "0123456789ABCDEF";
            reason += c == '\r'   ? "\\r"
                      : c == '\n' ? "\\n"
                      : c == '\t' ? "\\t"
                                  : std::string{'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
        }
    }
    return cut ? reason + "..." : reason;
}

}  // namespace

TMailChecker::TMailChecker(TNMPOP3& pop3, TCheckRunView& view)
    : pop3_(pop3), view_(view), kept_(std::make_unique<TKeptSummaries>())
{
    pop3_.OnInvalidHost = [this](bool& handled) { POP3InvalidHost(handled); };
    pop3_.OnConnectionFailed = [this](QObject*) { POP3ConnectionFailed(); };
    pop3_.OnAuthenticationFailed = [this](bool& handled) { POP3AuthenticationFailed(handled); };
    pop3_.OnFailure = [this](QObject*) { POP3Failure(); };
    pop3_.OnPlainTextLogin = [this](QObject*) {
        view_.AddSummaryLine("Warning: password sent unencrypted to " + pop3_.Host);
    };
}

TMailChecker::~TMailChecker() = default;

void TMailChecker::EnableCommandsUnlessRunning()
{
    if (!running_)
        view_.EnableCommands();
}

void TMailChecker::POP3InvalidHost(bool& Handled)
{
    view_.AddSummaryLine(view_.TimeOfDay() + " Invalid Host.");
    pop3_.Cancel();
    EnableCommandsUnlessRunning();
    Handled = false;
}

void TMailChecker::POP3ConnectionFailed()
{
    view_.AddSummaryLine(view_.TimeOfDay() + " Connection Failed.");
    EnableCommandsUnlessRunning();
}

void TMailChecker::POP3AuthenticationFailed(bool& Handled)
{
    view_.AddSummaryLine("Authentification failed, Check you password.");
    refusal_ = pop3_.LastReply();
    pop3_.Cancel();
    Handled = true;
}

void TMailChecker::POP3Failure()
{
    view_.AddSummaryLine(view_.TimeOfDay() + " Operation failed.");
    EnableCommandsUnlessRunning();
}

void TMailChecker::CheckMail()
{
    const int rowsBefore = view_.RowCount();
    view_.DisableCommands();
    view_.ClearRows();

    const TAccountsRead accounts = ReadAccountsToCheck();
    if (accounts.Status != TAccountsStatus::Ok) {
        view_.ShowMessage(accounts.Status == TAccountsStatus::CannotOpen ? kMsgErrorReadingFile : kMsgFileCorrupted);
        view_.EnableCommands();
        return;
    }

    running_ = true;
    for (const Account& account : accounts.Accounts) {
        if (view_.Terminating())
            break;
        CheckAccount(account);
    }
    running_ = false;
    view_.EnableCommands();

    if (view_.RowCount() > rowsBefore)
        view_.ShowBalloonHint(kGotMail, "Skywren", 0, 1);
}

void TMailChecker::CheckAccount(const Account& account)
{
    pop3_.UserID = account.AccountName;
    pop3_.Password = account.Password;
    pop3_.Host = account.Server;
    pop3_.Port = account.Port;
    refusal_.clear();
    view_.AddSummaryLine("@@@ - " + account.Address + " - @@@");
    view_.AddSummaryLine(view_.TimeOfDay() + " Connecting to: " + account.Server);
    try {
        pop3_.Cancel();
        pop3_.Connect();
        const int count = pop3_.MessageCount();
        if (count < 1) {
            view_.AddSummaryLine("No Messages.");
            pop3_.Disconnect();
            return;
        }
        // The unique ids let a later Delete or Open find each message again even when the
        // mailbox has been renumbered meanwhile, and spare a later check the headers it has.
        ListAccountMessages(pop3_, view_, *kept_, account, count);
        view_.AddSummaryLine(view_.TimeOfDay() + " Finished.");
        view_.AddSummaryLine("");
        pop3_.Disconnect();
    } catch (const std::exception& error) {
        const std::string reason = FailureReason(error, refusal_, pop3_.TimeOut);
        view_.AddSummaryLine("Error Connecting to " + account.Address);
        view_.AddSummaryLine("Reason: " + reason);
        view_.AccountFailed(account.Address, reason);
        // Leave no half-finished conversation behind for the next account: close without QUIT
        // (nothing was deleted, so nothing is lost).
        try {
            pop3_.Abort();
        } catch (const std::exception&) {
            // Closing a connection that already failed has nothing more to report.
        }
    }
}

}  // namespace skywren
