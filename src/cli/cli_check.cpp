// skywren-cli check [--count] [--raw] [--timeout SECONDS] [-q]: the mail check run for scripts
// and status bars. Senders and subjects are shown as a person reads them (decoded, unfolded,
// UTF-8); --raw prints the exact-case header values as received instead. Nothing a server or
// the accounts file sent reaches the terminal with its control characters.

#include "cli/cli_commands.h"
#include "cli/cli_console_text.h"
#include "cli/cli_options.h"
#include "mail/check_run.h"
#include "mail/list_texts.h"
#include "pop3/pop3_client.h"
#include "status/status_state.h"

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

// The check run's view on the command line: rows on standard output as they come, the log on
// standard error.
class TConsoleView : public TCheckRunView {
public:
    explicit TConsoleView(const TCheckOptions& options) : options_(options) {}

    void AddSummaryLine(const std::string& text) override
    {
        if (!options_.Quiet)
            std::cerr << ConsoleText(text).append(1, '\n');  // one write a line: standard error is unbuffered
    }
    void AddRow(const TMessageRow& row) override
    {
        if (options_.CountOnly)
            return;
        const std::string from = options_.Raw ? SenderText(row.From) : row.DisplayFrom;
        const std::string subject = options_.Raw ? row.Subject : row.DisplaySubject;
        std::cout << ConsoleText(row.Account) << '\t' << row.Number << '\t' << ConsoleText(from) << '\t'
                  << ConsoleText(subject) << '\t' << SizeText(row.Bytes, ',', '.') << '\t' << ConsoleText(row.UniqueId)
                  << '\n'
                  << std::flush;
    }

private:
    const TCheckOptions& options_;
};

}  // namespace

void PrintCheckFailures(const TCheckResult& result, bool accounts)
{
    if (result.AccountsFile != TAccountsFileState::Ok)
        std::cerr << "skywren-cli: " << ConsoleText(AccountsFileMessage(result.AccountsFile)) << '\n';
    if (!accounts)
        return;
    for (const TAccountOutcome& account : result.Accounts)
        if (account.Result != TAccountResult::Checked)
            std::cerr << "skywren-cli: " << ConsoleText(account.Address) << ": " << ConsoleText(account.Reason) << '\n';
}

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
    const TCheckResult result = checker.CheckMail();
    // Without the log, the one line that says which account was not checked and why.
    PrintCheckFailures(result, options->Quiet);
    if (options->CountOnly && result.AccountsFile == TAccountsFileState::Ok)
        std::cout << result.Rows.size() << '\n';
    return CheckExitStatus(StatusStateOf(result));
}

}  // namespace skywren::cli
