#include "mail/message_listing.h"

#include "mail/kept_summaries.h"
#include "mail/list_headers.h"
#include "mail/sender_warnings.h"
#include "platform/translations.h"
#include "pop3/display_text.h"
#include "pop3/pop3_client.h"
#include "settings/accounts_file.h"

#include <QCoreApplication>

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace skywren {

namespace {

// The numbers summarised by the server go to it in batches of at most this many, so that a
// server that claims a huge message count cannot make the list of numbers fill the memory.
constexpr size_t kBatch = 1000;

class TMessageListing {
public:
    TMessageListing(TNMPOP3& pop3, TCheckRunView& view, TKeptSummaries& kept, const Account& account, int count)
        : pop3_(pop3), view_(view), kept_(kept), account_(account), count_(count),
          mailbox_(TKeptSummaries::MailboxOf(account))
    {}

    void Run()
    {
        TakeUniqueIds();
        std::vector<int> batch;
        batch.reserve(std::min<size_t>(kBatch, static_cast<size_t>(count_)));
        for (int64_t i = 1; i <= count_; ++i) {
            const int number = static_cast<int>(i);
            if (!HasKeptRow(number))
                batch.push_back(number);
            if (!batch.empty() && (batch.size() == kBatch || i == count_)) {
                pop3_.RetrieveSummaries(
                    batch,
                    [this](int n) {
                        ListKeptBefore(n);
                        AddLine(n);
                    },
                    [this](int n) { AddSummarisedRow(n); });
                batch.clear();
            }
        }
        ListKeptBefore(static_cast<int64_t>(count_) + 1);
    }

private:
    // The listing's ids by message number; only ids that name one message are usable for
    // keeping (a server that lists an id twice cannot say which message it means).
    void TakeUniqueIds()
    {
        // A server that refuses UIDL lists no ids: nothing can be matched, and all is forgotten.
        std::vector<std::pair<int, std::string>> listing;
        pop3_.RetrieveUniqueIds(listing);
        std::unordered_map<std::string, int> uses;
        for (const auto& [number, id] : listing)
            if (!id.empty())
                ++uses[id];
        std::unordered_set<std::string> usable;
        for (auto& [number, id] : listing) {
            if (!id.empty() && uses[id] == 1)
                usable.insert(id);
            ids_.emplace(number, std::move(id));  // a number listed twice keeps its first id
        }
        kept_.KeepOnly(mailbox_, usable);
        usable_ = std::move(usable);
    }

    const std::string& UniqueId(int number) const
    {
        static const std::string kNone;
        const auto id = ids_.find(number);
        return id == ids_.end() ? kNone : id->second;
    }

    bool HasKeptRow(int number) const
    {
        const std::string& id = UniqueId(number);
        return usable_.contains(id) && kept_.Has(mailbox_, id);
    }

    const TMessageRow* KeptRow(int number) const
    {
        const std::string& id = UniqueId(number);
        return usable_.contains(id) ? kept_.Find(mailbox_, id) : nullptr;
    }

    void AddLine(int64_t number)
    {
        view_.AddSummaryLine(QCoreApplication::translate("mail", "Receiving message %1 of %2 ...")
                                 .arg(number)
                                 .arg(count_)
                                 .toStdString());
    }

    // The messages before `number` not yet listed: all of them have kept rows.
    void ListKeptBefore(int64_t number)
    {
        for (; next_ < number; ++next_) {
            AddLine(next_);
            TMessageRow row = *KeptRow(static_cast<int>(next_));
            row.Account = account_.Address;
            row.Number = static_cast<int>(next_);
            view_.AddRow(row);
        }
    }

    void AddSummarisedRow(int number)
    {
        const TSummary& summary = pop3_.Summary();
        const std::string& id = UniqueId(number);
        const TMessageRow row{account_.Address,
                              number,
                              summary.From,
                              summary.Subject,
                              summary.Bytes,
                              HeaderDisplayText(summary.Header, "From"),
                              HeaderDisplayText(summary.Header, "Subject"),
                              id,
                              summary.MessageId,
                              SenderWarnings(summary.Header),
                              UnsubscribeOffer(summary.Header)};
        view_.AddRow(row);
        if (usable_.contains(id))
            kept_.Keep(mailbox_, row);
        next_ = static_cast<int64_t>(number) + 1;
    }

    TNMPOP3& pop3_;
    TCheckRunView& view_;
    TKeptSummaries& kept_;
    const Account& account_;
    const int count_;
    const std::string mailbox_;
    std::unordered_map<int, std::string> ids_;
    std::unordered_set<std::string> usable_;
    int64_t next_ = 1;  // the first message without its line and row yet
};

}  // namespace

void ListAccountMessages(TNMPOP3& pop3, TCheckRunView& view, TKeptSummaries& kept, const Account& account, int count)
{
    const std::string mailbox = TKeptSummaries::MailboxOf(account);
    try {
        TMessageListing(pop3, view, kept, account, count).Run();
    } catch (...) {
        // The rows listed before the failure are sound and spare the next check their headers.
        // The cache only saves work: a file that cannot be written costs nothing else.
        kept.Save(mailbox);
        throw;
    }
    kept.Save(mailbox);  // as above, a failed write only costs the next check its headers
}

}  // namespace skywren
