#pragma once
// The mail check run: every configured account in slot order, the header summary of every
// waiting message, one list row per message, a running log, and the notice when more mail
// is waiting than before. The same run serves the main window and the command line.

#include <QDateTime>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace skywren {

class TNMPOP3;
class TKeptSummaries;

// One row of the message list, as found on the server.
struct TMessageRow {
    std::string Account;  // the account's address
    int Number = 0;       // the message number on the server
    std::string From;     // the summary's From, unchanged
    std::string Subject;  // the summary's Subject, unchanged
    int32_t Bytes = 0;
    // What a person reads (HeaderDisplayText of the summary's Header): UTF-8, decoded, unfolded,
    // found in any case, without control characters and outer blanks.
    std::string DisplayFrom;
    std::string DisplaySubject;
    // The server's unique id for the message (UIDL); empty when it has none.
    std::string UniqueId;
    std::string MessageId;  // the summary's MessageId, unchanged
};

// What the run needs of the window (or of the command line).
class TCheckRunView {
public:
    virtual ~TCheckRunView() = default;
    virtual void AddSummaryLine(const std::string& text) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void DisableCommands() = 0;
    virtual void EnableCommands() = 0;
    virtual int RowCount() const = 0;
    virtual void ClearRows() = 0;
    virtual void AddRow(const TMessageRow& row) = 0;
    virtual void ShowBalloonHint(const std::string& text, const std::string& title, int kind, int timeout) = 0;
    // The time of day that starts many log lines.
    virtual std::string TimeOfDay() const = 0;
    // True when the program is ending: the run stops before the next account.
    virtual bool Terminating() const { return false; }
    // An account's check failed, for the reason given (also logged after its error line).
    virtual void AccountFailed(const std::string& /*address*/, const std::string& /*reason*/) {}
    // An account was not checked (its server's log-in delay has not passed), for the reason given.
    virtual void AccountSkipped(const std::string& /*address*/, const std::string& /*reason*/) {}
};

// Runs mail operations on the one POP3 component and answers its failure events with log
// lines. While a run is in progress the commands stay disabled: the failure handlers do not
// enable them, so nothing can start a second operation on the component mid-run.
class TMailChecker {
public:
    TMailChecker(TNMPOP3& pop3, TCheckRunView& view);
    ~TMailChecker();
    TMailChecker(const TMailChecker&) = delete;
    TMailChecker& operator=(const TMailChecker&) = delete;

    void CheckMail();
    bool Running() const { return running_; }
    // The machine is about to sleep: the connections of a run in progress will break, and their
    // failures are not held against the accounts.
    void MachineSleeps();
    // The clock of the accounts' health (tests set it).
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTimeUtc(); };
    // Enables the view's commands, except while a run is in progress (it enables them when it
    // ends): the failure handlers and Stop go through here.
    void EnableCommandsUnlessRunning();

    // The failure handlers (also used by the message actions).
    void POP3InvalidHost(bool& Handled);
    void POP3ConnectionFailed();
    void POP3AuthenticationFailed(bool& Handled);
    void POP3Failure();

private:
    void CheckAccount(const struct Account& account);

    TNMPOP3& pop3_;
    TCheckRunView& view_;
    bool running_ = false;
    bool sleptDuringRun_ = false;
    std::string refusal_;  // the server's reply that refused the log-in of the current account
    // The rows of messages listed before, for the checks that follow in this program's life.
    std::unique_ptr<TKeptSummaries> kept_;
};

inline constexpr const char* kGotMail = "You've got mail !";
// How long each wait for a server (connect, greeting, every reply line) may last, in ms: a
// silent server fails its account instead of holding the run.
inline constexpr int32_t kDefaultTimeOut = 60000;

}  // namespace skywren
