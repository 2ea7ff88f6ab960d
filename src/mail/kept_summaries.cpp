#include "mail/kept_summaries.h"

#include "settings/accounts_file.h"

namespace skywren {

std::string TKeptSummaries::MailboxOf(const Account& account)
{
    // None of the three holds a line break (the log-in refuses such texts before it sends them).
    return std::string(account.Server)
        .append("\n")
        .append(std::to_string(account.Port))
        .append("\n")
        .append(account.AccountName);
}

const TMessageRow* TKeptSummaries::Find(const std::string& mailbox, const std::string& uniqueId) const
{
    const auto box = mailboxes_.find(mailbox);
    if (box == mailboxes_.end())
        return nullptr;
    const auto row = box->second.find(uniqueId);
    return row == box->second.end() ? nullptr : &row->second;
}

void TKeptSummaries::Keep(const std::string& mailbox, const TMessageRow& row)
{
    if (!row.UniqueId.empty())
        mailboxes_[mailbox].insert_or_assign(row.UniqueId, row);
}

void TKeptSummaries::KeepOnly(const std::string& mailbox, const std::unordered_set<std::string>& listed)
{
    const auto box = mailboxes_.find(mailbox);
    if (box == mailboxes_.end())
        return;
    std::erase_if(box->second, [&](const auto& entry) { return !listed.contains(entry.first); });
    if (box->second.empty())
        mailboxes_.erase(box);
}

size_t TKeptSummaries::Count(const std::string& mailbox) const
{
    const auto box = mailboxes_.find(mailbox);
    return box == mailboxes_.end() ? 0 : box->second.size();
}

}  // namespace skywren
