// skywren-cli check [--count] [--raw]: the mail check run for scripts and status bars. Senders
// and subjects are shown as a person reads them (decoded, unfolded, UTF-8); --raw prints the
// exact-case header values as received instead.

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
    TConsoleView(bool countOnly, bool raw) : countOnly_(countOnly), raw_(raw) {}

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
        const std::string from = raw_ ? SenderText(row.From) : row.DisplayFrom;
        const std::string subject = raw_ ? row.Subject : row.DisplaySubject;
        std::cout << Clean(row.Account) << '\t' << row.Number << '\t' << Clean(from) << '\t' << Clean(subject) << '\t'
                  << SizeText(row.Bytes, ',', '.') << '\t' << Clean(row.UniqueId) << '\n'
                  << std::flush;
    }
    void ShowBalloonHint(const std::string&, const std::string&, int, int) override {}
    std::string TimeOfDay() const override { return skywren::TimeOfDay(); }

    bool Failed() const { return failed_; }

private:
    // A tab or line break inside a field would break the one-line-per-message format, and other
    // control characters from a server (escape sequences) must not reach the terminal.
    static std::string Clean(std::string text)
    {
        for (auto& c : text)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                c = ' ';
        return text;
    }

    bool countOnly_;
    bool raw_;
    int rows_ = 0;
    bool failed_ = false;
};

}  // namespace

int CheckCommand(const QStringList& args)
{
    const bool countOnly = args.contains("--count");
    const bool raw = args.contains("--raw");
    if (args.size() != int(countOnly) + int(raw)) {
        std::cerr << "usage: skywren-cli check [--count] [--raw]\n";
        return kExitUsage;
    }

    TConsoleView view(countOnly, raw);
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
