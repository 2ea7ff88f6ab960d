/*
 * Packs message rows into a byte format and keeps a list of them in shared blocks. PutNumber,
 * PutText and TWalker write and read little-endian numbers and length-prefixed texts, and
 * AppendPackedRow, PackedSizeOf, PackedRowSize, UnpackRow and PackedRowId all follow one field
 * order. TRowList writes each row into its last block as a 4-byte number followed by the packed
 * row, and records the block, offset, size and account index in a TPlace; operator[] rebuilds a
 * TMessageRow from that place. Blocks are shared between copies and appended lists, and push_back
 * writes only into a block that no other holder shares.
 */
#include "mail/row_list.h"

#include "platform/exception.h"

#include <algorithm>
#include <cstring>

namespace skywren {

namespace {

// The low byte goes first: 0x01020304 goes out as 04 03 02 01, the order in which NumberAt reads
// it back.
void PutNumber(std::string& out, uint32_t value)
{
    const char bytes[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                           static_cast<char>((value >> 16) & 0xFF), static_cast<char>((value >> 24) & 0xFF)};
    out.append(bytes, 4);
}

// A text is its byte count as a 4-byte number, then its bytes, with no terminator; the empty text
// is four zero bytes.
void PutText(std::string& out, const std::string& text)
{
    PutNumber(out, static_cast<uint32_t>(text.size()));
    out.append(text);
}

// Reads four bytes at `at` without a bounds check; TWalker checks the room first, and operator[]
// relies on the place it recorded.
uint32_t NumberAt(const char* at)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<unsigned char>(at[i])) << (8 * i);
    return value;
}

// Walks a packed row; any step past the end makes it unsound.
class TWalker {
public:
    explicit TWalker(std::string_view bytes) : bytes_(bytes) {}

    bool Sound() const { return sound_; }
    size_t At() const { return at_; }

    // Each read checks the bytes left before it moves, so at_ never passes the end, and sound_
    // never returns to true; one check of Sound() after the last read therefore covers every read
    // before it.
    uint32_t Number()
    {
        if (bytes_.size() - at_ < 4) {
            sound_ = false;
            return 0;
        }
        const uint32_t value = NumberAt(bytes_.data() + at_);
        at_ += 4;
        return value;
    }
    std::string_view Text()
    {
        const uint32_t size = Number();
        // Size minus position cannot underflow because at_ never passes the end; with 10 bytes,
        // at_ at 4 and a length of 7, 6 < 7 marks the row unsound.
        if (!sound_ || bytes_.size() - at_ < size) {
            sound_ = false;
            return {};
        }
        const std::string_view text = bytes_.substr(at_, size);
        at_ += size;
        return text;
    }
    uint8_t Byte()
    {
        if (bytes_.size() - at_ < 1) {
            sound_ = false;
            return 0;
        }
        return static_cast<uint8_t>(bytes_[at_++]);
    }

private:
    std::string_view bytes_;
    size_t at_ = 0;
    bool sound_ = true;
};

// The least a warning takes: its two text lengths.
constexpr size_t kLeastWarningSize = 2 * 4;

}  // namespace

// Counts the fields AppendPackedRow writes: the 4-byte size, six texts behind 4-byte lengths, the
// warning count, 8 bytes of lengths per warning plus its texts, three unsubscribe texts and the
// one-click byte. A row with every text empty and no warnings takes 4 + 24 + 4 + 12 + 1 = 45
// bytes.
size_t PackedSizeOf(const TMessageRow& row)
{
    size_t size = 4 + 6 * 4 + row.UniqueId.size() + row.From.size() + row.Subject.size() + row.DisplayFrom.size() +
                  row.DisplaySubject.size() + row.MessageId.size() + 4;
    for (const TSenderWarning& warning : row.Warnings)
        size += 2 * 4 + warning.Name.size() + warning.Reason.size();
    return size + 3 * 4 + row.Unsubscribe.Https.size() + row.Unsubscribe.Mailto.size() +
           row.Unsubscribe.ListName.size() + 1;
}

void AppendPackedRow(std::string& out, const TMessageRow& row)
{
    PutNumber(out, static_cast<uint32_t>(row.Bytes));
    PutText(out, row.UniqueId);
    PutText(out, row.From);
    PutText(out, row.Subject);
    PutText(out, row.DisplayFrom);
    PutText(out, row.DisplaySubject);
    PutText(out, row.MessageId);
    PutNumber(out, static_cast<uint32_t>(row.Warnings.size()));
    for (const TSenderWarning& warning : row.Warnings) {
        PutText(out, warning.Name);
        PutText(out, warning.Reason);
    }
    PutText(out, row.Unsubscribe.Https);
    PutText(out, row.Unsubscribe.Mailto);
    PutText(out, row.Unsubscribe.ListName);
    out.push_back(row.Unsubscribe.OneClick ? 1 : 0);
}

// Reads the fields in packed order without copying them; the size is the offset just past the
// one-click byte.
size_t PackedRowSize(std::string_view bytes)
{
    TWalker in(bytes);
    in.Number();
    const bool hasId = !in.Text().empty();
    for (int i = 0; i < 5; ++i)
        in.Text();
    const uint32_t warnings = in.Number();
    // The warning count is checked against the bytes left before the loop runs, since each warning
    // needs at least 8 bytes; a damaged count of four billion ends here instead of driving the
    // loop.
    if (!in.Sound() || !hasId || warnings > (bytes.size() - in.At()) / kLeastWarningSize)
        return 0;
    for (uint32_t i = 0; i < 2 * warnings; ++i)
        in.Text();
    for (int i = 0; i < 3; ++i)
        in.Text();
    const uint8_t oneClick = in.Byte();
    return in.Sound() && oneClick <= 1 ? in.At() : 0;
}

// Reads without any soundness check of its own, so it relies on the row having passed
// PackedRowSize.
void UnpackRow(std::string_view packed, TMessageRow& row)
{
    TWalker in(packed);
    row.Bytes = static_cast<int32_t>(in.Number());
    row.UniqueId = in.Text();
    row.From = in.Text();
    row.Subject = in.Text();
    row.DisplayFrom = in.Text();
    row.DisplaySubject = in.Text();
    row.MessageId = in.Text();
    row.Warnings.resize(in.Number());
    for (TSenderWarning& warning : row.Warnings) {
        warning.Name = in.Text();
        warning.Reason = in.Text();
    }
    row.Unsubscribe.Https = in.Text();
    row.Unsubscribe.Mailto = in.Text();
    row.Unsubscribe.ListName = in.Text();
    row.Unsubscribe.OneClick = in.Byte() == 1;
}

std::string_view PackedRowId(std::string_view packed)
{
    TWalker in(packed);
    in.Number();
    return in.Text();
}

TRowList::TRowList(const std::vector<TMessageRow>& rows)
{
    for (const TMessageRow& row : rows)
        push_back(row);
}

TRowList::TRowList(std::initializer_list<TMessageRow> rows)
{
    for (const TMessageRow& row : rows)
        push_back(row);
}

// The place's size counts the 4-byte number in front, so the packed row is the Size - 4 bytes
// after it. An index at or past size() throws EListError with that index.
TMessageRow TRowList::operator[](size_t i) const
{
    if (i >= places_.size())
        throw EListError(static_cast<int>(i));
    const TPlace& place = places_[i];
    const char* at = blocks_[place.Block]->data() + place.Offset;
    TMessageRow row;
    row.Account = accounts_[place.Account];
    row.Number = static_cast<int>(NumberAt(at));
    UnpackRow(std::string_view(at + 4, place.Size - 4), row);
    return row;
}

uint32_t TRowList::AccountIndex(const std::string& account)
{
    // Rows come account by account: the last account is the likely one.
    for (size_t i = accounts_.size(); i-- > 0;)
        if (accounts_[i] == account)
            return static_cast<uint32_t>(i);
    accounts_.push_back(account);
    return static_cast<uint32_t>(accounts_.size() - 1);
}

void TRowList::push_back(const TMessageRow& row)
{
    // The 4 extra bytes hold the row's number, which the packed format leaves out.
    const size_t size = 4 + PackedSizeOf(row);
    // A new block starts when there is none, when some other holder shares the last block (its
    // bytes must not change under it), or when the row would not fit in the reserved capacity, so
    // appending never reallocates a block's buffer.
    if (blocks_.empty() || blocks_.back().use_count() > 1 ||
        blocks_.back()->size() + size > blocks_.back()->capacity()) {
        blocks_.push_back(std::make_shared<std::string>());
        blocks_.back()->reserve(std::max(kBlockSize, size));
    }
    std::string& block = *blocks_.back();
    // The offset is taken before writing, so it points at the row's number.
    places_.push_back({static_cast<uint32_t>(blocks_.size() - 1), static_cast<uint32_t>(block.size()),
                       static_cast<uint32_t>(size), AccountIndex(row.Account)});
    PutNumber(block, static_cast<uint32_t>(row.Number));
    AppendPackedRow(block, row);
}

void TRowList::Append(const TRowList& other)
{
    // Appending a list to itself copies it first, because inserting other.blocks_ into the same
    // vector would read from a vector while it grows.
    if (&other == this) {
        const TRowList copy = other;
        Append(copy);
        return;
    }
    std::vector<uint32_t> accounts;
    // Maps other's account indices onto this list's, adding the accounts this list lacks;
    // accounts[k] is the index here of other's account k.
    for (const std::string& account : other.accounts_)
        accounts.push_back(AccountIndex(account));
    const uint32_t firstBlock = static_cast<uint32_t>(blocks_.size());
    // The blocks are shared, not copied; their use count rises above one, so the next push_back on
    // either list starts a new block.
    blocks_.insert(blocks_.end(), other.blocks_.begin(), other.blocks_.end());
    places_.reserve(places_.size() + other.places_.size());
    for (const TPlace& place : other.places_)
        places_.push_back({firstBlock + place.Block, place.Offset, place.Size, accounts[place.Account]});
}

void TRowList::clear()
{
    blocks_.clear();
    places_.clear();
    accounts_.clear();
}

void TRowList::EraseIf(const std::function<bool(const TMessageRow&)>& remove)
{
    // Packs the kept rows afresh into a new list and leaves blocks shared with copies untouched;
    // if `remove` throws, *this is unchanged.
    TRowList kept;
    for (size_t i = 0; i < size(); ++i) {
        TMessageRow row = (*this)[i];
        if (!remove(row))
            kept.push_back(row);
    }
    *this = std::move(kept);
}

TRowList::operator std::vector<TMessageRow>() const
{
    std::vector<TMessageRow> rows;
    rows.reserve(size());
    for (size_t i = 0; i < size(); ++i)
        rows.push_back((*this)[i]);
    return rows;
}

}  // namespace skywren
