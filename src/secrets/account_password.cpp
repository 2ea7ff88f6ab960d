/*
 * Decides where an account's password comes from and fetches it: a password command kept in the
 * settings store comes first, then the accounts file's field, then the desktop's keyring.
 * TAccountPasswords serves one operation, opening the keyring only when first needed, with the
 * unlock policy fixed when it is made, and remembering a refused unlock so that later lookups fail
 * at once. The free functions move passwords between file and keyring in memory: storing happens
 * before any field is emptied, fields are filled only after every lookup has succeeded, and
 * removal keeps going past failures.
 */
#include "secrets/account_password.h"

#include "platform/registry.h"
#include "secrets/password_command.h"
#include "settings/auto_check.h"

namespace skywren {

namespace {

constexpr const char* kAccountsKey = "Software\\Skywren\\Accounts";
constexpr const char* kPasswordCommandValue = "PasswordCommand";
constexpr const char* kKeyringPasswordsValue = "KeyringPasswords";
// The keyring tools name an item's kind by this attribute. It is stored, never searched for:
// a locked GNOME Keyring does not find items by it.
constexpr const char* kSchemaAttribute = "xdg:schema";
constexpr const char* kSchema = "org.skywren.Skywren.Password";

TSecretAttributes StoredAttributes(const Account& account)
{
    TSecretAttributes attributes = AccountSecretAttributes(account);
    // Added only when storing; AccountSecretAttributes, used for every lookup and removal, leaves
    // it out, so items are matched without it.
    attributes[kSchemaAttribute] = kSchema;
    return attributes;
}

std::string AccountKey(const std::string& address)
{
    // ForgetAccountPasswordSettings escapes the address the same way, so both reach the same
    // subkey.
    return std::string(kAccountsKey) + "\\" + EscapedKeyName(address, "@");
}

bool& MayPrompt()
{
    // Process-wide and false until SetKeyringMayPrompt(true), so by default the keyring never
    // prompts.
    static bool mayPrompt = false;
    return mayPrompt;
}

bool Filled(const Account& account)
{
    // An empty address marks an unused slot; the move functions pass over such slots entirely.
    return !account.Address.empty();
}

}  // namespace

std::string PasswordSourceText(TPasswordSource source)
{
    switch (source) {
    case TPasswordSource::File:
        return "the accounts file";
    case TPasswordSource::Keyring:
        return "the desktop's keyring";
    case TPasswordSource::Command:
        return "the password command";
    }
    // Reached only for a value outside the three enumerators.
    return {};
}

std::string ReadPasswordCommand(const std::string& address)
{
    TRegistry registry;
    // A missing key and a missing value both mean no command, so PasswordSourceOf falls through to
    // the file or the keyring.
    if (!registry.OpenKey(AccountKey(address), false) || !registry.ValueExists(kPasswordCommandValue))
        return {};
    return registry.ReadString(kPasswordCommandValue);
}

void WritePasswordCommand(const std::string& address, const std::string& command)
{
    TRegistry registry;
    // Clearing the command of an account that has no key creates nothing; otherwise an empty
    // string is written, which reads back as no command.
    if (command.empty() && !registry.KeyExists(AccountKey(address)))
        return;
    registry.OpenKey(AccountKey(address), true);
    registry.WriteString(kPasswordCommandValue, command);
}

void ForgetAccountPasswordSettings(const std::string& address)
{
    TRegistry registry;
    // Deleting the subkey from its parent removes the command together with anything else kept for
    // the account.
    if (registry.OpenKey(kAccountsKey, false))
        registry.DeleteKey(EscapedKeyName(address, "@"));
}

bool KeyringPasswordsChosen()
{
    TRegistry registry;
    if (!registry.OpenKey(kSettingsKey, false) || !registry.ValueExists(kKeyringPasswordsValue))
        return false;
    try {
        // Any nonzero integer counts as chosen; a missing key or value counts as not chosen.
        return registry.ReadInteger(kKeyringPasswordsValue) != 0;
    } catch (const ERegistryException&) {
        return false;  // a damaged value is no choice
    }
}

void ChooseKeyringPasswords(bool chosen)
{
    TRegistry registry;
    registry.OpenKey(kSettingsKey, true);
    registry.WriteInteger(kKeyringPasswordsValue, chosen ? 1 : 0);
}

TSecretAttributes AccountSecretAttributes(const Account& account)
{
    return {{"application", "skywren"},
            {"kind", "password"},
            {"server", account.Server},
            {"port", std::to_string(account.Port)},
            {"user", account.AccountName}};
}

std::string AccountSecretLabel(const Account& account)
{
    return "Skywren: " + account.Address;
}

TPasswordSource PasswordSourceOf(const Account& account, const std::string& command)
{
    // For example, command "pass show mail/ann" with Password "x" gives Command; no command and an
    // empty Password gives Keyring.
    if (!command.empty())
        return TPasswordSource::Command;
    return account.Password.empty() ? TPasswordSource::Keyring : TPasswordSource::File;
}

void SetKeyringMayPrompt(bool mayPrompt)
{
    MayPrompt() = mayPrompt;
}

bool KeyringMayPrompt()
{
    return MayPrompt();
}

TAccountPasswords::TAccountPasswords()
    : TAccountPasswords(KeyringMayPrompt() ? TUnlockPolicy::Prompt : TUnlockPolicy::Refuse)
{}

TAccountPasswords::TAccountPasswords(TUnlockPolicy policy) : policy_(policy) {}

TAccountPasswords::~TAccountPasswords() = default;

TSecretStore& TAccountPasswords::Keyring()
{
    // Created lazily, so accounts served by a command or by the file never open the keyring.
    if (!keyring_)
        keyring_ = std::make_unique<TSecretService>(policy_);
    return *keyring_;
}

TAccountPasswords::TFound TAccountPasswords::Find(const Account& account, int32_t timeOutMs)
{
    std::string command;
    try {
        command = ReadPasswordCommand(account.Address);
    } catch (const ERegistryException& error) {
        // The registry error is passed on as a plain Exception whose text starts with the reason.
        throw Exception(std::string("the account's password command cannot be read: ") + error.what());
    }
    const TPasswordSource source = PasswordSourceOf(account, command);
    switch (source) {
    case TPasswordSource::Command:
        return {RunPasswordCommand(command, timeOutMs), source};
    case TPasswordSource::File:
        return {account.Password, source};
    case TPasswordSource::Keyring:
        break;
    }
    // A remembered refusal is thrown again as a copy before any lookup, so no second prompt
    // appears within this object.
    if (refused_)
        throw *refused_;
    std::optional<std::string> password;
    try {
        password = Keyring().Lookup(AccountSecretAttributes(account));
    } catch (const ESecretError& error) {
        // Once the user has said no to the prompt, the other accounts do not ask again.
        if (error.Kind() == ESecretError::TKind::NotUnlocked)
            refused_ = error;
        // Other keyring errors are not remembered, so the next account tries the keyring again.
        throw;
    }
    if (!password)
        throw Exception("no password: the accounts file holds none for the account, and the desktop's keyring has "
                        "no item for its server, port and user");
    return {std::move(*password), source};
}

void StoreAccountPassword(TSecretStore& keyring, const Account& account)
{
    keyring.Store(StoredAttributes(account), AccountSecretLabel(account), account.Password);
}

void PutPasswordsIntoKeyring(TSecretStore& keyring, std::vector<Account>& accounts)
{
    for (Account& account : accounts)
        if (Filled(account) && !account.Password.empty())
            StoreAccountPassword(keyring, account);
    // Only once every password is safe in the keyring.
    for (Account& account : accounts)
        if (Filled(account))
            account.Password.clear();
}

std::vector<TSecretAttributes> TakePasswordsFromKeyring(TSecretStore& keyring, std::vector<Account>& accounts)
{
    std::vector<TSecretAttributes> taken;
    std::vector<std::string> passwords(accounts.size());
    for (size_t i = 0; i < accounts.size(); ++i) {
        const Account& account = accounts[i];
        // Only filled slots whose field is empty are looked up.
        if (!Filled(account) || !account.Password.empty())
            continue;
        std::optional<std::string> password = keyring.Lookup(AccountSecretAttributes(account));
        if (!password)
            continue;  // the account has no password anywhere; nothing to move
        // Throwing here leaves every account unchanged, because fields are assigned only in the
        // loop below.
        if (password->size() > kTextRoom)
            throw Exception("the password of " + account.Address + " in the keyring is longer than " +
                            std::to_string(kTextRoom) + " bytes: the accounts file cannot hold it");
        // An empty item is neither copied nor listed, so ForgetKeyringPasswords will not remove
        // it.
        if (password->empty())
            continue;
        passwords[i] = std::move(*password);
        taken.push_back(AccountSecretAttributes(account));
    }
    for (size_t i = 0; i < accounts.size(); ++i)
        if (!passwords[i].empty())
            accounts[i].Password = std::move(passwords[i]);
    return taken;
}

std::optional<std::string> ForgetKeyringPasswords(TSecretStore& keyring, const std::vector<TSecretAttributes>& items)
{
    std::optional<std::string> failure;
    for (const TSecretAttributes& attributes : items) {
        try {
            // One item that cannot be deleted does not stop the others; only the first reason is
            // kept, and nullopt means every item was removed.
            keyring.Remove(attributes);
        } catch (const ESecretError& error) {
            if (!failure)
                failure = error.what();
        }
    }
    return failure;
}

}  // namespace skywren
