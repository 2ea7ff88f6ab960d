// skywren-cli diagnose ADDRESS [--timeout SECONDS]: goes the check's way to one account's
// server step by step and says in plain words what worked and what did not, then what to do
// about it. The report goes to standard output, one step a line as soon as it has ended; every
// text from the server or the accounts file is cleaned of control characters first. The
// password is never printed.

#include "cli/cli_accounts_file.h"
#include "cli/cli_commands.h"
#include "cli/cli_console_text.h"
#include "cli/cli_options.h"
#include "diagnose/server_diagnosis.h"
#include "mail/check_run.h"
#include "settings/accounts_file.h"

#include <iostream>
#include <optional>

namespace skywren::cli {

namespace {

constexpr const char* kDiagnoseUsage = "usage: skywren-cli diagnose ADDRESS [--timeout SECONDS]\n";
// Advice is wrapped to this many bytes a line.
constexpr size_t kLineWidth = 78;

struct TDiagnoseOptions {
    std::string Address;
    int32_t TimeOut = kDefaultTimeOut;  // ms
};

std::optional<TDiagnoseOptions> ParseOptions(const QStringList& args)
{
    TDiagnoseOptions options;
    bool haveAddress = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (const TOptionMatch match = TakeTimeOut(args, i, options.TimeOut); match != TOptionMatch::NotThis) {
            if (match == TOptionMatch::Bad)
                return std::nullopt;
        } else if (arg.startsWith(QLatin1Char('-')) || haveAddress || arg.isEmpty()) {
            return std::nullopt;
        } else {
            options.Address = arg.toUtf8().toStdString();
            haveAddress = true;
        }
    }
    if (!haveAddress)
        return std::nullopt;
    return options;
}

// The account with this address, read as the check reads it, after the access password when
// the file has one. On failure the message has been printed and the status is in status.
// unreachable tells that an empty slot above the account keeps the check from it.
std::optional<Account> LoadAccount(const std::string& address, bool& unreachable, int& status)
{
    const std::optional<TAccountsState> read = LoadAccountsFile(true, status);
    if (!read)
        return std::nullopt;
    bool emptySlotAbove = false;
    for (const Account& account : read->Slots) {
        if (account.Address.empty())
            emptySlotAbove = true;
        else if (account.Address == address) {
            unreachable = emptySlotAbove;
            return account;
        }
    }
    status = NoSuchAccount(address);
    return std::nullopt;
}

const char* Mark(TStepOutcome outcome)
{
    switch (outcome) {
    case TStepOutcome::Ok:
        return "ok      ";
    case TStepOutcome::Note:
        return "note    ";
    case TStepOutcome::Warning:
        return "warning ";
    case TStepOutcome::Failed:
        return "FAILED  ";
    }
    return "        ";
}

void PrintStep(const TDiagnosisStep& step)
{
    std::cout << Mark(step.Outcome) << ConsoleText(step.Title) << ": " << ConsoleText(step.Text) << '\n';
    for (const std::string& line : step.Details)
        std::cout << "          " << ConsoleText(line) << '\n';
    std::cout << std::flush;
}

// One paragraph of advice, wrapped at blanks: "  - " before its first line, four blanks
// before the others.
void PrintAdvice(const std::string& paragraph)
{
    std::string_view rest = paragraph;
    const char* lead = "  - ";
    while (!rest.empty()) {
        const size_t room = kLineWidth - 4;
        size_t end = rest.size();
        if (rest.size() > room) {
            end = rest.rfind(' ', room);
            if (end == std::string_view::npos || end == 0)
                end = std::min(rest.find(' '), rest.size());
        }
        std::cout << lead << rest.substr(0, end) << '\n';
        lead = "    ";
        rest.remove_prefix(end);
        while (!rest.empty() && rest.front() == ' ')
            rest.remove_prefix(1);
    }
}

}  // namespace

int DiagnoseCommand(const QStringList& args)
{
    const std::optional<TDiagnoseOptions> options = ParseOptions(args);
    if (!options) {
        std::cerr << UsageText(kDiagnoseUsage);
        return kExitUsage;
    }
    int status = kExitOk;
    bool unreachable = false;
    const std::optional<Account> account = LoadAccount(options->Address, unreachable, status);
    if (!account)
        return status;

    std::cout << Said(QT_TRANSLATE_NOOP("cli", "Diagnosis of %1: user %2 at %3, port %4"),
                      {ConsoleText(account->Address), ConsoleText(account->AccountName), ConsoleText(account->Server),
                       std::to_string(account->Port)})
              << "\n";
    if (unreachable)
        std::cout << Said(QT_TRANSLATE_NOOP("cli", "Note: an empty account slot comes before this account, and the "
                                                   "check stops there: it never reaches this account."))
                  << "\n";
    std::cout << '\n' << std::flush;

    TServerDiagnosis diagnosis(*account, options->TimeOut);
    diagnosis.OnStep = PrintStep;
    const TDiagnosisResult result = diagnosis.Run();

    std::cout << '\n'
              << (result.Failed() ? Said(QT_TRANSLATE_NOOP("cli", "The check of this account fails: see the steps "
                                                                  "marked FAILED."))
                                  : Said(QT_TRANSLATE_NOOP("cli", "Everything the check needs worked.")))
              << "\n";
    if (!result.Advice.empty()) {
        std::cout << "\n" << Said(QT_TRANSLATE_NOOP("cli", "What to do:")) << "\n";
        for (const std::string& advice : result.Advice)
            PrintAdvice(ConsoleText(advice));
    }
    std::cout << std::flush;
    return result.Failed() ? kExitFailed : kExitOk;
}

}  // namespace skywren::cli
