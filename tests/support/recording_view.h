#pragma once
// A check-run view for tests: records the log and the rows as they come, in order.

#include "mail/check_run.h"

#include <string>
#include <vector>

namespace skywren::test {

class RecordingView : public TCheckRunView {
public:
    void AddSummaryLine(const std::string& text) override { lines.push_back(text); }
    void AddRow(const TMessageRow& row) override { rows.push_back(row); }
    std::string TimeOfDay() const override { return "12:00:00"; }
    bool Terminating() const override { return terminating; }

    std::vector<std::string> lines;
    std::vector<TMessageRow> rows;
    bool terminating = false;
};

}  // namespace skywren::test
