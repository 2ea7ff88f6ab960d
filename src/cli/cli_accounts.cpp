// skywren-cli accounts list | add | remove | passwords: the account slots of the accounts
// file, edited through the same reader, rules and locked, atomic writer as the settings dialog.
// An account's security (automatic, TLS from the first byte, STLS, none) is kept in the
// settings store beside it (settings/account_security.h), and so is the OAuth 2.0 provider of
// an account that signs in with one (cli_oauth_accounts.h) instead of a password.
//
// A protected file (one with an access password) asks for that password first, as the window
// does at start-up, and keeps it when it is written again. Passwords are read from the
// terminal without echo, or line by line from standard input when that is not a terminal
// (the access password first, then the account's); never from the command line.

#include "cli/cli_accounts_file.h"
#include "cli/cli_commands.h"
#include "cli/cli_console_text.h"
#include "cli/cli_oauth_accounts.h"
#include "cli/cli_options.h"
#include "cli/cli_passwords.h"
#include "cli/cli_secret_input.h"
#include "platform/convert.h"
#include "platform/exception.h"
#include "platform/translations.h"
#include "settings/account_security.h"
#include "settings/accounts_file.h"

#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace skywren::cli {

namespace {

constexpr const char* kUsage =
    "usage: skywren-cli accounts list\n"
    "       skywren-cli accounts add ADDRESS USER SERVER PORT [--keyring | --password-command COMMAND]\n"
    "                                [--security auto|tls|stls|none]\n"
    "       skywren-cli accounts add ADDRESS USER SERVER PORT --oauth microsoft|google|custom|ISSUER-URL\n"
    "                                [--client-id ID] [--client-secret SECRET] [--authorize-url URL]\n"
    "                                [--token-url URL] [--device-url URL] [--scope SCOPE]\n"
    "                                [--security auto|tls|stls|none]\n"
    "       skywren-cli accounts sign-in ADDRESS [--device] [--no-browser]\n"
    "       skywren-cli accounts remove ADDRESS\n"
    "       skywren-cli accounts passwords --to-keyring | --to-file [--yes]\n";

int UsageError()
{
    std::cerr << UsageText(kUsage);
    return kExitUsage;
}

std::string Bytes(const QString& argument)
{
    return argument.toUtf8().toStdString();
}

// One change of the accounts file, made under its lock on the file as it is then: what another
// program wrote since this command read it (while a password was typed, say) is kept. The
// access password asked for must still be the file's. change says why it cannot be made (with
// its exit status in status), or nothing.
int SaveChange(const TAccountsState& asked,
               const std::function<std::optional<std::string>(TAccountsContents&, int& status)>& change)
{
    int status = kExitOk;
    std::optional<std::string> why;
    const TChangeResult result = ChangeAccountsFile([&](TAccountsStatus read, TAccountsContents& contents) {
        if (read == TAccountsStatus::Corrupt) {
            status = kExitAccountsFile;
            why = AccountsFileText() + ": " + TrMarked("skywren", kMsgAccountsFileCorrupt);
            return false;
        }
        if (read == TAccountsStatus::CannotOpen && (asked.Exists || AccountsFileIsThere())) {
            status = kExitAccountsFile;
            why = Said(QT_TRANSLATE_NOOP("cli", "cannot read %1"), {AccountsFileText()});
            return false;
        }
        if (contents.AccessPassword != asked.AccessPassword) {
            status = kExitAccessPassword;
            why = Said(QT_TRANSLATE_NOOP("cli", "the access password of %1 was changed meanwhile; nothing was changed"),
                       {AccountsFileText()});
            return false;
        }
        why = change(contents, status);
        return !why;
    });
    if (why)
        return Fail(status, *why);
    if (result == TChangeResult::CannotWrite)
        return Fail(kExitAccountsFile, TrMarked("skywren", kMsgWriteError) + " (" + AccountsFileText() + ")");
    return kExitOk;
}

int List(const QStringList& args)
{
    if (!args.isEmpty())
        return UsageError();
    int status = kExitOk;
    const std::optional<TAccountsState> state = LoadAccountsFile(false, status);
    if (!state)
        return status;
    if (!state->Exists) {
        std::cerr << "skywren-cli: "
                  << ConsoleText(Said(QT_TRANSLATE_NOOP("cli", "no accounts file at %1"), {AccountsFileText()}))
                  << '\n';
        return kExitOk;
    }
    size_t firstEmpty = 0;  // 1-based; 0 while none was seen
    bool unreachable = false;
    for (size_t slot = 1; slot <= kSlotCount; ++slot) {
        const Account& account = state->Slots[slot - 1];
        if (account.Address.empty()) {
            if (firstEmpty == 0)
                firstEmpty = slot;
            continue;
        }
        unreachable = unreachable || firstEmpty != 0;
        // Tabs and line ends would break the one-line format, escape sequences the terminal.
        std::cout << slot << '\t' << ConsoleText(account.Address) << '\t' << ConsoleText(account.AccountName) << '\t'
                  << ConsoleText(account.Server) << '\t' << account.Port << '\t'
                  << SecurityWord(TAccountSecurity::Read(account.Address)) << '\n';
    }
    if (unreachable)
        std::cerr << "skywren-cli: "
                  << Said(
                         QT_TRANSLATE_NOOP(
                             "cli", "slot %1 is empty: the check stops there and does not reach the accounts below it"),
                         {std::to_string(firstEmpty)})
                  << '\n';
    return kExitOk;
}

// The first slot with this address, or kSlotCount.
size_t SlotOf(const std::vector<Account>& held, const std::string& address)
{
    for (size_t slot = 0; slot < kSlotCount; ++slot)
        if (held[slot].Address == address)
            return slot;
    return kSlotCount;
}

// Why the account cannot go into these slots (address taken, no free slot), or nothing; the
// free slot in freeSlot.
std::optional<std::string> PlaceFor(const std::vector<Account>& held, const std::string& address, size_t& freeSlot)
{
    if (const size_t taken = SlotOf(held, address); taken != kSlotCount)
        return Said(QT_TRANSLATE_NOOP("cli", "an account with the address %1 exists already (slot %2)"),
                    {address, std::to_string(taken + 1)});
    for (freeSlot = 0; freeSlot < kSlotCount; ++freeSlot)
        if (held[freeSlot].Address.empty())
            return std::nullopt;
    return Said(QT_TRANSLATE_NOOP("cli", "all ten account slots are in use; remove one first"));
}

// The options of add, which may stand anywhere among its four arguments.
struct TAddOptions {
    QStringList Arguments;
    bool Keyring = false;
    std::optional<std::string> Command;
    std::optional<std::string> Security;  // the word given with --security
    TOAuthOptions OAuth;
};

std::optional<TAddOptions> AddOptions(const QStringList& args)
{
    TAddOptions options;
    // The options that take a value, as "--name VALUE" or "--name=VALUE", each at most once.
    const std::pair<const char*, std::optional<std::string>*> valued[] = {
        {"--password-command", &options.Command},
        {"--security", &options.Security},
        {"--oauth", &options.OAuth.Provider},
        {"--client-id", &options.OAuth.ClientId},
        {"--client-secret", &options.OAuth.ClientSecret},
        {"--authorize-url", &options.OAuth.AuthorizeUrl},
        {"--token-url", &options.OAuth.TokenUrl},
        {"--device-url", &options.OAuth.DeviceUrl},
        {"--scope", &options.OAuth.Scope}};
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--keyring")) {
            options.Keyring = true;
            continue;
        }
        bool taken = false;
        for (const auto& [name, value] : valued) {
            const QString option = QLatin1String(name);
            if (arg != option && !arg.startsWith(option + '='))
                continue;
            if (value->has_value())
                return std::nullopt;  // given twice
            if (arg == option) {
                if (++i == args.size())
                    return std::nullopt;
                *value = Bytes(args[i]);
            } else {
                *value = Bytes(arg.mid(option.size() + 1));
            }
            taken = true;
            break;
        }
        if (!taken)
            options.Arguments << arg;
    }
    if (options.Arguments.size() != 4 || (options.Keyring && options.Command))
        return std::nullopt;
    // An OAuth account has no password; the overrides belong to an OAuth account.
    if (options.OAuth.Provider ? options.Keyring || options.Command : options.OAuth.AnyOverride())
        return std::nullopt;
    return options;
}

int Add(const QStringList& allArgs)
{
    const std::optional<TAddOptions> options = AddOptions(allArgs);
    if (!options)
        return UsageError();
    if (options->Command && options->Command->empty())
        return Fail(kExitUsage, Said(QT_TRANSLATE_NOOP("cli", "the password command is empty")));
    const QStringList& args = options->Arguments;
    TSecurityMode security = TSecurityMode::Automatic;
    if (options->Security) {
        const auto choice = SecurityFromWord(*options->Security);
        if (!choice)
            return Fail(kExitUsage, Said(QT_TRANSLATE_NOOP("cli", "--security takes auto, tls, stls or none, not %1"),
                                         {ConsoleText(*options->Security)}));
        security = *choice;
    }
    Account account{Bytes(args[0]), Bytes(args[1]), {}, Bytes(args[2]), 0};
    // The same rules as the settings dialog's Save, the port first as typed.
    if (!TryStrToInt(Bytes(args[3]), account.Port))
        return Fail(kExitUsage, TrMarked("skywren", kMsgPortRange));
    if (const auto problem = AccountProblem(account, false))
        return Fail(kExitUsage, problem->Text);
    std::optional<oauth::TOAuthSettings> oauthSettings;
    if (options->OAuth.Provider) {
        oauthSettings.emplace();
        if (const auto problem = OAuthSettingsOf(options->OAuth, *oauthSettings))
            return Fail(kExitUsage, *problem);
    }

    int status = kExitOk;
    const std::optional<TAccountsState> state = LoadAccountsFile(false, status);
    if (!state)
        return status;
    size_t freeSlot = kSlotCount;
    if (const auto why = PlaceFor(state->Slots, account.Address, freeSlot))
        return Fail(kExitAccountsFile, *why);

    if (!options->Command && !oauthSettings) {
        const std::optional<std::string> password =
            ReadSecret(Said(QT_TRANSLATE_NOOP("cli", "Password for %1: "), {account.Address}));
        if (!password)
            return Fail(kExitUsage, Said(QT_TRANSLATE_NOOP("cli", "no password given")));
        account.Password = *password;
        if (const auto problem = AccountProblem(account, true))
            return Fail(kExitUsage, problem->Text);
    }
    if (!oauthSettings) {
        if (const int kept = KeepPasswordOutsideTheFile(account, options->Keyring, options->Command.value_or(""));
            kept != kExitOk)
            return kept;
    }

    const int saved =
        SaveChange(*state, [&account](TAccountsContents& contents, int& why) -> std::optional<std::string> {
            size_t slot = kSlotCount;
            if (auto taken = PlaceFor(contents.Slots, account.Address, slot)) {
                why = kExitAccountsFile;
                return taken;
            }
            contents.Slots[slot] = account;
            return std::nullopt;
        });
    if (saved != kExitOk)
        return saved;
    // Also "auto": a choice left from an earlier account of this address must not apply.
    try {
        TAccountSecurity::Write(account.Address, security);
    } catch (const Exception& error) {
        return Fail(
            kExitAccountsFile,
            Said(QT_TRANSLATE_NOOP("cli",
                                   "the account was added, but its security could not be stored (%1): it is automatic"),
                 {error.what()}));
    }
    if (const int kept = KeepOAuthSettings(account.Address, oauthSettings); kept != kExitOk)
        return kept;
    if (oauthSettings)
        std::cerr << "skywren-cli: "
                  << Said(QT_TRANSLATE_NOOP(
                              "cli",
                              "now sign in: skywren-cli accounts sign-in %1 (or Sign in... in the window's Settings)"),
                          {ConsoleText(account.Address)})
                  << '\n';
    return kExitOk;
}

int Remove(const QStringList& args)
{
    if (args.size() != 1)
        return UsageError();
    const std::string address = Bytes(args[0]);
    if (address.empty())
        return Fail(kExitUsage, Said(QT_TRANSLATE_NOOP("cli", "the address is empty")));
    int status = kExitOk;
    const std::optional<TAccountsState> state = LoadAccountsFile(true, status);
    if (!state)
        return status;
    if (SlotOf(state->Slots, address) == kSlotCount)
        return NoSuchAccount(address);
    Account removed;
    std::vector<Account> remaining;
    status = SaveChange(*state, [&](TAccountsContents& contents, int& why) -> std::optional<std::string> {
        // The first slot with this address, as the message actions find it.
        const size_t slot = SlotOf(contents.Slots, address);
        if (slot == kSlotCount) {
            why = kExitAccountsFile;
            return Said(QT_TRANSLATE_NOOP("cli", "no account with the address %1 in %2"),
                        {address, AccountsFileText()});
        }
        // The slots below move up one, so that the check, which stops at the first empty
        // slot, still reaches them.
        removed = contents.Slots[slot];
        contents.Slots.erase(contents.Slots.begin() + static_cast<std::ptrdiff_t>(slot));
        contents.Slots.emplace_back();
        remaining = contents.Slots;
        return std::nullopt;
    });
    if (status != kExitOk)
        return status;
    ForgetOAuthOfAccount(removed, remaining);
    ForgetPasswordOutsideTheFile(removed, remaining);
    try {
        TAccountSecurity::Forget(address);
    } catch (const Exception&) {
        // The account is gone; a choice left in the store is replaced when the address is added again.
    }
    return kExitOk;
}

}  // namespace

int AccountsCommand(const QStringList& args)
{
    if (args.isEmpty())
        return UsageError();
    const QString sub = args[0];
    if (sub == QLatin1String("list"))
        return List(args.mid(1));
    if (sub == QLatin1String("add"))
        return Add(args.mid(1));
    if (sub == QLatin1String("remove"))
        return Remove(args.mid(1));
    if (sub == QLatin1String("passwords"))
        return PasswordsCommand(args.mid(1));
    if (sub == QLatin1String("sign-in"))
        return SignInCommand(args.mid(1));
    return UsageError();
}

}  // namespace skywren::cli
