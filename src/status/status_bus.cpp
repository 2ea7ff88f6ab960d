/*
 * Converts the status state to and from the nested a{sv} dictionary that the session bus carries.
 * StatusToBus flattens the rows and accounts into lists of variant maps, passing texts through
 * ToDisplay and writing times as ISO 8601 UTC text. StatusFromBus reads the same keys back through
 * small typed getters, which turn a missing or wrongly typed value into empty, zero or false.
 * RegisterStatusBusTypes must run before either side is used, so that the lists travel as aa{sv}
 * and arrive as a QDBusArgument that MapList can unpack.
 */
#include "status/status_bus.h"

#include "platform/text.h"

#include <QDBusArgument>
#include <QDBusMetaType>

namespace skywren {

namespace {

using TMapList = QList<QVariantMap>;

// An invalid time becomes the empty text, and TimeFrom reads that back as an invalid time, so
// "never" survives the round trip.
QString TimeText(const QDateTime& when)
{
    return when.isValid() ? when.toUTC().toString(Qt::ISODate) : QString();
}

QDateTime TimeFrom(const QString& text)
{
    // Empty means never, so no parse is tried.
    if (text.isEmpty())
        return {};
    const QDateTime when = QDateTime::fromString(text, Qt::ISODate);
    // Text that does not parse reads as never, the same as a missing key.
    return when.isValid() ? when.toUTC() : QDateTime();
}

QString String(const QVariantMap& map, const char* key)
{
    const QVariant value = map.value(QLatin1String(key));
    // Only a real string is taken: a number stored under the key reads as empty rather than being
    // converted.
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

std::string Bytes(const QVariantMap& map, const char* key)
{
    // FromDisplay turns the string read here back into the byte strings that the state holds, so a
    // missing or non-string value gives an empty byte string.
    return FromDisplay(String(map, key));
}

qint64 Number(const QVariantMap& map, const char* key)
{
    const QVariant value = map.value(QLatin1String(key));
    // Only integer types count; a double or a string under the key gives 0.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toLongLong();
    default:
        return 0;
    }
}

int Int32(const QVariantMap& map, const char* key)
{
    const qint64 value = Number(map, key);
    // A value outside int's range reads as 0, like a missing one: 3000000000 gives 0, not a
    // wrapped negative.
    return value < INT32_MIN || value > INT32_MAX ? 0 : static_cast<int>(value);
}

bool Bool(const QVariantMap& map, const char* key)
{
    const QVariant value = map.value(QLatin1String(key));
    // Only a true bool gives true; an integer 1 under the key reads as false.
    return value.typeId() == QMetaType::Bool && value.toBool();
}

// A list of dictionaries: as sent from this process, or as read off the bus.
TMapList MapList(const QVariantMap& map, const char* key)
{
    const QVariant value = map.value(QLatin1String(key));
    // A list built in this process holds the TMapList directly. A QDBusArgument is excluded here
    // so that it always takes the unpacking path below.
    if (value.canConvert<TMapList>() && value.typeId() != qMetaTypeId<QDBusArgument>())
        return value.value<TMapList>();
    if (value.typeId() != qMetaTypeId<QDBusArgument>())
        return {};
    const auto argument = value.value<QDBusArgument>();
    // The signature is checked before qdbus_cast, so a peer that sends some other shape gives an
    // empty list.
    if (argument.currentSignature() != QLatin1String("aa{sv}"))
        return {};
    return qdbus_cast<TMapList>(argument);
}

}  // namespace

void RegisterStatusBusTypes()
{
    // Without this, QVariant::fromValue of the list would not marshal as aa{sv} and qdbus_cast
    // could not unpack it.
    qDBusRegisterMetaType<TMapList>();
}

QVariantMap StatusToBus(const TStatusState& state)
{
    TMapList messages;
    for (const TMessageRow& row : state.Rows) {
        messages.append(QVariantMap{
            {"Account", ToDisplay(row.Account)},
            {"Number", row.Number},
            {"From", ToDisplay(row.DisplayFrom)},
            {"Subject", ToDisplay(row.DisplaySubject)},
            {"Bytes", static_cast<int>(row.Bytes)},
            {"UniqueId", ToDisplay(row.UniqueId)},
        });
    }
    TMapList accounts;
    for (const TAccountStatus& account : state.Accounts) {
        // An account's "Messages" is counted from the rows: with 3 rows, 2 of them for ann, ann's
        // entry gets 2.
        accounts.append(QVariantMap{
            {"Address", ToDisplay(account.Address)},
            {"Messages", static_cast<uint>(state.MessagesOf(account.Address))},
            {"Failing", account.Health.Failing()},
            {"LastSuccess", TimeText(account.Health.LastSuccess)},
            {"LastFailure", TimeText(account.Health.LastFailure)},
            {"LastError", ToDisplay(account.Health.LastError)},
            {"LastLogin", TimeText(account.Health.LastLogin)},
            {"LoginDelay", account.Health.LoginDelay},
        });
    }
    // "Count" is sent for readers, but StatusFromBus does not read it, because Count() is simply
    // the number of rows read back.
    return QVariantMap{
        {"Count", static_cast<uint>(state.Count())}, {"Checking", state.Checking},
        {"LastCheck", TimeText(state.LastCheck)},    {"AccountsError", ToDisplay(state.AccountsError)},
        {"AccountsFile", state.AccountsFile},        {"Messages", QVariant::fromValue(messages)},
        {"Accounts", QVariant::fromValue(accounts)},
    };
}

TStatusState StatusFromBus(const QVariantMap& map)
{
    // Keys that are missing leave the defaults: Checking is false and LastCheck is invalid.
    TStatusState state;
    state.Checking = Bool(map, "Checking");
    state.LastCheck = TimeFrom(String(map, "LastCheck"));
    state.AccountsError = Bytes(map, "AccountsError");
    state.AccountsFile = String(map, "AccountsFile");
    for (const QVariantMap& message : MapList(map, "Messages")) {
        TMessageRow row;
        row.Account = Bytes(message, "Account");
        row.Number = Int32(message, "Number");
        row.DisplayFrom = Bytes(message, "From");
        row.DisplaySubject = Bytes(message, "Subject");
        row.Bytes = Int32(message, "Bytes");
        row.UniqueId = Bytes(message, "UniqueId");
        state.Rows.push_back(std::move(row));
    }
    // The account's "Failing" and "Messages" keys are not read back. NeedsSignIn stays false and
    // LastCheck stays unset, so UncheckedAccounts falls back on health.
    for (const QVariantMap& entry : MapList(map, "Accounts")) {
        TAccountStatus account;
        account.Address = Bytes(entry, "Address");
        account.Health.LastSuccess = TimeFrom(String(entry, "LastSuccess"));
        account.Health.LastFailure = TimeFrom(String(entry, "LastFailure"));
        account.Health.LastError = Bytes(entry, "LastError");
        account.Health.LastLogin = TimeFrom(String(entry, "LastLogin"));
        // A negative delay is clamped: -5 gives 0.
        account.Health.LoginDelay = std::max(0, Int32(entry, "LoginDelay"));
        state.Accounts.push_back(std::move(account));
    }
    return state;
}

}  // namespace skywren
