// skywren-cli accounts list | add ADDRESS USER SERVER PORT | remove ADDRESS: the account
// slots of the accounts file in the working folder, edited through the same reader and the
// same atomic writer as the settings dialog.
//
// A protected file (one with an access password) asks for that password first, as the window
// does at start-up, and keeps it when it is written again. Passwords are read from the
// terminal without echo, or line by line from standard input when that is not a terminal
// (the access password first, then the account's); never from the command line.

#include "cli/cli_accounts_file.h"
#include "cli/cli_commands.h"
#include "cli/cli_secret_input.h"
#include "platform/convert.h"
#include "settings/accounts_file.h"

#include <array>
#include <iostream>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace skywren::cli {

namespace {

constexpr const char* kUsage = "usage: skywren-cli accounts list\n"
                               "       skywren-cli accounts add ADDRESS USER SERVER PORT\n"
                               "       skywren-cli accounts remove ADDRESS\n";

int UsageError()
{
    std::cerr << kUsage;
    return kExitUsage;
}

std::string Bytes(const QString& argument)
{
    return argument.toUtf8().toStdString();
}

// A field as the list prints it: tabs and line ends would break the one-line format.
std::string Clean(std::string text)
{
    for (auto& c : text)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    return text;
}

bool HasControlCharacter(const std::string& text)
{
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

// Why a text typed for a field cannot be stored, or nothing when it can. The file would cut
// a longer text silently, and a cut password or server name could never work.
std::optional<std::string> FieldError(const char* field, const std::string& text, size_t room)
{
    if (text.empty())
        return std::string("the ") + field + " is empty";
    if (text.size() > room)
        return std::string("the ") + field + " is longer than " + std::to_string(room) + " bytes";
    if (HasControlCharacter(text))
        return std::string("the ") + field + " holds a control character";
    return std::nullopt;
}

// Writes all ten slots and the access password through the settings dialog's writer.
int Save(const TAccountsState& state)
{
    std::array<TSlotTexts, kSlotCount> rows;
    for (size_t slot = 0; slot < kSlotCount; ++slot) {
        const Account& account = state.Slots[slot];
        rows[slot] = {account.Address, account.AccountName, account.Password, account.Server,
                      std::to_string(account.Port)};
    }
    const TWriteResult result = WriteAccountsFile(rows, state.AccessPassword);
    if (result.Result == TWriteResult::CannotWrite)
        return Fail(kExitAccountsFile, kMsgWriteError);
    if (result.Result == TWriteResult::BadPort)
        return Fail(kExitAccountsFile, kMsgPortError + std::to_string(result.Slot));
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
        std::cerr << "skywren-cli: no accounts file (" << kAccountsFileName << ") in this folder\n";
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
        std::cout << slot << '\t' << Clean(account.Address) << '\t' << Clean(account.AccountName) << '\t'
                  << Clean(account.Server) << '\t' << account.Port << '\n';
    }
    if (unreachable)
        std::cerr << "skywren-cli: slot " << firstEmpty
                  << " is empty: the check stops there and does not reach the accounts below it\n";
    return kExitOk;
}

int Add(const QStringList& args)
{
    if (args.size() != 4)
        return UsageError();
    Account account{Bytes(args[0]), Bytes(args[1]), {}, Bytes(args[2]), 0};
    for (const auto& [field, text, room] :
         {std::tuple{"address", &account.Address, kAddressRoom},
          std::tuple{"user name", &account.AccountName, kTextRoom}, std::tuple{"server", &account.Server, kTextRoom}}) {
        if (const auto why = FieldError(field, *text, room))
            return Fail(kExitUsage, *why);
    }
    if (account.Server.find(' ') != std::string::npos)
        return Fail(kExitUsage, "the server holds a space");
    if (!TryStrToInt(Bytes(args[3]), account.Port) || account.Port < 1 || account.Port > 65535)
        return Fail(kExitUsage, "the port must be a number from 1 to 65535");

    int status = kExitOk;
    std::optional<TAccountsState> state = LoadAccountsFile(false, status);
    if (!state)
        return status;
    size_t freeSlot = kSlotCount;
    for (size_t slot = 0; slot < kSlotCount; ++slot) {
        const std::string& address = state->Slots[slot].Address;
        if (address == account.Address)
            return Fail(kExitAccountsFile, "an account with the address " + account.Address + " exists already (slot " +
                                               std::to_string(slot + 1) + ")");
        if (address.empty() && freeSlot == kSlotCount)
            freeSlot = slot;
    }
    if (freeSlot == kSlotCount)
        return Fail(kExitAccountsFile, "all ten account slots are in use; remove one first");

    const std::optional<std::string> password = ReadSecret("Password for " + account.Address + ": ");
    if (!password)
        return Fail(kExitUsage, "no password given");
    if (password->empty())
        return Fail(kExitUsage, "the password is empty");
    if (password->size() > kTextRoom)
        return Fail(kExitUsage, "the password is longer than " + std::to_string(kTextRoom) + " bytes");
    if (password->find('\0') != std::string::npos)
        return Fail(kExitUsage, "the password holds a NUL byte");
    account.Password = *password;

    state->Slots[freeSlot] = std::move(account);
    return Save(*state);
}

int Remove(const QStringList& args)
{
    if (args.size() != 1)
        return UsageError();
    const std::string address = Bytes(args[0]);
    if (address.empty())
        return Fail(kExitUsage, "the address is empty");
    int status = kExitOk;
    std::optional<TAccountsState> state = LoadAccountsFile(true, status);
    if (!state)
        return status;
    // The first slot with this address, as the message actions find it.
    for (size_t slot = 0; slot < kSlotCount; ++slot) {
        if (state->Slots[slot].Address != address)
            continue;
        // The slots below move up one, so that the check, which stops at the first empty
        // slot, still reaches them.
        state->Slots.erase(state->Slots.begin() + static_cast<std::ptrdiff_t>(slot));
        state->Slots.emplace_back();
        return Save(*state);
    }
    return Fail(kExitAccountsFile, "no account with the address " + address);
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
    if (sub == QLatin1String("sign-in"))
        return SignInCommand(args.mid(1));
    return UsageError();
}

}  // namespace skywren::cli
