#pragma once
// What the check run tells the window (or the command line) while it runs: its log, each row
// as soon as it is found, and how each account's check ended. What it found in the end is its
// result (check_result.h), which holds all of these again.

#include "mail/check_result.h"
#include "mail/list_texts.h"
#include "mail/message_row.h"

#include <string>

namespace skywren {

class TCheckRunView {
public:
    virtual ~TCheckRunView() = default;
    // One line of the running log.
    virtual void AddSummaryLine(const std::string& text) = 0;
    // A row as soon as it is found.
    virtual void AddRow(const TMessageRow& /*row*/) {}
    // An account's check has ended (checked, failed, held back or broken off by sleep).
    virtual void AccountDone(const TAccountOutcome& /*outcome*/) {}
    // The time of day that starts many log lines.
    virtual std::string TimeOfDay() const { return skywren::TimeOfDay(); }
    // True when the program is ending: the run stops before the next account.
    virtual bool Terminating() const { return false; }
};

}  // namespace skywren
