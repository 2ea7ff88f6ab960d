/*
 * Stores each added line's bytes in the last of a growing chain of blocks and keeps a string_view
 * per line into them. Blocks are never reallocated, only added or cleared together, so the views
 * stay valid until Clear or destruction. Copying re-adds every line, so a copy owns its own
 * blocks.
 */
#include "pop3/line_list.h"

#include "platform/exception.h"

#include <algorithm>
#include <cstring>

namespace skywren {

namespace {

// Blocks grow from small to large, so that a short message takes little and a long one
// needs few blocks; a line longer than the block size gets a block of its own size.
constexpr std::size_t kFirstBlock = 4 * 1024;
// Block sizes double from the first block and then stay at this size: 4 KiB, 8 KiB, and so on up
// to 1 MiB.
constexpr std::size_t kLargestBlock = 1024 * 1024;

}  // namespace

TLineList::TLineList(const TLineList& other)
{
    *this = other;
}

TLineList& TLineList::operator=(const TLineList& other)
{
    if (this == &other)
        return *this;
    // Building a separate list and moving it in makes the copied views point into this list's own
    // blocks; if an Add throws, *this stays unchanged.
    TLineList copy;
    copy.lines_.reserve(other.lines_.size());
    for (std::string_view line : other.lines_)
        copy.Add(line);
    *this = std::move(copy);
    return *this;
}

std::string_view TLineList::Strings(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(index);
    return lines_[static_cast<std::size_t>(index)];
}

int TLineList::Add(std::string_view text)
{
    // An empty line takes no block space; its view is a default (null, zero-length) string_view.
    if (text.empty()) {
        lines_.emplace_back();
        return Count() - 1;
    }
    // The free space left in the old block is abandoned. If a 5000-byte line comes first, the new
    // block gets max(4096, 5000) = 5000 bytes.
    if (blocks_.empty() || blocks_.back().size - blocks_.back().used < text.size()) {
        const std::size_t next = blocks_.empty() ? kFirstBlock : std::min(blocks_.back().size * 2, kLargestBlock);
        Block block;
        block.size = std::max(next, text.size());
        block.bytes = std::make_unique_for_overwrite<char[]>(block.size);
        blocks_.push_back(std::move(block));
    }
    Block& block = blocks_.back();
    char* at = block.bytes.get() + block.used;
    std::memcpy(at, text.data(), text.size());
    block.used += text.size();
    lines_.emplace_back(at, text.size());
    return Count() - 1;
}

void TLineList::Clear()
{
    lines_.clear();
    // Frees the view array's capacity as well, and clearing the blocks releases every stored byte.
    lines_.shrink_to_fit();
    blocks_.clear();
}

std::string TLineList::Text() const
{
    // Two extra bytes per line for the CR LF, so the single reserve covers the whole result.
    std::size_t size = 0;
    for (std::string_view line : lines_)
        size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (std::string_view line : lines_) {
        text += line;
        text += "\r\n";
    }
    return text;
}

}  // namespace skywren
