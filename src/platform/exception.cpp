/*
 * Gives the text of any error as the user reads it: Shown() for our Exception, what() for any
 * other.
 */
#include "platform/exception.h"

namespace skywren {

std::string ShownText(const std::exception& error)
{
    if (const auto* ours = dynamic_cast<const Exception*>(&error))
        return ours->Shown();
    return error.what();
}

EListError::EListError(int index) : Exception("List index out of bounds (" + std::to_string(index) + ")") {}

}  // namespace skywren
