#pragma once
// A list of text lines (bytes) kept compactly: the lines' bytes sit back to back in a few
// large blocks and the list holds only a view per line. A whole message of short lines takes
// little more memory than its own size, where a list of separate strings would take about
// twice as much.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace skywren {

class TLineList {
public:
    TLineList() = default;
    TLineList(const TLineList& other);
    TLineList& operator=(const TLineList& other);
    TLineList(TLineList&&) noexcept = default;
    TLineList& operator=(TLineList&&) noexcept = default;

    int Count() const { return static_cast<int>(lines_.size()); }
    // Raises EListError "List index out of bounds (i)" outside 0..Count-1.
    std::string_view Strings(int index) const;
    std::string_view operator[](int index) const { return Strings(index); }
    int Add(std::string_view text);
    void Clear();
    // The lines joined, each followed by CR LF.
    std::string Text() const;

    auto begin() const { return lines_.begin(); }
    auto end() const { return lines_.end(); }

private:
    // Blocks never move once allocated, so the views into them stay valid.
    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
        std::size_t used = 0;
    };

    std::vector<Block> blocks_;
    std::vector<std::string_view> lines_;
};

}  // namespace skywren
