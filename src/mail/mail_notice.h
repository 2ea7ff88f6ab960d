#pragma once
// The notice of new mail says who wrote what: the sender and subject of each message that a
// check found and no list showed before, for the notification and the own balloon.

#include "mail/check_result.h"
#include "mail/message_row.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace skywren {

// How many new messages a notice names one by one; the rest are counted ("and 3 more").
inline constexpr int kNoticeMessages = 5;
// The longest line of a notice, in characters; a longer one ends with "…".
inline constexpr int kMaxNoticeLineLength = 80;

// A message's identity across checks: its account and the server's unique id (UIDL); without
// one, its Message-ID; without that, its sender, subject and size.
std::string NoticeKey(const TMessageRow& row);

// "Ann Smith: Lunch on Friday": the sender's name (its address when it gives none) and the
// subject, as a person reads them.
std::string NoticeLine(const TMessageRow& row);

// "You've got mail !", then one line for each of the first kNoticeMessages rows, then
// "and N more" for the others.
std::string NewMailNotice(const std::vector<TMessageRow>& fresh);

// Which messages a list showed before.
class TNoticeMemory {
public:
    // The rows not listed before, in list order.
    std::vector<TMessageRow> Fresh(const std::vector<TMessageRow>& rows) const;
    // The rows as a check listed them.
    void Remember(const std::vector<TMessageRow>& rows);

    // Beyond this many remembered messages only the current list is kept.
    static constexpr std::size_t kMaxRemembered = 20000;

private:
    std::unordered_set<std::string> listed_;
};

// Which accounts the user was told must be signed in again: one notice when an account comes to
// need it, none at the checks that follow, another only after a sign-in and a new refusal.
class TSignInNotices {
public:
    // The notice for the accounts of this check that need sign-in and were not told of yet
    // (empty when there are none): each address with why, then what to do.
    std::string Notice(const TCheckResult& result);

private:
    std::unordered_set<std::string> told_;
};

}  // namespace skywren
