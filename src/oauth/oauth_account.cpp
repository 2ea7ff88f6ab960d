/*
 * Keeps each account's OAuth settings and its sign-in need in the settings store, under one key
 * per address below kOAuthRootKey. Each function opens its own TRegistry on that key. Settings go
 * through one table of names, so reads and writes use the same value names. Reads take a missing
 * or unreadable value as empty.
 */
#include "oauth/oauth_account.h"

#include "platform/exception.h"
#include "platform/registry.h"

#include <utility>
#include <vector>

namespace skywren::oauth {

namespace {

std::string KeyOf(const std::string& address)
{
    return std::string(kOAuthRootKey) + "\\" + EscapedKeyName(address, "@");
}

// The stored names of the settings' fields, in one table for reading and writing.
std::vector<std::pair<const char*, std::string TOAuthSettings::*>> Fields()
{
    // A field added to TOAuthSettings needs an entry here, or it is neither stored nor read back.
    return {{"Provider", &TOAuthSettings::Provider},
            {"ClientId", &TOAuthSettings::ClientId},
            {"ClientSecret", &TOAuthSettings::ClientSecret},
            {"AuthorizeUrl", &TOAuthSettings::AuthorizeUrl},
            {"TokenUrl", &TOAuthSettings::TokenUrl},
            {"DeviceUrl", &TOAuthSettings::DeviceUrl},
            {"Scope", &TOAuthSettings::Scope},
            {"RegistrationUrl", &TOAuthSettings::RegistrationUrl},
            {"RevocationUrl", &TOAuthSettings::RevocationUrl}};
}

std::string ReadText(const skywren::TRegistry& registry, const char* name)
{
    if (!registry.ValueExists(name))
        return {};
    try {
        return registry.ReadString(name);
    } catch (const skywren::ERegistryException&) {
        return {};  // a value of another type is taken as missing, like any damaged entry
    }
}

}  // namespace

std::optional<TOAuthSettings> ReadOAuthSettings(const std::string& address)
{
    skywren::TRegistry registry;
    if (!registry.OpenKey(KeyOf(address), false))
        return std::nullopt;
    TOAuthSettings settings;
    for (const auto& [name, field] : Fields())
        settings.*field = ReadText(registry, name);
    // A key without a Provider value is reported as no OAuth settings at all.
    if (settings.Provider.empty())
        return std::nullopt;
    return settings;
}

void WriteOAuthSettings(const std::string& address, const TOAuthSettings& settings)
{
    skywren::TRegistry registry;
    // Create is true, so the first write makes the key. Every field is written, empty ones
    // included.
    registry.OpenKey(KeyOf(address), true);
    std::vector<std::pair<std::string, skywren::TRegistry::TValue>> values;
    for (const auto& [name, field] : Fields())
        values.emplace_back(name, settings.*field);
    registry.WriteValues(values);
}

void ForgetOAuthSettings(const std::string& address)
{
    skywren::TRegistry registry;
    registry.DeleteKey(KeyOf(address));
}

TSignInNeed ReadSignInNeed(const std::string& address)
{
    skywren::TRegistry registry;
    TSignInNeed need;
    // With no key or no NeedsSignIn value, the result has Needed false and an empty Reason.
    if (!registry.OpenKey(KeyOf(address), false) || !registry.ValueExists("NeedsSignIn"))
        return need;
    try {
        need.Needed = registry.ReadInteger("NeedsSignIn") != 0;
    } catch (const skywren::ERegistryException&) {
        need.Needed = false;
    }
    need.Reason = ReadText(registry, "SignInReason");
    return need;
}

void RecordSignInNeed(const std::string& address, const TSignInNeed& need)
{
    skywren::TRegistry registry;
    registry.OpenKey(KeyOf(address), true);
    // Both values are written together, so clearing the need means passing Needed false, and the
    // key stays.
    registry.WriteValues({{"NeedsSignIn", static_cast<int32_t>(need.Needed ? 1 : 0)}, {"SignInReason", need.Reason}});
}

}  // namespace skywren::oauth
