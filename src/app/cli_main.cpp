// skywren-cli: the mail check run for scripts and status bars.
//
//   skywren-cli check            one line per waiting message on standard output:
//                                address, number, sender, subject, size (tab-separated);
//                                the run's log on standard error
//   skywren-cli check --count    only the number of waiting messages
//
// It reads "Ferrolin.dat" in the working folder, like the window does. Exit status: 0 after a
// run (failing accounts are logged, not fatal), 1 when the accounts file is missing or
// damaged, 2 for a wrong command line.

#include "app/checkrun.h"
#include "app/listtexts.h"
#include "pop3/nmpop3.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>

using namespace skywren;

namespace {

// The check run's view on the command line.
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

int Usage()
{
    std::cerr << "usage: skywren-cli check [--count]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args[1] != "check" || args.size() > 3 || (args.size() == 3 && args[2] != "--count"))
        return Usage();
    const bool countOnly = args.size() == 3;

    TConsoleView view(countOnly);
    TNMPOP3 pop3;
    pop3.ReportLevel = 2;
    TMailChecker checker(pop3, view);
    checker.CheckMail();
    if (view.Failed())
        return 1;
    if (countOnly)
        std::cout << view.RowCount() << '\n';
    return 0;
}
