#pragma once
// skywren-cli's commands: each one a function of its own file, all dispatched from main().

#include <QStringList>

namespace skywren {
struct TCheckResult;
struct TStatusState;
}  // namespace skywren

namespace skywren::cli {

// Exit statuses shared by every command.
enum ExitStatus : int {
    kExitOk = 0,
    kExitAccountsFile = 1,  // the accounts file is missing, damaged, or lacks the account
    kExitUsage = 2,
    kExitFailed = 3,          // at least one account could not be checked (server, connection, time-out)
    kExitAccessPassword = 4,  // the accounts file's access password was not given or is wrong
};

// Each command takes its own arguments (after the command's name) and returns the exit status.
int CheckCommand(const QStringList& args);
int AccountsCommand(const QStringList& args);
int FetchCommand(const QStringList& args);
int DeleteCommand(const QStringList& args);
int StatusCommand(const QStringList& args);
int DiagnoseCommand(const QStringList& args);

// check's exit status for the state a check left, or the one the window program shows.
int CheckExitStatus(const TStatusState& state);
// What a check could not do, on standard error: the accounts file it could not read, and with
// `accounts` one line for each account it did not check, with the reason.
void PrintCheckFailures(const TCheckResult& result, bool accounts);

}  // namespace skywren::cli
