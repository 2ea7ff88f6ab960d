/*
 * Keeps each account's check history in the settings store. TAccountHealth holds the times and
 * log-in delay in memory and answers whether the account is failing and when the next log-in may
 * go out. TAccountHealthBook reads that state from the account's key and writes one check's
 * outcome to it. Record and RecordCheck apply the same outcome rules, one to the struct and one to
 * the stored values.
 */
#include "settings/account_health.h"

#include "platform/exception.h"
#include "platform/registry.h"

#include <algorithm>

namespace skywren {

namespace {

constexpr const char* kLastSuccess = "LastSuccess";
constexpr const char* kLastFailure = "LastFailure";
constexpr const char* kLastError = "LastError";
constexpr const char* kLastLogin = "LastLogin";
constexpr const char* kLoginDelay = "LoginDelay";

std::string KeyName(const std::string& address)
{
    return std::string(TAccountHealthBook::kRootKey) + "\\" + EscapedKeyName(address, "@");
}

std::string TimeText(const QDateTime& when)
{
    // Stored in UTC so that every reader parses the same instant whatever its local time zone.
    return when.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

QDateTime ReadTime(const TRegistry& registry, const char* name)
{
    if (!registry.ValueExists(name))
        return {};
    try {
        QDateTime when = QDateTime::fromString(QString::fromStdString(registry.ReadString(name)), Qt::ISODate);
        // A text that does not parse reads as never, just like a value the store cannot read.
        return when.isValid() ? when.toUTC() : QDateTime();
    } catch (const ERegistryException&) {
        return {};
    }
}

}  // namespace

bool TAccountHealth::Failing() const
{
    // A failure and a success at the same instant count as failing.
    return LastFailure.isValid() && (!LastSuccess.isValid() || LastFailure >= LastSuccess);
}

QDateTime TAccountHealth::NextLoginAllowed() const
{
    if (LoginDelay <= 0 || !LastLogin.isValid())
        return {};
    // For example a log-in at 19:04:04 with a delay of 300 seconds allows the next one at
    // 19:09:04.
    return LastLogin.addSecs(LoginDelay);
}

void TAccountHealth::Record(const TCheckOutcome& outcome)
{
    // A NotCounted outcome touches neither time, but a log-in made during it still updates
    // LastLogin below.
    if (outcome.Result == TCheckOutcome::TResult::Succeeded) {
        LastSuccess = outcome.Ended;
    } else if (outcome.Result == TCheckOutcome::TResult::Failed) {
        LastFailure = outcome.Ended;
        LastError = outcome.Reason;
    }
    if (outcome.LoggedIn.isValid()) {
        LastLogin = outcome.LoggedIn;
        // A negative delay is kept as 0, which NextLoginAllowed treats as no limit.
        LoginDelay = std::max(0, outcome.LoginDelay);
    }
}

TAccountHealth TAccountHealthBook::Read(const std::string& address)
{
    TAccountHealth health;
    TRegistry registry;
    if (!registry.OpenKey(KeyName(address), false))
        return health;
    health.LastSuccess = ReadTime(registry, kLastSuccess);
    health.LastFailure = ReadTime(registry, kLastFailure);
    health.LastLogin = ReadTime(registry, kLastLogin);
    // Both values share one try, so a damaged LastError also leaves LoginDelay at its default of
    // 0.
    try {
        if (registry.ValueExists(kLastError))
            health.LastError = registry.ReadString(kLastError);
        if (registry.ValueExists(kLoginDelay))
            health.LoginDelay = std::max(0, registry.ReadInteger(kLoginDelay));
    } catch (const ERegistryException&) {
        // A damaged value counts as none.
    }
    return health;
}

void TAccountHealthBook::RecordCheck(const std::string& address, const TCheckOutcome& outcome)
{
    std::vector<std::pair<std::string, TRegistry::TValue>> values;
    if (outcome.Result == TCheckOutcome::TResult::Succeeded) {
        values.emplace_back(kLastSuccess, TimeText(outcome.Ended));
    } else if (outcome.Result == TCheckOutcome::TResult::Failed) {
        values.emplace_back(kLastFailure, TimeText(outcome.Ended));
        values.emplace_back(kLastError, outcome.Reason);
    }
    if (outcome.LoggedIn.isValid()) {
        values.emplace_back(kLastLogin, TimeText(outcome.LoggedIn));
        values.emplace_back(kLoginDelay, std::max(0, outcome.LoginDelay));
    }
    // An outcome with nothing to store does not create the account's key.
    if (values.empty())
        return;
    TRegistry registry;
    registry.OpenKey(KeyName(address), true);
    registry.WriteValues(values);
}

}  // namespace skywren
