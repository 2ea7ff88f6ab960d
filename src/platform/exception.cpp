#include "platform/exception.h"

namespace skywren {

EListError::EListError(int index) : Exception("List index out of bounds (" + std::to_string(index) + ")") {}

}  // namespace skywren
