#include "pop3/pop3_error.h"

#include "net/powersock.h"

namespace skywren {

bool IsAcceptance(std::string_view reply)
{
    return NthField(reply, ' ', 1).find("+OK") != std::string::npos;
}

bool IsRefusal(std::string_view reply)
{
    // Only the server's "+OK" says that it did it; "-ERR" with or without a text, another case,
    // or a line that is no POP3 reply at all says that it did not.
    std::string first = NthField(reply, ' ', 1);
    while (!first.empty() && (first.back() == '\n' || first.back() == '\r'))
        first.pop_back();
    return first != "+OK";
}

}  // namespace skywren
