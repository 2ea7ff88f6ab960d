// skywren-cli check [--count] [--raw] [--timeout SECONDS] [-q]: the mail check run for scripts
// and status bars. Senders and subjects are shown as a person reads them (decoded, unfolded,
// UTF-8); --raw prints the exact-case header values as received instead. Nothing a server or
// the accounts file sent reaches the terminal with its control characters.

#include "cli/cli_commands.h"
#include "cli/cli_console_text.h"
#include "cli/cli_options.h"
#include "mail/check_run.h"
#include "mail/list_texts.h"
#include "mail/sender_warnings.h"
#include "pop3/pop3_client.h"

#include <iostream>
#include <optional>

namespace skywren::cli {

namespace {

struct TCheckOptions {
    bool CountOnly = false;
    bool Raw = false;
    bool Quiet = false;
    int32_t TimeOut = kDefaultTimeOut;  // ms
};

std::optional<TCheckOptions> ParseOptions(const QStringList& args)
{
    TCheckOptions options;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--count")) {
            options.CountOnly = true;
        } else if (arg == QLatin1String("--raw")) {
            options.Raw = true;
        } else if (arg == QLatin1String("-q") || arg == QLatin1String("--quiet")) {
            options.Quiet = true;
        } else if (TakeTimeOut(args, i, options.TimeOut) != TOptionMatch::Taken) {
            return std::nullopt;
        }
    }
    return options;
}

// The check run's view on the command line: rows on standard output, the log on standard error.
class TConsoleView : public TCheckRunView {
public:
    explicit TConsoleView(const TCheckOptions& options) : options_(options) {}

    void AddSummaryLine(const std::string& text) override
    {
        if (!options_.Quiet)
            std::cerr << ConsoleText(text).append(1, '\n');  // one write a line: standard error is unbuffered
    }
    void ShowMessage(const std::string& text) override
    {
        std::cerr << "skywren-cli: " << ConsoleText(text) << '\n';
        accountsFileFailed_ = true;
    }
    void AccountFailed(const std::string& address, const std::string& reason) override
    {
        ++failedAccounts_;
        // Without the log, the one line that says which account failed and why.
        if (options_.Quiet)
            std::cerr << "skywren-cli: " << ConsoleText(address) << ": " << ConsoleText(reason) << '\n';
    }
    void AccountSkipped(const std::string& address, const std::string& reason) override
    {
        AccountFailed(address, reason);  // not checked counts as failed for scripts
    }
    void DisableCommands() override {}
    void EnableCommands() override {}
    int RowCount() const override { return rows_; }
    void ClearRows() override { rows_ = 0; }
    void AddRow(const TMessageRow& row) override
    {
        ++rows_;
        if (options_.CountOnly)
            return;
        const std::string from = options_.Raw ? SenderText(row.From) : row.DisplayFrom;
        const std::string subject = options_.Raw ? row.Subject : row.DisplaySubject;
        std::cout << ConsoleText(row.Account) << '\t' << row.Number << '\t' << ConsoleText(from) << '\t'
                  << ConsoleText(subject) << '\t' << SizeText(row.Bytes, ',', '.') << '\t' << ConsoleText(row.UniqueId)
                  << '\t' << WarningNames(row.Warnings) << '\n'
                  << std::flush;
    }
    void ShowBalloonHint(const std::string&, const std::string&, int, int) override {}
    std::string TimeOfDay() const override { return skywren::TimeOfDay(); }

    bool AccountsFileFailed() const { return accountsFileFailed_; }
    int FailedAccounts() const { return failedAccounts_; }

private:
    const TCheckOptions& options_;
    int rows_ = 0;
    bool accountsFileFailed_ = false;
    int failedAccounts_ = 0;
};

}  // namespace

int CheckCommand(const QStringList& args)
{
    const std::optional<TCheckOptions> options = ParseOptions(args);
    if (!options) {
        std::cerr << "usage: skywren-cli check [--count] [--raw] [--timeout SECONDS] [-q]\n";
        return kExitUsage;
    }

    TConsoleView view(*options);
    TNMPOP3 pop3;
    pop3.ReportLevel = 2;
    pop3.TimeOut = options->TimeOut;
    TMailChecker checker(pop3, view);
    checker.CheckMail();
    if (view.AccountsFileFailed())
        return kExitAccountsFile;
    if (options->CountOnly)
        std::cout << view.RowCount() << '\n';
    return view.FailedAccounts() > 0 ? kExitFailed : kExitOk;
}

}  // namespace skywren::cli
