/*
 * Gives the free room for the next read, first moving unread bytes to the front when little room
 * is left; scanned_ counts from start_, so the move keeps it valid.
 */
#include "net/read_ahead.h"

namespace skywren {

TReadAhead::TReadAhead(size_t capacity, size_t compactBelow)
    : data_(std::make_unique_for_overwrite<char[]>(capacity)), capacity_(capacity), compactBelow_(compactBelow)
{}

std::span<char> TReadAhead::Room()
{
    if (start_ > 0 && capacity_ - end_ < compactBelow_) {
        std::memmove(data_.get(), data_.get() + start_, Size());
        end_ -= start_;
        start_ = 0;
    }
    return {data_.get() + end_, capacity_ - end_};
}

}  // namespace skywren
