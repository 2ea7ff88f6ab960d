#include "pop3/pop3_error.h"

#include "net/powersock.h"
#include "platform/translations.h"

#include <QtGlobal>

namespace skywren {

EPop3Error EPop3Error::AuthenticationFailed(std::string reply)
{
    return EPop3Error(TrBoth("pop3", QT_TRANSLATE_NOOP("pop3", "Authentication failed")),
                      TPop3ErrorKind::Authentication, std::move(reply));
}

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
