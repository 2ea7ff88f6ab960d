#include "pop3/pop3_error.h"

#include "net/powersock.h"

namespace skywren {

bool IsAcceptance(std::string_view reply)
{
    return NthField(reply, ' ', 1).find("+OK") != std::string::npos;
}

bool IsRefusal(std::string_view reply)
{
    return NthField(reply, ' ', 1) == "-ERR";
}

}  // namespace skywren
