#pragma once
// The rows of messages listed before in this program's life, by mailbox and unique id (UIDL),
// so that a later check takes them from here instead of asking the server for the same header
// again. A unique id names one message of one mailbox and stays with it (RFC 1939 section 7).

#include "mail/message_row.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace skywren {

struct Account;

class TKeptSummaries {
public:
    // The mailbox an account's messages live in: its server, port and user name.
    static std::string MailboxOf(const Account& account);

    // The row kept for the message with this id in the mailbox, or null.
    const TMessageRow* Find(const std::string& mailbox, const std::string& uniqueId) const;
    // Keeps a row under its unique id; a row without one is not kept.
    void Keep(const std::string& mailbox, const TMessageRow& row);
    // Forgets the mailbox's rows whose ids are not in `listed` (the ids its server lists now).
    void KeepOnly(const std::string& mailbox, const std::unordered_set<std::string>& listed);
    // The number of rows kept for the mailbox.
    size_t Count(const std::string& mailbox) const;

private:
    std::unordered_map<std::string, std::unordered_map<std::string, TMessageRow>> mailboxes_;
};

}  // namespace skywren
