#pragma once
// Deleting and opening listed messages so that an action only ever touches the message the
// user saw. A message number from an earlier check can point at another message by now
// (another client or the server's expiry renumbers the mailbox), so every action first finds
// the listed message again on the server: by its unique id (UIDL), or where the server has
// none, by the number when the size and the sender, subject and message id still match.
// The window's Delete and Open and skywren-cli delete and fetch go through here.

#include "mail/message_row.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace skywren {

class TNMPOP3;
struct Account;

using TActionLog = std::function<void(const std::string& line)>;

// The server's current unique ids; Available is false when it has none.
struct TUniqueIdListing {
    bool Available = false;
    std::vector<std::pair<int, std::string>> Ids;
};
TUniqueIdListing FetchUniqueIds(TNMPOP3& pop3);

// How to find a listed message again. The message is named by its row as the check listed it:
// the account's address, the number, the unique id, and the size, sender, subject and message
// id for the check of its contents. A row for a message the user names by hand carries only
// the address and the number or the unique id.
enum class TIdentityMode {
    // By unique id; where the server has none or lists the id twice, by number with the size,
    // sender, subject and message id checked (LIST, TOP n 0).
    IdOrContents,
    // By unique id only: a server without ids, or one listing the id twice, is refused.
    IdOnly,
    // As IdOnly for a key with a unique id; a key without one names its message by the number
    // alone (a number the user gave, not one a check listed).
    IdOrNumber,
};

// The number that now carries the listed message on the connected server, or nothing when
// the message is gone or another message has its number. Under IdOnly (and IdOrNumber with an
// id) an unusable listing raises an Exception (nothing has been deleted then).
std::optional<int> ResolveMessage(TNMPOP3& pop3, const TUniqueIdListing& listing, const TMessageRow& key,
                                  TIdentityMode mode);

// The log line for a message that is skipped because it is no longer there as listed.
std::string SkippedLine(const TMessageRow& key);

enum class TDeleteResult { Done, AccountNotFound };

// A listed message that is no longer on its server: deleted, or found gone already.
using TGoneRows = std::function<void(const TMessageRow& key)>;

// Deletes the messages, one conversation per run of adjacent keys of one account, each ended
// with QUIT so that its deletions take effect. Log lines: "Connecting to server: <server>",
// "Deleting message <n> from account: <address>" (n as the server numbers it now) and the
// skip lines. An account missing from the accounts file ends the work with AccountNotFound
// (the conversations before it are complete). A refused DELE closes the connection without
// QUIT (nothing of that conversation is deleted) and raises an error that names the message;
// other errors close the connection and go on. Each log-in is recorded in the account's health
// (RecordLogIn). Once a conversation has ended with its QUIT accepted, `gone` (optional) gets
// each of its keys: deleted, or skipped as no longer there as listed.
TDeleteResult DeleteMessages(TNMPOP3& pop3, const std::vector<TMessageRow>& keys, TIdentityMode mode,
                             const TActionLog& log, const TGoneRows& gone = {});

}  // namespace skywren
