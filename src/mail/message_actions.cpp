#include "mail/message_actions.h"

#include "mail/account_login.h"
#include "mail/login_delay.h"
#include "net/socket_errors.h"
#include "platform/exception.h"
#include "platform/text.h"
#include "platform/translations.h"
#include "pop3/pop3_client.h"
#include "pop3/pop3_error.h"
#include "secrets/account_password.h"
#include "settings/accounts_file.h"

#include <QCoreApplication>

#include <algorithm>

namespace skywren {

namespace {

void Log(const TActionLog& log, const std::string& line)
{
    if (log)
        log(line);
}

// The message at the listed number, when it is still the one listed: the same LIST size and
// the same sender, subject and message id lines in TOP n 0.
std::optional<int> ResolveByContents(TNMPOP3& pop3, const TMessageRow& key)
{
    if (key.Number < 1)
        return std::nullopt;
    try {
        pop3.RetrieveSummary(key.Number);
    } catch (const EPop3Error& error) {
        // A refused TOP: no message of that number any more.
        if (error.Kind() != TPop3ErrorKind::Refused || !pop3.Connected())
            throw;
        return std::nullopt;
    } catch (const EConvertError&) {
        // A LIST answer without a size (its refusal): no message of that number any more.
        if (!pop3.Connected())
            throw;
        return std::nullopt;
    }
    const TSummary& now = pop3.Summary();
    if (now.Bytes == key.Bytes && now.From == key.From && now.Subject == key.Subject && now.MessageId == key.MessageId)
        return key.Number;
    return std::nullopt;
}

}  // namespace

TUniqueIdListing FetchUniqueIds(TNMPOP3& pop3)
{
    TUniqueIdListing listing;
    listing.Available = pop3.RetrieveUniqueIds(listing.Ids);
    return listing;
}

std::optional<int> ResolveMessage(TNMPOP3& pop3, const TUniqueIdListing& listing, const TMessageRow& key,
                                  TIdentityMode mode)
{
    if (mode == TIdentityMode::IdOrNumber && key.UniqueId.empty())
        return key.Number >= 1 ? std::optional<int>(key.Number) : std::nullopt;
    if (listing.Available && !key.UniqueId.empty()) {
        int number = 0;
        int matches = 0;
        for (const auto& [n, id] : listing.Ids)
            if (id == key.UniqueId) {
                number = n;
                ++matches;
            }
        if (matches == 1)
            return number;
        if (matches == 0)
            return std::nullopt;
        // The id names two messages: it identifies neither.
        if (mode != TIdentityMode::IdOrContents)
            throw Exception(std::string("The server lists the unique id ").append(key.UniqueId).append(" twice"));
    } else if (mode != TIdentityMode::IdOrContents) {
        throw Exception("The server has no unique ids");
    }
    return ResolveByContents(pop3, key);
}

std::string SkippedLine(const TMessageRow& key)
{
    const QString which = key.Number > 0
                              ? QString::number(key.Number)
                              : QCoreApplication::translate("mail", "with unique id %1").arg(ToDisplay(key.UniqueId));
    return QCoreApplication::translate("mail",
                                       "Skipping message %1 from account: %2 (no longer on the server as listed)")
        .arg(which, ToDisplay(key.Account))
        .toStdString();
}

TDeleteResult DeleteMessages(TNMPOP3& pop3, const std::vector<TMessageRow>& keys, TIdentityMode mode,
                             const TActionLog& log, const TGoneRows& gone)
{
    TAccountPasswords passwords;
    TAccountLogin login(passwords);
    size_t first = 0;
    while (first < keys.size()) {
        const std::string& address = keys[first].Account;
        size_t end = first;
        while (end < keys.size() && keys[end].Account == address)
            ++end;

        const std::optional<Account> account = LookUpAccount(address);
        if (!account)
            return TDeleteResult::AccountNotFound;
        Log(log, TrText("mail", "Connecting to server: ") + account->Server);
        login.Connect(pop3, *account);
        // The server counts this log-in towards its log-in delay as it counts a check's.
        RecordLogIn(address, pop3, QDateTime::currentDateTimeUtc(), log);
        std::vector<size_t> goneKeys;
        try {
            // Every message is found before the first DELE: message numbers stay fixed for the
            // whole conversation (RFC 1939 section 5), and a refusal leaves nothing deleted.
            const TUniqueIdListing listing = FetchUniqueIds(pop3);
            std::vector<int> numbers;
            for (size_t i = first; i < end; ++i) {
                const std::optional<int> number = ResolveMessage(pop3, listing, keys[i], mode);
                if (!number)
                    Log(log, SkippedLine(keys[i]));
                else if (std::find(numbers.begin(), numbers.end(), *number) == numbers.end())
                    numbers.push_back(*number);
                goneKeys.push_back(i);
            }
            for (const int number : numbers) {
                const std::string text = std::to_string(number);
                Log(log, QCoreApplication::translate("mail", "Deleting message %1 from account: %2")
                             .arg(QString::fromStdString(text), ToDisplay(address))
                             .toStdString());
                try {
                    pop3.DeleteMessage(number);
                } catch (const std::exception& error) {
                    throw Exception(QCoreApplication::translate("mail", "Message %1 of %2 could not be deleted: %3")
                                        .arg(QString::fromStdString(text), ToDisplay(address),
                                             ToDisplay(OneSafeLine(ShownText(error))))
                                        .toStdString());
                }
            }
        } catch (...) {
            // Without QUIT the server carries out none of this conversation's deletions, and
            // the component is free for the next operation.
            pop3.Abort();
            throw;
        }
        pop3.Disconnect();
        // The server has carried out the conversation's deletions.
        if (gone)
            for (const size_t i : goneKeys)
                gone(keys[i]);
        first = end;
    }
    return TDeleteResult::Done;
}

}  // namespace skywren
