// The progress of RETR for OnRetrieveProgress.

#include "pop3/pop3_client.h"

namespace skywren {

void TNMPOP3::StartProgress(const std::string& retrReply)
{
    // "+OK 120 octets" (RFC 1939 section 7); the size is optional, and only a plain number
    // counts as one.
    std::string size = NthField(retrReply, ' ', 2);
    while (!size.empty() && (size.back() == '\r' || size.back() == '\n'))
        size.pop_back();
    std::int64_t bytes = 0;
    if (!size.empty() && size.size() <= 15 && size.find_first_not_of("0123456789") == std::string::npos)
        bytes = std::stoll(size);
    progress_.Start(bytes);
    progressReported_ = -1;
}

void TNMPOP3::ReportProgress(bool whole)
{
    if (!OnRetrieveProgress || (whole && progressReported_ == messageBytes_))
        return;
    progressReported_ = messageBytes_;
    // Once it is all in, the message's size is what arrived, whatever the reply said.
    OnRetrieveProgress(messageBytes_, whole ? messageBytes_ : progress_.Size());
}

}  // namespace skywren
