#pragma once
// One row of the message list: what the check run found of one message on its server.

#include "mail/list_headers.h"
#include "mail/sender_warnings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace skywren {

// One row of the message list, as found on the server.
struct TMessageRow {
    std::string Account;  // the account's address
    int Number = 0;       // the message number on the server
    std::string From;     // the summary's From, unchanged
    std::string Subject;  // the summary's Subject, unchanged
    int32_t Bytes = 0;
    // What a person reads (HeaderDisplayText of the summary's Header): UTF-8, decoded, unfolded,
    // found in any case, without control characters and outer blanks.
    std::string DisplayFrom;
    std::string DisplaySubject;
    // The server's unique id for the message (UIDL); empty when it has none.
    std::string UniqueId;
    std::string MessageId;  // the summary's MessageId, unchanged
    // What the header gives cause to doubt about the sender (SenderWarnings); empty: nothing.
    std::vector<TSenderWarning> Warnings;
    // How the message's list can be left (UnsubscribeOffer); empty when it names none.
    TUnsubscribeOffer Unsubscribe;
};

}  // namespace skywren
