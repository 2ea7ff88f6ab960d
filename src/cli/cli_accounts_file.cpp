/*
 * Loads the accounts file for the command-line commands and reports its failures on standard
 * error. Fail prints the cleaned, prefixed text and hands back the status it was given, so callers
 * can return it in one step; NoSuchAccount and LoadAccountsFile both build on it. LoadAccountsFile
 * reads every slot, reads the stored protection password only after a good read, and turns each
 * read status into either a state or a printed failure with status set. A protected file gives
 * back its slots only when the password typed matches.
 */
#include "cli/cli_accounts_file.h"

#include "cli/cli_commands.h"
#include "cli/cli_console_text.h"
#include "cli/cli_secret_input.h"
#include "platform/convert.h"
#include "platform/translations.h"

#include <QFileInfo>
#include <iostream>

namespace skywren::cli {

int Fail(int status, const std::string& text)
{
    std::cerr << "skywren-cli: " << ConsoleText(text) << '\n';
    return status;
}

std::string AccountsFileText()
{
    return AccountsFileName().toLocal8Bit().toStdString();
}

bool AccountsFileIsThere()
{
    const QFileInfo info(AccountsFileName());
    // exists() follows a link and is false for one that leads nowhere; isSymLink still counts that
    // link as something with the file's name.
    return info.exists() || info.isSymLink();
}

int NoSuchAccount(const std::string& address)
{
    // Tells a missing file apart from a file without this address, so the message names the real
    // cause.
    if (!AccountsFileIsThere())
        return Fail(kExitAccountsFile, Said(QT_TRANSLATE_NOOP("cli", "no accounts file at %1"), {AccountsFileText()}));
    return Fail(
        kExitAccountsFile,
        Said(QT_TRANSLATE_NOOP("cli", "no account with the address %1 in %2 (skywren-cli accounts list shows them)"),
             {address, AccountsFileText()}));
}

std::optional<TAccountsState> LoadAccountsFile(bool mustExist, int& status)
{
    TAccountsState state;
    TAccountsRead read;
    std::string stored;
    try {
        // Any exception from reading the slots or the password becomes a printed failure with
        // kExitAccountsFile.
        read = ReadAllSlots();
        if (read.Status == TAccountsStatus::Ok)
            stored = ReadProtectionPassword();
    } catch (const std::exception& error) {
        status = Fail(kExitAccountsFile, AccountsFileText() + ": " + ShownText(error));
        return std::nullopt;
    }
    switch (read.Status) {
    case TAccountsStatus::CannotOpen:
        // Only a file that is not there at all counts as "no accounts yet"; one that is there
        // but cannot be read must never be replaced by a new one.
        if (AccountsFileIsThere()) {
            status = Fail(kExitAccountsFile, Said(QT_TRANSLATE_NOOP("cli", "cannot read %1"), {AccountsFileText()}));
            return std::nullopt;
        }
        if (mustExist) {
            status =
                Fail(kExitAccountsFile, Said(QT_TRANSLATE_NOOP("cli", "no accounts file at %1"), {AccountsFileText()}));
            return std::nullopt;
        }
        // With mustExist false, a missing file gives Exists false and kSlotCount empty default
        // slots.
        return state;
    case TAccountsStatus::Corrupt:
        status = Fail(kExitAccountsFile, AccountsFileText() + ": " + TrMarked("skywren", kMsgAccountsFileCorrupt));
        return std::nullopt;
    case TAccountsStatus::Ok:
        break;
    }
    state.Exists = true;
    state.Slots = std::move(read.Accounts);
    // An empty stored password means no protection: AccessPassword stays empty and nothing is
    // asked.
    if (!stored.empty()) {
        state.AccessPassword = UnscramblePassword(stored);
        const std::optional<std::string> answer = ReadSecret(Said(QT_TRANSLATE_NOOP("cli", "Enter your password: ")));
        // No answer (nullopt) and an empty answer are both refused with kExitAccessPassword before
        // any comparison.
        if (!answer || answer->empty()) {
            status = Fail(kExitAccessPassword,
                          Said(QT_TRANSLATE_NOOP("cli", "the accounts file is password protected; no password given")));
            return std::nullopt;
        }
        if (*answer != state.AccessPassword) {
            status = Fail(kExitAccessPassword, Said(QT_TRANSLATE_NOOP("cli", "Invalid password")));
            return std::nullopt;
        }
    }
    return state;
}

}  // namespace skywren::cli
