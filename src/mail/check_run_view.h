#pragma once
// What the check run needs of the window (or of the command line) while it runs.

#include "mail/message_row.h"

#include <string>

namespace skywren {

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
    // An account was checked: its server holds this many messages.
    virtual void AccountChecked(const std::string& /*address*/, int /*messages*/) {}
};

}  // namespace skywren
