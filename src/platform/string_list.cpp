/*
 * Keeps the items in a vector. Strings throws EListError for an index outside 0..Count-1, Add
 * appends and returns the new item's index, and Text ends every item with CR LF.
 */
#include "platform/string_list.h"

#include "platform/exception.h"

namespace skywren {

const std::string& TStringList::Strings(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(index);
    return items_[static_cast<size_t>(index)];
}

int TStringList::Add(std::string text)
{
    items_.push_back(std::move(text));
    return Count() - 1;
}

std::string TStringList::Text() const
{
    std::string text;
    for (const auto& item : items_)
        text += item + "\r\n";
    return text;
}

}  // namespace skywren
