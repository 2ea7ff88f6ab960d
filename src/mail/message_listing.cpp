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
        pop3_.RetrieveUniqueIds(listing_);
        std::unordered_set<std::string_view> once;
        std::unordered_set<std::string_view> twice;
        once.reserve(listing_.size());
        for (const auto& [number, id] : listing_)
            if (!id.empty() && !once.insert(id).second)
                twice.insert(id);
        for (const std::string_view id : twice)
            once.erase(id);
        usable_.resize(listing_.size());
        for (size_t i = 0; i < listing_.size(); ++i) {
            const std::string& id = listing_[i].second;
            usable_[i] = !id.empty() && (twice.empty() || !twice.contains(id));
            inOrder_ = inOrder_ && listing_[i].first == static_cast<int64_t>(i) + 1;
        }
        // A listing out of order (or with gaps or repeats) is looked up by number; a number
        // listed twice keeps its first id.
        if (!inOrder_)
            for (size_t i = 0; i < listing_.size(); ++i)
                places_.emplace(listing_[i].first, i);
        kept_.KeepOnly(mailbox_, once);
    }

    // Where the number's id is in the listing, or kNowhere.
    size_t PlaceOf(int number) const
    {
        if (inOrder_)
            return number >= 1 && static_cast<size_t>(number) <= listing_.size() ? static_cast<size_t>(number) - 1
                                                                                 : kNowhere;
        const auto place = places_.find(number);
        return place == places_.end() ? kNowhere : place->second;
    }

    const std::string& UniqueId(int number) const
    {
        static const std::string kNone;
        const size_t place = PlaceOf(number);
        return place == kNowhere ? kNone : listing_[place].second;
    }

    // Whether the number's id can key a kept row.
    bool Usable(int number) const
    {
        const size_t place = PlaceOf(number);
        return place != kNowhere && usable_[place];
    }

    bool HasKeptRow(int number) const { return Usable(number) && kept_.Has(mailbox_, UniqueId(number)); }

    const TMessageRow* KeptRow(int number) const
    {
        return Usable(number) ? kept_.Find(mailbox_, UniqueId(number)) : nullptr;
    }

    void AddLine(int64_t number)
    {
        if (!lineMade_) {
            // The line in the user's language is made once, with stand-ins where the numbers go,
            // as arg() would place them; a translation that asks for the locale's digits (%L1)
            // or holds the stand-ins itself is filled in by arg() every time.
            lineMade_ = true;
            const QString text = QCoreApplication::translate("mail", "Receiving message %1 of %2 ...");
            if (!text.contains(QLatin1String("%L")) && !text.contains(QChar(1)) && !text.contains(QChar(2)))
                line_ = text.arg(QChar(1)).arg(QChar(2)).toStdString();
        }
        if (line_.empty()) {
            view_.AddSummaryLine(QCoreApplication::translate("mail", "Receiving message %1 of %2 ...")
                                     .arg(number)
                                     .arg(count_)
                                     .toStdString());
            return;
        }
        std::string filled;
        filled.reserve(line_.size() + 20);
        for (const char c : line_) {
            if (c == '\x01')
                filled += std::to_string(number);
            else if (c == '\x02')
                filled += std::to_string(count_);
            else
                filled += c;
        }
        view_.AddSummaryLine(filled);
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
        if (Usable(number))
            kept_.Keep(mailbox_, row);
        next_ = static_cast<int64_t>(number) + 1;
    }

    TNMPOP3& pop3_;
    TCheckRunView& view_;
    TKeptSummaries& kept_;
    const Account& account_;
    const int count_;
    const std::string mailbox_;
    static constexpr size_t kNowhere = static_cast<size_t>(-1);
    std::vector<std::pair<int, std::string>> listing_;  // as the server listed them
    std::vector<bool> usable_;                          // of each id of listing_
    bool inOrder_ = true;                               // listing_[i] is message i + 1
    std::unordered_map<int, size_t> places_;            // number to place in listing_, when not in order
    int64_t next_ = 1;                                  // the first message without its line and row yet
    bool lineMade_ = false;
    std::string line_;  // the progress line, \x01 and \x02 where the numbers go; empty: arg() each time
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
