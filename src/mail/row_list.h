#pragma once
// Rows kept in few allocations. A row as TMessageRow holds ten strings and a vector, most of
// them on the heap: some 700 bytes a row. Packed, a row is its texts one after the other, each
// behind its length, in one buffer: a third of that. A listing of tens of thousands of
// messages is held in this form and unpacked one row at a time where a row is needed.
//
// The packed row (without its account and number) is also the row of the kept summaries'
// file: numbers little-endian, a text as its length (4 bytes) and its bytes, in this order:
// the size (4 bytes), the unique id, From, Subject, DisplayFrom, DisplaySubject, MessageId,
// the number of warnings (4 bytes) then each one's name and reason, the unsubscribe offer's
// https address, mailto address and list name, and one byte: 1 for one-click, else 0.

#include "mail/message_row.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace skywren {

// Appends the packed row to `out`.
void AppendPackedRow(std::string& out, const TMessageRow& row);
// The size of the sound packed row at the start of `bytes`, or 0 when there is none: a length
// that runs past the end, a one-click byte other than 0 or 1, or an empty unique id.
size_t PackedRowSize(std::string_view bytes);
// The fields of a sound packed row (one PackedRowSize accepted) into `row`; Account and Number
// are left as they are.
void UnpackRow(std::string_view packed, TMessageRow& row);
// The unique id of a sound packed row.
std::string_view PackedRowId(std::string_view packed);

// The size of the row packed (what AppendPackedRow appends).
size_t PackedSizeOf(const TMessageRow& row);

// A list of rows in list order, packed. Reading gives each row as a new TMessageRow. Copies
// share the rows they have in common: a copy costs a few bytes a row until it changes.
class TRowList {
public:
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = TMessageRow;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = TMessageRow;

        const_iterator() = default;
        const_iterator(const TRowList* list, size_t at) : list_(list), at_(at) {}
        TMessageRow operator*() const { return (*list_)[at_]; }
        const_iterator& operator++()
        {
            ++at_;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++at_;
            return before;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }

    private:
        const TRowList* list_ = nullptr;
        size_t at_ = 0;
    };
    using value_type = TMessageRow;
    using size_type = size_t;

    TRowList() = default;
    TRowList(const std::vector<TMessageRow>& rows);  // NOLINT: a list of rows is a list of rows
    TRowList(std::initializer_list<TMessageRow> rows);

    size_t size() const { return places_.size(); }
    bool empty() const { return places_.empty(); }
    TMessageRow operator[](size_t i) const;
    TMessageRow front() const { return (*this)[0]; }
    TMessageRow back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    void push_back(const TMessageRow& row);
    // Adds the rows of `other` at the end, sharing them with it.
    void Append(const TRowList& other);
    void clear();
    // Removes the rows for which `remove` is true; the others keep their order.
    void EraseIf(const std::function<bool(const TMessageRow&)>& remove);

    operator std::vector<TMessageRow>() const;  // NOLINT: where a plain vector is wanted

private:
    // Rows go into blocks of about this size, so that a growing list never copies what it
    // holds (a row larger than a block gets a block of its own).
    static constexpr size_t kBlockSize = size_t(1) << 20;
    // Where a row is: its block, where in it its number (4 bytes) and the packed row begin,
    // their size, and its account's index in accounts_.
    struct TPlace {
        uint32_t Block;
        uint32_t Offset;
        uint32_t Size;
        uint32_t Account;
    };
    uint32_t AccountIndex(const std::string& account);

    // A block is written only while this list alone holds it; shared, it is never changed.
    std::vector<std::shared_ptr<std::string>> blocks_;
    std::vector<TPlace> places_;
    std::vector<std::string> accounts_;  // each account's address once
};

}  // namespace skywren
