#pragma once
// Fetching one listed message whole for opening it, without any window: the account's server,
// the message found again as listed, RETR with the attachments extracted into a folder, and
// the mail file "tmpmsg.eml" beside them. The main window's Open and skywren-cli fetch both go
// through here.

#include "mail/message_actions.h"

#include <optional>
#include <string>
#include <vector>

namespace skywren {

class TNMPOP3;
class TMailMessage;
struct Account;

inline constexpr const char* kMailFileName = "tmpmsg.eml";

struct TFetchedMessage {
    std::string MailFile;                  // full path of tmpmsg.eml
    std::vector<std::string> Attachments;  // full paths of the attachment files, in order
};

// Connects to the account's server, finds the listed message again (ResolveMessage; the unique
// ids are asked for only when the mode needs them), retrieves it into pop3's MailMessage with
// its attachment files in `folder`, ends the conversation, and writes folder/tmpmsg.eml: the
// header lines, then the remaining lines, each followed by CR LF, which is the message as the
// server stores it. The file is created anew (mode 0600, never through a link); on a failure
// no partial file is left. `log` (optional) gets "Connecting to server: <server>", "Receiving
// message ..." and the skip line. Nothing is retrieved when the message is no longer there as
// listed: the conversation ends with QUIT and the result is empty. On a failure the connection
// is closed (with QUIT where the conversation still allows it) and the error goes on.
std::optional<TFetchedMessage> FetchListedMessage(TNMPOP3& pop3, const Account& account, const TMessageRow& key,
                                                  TIdentityMode mode, const std::string& folder,
                                                  const TActionLog& log = {});

}  // namespace skywren
