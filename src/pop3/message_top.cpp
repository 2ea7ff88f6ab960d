// TNMPOP3::RetrieveTop: the header and the first lines of a message with "TOP n lines"
// (RFC 1939 section 7), for looking at a message without retrieving it.

#include "net/socket_errors.h"
#include "platform/translations.h"
#include "pop3/busy_scope.h"
#include "pop3/pop3_client.h"

namespace skywren {

void TNMPOP3::RetrieveTop(int MsgNum, int Lines, TLineList& message)
{
    if (busy_)
        return;
    TBusyScope busy(busy_);
    CheckConnection();
    message.Clear();
    CheckAccepted(Command("TOP " + std::to_string(MsgNum) + " " + std::to_string(Lines < 0 ? 0 : Lines)));
    try {
        std::size_t total = 0;
        // After a line longer than the transport takes, the next line it returns is that
        // line's end: never the terminating "." line.
        bool inLongLine = false;
        for (;;) {
            std::string line;
            try {
                line = ReadLn();
            } catch (const ELineTooLong&) {
                total += kBufferSize;
                if (total > kMaxTopBytes)
                    throw ESockError(
                        TrBoth("pop3", QT_TRANSLATE_NOOP("pop3", "The message's first lines are larger than 4 MiB")),
                        TSockErrorKind::Protocol);
                if (!inLongLine)
                    message.Add("\u2026");  // the line is left out: its start is gone
                inLongLine = true;
                continue;
            }
            if (line.empty())
                throw ESockError(
                    TrBoth("pop3",
                           QT_TRANSLATE_NOOP("pop3", "Connection closed while reading the message's first lines")),
                    TSockErrorKind::Closed);
            total += line.size();
            if (total > kMaxTopBytes)
                throw ESockError(
                    TrBoth("pop3", QT_TRANSLATE_NOOP("pop3", "The message's first lines are larger than 4 MiB")),
                    TSockErrorKind::Protocol);
            if (inLongLine) {
                inLongLine = false;
                continue;
            }
            line = WithoutLineEnd(line);
            if (line == ".")
                return;
            // A line that begins with a dot has been sent with a second one before it.
            message.Add(line.size() >= 2 && line[0] == '.' && line[1] == '.' ? std::string_view(line).substr(1)
                                                                             : std::string_view(line));
        }
    } catch (...) {
        // The rest of the response cannot be told from a reply to the next command.
        message.Clear();
        if (Connected())
            TPowersock::Disconnect();
        throw;
    }
}

}  // namespace skywren
