// skywren-cli accounts passwords --to-keyring | --to-file [--yes].
//
// --to-keyring stores the password of every account whose password is in the accounts file in
// the desktop's keyring, then writes the file with those fields empty. --to-file asks first
// (or takes --yes): the passwords become readable in the file again. It takes every password
// the keyring holds for an account with an empty field, writes the file, and only then has the
// keyring forget them. A step that fails leaves the file as it was; no password is lost on the
// way. Both remember the choice, as the Settings box does. The keyring is never asked to show
// its unlock prompt: a locked keyring fails the move at once.

#include "cli/cli_passwords.h"

#include "cli/cli_accounts_file.h"
#include "cli/cli_commands.h"
#include "cli/cli_options.h"
#include "platform/text.h"
#include "platform/translations.h"
#include "secrets/account_password.h"

#include <algorithm>
#include <iostream>
#include <unistd.h>

namespace skywren::cli {

namespace {

constexpr const char* kUsage = "usage: skywren-cli accounts passwords --to-keyring | --to-file [--yes]\n";

// Asks on standard error (on a terminal) and reads one line of standard input; yes for "y" or "yes".
bool Agreed(const std::string& question)
{
    if (isatty(STDIN_FILENO))
        std::cerr << question << " [y/N] " << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer))
        return false;
    while (!answer.empty() && (answer.back() == '\r' || answer.back() == ' '))
        answer.pop_back();
    return SameAsciiText(answer, "y") || SameAsciiText(answer, "yes");
}

bool SameAccount(const Account& one, const Account& other)
{
    return one.Address == other.Address && one.AccountName == other.AccountName && one.Password == other.Password &&
           one.Server == other.Server && one.Port == other.Port;
}

// Writes the moved passwords under the file's lock, only onto the file as it was read: when
// another program changed it meanwhile, nothing is written (the keyring holds copies at most).
int Write(const TAccountsState& asRead, const std::vector<Account>& moved)
{
    int status = kExitOk;
    std::optional<std::string> why;
    const TChangeResult result = ChangeAccountsFile([&](TAccountsStatus read, TAccountsContents& contents) {
        bool same = read == TAccountsStatus::Ok && contents.AccessPassword == asRead.AccessPassword;
        for (size_t slot = 0; same && slot < kSlotCount; ++slot)
            same = SameAccount(contents.Slots[slot], asRead.Slots[slot]);
        if (!same) {
            status = kExitAccountsFile;
            why = Said(QT_TRANSLATE_NOOP("cli", "%1 was changed meanwhile; nothing was moved"), {AccountsFileText()});
            return false;
        }
        contents.Slots = moved;
        return true;
    });
    if (why)
        return Fail(status, *why);
    if (result == TChangeResult::CannotWrite)
        return Fail(kExitAccountsFile, TrMarked("skywren", kMsgWriteError) + " (" + AccountsFileText() + ")");
    return kExitOk;
}

int ToKeyring(const TAccountsState& state)
{
    size_t count = 0;
    for (const Account& account : state.Slots)
        count += !account.Address.empty() && !account.Password.empty();
    std::vector<Account> moved = state.Slots;
    TSecretService keyring(TUnlockPolicy::Refuse);
    try {
        PutPasswordsIntoKeyring(keyring, moved);
    } catch (const ESecretError& error) {
        return Fail(kExitFailed, Said(QT_TRANSLATE_NOOP("cli", "nothing moved: %1"), {error.what()}));
    }
    if (const int status = Write(state, moved); status != kExitOk)
        return status;
    ChooseKeyringPasswords(true);
    std::cout << TrFilled("cli", QT_TRANSLATE_N_NOOP("cli", "%n password(s) moved into the desktop's keyring"), {},
                          static_cast<int>(count))
              << '\n';
    return kExitOk;
}

int ToFile(const TAccountsState& state, bool yes)
{
    if (!yes && !Agreed(kMoveToFileQuestion))
        return Fail(kExitFailed,
                    Said(QT_TRANSLATE_NOOP("cli", "nothing moved: the passwords stay in the desktop's keyring")));
    std::vector<Account> moved = state.Slots;
    TSecretService keyring(TUnlockPolicy::Refuse);
    std::vector<TSecretAttributes> taken;
    try {
        taken = TakePasswordsFromKeyring(keyring, moved);
    } catch (const std::exception& error) {
        return Fail(kExitFailed, Said(QT_TRANSLATE_NOOP("cli", "nothing moved: %1"), {error.what()}));
    }
    if (const int status = Write(state, moved); status != kExitOk)
        return status;
    ChooseKeyringPasswords(false);
    if (const std::optional<std::string> failure = ForgetKeyringPasswords(keyring, taken))
        Fail(kExitOk, Said(QT_TRANSLATE_NOOP("cli", "the keyring still holds the passwords as well: %1"), {*failure}));
    std::cout << TrFilled("cli", QT_TRANSLATE_N_NOOP("cli", "%n password(s) moved into the accounts file"), {},
                          static_cast<int>(taken.size()))
              << '\n';
    return kExitOk;
}

}  // namespace

int KeepPasswordOutsideTheFile(Account& account, bool keyring, const std::string& command)
{
    try {
        WritePasswordCommand(account.Address, command);
        if (!command.empty() || !(keyring || KeyringPasswordsChosen()))
            return kExitOk;
    } catch (const ERegistryException& error) {
        return Fail(kExitAccountsFile, Said(QT_TRANSLATE_NOOP("cli", "the settings store: %1"), {ShownText(error)}));
    }
    try {
        TSecretService service(TUnlockPolicy::Refuse);
        StoreAccountPassword(service, account);
    } catch (const ESecretError& error) {
        return Fail(kExitFailed,
                    Said(QT_TRANSLATE_NOOP("cli", "the password cannot be kept in the desktop's keyring: %1"),
                         {ShownText(error)}));
    }
    account.Password.clear();
    return kExitOk;
}

void ForgetPasswordOutsideTheFile(const Account& removed, const std::vector<Account>& remaining)
{
    const auto any = [&remaining](const auto& test) { return std::any_of(remaining.begin(), remaining.end(), test); };
    std::string command;
    try {
        command = ReadPasswordCommand(removed.Address);
        if (!any([&](const Account& account) { return account.Address == removed.Address; }))
            ForgetAccountPasswordSettings(removed.Address);
    } catch (const ERegistryException& error) {
        Fail(kExitOk, Said(QT_TRANSLATE_NOOP("cli", "the settings store: %1"), {ShownText(error)}));
    }
    if (!removed.Password.empty() || !command.empty())
        return;
    // An account of the same server, port and user logs in with the same item.
    const TSecretAttributes item = AccountSecretAttributes(removed);
    if (any([&](const Account& account) {
            return !account.Address.empty() && account.Password.empty() && AccountSecretAttributes(account) == item;
        }))
        return;
    try {
        TSecretService service(TUnlockPolicy::Refuse);
        service.Remove(item);
    } catch (const ESecretError& error) {
        Fail(kExitOk, Said(QT_TRANSLATE_NOOP("cli", "the desktop's keyring may still hold the password of %1: %2"),
                           {removed.Address, ShownText(error)}));
    }
}

int PasswordsCommand(const QStringList& args)
{
    bool toKeyring = false;
    bool toFile = false;
    bool yes = false;
    for (const QString& arg : args) {
        if (arg == QLatin1String("--to-keyring"))
            toKeyring = true;
        else if (arg == QLatin1String("--to-file"))
            toFile = true;
        else if (arg == QLatin1String("--yes") || arg == QLatin1String("-y"))
            yes = true;
        else
            return std::cerr << UsageText(kUsage), kExitUsage;
    }
    if (toKeyring == toFile)
        return std::cerr << UsageText(kUsage), kExitUsage;

    int status = kExitOk;
    const std::optional<TAccountsState> state = LoadAccountsFile(true, status);
    if (!state)
        return status;
    try {
        return toKeyring ? ToKeyring(*state) : ToFile(*state, yes);
    } catch (const ERegistryException& error) {
        return Fail(kExitAccountsFile, Said(QT_TRANSLATE_NOOP("cli", "the settings store: %1"), {ShownText(error)}));
    }
}

}  // namespace skywren::cli
