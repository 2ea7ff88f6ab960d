#include "settings/account_security.h"

#include "platform/exception.h"
#include "platform/registry.h"

#include <cctype>

namespace skywren {

namespace {

constexpr const char* kSecurity = "Security";

std::string KeyName(const std::string& address)
{
    return std::string(TAccountSecurity::kRootKey) + "\\" + EscapedKeyName(address, "@");
}

}  // namespace

const char* SecurityWord(TSecurityMode choice)
{
    switch (choice) {
    case TSecurityMode::Tls:
        return "tls";
    case TSecurityMode::Stls:
        return "stls";
    case TSecurityMode::None:
        return "none";
    case TSecurityMode::Automatic:
        break;
    }
    return "auto";
}

std::optional<TSecurityMode> SecurityFromWord(std::string_view word)
{
    std::string lower(word);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (TSecurityMode choice :
         {TSecurityMode::Automatic, TSecurityMode::Tls, TSecurityMode::Stls, TSecurityMode::None}) {
        if (lower == SecurityWord(choice))
            return choice;
    }
    return std::nullopt;
}

TSecurityMode TAccountSecurity::Read(const std::string& address)
{
    TRegistry registry;
    if (!registry.OpenKey(KeyName(address), false) || !registry.ValueExists(kSecurity))
        return TSecurityMode::Automatic;
    try {
        return SecurityFromWord(registry.ReadString(kSecurity)).value_or(TSecurityMode::Automatic);
    } catch (const ERegistryException&) {
        return TSecurityMode::Automatic;  // a damaged value counts as none
    }
}

void TAccountSecurity::Write(const std::string& address, TSecurityMode choice)
{
    TRegistry registry;
    // Automatic is what an account without a key has: none is made for it. The key holds the
    // account's other settings too (its password command), so it is kept and told "auto".
    if (choice == TSecurityMode::Automatic && !registry.KeyExists(KeyName(address)))
        return;
    if (!registry.OpenKey(KeyName(address), true))
        throw ERegistryException("Failed to create key " + KeyName(address));
    registry.WriteString(kSecurity, SecurityWord(choice));
}

void TAccountSecurity::Forget(const std::string& address)
{
    TRegistry registry;
    registry.DeleteKey(KeyName(address));  // false when there was none: nothing to forget
}

}  // namespace skywren
