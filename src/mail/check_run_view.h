#pragma once
// What the check run tells the window (or the command line) while it runs: its log, and each
// row as soon as it is found. What it found in the end is its result (check_result.h).

#include "mail/list_texts.h"
#include "mail/message_row.h"

#include <string>

namespace skywren {

class TCheckRunView {
public:
    virtual ~TCheckRunView() = default;
    // One line of the running log.
    virtual void AddSummaryLine(const std::string& text) = 0;
    // A row as soon as it is found; the result lists it again.
    virtual void AddRow(const TMessageRow& /*row*/) {}
    // The time of day that starts many log lines.
    virtual std::string TimeOfDay() const { return skywren::TimeOfDay(); }
    // True when the program is ending: the run stops before the next account.
    virtual bool Terminating() const { return false; }
};

}  // namespace skywren
