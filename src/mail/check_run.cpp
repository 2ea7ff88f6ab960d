#include "mail/check_run.h"

#include "mail/account_login.h"
#include "mail/kept_summaries.h"
#include "mail/list_texts.h"
#include "mail/login_delay.h"
#include "mail/message_listing.h"
#include "platform/text.h"
#include "platform/translations.h"
#include "pop3/extensions.h"
#include "pop3/pop3_client.h"
#include "secrets/account_password.h"
#include "settings/account_health.h"
#include "settings/accounts_file.h"

#include <QCoreApplication>

#include <algorithm>
#include <set>

namespace skywren {

namespace {

// A log line in the user's language with %1 (and %2) filled in, bytes shown as the windows show
// them; n >= 0 fills in %n.
std::string Filled(const char* text, const std::string& first, int n = -1)
{
    return QCoreApplication::translate("check", text, nullptr, n).arg(ToDisplay(first)).toStdString();
}

std::string Filled(const char* text, const std::string& first, const std::string& second)
{
    return QCoreApplication::translate("check", text).arg(ToDisplay(first), ToDisplay(second)).toStdString();
}

// Why an account failed, on one line (OneSafeLine): the time-out in words, the server's refusal
// of the log-in, or the error's text, with the socket error a failed connect ended with. English
// as the health record keeps it, and in the user's language.
TTwoTexts FailureReason(const std::exception& error, const std::string& refusal, int32_t timeOut)
{
    const auto* abort = dynamic_cast<const EAbortError*>(&error);
    if (abort && abort->TimedOut()) {
        const int seconds = timeOut / 1000;
        return {
            "No answer from the server within " + std::to_string(seconds) + (seconds == 1 ? " second" : " seconds"),
            TrMarked("check", QT_TRANSLATE_N_NOOP("check", "No answer from the server within %n second(s)"), seconds)};
    }
    // A refused log-in ends with the cancel of the retry: the refusal is what the user needs.
    if (!refusal.empty())
        return {OneSafeLine(refusal, 200), OneSafeLine(refusal, 200)};
    const auto* sockError = dynamic_cast<const ESockError*>(&error);
    if (!sockError)
        return {OneSafeLine(error.what(), 200), OneSafeLine(ShownText(error), 200)};
    // A server's text is cut short; our own reasons for refusing encryption name a certificate's
    // fingerprint and what to do, and are kept whole.
    const size_t most = IsSecurityFailure(sockError->Kind()) ? 1000 : 200;
    return {OneSafeLine(sockError->FullText(), most), OneSafeLine(sockError->ShownFullText(), most)};
}

// The line that says why the server refused the log-in: what its response code (RFC 2449,
// RFC 3206) tells, or the general advice when it gave none.
const char* RefusalLine(TResponseCode code)
{
    switch (code) {
    case TResponseCode::InUse:
        return QT_TRANSLATE_NOOP("check", "Mailbox in use by another client; it is tried again at the next check.");
    case TResponseCode::LoginDelay:
        return QT_TRANSLATE_NOOP(
            "check", "The server asks to wait before logging in again; it is tried again at the next check.");
    case TResponseCode::SysTemp:
        return QT_TRANSLATE_NOOP("check", "The server has a temporary problem; it is tried again at the next check.");
    case TResponseCode::SysPerm:
        return QT_TRANSLATE_NOOP("check", "The server has a lasting problem; its administrator can tell more.");
    case TResponseCode::Auth:  // the credentials themselves: the classic advice is the right one
    case TResponseCode::None:
        break;
    }
    return QT_TRANSLATE_NOOP("check", "Authentification failed, Check you password.");
}

// When the server's log-in delay lets the account log in again; invalid when it may now. A
// last log-in that lies ahead (the clock was put back) does not hold the account.
QDateTime LoginHeldUntil(const TAccountHealth& health, const QDateTime& now)
{
    const QDateTime next = health.NextLoginAllowed();
    if (!next.isValid() || next <= now || health.LastLogin > now.addSecs(60))
        return {};
    return next;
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
        view_.AddSummaryLine(
            tokenLogin_ ? Filled(QT_TRANSLATE_NOOP("check", "Warning: access token sent unencrypted to %1"), pop3_.Host)
                        : Filled(QT_TRANSLATE_NOOP("check", "Warning: password sent unencrypted to %1"), pop3_.Host));
    };
}

TMailChecker::~TMailChecker() = default;

void TMailChecker::POP3InvalidHost(bool& Handled)
{
    view_.AddSummaryLine(view_.TimeOfDay() + " " + TrText("check", "Invalid Host."));
    pop3_.Cancel();
    Handled = false;
}

void TMailChecker::POP3ConnectionFailed()
{
    view_.AddSummaryLine(view_.TimeOfDay() + " " + TrText("check", "Connection Failed."));
}

void TMailChecker::POP3AuthenticationFailed(bool& Handled)
{
    refusal_ = pop3_.LastReply();
    view_.AddSummaryLine(TrMarked("check", RefusalLine(ResponseCode(refusal_))));
    pop3_.Cancel();
    Handled = true;
}

void TMailChecker::POP3Failure()
{
    view_.AddSummaryLine(view_.TimeOfDay() + " " + TrText("check", "Operation failed."));
}

TCheckResult TMailChecker::CheckMail(TCheckKind kind)
{
    TCheckResult result;
    TAccountsRead accounts;
    try {
        accounts = ReadAccountsToCheck();
    } catch (const std::exception&) {
        // A file that cannot even be read to its end is as damaged as one of the wrong size.
        accounts.Status = TAccountsStatus::Corrupt;
    }
    if (accounts.Status != TAccountsStatus::Ok) {
        result.AccountsFile =
            accounts.Status == TAccountsStatus::CannotOpen ? TAccountsFileState::Missing : TAccountsFileState::Damaged;
        result.Ended = Now();
        return result;
    }

    running_ = true;
    sleptDuringRun_ = false;
    // Passwords from the keyring or a command are fetched for this run only.
    passwords_ = std::make_unique<TAccountPasswords>();
    login_ = std::make_unique<TAccountLogin>(*passwords_);
    struct TRunEnd {
        TMailChecker& checker;
        ~TRunEnd()
        {
            checker.login_.reset();
            checker.passwords_.reset();
            checker.running_ = false;
        }
    } runEnd{*this};
    for (const Account& account : accounts.Accounts) {
        if (view_.Terminating())
            break;
        result.Accounts.push_back(CheckAccount(account, kind, result));
        view_.AccountDone(result.Accounts.back());
    }
    result.Ended = Now();
    return result;
}

void TMailChecker::MachineSleeps()
{
    if (running_)
        sleptDuringRun_ = true;
}

namespace {

// The run's own view of one account's listing: every row goes into the account's rows (which
// join the result's at the account's end), and is counted for its account as it goes on to the
// caller's view.
class TResultRows : public TCheckRunView {
public:
    TResultRows(TCheckRunView& view, TAccountOutcome& outcome, TRowList& rows)
        : view_(view), outcome_(outcome), rows_(rows)
    {}
    void AddSummaryLine(const std::string& text) override { view_.AddSummaryLine(text); }
    void AddRow(const TMessageRow& row) override
    {
        rows_.push_back(row);
        ++outcome_.Messages;
        view_.AddRow(row);
    }

private:
    TCheckRunView& view_;
    TAccountOutcome& outcome_;
    TRowList& rows_;
};

// The same message: by its unique id where the row has one, otherwise by its number and what
// the check found of it.
bool SameMessage(const TMessageRow& a, const TMessageRow& b)
{
    if (a.Account != b.Account || a.UniqueId != b.UniqueId)
        return false;
    return !a.UniqueId.empty() || (a.Number == b.Number && a.Bytes == b.Bytes && a.From == b.From &&
                                   a.Subject == b.Subject && a.MessageId == b.MessageId);
}

}  // namespace

TAccountOutcome TMailChecker::CheckAccount(const Account& account, TCheckKind kind, TCheckResult& result)
{
    TAccountOutcome outcome;
    outcome.Address = account.Address;
    outcome.Health = TAccountHealthBook::Read(account.Address);
    // Within the server's log-in delay a log-in would only be refused: nothing is sent, unless
    // the user asked for this check.
    const QDateTime heldUntil = LoginHeldUntil(outcome.Health, Now());
    if (kind == TCheckKind::Automatic && heldUntil.isValid()) {
        outcome.Result = TAccountResult::Held;
        outcome.NextLogin = heldUntil;
        TTwoTexts reason =
            TrBoth("check", QT_TRANSLATE_NOOP("check", "next log-in allowed at %1"), {MomentText(heldUntil)});
        outcome.Reason = std::move(reason.English);
        outcome.ShownReason = std::move(reason.Shown);
        if (!KeepLastRows(account, heldUntil, outcome, result))
            view_.AddSummaryLine(account.Address + ": " + outcome.ShownReason);
        return outcome;
    }
    // An account that must be signed in again is left alone until it has been.
    if (const std::optional<std::string> reason = SignInNeeded(account.Address)) {
        outcome.Result = TAccountResult::NeedsSignIn;
        outcome.Reason = SignInNeededReason(*reason);
        outcome.ShownReason = outcome.Reason;
        view_.AddSummaryLine(account.Address + ": " + outcome.Reason);
        view_.AddSummaryLine(SignInAdvice(account.Address));
        return outcome;
    }
    refusal_.clear();
    view_.AddSummaryLine("@@@ - " + account.Address + " - @@@");
    view_.AddSummaryLine(view_.TimeOfDay() + " " +
                         Filled(QT_TRANSLATE_NOOP("check", "Connecting to: %1"), account.Server));
    TCheckOutcome record;
    TRowList listed;
    tokenLogin_ = SignsInWithOAuth(account.Address);
    try {
        pop3_.Cancel();
        login_->Connect(pop3_, account);
        record.LoggedIn = Now();
        // A server may announce a log-in delay of the user's own once logged in (RFC 2449
        // section 6.5); one that knows CAPA is asked again. (What it lists now replaces the list
        // from before the log-in, as RFC 2449 section 5 has the capabilities of this state.)
        const std::vector<std::string> beforeLogIn = pop3_.Capabilities();
        const bool answered = pop3_.CapaAnswered() && pop3_.Capa();
        record.LoginDelay =
            LoginDelayFound(beforeLogIn, answered ? &pop3_.Capabilities() : nullptr, outcome.Health.LoginDelay);
        const int count = pop3_.MessageCount();
        if (count < 1) {
            view_.AddSummaryLine(TrText("check", "No Messages."));
        } else {
            // The unique ids let a later Delete or Open find each message again even when the
            // mailbox has been renumbered meanwhile, and spare a later check the headers it has.
            TResultRows rows(view_, outcome, listed);
            ListAccountMessages(pop3_, rows, *kept_, account, count);
            view_.AddSummaryLine(view_.TimeOfDay() + " " + TrText("check", "Finished."));
            view_.AddSummaryLine("");
        }
        lastListing_[account.Address] = {TKeptSummaries::MailboxOf(account), listed};  // shares the rows
        try {
            pop3_.Disconnect();
        } catch (const std::exception& error) {
            // A check deletes nothing, so a log-out that the server refuses (or a connection
            // that ends on it) loses nothing: the listing stands, and the account is not failed.
            // Disconnect has closed the socket.
            view_.AddSummaryLine(TrText("check", "The server did not accept the log-out:") + " " +
                                 FailureReason(error, {}, pop3_.TimeOut).Shown);
        }
    } catch (const std::exception& error) {
        const bool signIn = NeedsSignIn(error);
        TTwoTexts reason = signIn ? TTwoTexts{SignInNeededReason(error.what()), SignInNeededReason(error.what())}
                                  : FailureReason(error, refusal_, pop3_.TimeOut);
        view_.AddSummaryLine(TrText("check", "Error Connecting to ") + account.Address);
        view_.AddSummaryLine(TrText("check", "Reason: ") + reason.Shown);
        if (signIn)
            view_.AddSummaryLine(SignInAdvice(account.Address));
        // What the server's refusal of the log-in says (RFC 2449 section 8, RFC 3206).
        const auto* pop3Error = dynamic_cast<const EPop3Error*>(&error);
        const TResponseCode code = record.LoggedIn.isValid() ? TResponseCode::None
                                   : !refusal_.empty()       ? ResponseCode(refusal_)
                                   : pop3Error               ? pop3Error->Code()
                                                             : TResponseCode::None;
        // A connection that the machine's sleep cut off says nothing about the account. Nor
        // does a log-in refused as too soon after the last one (RFC 2449 section 8.1.1): the
        // account is held, as by the delay.
        const bool tooSoon = !sleptDuringRun_ && !signIn && code == TResponseCode::LoginDelay;
        outcome.Result = sleptDuringRun_ ? TAccountResult::Slept
                         : signIn        ? TAccountResult::NeedsSignIn
                         : tooSoon       ? TAccountResult::Held
                                         : TAccountResult::Failed;
        outcome.Reason = reason.English;
        outcome.ShownReason = std::move(reason.Shown);
        record.Result =
            sleptDuringRun_ || tooSoon ? TCheckOutcome::TResult::NotCounted : TCheckOutcome::TResult::Failed;
        record.Reason = std::move(reason.English);
        if (sleptDuringRun_)
            view_.AddSummaryLine(
                TrText("check", "The machine slept during this check; the account is checked again shortly."));
        // Leave no half-finished conversation behind for the next account: close without QUIT
        // (nothing was deleted, so nothing is lost).
        try {
            pop3_.Abort();
        } catch (const std::exception&) {
            // Closing a connection that already failed has nothing more to report.
        }
        // The server refused the log-in itself (RFC 2449 section 8.1): the mailbox is as it
        // was, so the rows of the last listing stand for it.
        if (code == TResponseCode::LoginDelay || code == TResponseCode::InUse) {
            outcome.NextLogin = heldUntil;  // the user asked within the delay; invalid when none holds
            KeepLastRows(account, outcome.NextLogin, outcome, result);
        }
    }
    // The rows listed, also those before a failure.
    result.Rows.Append(listed);
    record.Ended = Now();
    outcome.Health.Record(record);
    // The record is the program's memory, not part of the check: a settings store that cannot
    // be written is said in the log and changes nothing of the check's result.
    try {
        TAccountHealthBook::RecordCheck(account.Address, record);
    } catch (const std::exception& error) {
        view_.AddSummaryLine(Filled(QT_TRANSLATE_NOOP("check", "The state of %1 was not recorded: %2"), account.Address,
                                    ShownText(error)));
    }
    return outcome;
}

bool TMailChecker::KeepLastRows(const Account& account, const QDateTime& nextLogin, TAccountOutcome& outcome,
                                TCheckResult& result)
{
    const auto last = lastListing_.find(account.Address);
    // A listing of another mailbox (the account's server or user name changed since) is not
    // this account's.
    if (last == lastListing_.end() || last->second.Rows.empty() ||
        last->second.Mailbox != TKeptSummaries::MailboxOf(account))
        return false;
    const TRowList& rows = last->second.Rows;
    outcome.RowsKept = true;
    const int count = static_cast<int>(rows.size());
    view_.AddSummaryLine(
        account.Address + ": " +
        (nextLogin.isValid()
             ? Filled(QT_TRANSLATE_N_NOOP("check", "%n message(s) of the last check kept, not refreshed; next log-in "
                                                   "allowed at %1"),
                      MomentText(nextLogin), count)
             : TrMarked("check",
                        QT_TRANSLATE_N_NOOP("check", "%n message(s) of the last check kept, not refreshed; it is "
                                                     "tried again at the next check"),
                        count)));
    for (const TMessageRow& row : rows) {
        ++outcome.Messages;
        view_.AddRow(row);
    }
    result.Rows.Append(rows);
    return true;
}

void TMailChecker::Forget(const std::vector<TMessageRow>& rows)
{
    // One pass over each listing that lost rows.
    std::map<std::string, std::vector<const TMessageRow*>> goneByAccount;
    for (const TMessageRow& gone : rows)
        goneByAccount[gone.Account].push_back(&gone);
    for (const auto& [account, gone] : goneByAccount) {
        const auto last = lastListing_.find(account);
        if (last != lastListing_.end())
            last->second.Rows.EraseIf([&](const TMessageRow& row) {
                return std::any_of(gone.begin(), gone.end(),
                                   [&](const TMessageRow* g) { return SameMessage(row, *g); });
            });
    }
}

TAccountRowCounts::TAccountRowCounts(const std::vector<TMessageRow>& rows)
{
    for (const TMessageRow& row : rows)
        Count(row.Account);
}

TAccountRowCounts::TAccountRowCounts(const TRowList& rows)
{
    for (const TMessageRow& row : rows)
        Count(row.Account);
}

void TAccountRowCounts::Count(const std::string& account)
{
    ++counts_[account];
    ++total_;
}

std::size_t TAccountRowCounts::Of(const std::string& account) const
{
    const auto found = counts_.find(account);
    return found == counts_.end() ? 0 : found->second;
}

bool MoreMailThanBefore(const TAccountRowCounts& rowsBefore, const TCheckResult& result)
{
    std::set<std::string> kept;
    size_t keptRows = 0;
    size_t keptBefore = 0;
    for (const TAccountOutcome& account : result.Accounts)
        if (account.RowsKept) {
            keptRows += static_cast<size_t>(account.Messages);
            if (kept.insert(account.Address).second)
                keptBefore += rowsBefore.Of(account.Address);
        }
    const size_t listedBefore = rowsBefore.Total() - keptBefore;
    return result.Rows.size() - std::min(keptRows, result.Rows.size()) > listedBefore;
}

std::string AccountsFileMessage(TAccountsFileState state)
{
    switch (state) {
    case TAccountsFileState::Ok:
        return {};
    case TAccountsFileState::Missing:
    case TAccountsFileState::Damaged:
        break;
    }
    // The designed text, then where the file is: a new user learns where the accounts go.
    return TrMarked("skywren", state == TAccountsFileState::Missing ? kMsgErrorReadingFile : kMsgFileCorrupted) +
           "\r\n\r\n" + AccountsFileHint();
}

}  // namespace skywren
