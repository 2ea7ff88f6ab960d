#pragma once
// The mail check run: every configured account in slot order, the header summary of every
// waiting message, one list row per message, and a running log; its result says what it found
// of every account. The same run serves the main window and the command line.

#include "mail/check_result.h"
#include "mail/check_run_view.h"

#include <QDateTime>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace skywren {

class TNMPOP3;
class TKeptSummaries;
class TAccountPasswords;
class TAccountLogin;

// Who asked for a check, which decides whether it waits out the servers' log-in delays.
enum class TCheckKind {
    // The timer, waking, the network's return, skywren-cli: an account whose server's log-in
    // delay (RFC 2449 LOGIN-DELAY) has not passed since the last log-in is not logged in to.
    Automatic,
    // The user (Receive, the refresh after Delete): every account is logged in to.
    Requested,
};

// Runs mail operations on the one POP3 component and answers its failure events with log
// lines. Its caller keeps other operations off the component while one runs (the window turns
// its commands off).
class TMailChecker {
public:
    TMailChecker(TNMPOP3& pop3, TCheckRunView& view);
    ~TMailChecker();
    TMailChecker(const TMailChecker&) = delete;
    TMailChecker& operator=(const TMailChecker&) = delete;

    // Checks every account of the accounts file in slot order; the view sees the log, the rows
    // and each account's outcome as they come. Each account's check is recorded in its health.
    // An account that is not logged in to (held by its server's log-in delay, or refused with
    // [LOGIN-DELAY] or [IN-USE]) keeps the rows of its last listing by this checker, with a
    // line that says they were not refreshed (its outcome's RowsKept).
    TCheckResult CheckMail(TCheckKind kind = TCheckKind::Automatic);
    // These listed messages are no longer on their servers (Delete removed them, or found them
    // gone): rows kept from the last listing leave them out.
    void Forget(const std::vector<TMessageRow>& rows);
    bool Running() const { return running_; }
    // The machine is about to sleep: the connections of a run in progress will break, and their
    // failures are not held against the accounts.
    void MachineSleeps();
    // The clock of the accounts' health (tests set it).
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTimeUtc(); };

    // The failure handlers (also used by the message actions).
    void POP3InvalidHost(bool& Handled);
    void POP3ConnectionFailed();
    void POP3AuthenticationFailed(bool& Handled);
    void POP3Failure();

private:
    TAccountOutcome CheckAccount(const struct Account& account, TCheckKind kind, TCheckResult& result);
    // The rows of the account's last listing into the result and the view, with the line that
    // says they were not refreshed and when the next log-in is allowed (invalid: not known).
    // False, with nothing done, when there are none.
    bool KeepLastRows(const struct Account& account, const QDateTime& nextLogin, TAccountOutcome& outcome,
                      TCheckResult& result);

    TNMPOP3& pop3_;
    TCheckRunView& view_;
    bool running_ = false;
    bool sleptDuringRun_ = false;
    std::string refusal_;      // the server's reply that refused the log-in of the current account
    bool tokenLogin_ = false;  // the current account logs in with an OAuth access token
    // The rows of messages listed before, for the checks that follow in this program's life.
    std::unique_ptr<TKeptSummaries> kept_;
    std::unique_ptr<TAccountPasswords> passwords_;  // while a run is in progress
    std::unique_ptr<TAccountLogin> login_;          // likewise
    // Each account's last complete listing, by address, with the mailbox it was made of.
    struct TListing {
        std::string Mailbox;
        TRowList Rows;
    };
    std::map<std::string, TListing> lastListing_;
};

// How many rows each account had in a list: all that the notice needs of the list before a run,
// so the window need not copy its rows to decide it.
class TAccountRowCounts {
public:
    TAccountRowCounts() = default;
    TAccountRowCounts(const std::vector<TMessageRow>& rows);  // NOLINT: a list converts to its counts
    TAccountRowCounts(const TRowList& rows);                  // NOLINT: likewise

    std::size_t Total() const { return total_; }
    std::size_t Of(const std::string& account) const;

private:
    void Count(const std::string& account);
    std::map<std::string, std::size_t> counts_;
    std::size_t total_ = 0;
};

// The notice "You've got mail !" is due: the accounts listed anew hold more rows than they had
// in the list before the run. Rows kept from an account's last listing are no news.
bool MoreMailThanBefore(const TAccountRowCounts& rowsBefore, const TCheckResult& result);

// What the user is told when the accounts file cannot be read (empty when it can): why, and
// where the file is.
std::string AccountsFileMessage(TAccountsFileState state);

inline constexpr const char* kGotMail = QT_TRANSLATE_NOOP("skywren", "You've got mail !");
// How long each wait for a server (connect, greeting, every reply line) may last, in ms: a
// silent server fails its account instead of holding the run.
inline constexpr int32_t kDefaultTimeOut = 60000;

}  // namespace skywren
