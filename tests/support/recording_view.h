#pragma once
// A check-run view for tests: records the log, the rows, the messages, the notices and every
// change of the command state, in order.

#include "mail/check_run.h"

#include <string>
#include <vector>

namespace skywren::test {

class RecordingView : public TCheckRunView {
public:
    void AddSummaryLine(const std::string& text) override { lines.push_back(text); }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void DisableCommands() override { commands.push_back("disable"); }
    void EnableCommands() override { commands.push_back("enable"); }
    int RowCount() const override { return static_cast<int>(rows.size()); }
    void ClearRows() override { rows.clear(); }
    void AddRow(const TMessageRow& row) override { rows.push_back(row); }
    void ShowBalloonHint(const std::string& text, const std::string&, int, int) override { notices.push_back(text); }
    std::string TimeOfDay() const override { return "12:00:00"; }
    bool Terminating() const override { return terminating; }
    void AccountSkipped(const std::string& address, const std::string& reason) override
    {
        skipped.push_back(address + ": " + reason);
    }

    std::vector<std::string> lines;
    std::vector<std::string> messages;
    std::vector<std::string> commands;
    std::vector<TMessageRow> rows;
    std::vector<std::string> notices;
    std::vector<std::string> skipped;
    bool terminating = false;
};

}  // namespace skywren::test
