#pragma once
// A check-run view for tests: records the log, the rows and the accounts' outcomes as they
// come, in order.

#include "mail/check_run.h"

#include <string>
#include <vector>

namespace skywren::test {

class RecordingView : public TCheckRunView {
public:
    void AddSummaryLine(const std::string& text) override { lines.push_back(text); }
    void AddRow(const TMessageRow& row) override { rows.push_back(row); }
    void AccountDone(const TAccountOutcome& outcome) override { done.push_back(outcome); }
    std::string TimeOfDay() const override { return "12:00:00"; }
    bool Terminating() const override { return terminating; }

    std::vector<std::string> lines;
    std::vector<TMessageRow> rows;
    std::vector<TAccountOutcome> done;
    bool terminating = false;
};

}  // namespace skywren::test
