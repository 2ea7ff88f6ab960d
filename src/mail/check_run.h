#pragma once
// The mail check run: every configured account in slot order, the header summary of every
// waiting message, one list row per message, and a running log; its result says what it found
// of every account. The same run serves the main window and the command line.

#include "mail/check_result.h"
#include "mail/check_run_view.h"

#include <QDateTime>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace skywren {

class TNMPOP3;
class TKeptSummaries;
class TAccountPasswords;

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
    TCheckResult CheckMail();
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
    TAccountOutcome CheckAccount(const struct Account& account, TCheckResult& result);

    TNMPOP3& pop3_;
    TCheckRunView& view_;
    bool running_ = false;
    bool sleptDuringRun_ = false;
    std::string refusal_;  // the server's reply that refused the log-in of the current account
    // The rows of messages listed before, for the checks that follow in this program's life.
    std::unique_ptr<TKeptSummaries> kept_;
    std::unique_ptr<TAccountPasswords> passwords_;  // while a run is in progress
};

// What the user is told when the accounts file cannot be read (empty when it can): why, and
// where the file is.
std::string AccountsFileMessage(TAccountsFileState state);

inline constexpr const char* kGotMail = "You've got mail !";
// How long each wait for a server (connect, greeting, every reply line) may last, in ms: a
// silent server fails its account instead of holding the run.
inline constexpr int32_t kDefaultTimeOut = 60000;

}  // namespace skywren
