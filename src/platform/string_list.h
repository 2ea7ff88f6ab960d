#pragma once
// The class library's string list: an ordered list of byte strings with checked indexing.

#include <string>
#include <vector>

namespace skywren {

class TStringList {
public:
    virtual ~TStringList() = default;

    int Count() const { return static_cast<int>(items_.size()); }
    // Raises EListError "List index out of bounds (i)" outside 0..Count-1.
    const std::string& Strings(int index) const;
    const std::string& operator[](int index) const { return Strings(index); }
    int Add(std::string text);
    void Clear() { items_.clear(); }
    // The lines joined, each followed by CR LF.
    std::string Text() const;

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<std::string> items_;
};

}  // namespace skywren
