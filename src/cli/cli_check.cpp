// skywren-cli check [--count | --format tsv|json] [--raw] [--timeout SECONDS] [-q | -v]: the
// mail check run for scripts and status bars. Senders and subjects are shown as a person reads
// them (decoded, unfolded, UTF-8); --raw prints the exact-case header values as received
// instead. Nothing a server or the accounts file sent reaches the terminal with its control
// characters. Standard error gets one line per account (-q: only the failed ones; -v: the
// run's whole log).

#include "cli/cli_commands.h"
#include "cli/cli_console_text.h"
#include "cli/cli_options.h"
#include "mail/check_run.h"
#include "mail/list_texts.h"
#include "mail/sender_warnings.h"
#include "platform/text.h"
#include "pop3/pop3_client.h"
#include "status/status_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <iostream>
#include <optional>

namespace skywren::cli {

namespace {

constexpr const char* kCheckUsage =
    "usage: skywren-cli check [--count | --format tsv|json] [--raw] [--timeout SECONDS] [-q | -v]\n";

// How much of the run goes to standard error.
enum class TLogLevel {
    Errors,    // -q: the accounts that failed
    Accounts,  // one line per account
    Whole,     // -v: the run's whole log
};

struct TCheckOptions {
    bool CountOnly = false;
    bool Json = false;
    bool Raw = false;
    TLogLevel Log = TLogLevel::Accounts;
    int32_t TimeOut = kDefaultTimeOut;  // ms
};

std::optional<TCheckOptions> ParseOptions(const QStringList& args)
{
    TCheckOptions options;
    bool quiet = false;
    bool verbose = false;
    bool format = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--count")) {
            options.CountOnly = true;
        } else if (arg == QLatin1String("--raw")) {
            options.Raw = true;
        } else if (arg == QLatin1String("-q") || arg == QLatin1String("--quiet")) {
            quiet = true;
        } else if (arg == QLatin1String("-v") || arg == QLatin1String("--verbose")) {
            verbose = true;
        } else if (arg == QLatin1String("--format") || arg.startsWith(QLatin1String("--format="))) {
            const bool joined = arg.size() > 8;
            if (!joined && ++i >= args.size())
                return std::nullopt;
            const QString name = joined ? arg.mid(9) : args[i];
            if (name != QLatin1String("json") && name != QLatin1String("tsv")) {
                std::cerr << "skywren-cli: " << Said(QT_TRANSLATE_NOOP("cli", "--format takes tsv or json")) << '\n';
                return std::nullopt;
            }
            format = true;
            options.Json = name == QLatin1String("json");
        } else if (TakeTimeOut(args, i, options.TimeOut) != TOptionMatch::Taken) {
            return std::nullopt;
        }
    }
    if (quiet && verbose) {
        std::cerr << "skywren-cli: " << Said(QT_TRANSLATE_NOOP("cli", "-q and -v do not go together")) << '\n';
        return std::nullopt;
    }
    if (options.CountOnly && format) {
        std::cerr << "skywren-cli: " << Said(QT_TRANSLATE_NOOP("cli", "--count and --format do not go together"))
                  << '\n';
        return std::nullopt;
    }
    options.Log = quiet ? TLogLevel::Errors : verbose ? TLogLevel::Whole : TLogLevel::Accounts;
    return options;
}

// One message as a JSON object; texts as a person reads them (or as sent, with --raw).
QJsonObject JsonRow(const TMessageRow& row, bool raw)
{
    QJsonArray warnings;
    for (const TSenderWarning& warning : row.Warnings)
        warnings.append(QString::fromStdString(warning.Name));
    return QJsonObject{
        {"account", ToDisplay(row.Account)},
        {"number", row.Number},
        {"from", ToDisplay(raw ? SenderText(row.From) : row.DisplayFrom)},
        {"subject", ToDisplay(raw ? row.Subject : row.DisplaySubject)},
        {"size", static_cast<qint64>(row.Bytes)},
        {"uid", ToDisplay(row.UniqueId)},
        {"warnings", warnings},
    };
}

// The check run's view on the command line: rows on standard output as they come, the log or
// a line per account on standard error.
class TConsoleView : public TCheckRunView {
public:
    explicit TConsoleView(const TCheckOptions& options) : options_(options) {}

    void AddSummaryLine(const std::string& text) override
    {
        if (options_.Log == TLogLevel::Whole)
            std::cerr << ConsoleText(text).append(1, '\n');  // one write a line: standard error is unbuffered
    }
    void AccountDone(const TAccountOutcome& account) override
    {
        std::cout.flush();  // the account's last rows before its line on standard error
        if (account.Result != TAccountResult::Checked) {
            // Without the log, the one line that says which account was not checked and why.
            if (options_.Log != TLogLevel::Whole) {
                std::string line = "skywren-cli: " + account.Address + ": " + account.ReasonShown();
                if (account.Result == TAccountResult::NeedsSignIn)
                    line += " (skywren-cli accounts sign-in " + account.Address + ")";
                std::cerr << ConsoleText(line).append(1, '\n');
            }
        } else if (options_.Log == TLogLevel::Accounts) {
            const int messages = account.Messages;
            const std::string count =
                messages == 0 ? Said(QT_TRANSLATE_NOOP("cli", "checked, no messages"))
                              : TrFilled("cli", QT_TRANSLATE_N_NOOP("cli", "checked, %n message(s)"), {}, messages);
            std::cerr << ConsoleText(account.Address + ": " + count).append(1, '\n');
        }
    }
    void AddRow(const TMessageRow& row) override
    {
        if (options_.Json)
            json_.append(JsonRow(row, options_.Raw));
        if (options_.CountOnly || options_.Json)
            return;
        const std::string from = options_.Raw ? SenderText(row.From) : row.DisplayFrom;
        const std::string subject = options_.Raw ? row.Subject : row.DisplaySubject;
        std::cout << ConsoleText(row.Account) << '\t' << row.Number << '\t' << ConsoleText(from) << '\t'
                  << ConsoleText(subject) << '\t' << SizeText(row.Bytes, ',', '.') << '\t' << ConsoleText(row.UniqueId)
                  << '\t' << WarningNames(row.Warnings) << '\n';
        // A reader sees the rows as they come, without a write for each of many thousand rows.
        const auto now = std::chrono::steady_clock::now();
        if (now - lastFlush_ >= kFlushEvery) {
            std::cout.flush();
            lastFlush_ = now;
        }
    }

    const QJsonArray& Json() const { return json_; }

private:
    static constexpr std::chrono::milliseconds kFlushEvery{100};
    const TCheckOptions& options_;
    QJsonArray json_;
    std::chrono::steady_clock::time_point lastFlush_;  // the epoch: the first row goes out at once
};

}  // namespace

void PrintAccountsFileFailure(const TCheckResult& result)
{
    if (result.AccountsFile != TAccountsFileState::Ok)
        std::cerr << ConsoleLines(AccountsFileMessage(result.AccountsFile), "skywren-cli: ");
}

int CheckCommand(const QStringList& args)
{
    const std::optional<TCheckOptions> options = ParseOptions(args);
    if (!options) {
        std::cerr << UsageText(kCheckUsage);
        return kExitUsage;
    }

    TConsoleView view(*options);
    TNMPOP3 pop3;
    pop3.ReportLevel = 2;
    pop3.TimeOut = options->TimeOut;
    TMailChecker checker(pop3, view);
    TCheckResult result = checker.CheckMail();
    PrintAccountsFileFailure(result);
    if (result.AccountsFile == TAccountsFileState::Ok) {
        if (options->CountOnly)
            std::cout << result.Rows.size() << '\n';
        if (options->Json)
            std::cout << QJsonDocument(view.Json()).toJson(QJsonDocument::Compact).toStdString() << '\n';
    }
    return CheckExitStatus(StatusStateOf(std::move(result)));
}

}  // namespace skywren::cli
