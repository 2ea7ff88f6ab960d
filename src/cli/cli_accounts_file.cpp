#include "cli/cli_accounts_file.h"

#include "cli/cli_commands.h"
#include "cli/cli_console_text.h"
#include "cli/cli_secret_input.h"
#include "platform/convert.h"

#include <QFileInfo>
#include <iostream>

namespace skywren::cli {

int Fail(int status, const std::string& text)
{
    std::cerr << "skywren-cli: " << ConsoleText(text) << '\n';
    return status;
}

std::optional<TAccountsState> LoadAccountsFile(bool mustExist, int& status)
{
    TAccountsState state;
    TAccountsRead read;
    std::string stored;
    try {
        read = ReadAllSlots();
        if (read.Status == TAccountsStatus::Ok)
            stored = ReadProtectionPassword();
    } catch (const std::exception& error) {
        status = Fail(kExitAccountsFile, std::string(kAccountsFileName) + ": " + error.what());
        return std::nullopt;
    }
    switch (read.Status) {
    case TAccountsStatus::CannotOpen:
        // Only a file that is not there at all counts as "no accounts yet"; one that is there
        // but cannot be read must never be replaced by a new one.
        if (QFileInfo(kAccountsFileName).exists() || QFileInfo(kAccountsFileName).isSymLink()) {
            status = Fail(kExitAccountsFile, std::string("cannot read ") + kAccountsFileName);
            return std::nullopt;
        }
        if (mustExist) {
            status =
                Fail(kExitAccountsFile, std::string("no accounts file (") + kAccountsFileName + ") in this folder");
            return std::nullopt;
        }
        return state;
    case TAccountsStatus::Corrupt:
        status = Fail(kExitAccountsFile, kMsgAccountsFileCorrupt);
        return std::nullopt;
    case TAccountsStatus::Ok:
        break;
    }
    state.Exists = true;
    state.Slots = std::move(read.Accounts);
    if (!stored.empty()) {
        state.AccessPassword = UnscramblePassword(stored);
        const std::optional<std::string> answer = ReadSecret("Enter your password: ");
        if (!answer || answer->empty()) {
            status = Fail(kExitAccessPassword, "the accounts file is password protected; no password given");
            return std::nullopt;
        }
        if (*answer != state.AccessPassword) {
            status = Fail(kExitAccessPassword, "Invalid password");
            return std::nullopt;
        }
    }
    return state;
}

}  // namespace skywren::cli
