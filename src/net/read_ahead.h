#pragma once
// TReadAhead: the bytes taken from a connection and not yet handed out. ReadLn takes a large
// read at a time and cuts lines from it, which costs one system call per read instead of two
// per line; the bytes after a line stay here for the next call.

#include <cstddef>
#include <cstring>
#include <memory>
#include <span>
#include <string>

namespace skywren {

class TReadAhead {
public:
    // Room for the longest line (65,537 bytes) and for large reads.
    static constexpr size_t kCapacity = 262144;
    // Below this much free room at the end, the unread bytes move to the start before a read.
    static constexpr size_t kCompactBelow = 65536;

    explicit TReadAhead(size_t capacity = kCapacity, size_t compactBelow = kCompactBelow);

    size_t Size() const { return end_ - start_; }
    bool Empty() const { return start_ == end_; }
    bool Full() const { return Size() == capacity_; }
    size_t Capacity() const { return capacity_; }

    // The free room after the unread bytes, for the next read; when it is short, the unread
    // bytes move to the start first. Empty only when the buffer is full.
    std::span<char> Room();
    // Count bytes were read into Room().
    void Commit(size_t count) { end_ += count; }

    // The length of the first line (its line feed included) among the first limit unread
    // bytes, or 0 when they hold no line feed. Bytes already searched are not searched again,
    // so a line that arrives in many pieces costs one pass.
    size_t FindLine(size_t limit)
    {
        limit = limit < Size() ? limit : Size();
        if (limit > scanned_) {
            const char* from = data_.get() + start_;
            if (const void* lf = std::memchr(from + scanned_, '\n', limit - scanned_))
                return static_cast<size_t>(static_cast<const char*>(lf) - from) + 1;
            scanned_ = limit;
        }
        return 0;
    }
    // How many unread bytes FindLine has searched without finding a line feed.
    size_t Searched() const { return scanned_; }

    // Hands out the first count unread bytes (count <= Size()).
    std::string Take(size_t count)
    {
        std::string bytes(data_.get() + start_, count);
        Skip(count);
        return bytes;
    }
    // Drops up to count unread bytes; returns how many were dropped.
    size_t Discard(size_t count)
    {
        count = count < Size() ? count : Size();
        Skip(count);
        return count;
    }
    void Clear()
    {
        start_ = end_ = 0;
        scanned_ = 0;
    }

private:
    void Skip(size_t count)
    {
        start_ += count;
        scanned_ = 0;
        if (start_ == end_)
            start_ = end_ = 0;
    }

    std::unique_ptr<char[]> data_;
    size_t capacity_;
    size_t compactBelow_;
    size_t start_ = 0;  // unread bytes: [start_, end_)
    size_t end_ = 0;
    size_t scanned_ = 0;  // unread bytes from start_ known to hold no line feed
};

}  // namespace skywren
