// skywren-cli check [--count]: the mail check run for scripts and status bars.

#include "app/check_run.h"
#include "app/list_texts.h"
#include "cli/cli_commands.h"
#include "pop3/pop3_client.h"

#include <iostream>

namespace skywren::cli {

namespace {

// The check run's view on the command line: rows on standard output, the log on standard error.
class TConsoleView : public TCheckRunView {
public:
    explicit TConsoleView(bool countOnly) : countOnly_(countOnly) {}

    void AddSummaryLine(const std::string& text) override { std::cerr << text << '\n'; }
    void ShowMessage(const std::string& text) override
    {
        std::string oneLine = text;
        for (auto& c : oneLine)
            if (c == '\r' || c == '\n')
                c = ' ';
        std::cerr << "skywren-cli: " << oneLine << '\n';
        failed_ = true;
    }
    void DisableCommands() override {}
    void EnableCommands() override {}
    int RowCount() const override { return rows_; }
    void ClearRows() override { rows_ = 0; }
    void AddRow(const TMessageRow& row) override
    {
        ++rows_;
        if (countOnly_)
            return;
        std::cout << Clean(row.Account) << '\t' << row.Number << '\t' << Clean(SenderText(row.From)) << '\t'
                  << Clean(row.Subject) << '\t' << SizeText(row.Bytes, ',', '.') << '\n'
                  << std::flush;
    }
    void ShowBalloonHint(const std::string&, const std::string&, int, int) override {}
    std::string TimeOfDay() const override { return skywren::TimeOfDay(); }

    bool Failed() const { return failed_; }

private:
    // A tab or line break inside a field would break the one-line-per-message format.
    static std::string Clean(std::string text)
    {
        for (auto& c : text)
            if (c == '\t' || c == '\r' || c == '\n')
                c = ' ';
        return text;
    }

    bool countOnly_;
    int rows_ = 0;
    bool failed_ = false;
};

}  // namespace

int CheckCommand(const QStringList& args)
{
    if (args.size() > 1 || (args.size() == 1 && args[0] != "--count")) {
        std::cerr << "usage: skywren-cli check [--count]\n";
        return kExitUsage;
    }
    const bool countOnly = args.size() == 1;

    TConsoleView view(countOnly);
    TNMPOP3 pop3;
    pop3.ReportLevel = 2;
    TMailChecker checker(pop3, view);
    checker.CheckMail();
    if (view.Failed())
        return kExitAccountsFile;
    if (countOnly)
        std::cout << view.RowCount() << '\n';
    return kExitOk;
}

}  // namespace skywren::cli
