#pragma once
// skywren-cli's commands: each one a function of its own file, all dispatched from main().

#include "platform/translations.h"

#include <QStringList>
#include <initializer_list>
#include <string>
#include <string_view>

namespace skywren {
struct TCheckResult;
struct TStatusState;
}  // namespace skywren

namespace skywren::cli {

// A message of skywren-cli in the user's language, marked with QT_TRANSLATE_NOOP("cli", ...)
// where it is written, with %1 to %9 filled in. Only what people read goes through it: rows,
// JSON and exit statuses stay the same in every language.
inline std::string Said(const char* text, std::initializer_list<std::string_view> values = {})
{
    return TrFilled("cli", text, values);
}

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
int PreviewCommand(const QStringList& args);
int UnsubscribeCommand(const QStringList& args);
// accounts sign-in, dispatched by AccountsCommand.
int SignInCommand(const QStringList& args);

// check's exit status for the state a check left, or the one the window program shows.
int CheckExitStatus(const TStatusState& state);
// Why a check could not read the accounts file, on standard error; nothing when it could.
void PrintAccountsFileFailure(const TCheckResult& result);

}  // namespace skywren::cli
