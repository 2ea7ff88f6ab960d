#pragma once
// Deleting and opening listed messages so that an action only ever touches the message the
// user saw. A message number from an earlier check can point at another message by now
// (another client or the server's expiry renumbers the mailbox), so every action first finds
// the listed message again on the server: by its unique id (UIDL), or where the server has
// none, by the number when the size and the sender, subject and message id still match.
// The window's Delete and Open and skywren-cli delete go through here.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace skywren {

class TNMPOP3;
struct Account;

// A listed message as the check found it.
struct TMessageKey {
    std::string Account;   // the account's address, as stored in the accounts file
    int Number = 0;        // the message number at the check
    std::string UniqueId;  // empty: the server gave none
    int32_t Bytes = 0;     // the LIST size
    std::string From;      // the summary's From, Subject and MessageId, unchanged
    std::string Subject;
    std::string MessageId;
};

using TActionLog = std::function<void(const std::string& line)>;

// The server's current unique ids; Available is false when it has none.
struct TUniqueIdListing {
    bool Available = false;
    std::vector<std::pair<int, std::string>> Ids;
};
TUniqueIdListing FetchUniqueIds(TNMPOP3& pop3);

// How to find a listed message again.
enum class TIdentityMode {
    // By unique id; where the server has none or lists the id twice, by number with the size,
    // sender, subject and message id checked (LIST, TOP n 0).
    IdOrContents,
    // By unique id only: a server without ids, or one listing the id twice, is refused.
    IdOnly,
};

// The number that now carries the listed message on the connected server, or nothing when
// the message is gone or another message has its number. Under IdOnly an unusable listing
// raises an Exception (nothing has been deleted then).
std::optional<int> ResolveMessage(TNMPOP3& pop3, const TUniqueIdListing& listing, const TMessageKey& key,
                                  TIdentityMode mode);

// The log line for a message that is skipped because it is no longer there as listed.
std::string SkippedLine(const TMessageKey& key);

enum class TDeleteResult { Done, AccountNotFound };

// Deletes the messages, one conversation per run of adjacent keys of one account, each ended
// with QUIT so that its deletions take effect. Log lines: "Connecting to server: <server>",
// "Deleting message <n> from account: <address>" (n as the server numbers it now) and the
// skip lines. An account missing from the accounts file ends the work with AccountNotFound
// (the conversations before it are complete). A refused DELE closes the connection without
// QUIT (nothing of that conversation is deleted) and raises an error that names the message;
// other errors close the connection and go on.
TDeleteResult DeleteMessages(TNMPOP3& pop3, const std::vector<TMessageKey>& keys, TIdentityMode mode,
                             const TActionLog& log);

// Connects to the account, finds the listed message (as mode says), and retrieves it whole
// into pop3's MailMessage with its attachment files in `folder`; disconnects. False (after the
// skip line) when the message is no longer there as listed.
bool RetrieveListedMessage(TNMPOP3& pop3, const Account& account, const TMessageKey& key, const std::string& folder,
                           const TActionLog& log, TIdentityMode mode = TIdentityMode::IdOrContents);

}  // namespace skywren
