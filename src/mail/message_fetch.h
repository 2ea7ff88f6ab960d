#pragma once
// Fetching one listed message whole for opening it, without any window: the account's server,
// the message found again as listed, RETR with the attachments extracted into a folder, and
// the mail file "tmpmsg.eml" beside them. The main window's Open and skywren-cli fetch both go
// through here.

#include "mail/message_actions.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace skywren {

class TNMPOP3;
struct Account;

inline constexpr const char* kMailFileName = "tmpmsg.eml";
// The log line of a message that arrived whole but could not be split into its attachments:
// this text, then the reason. The mail file is written and opened all the same.
inline constexpr const char* kExtractionFailed = "attachments could not be extracted: ";

// The progress line while the message arrives, which takes the place of the one before it:
// ReceivingText of what has arrived.
using TFetchProgress = std::function<void(const std::string& line)>;

// "Receiving message ... 37%": the share of size that has arrived; with the size unknown (0),
// the amount so far as the list shows sizes ("Receiving message ... 1,024.00 Kb").
std::string ReceivingText(std::int64_t received, std::int64_t size);

// What to do when the folder has a file of the mail file's name already.
enum class TMailFileName {
    Replace,       // the program's own folder: the earlier mail file goes
    KeepExisting,  // a folder of the user's: the mail file takes a free name, tmpmsg_1.eml, ...
};

struct TFetchedMessage {
    std::string MailFile;                  // full path of the mail file
    std::vector<std::string> Attachments;  // full paths of the attachment files, in order
    std::string ExtractionError;           // why no attachment could be extracted; empty when they were
};

// Connects to the account's server (the password from where the account keeps it; the log-in
// is recorded in the account's health, RecordLogIn), finds the
// listed message again (ResolveMessage; the unique ids are asked for only when the mode needs
// them), retrieves it with its attachment files in `folder` and the mail file beside them, and
// ends the conversation. The mail file is written as the message arrives (the message is never
// held in memory whole, so MailMessage's RawLines stay empty): the header lines, then the
// remaining lines, each followed by CR LF, which is the message as the server stores it. It is
// created anew (mode 0600, never through a link) and stays only when the fetch succeeds. `log` (optional) gets "Connecting to server:
// <server>", "Receiving message ...", the skip line, and kExtractionFailed with the reason
// when the attachments could not be extracted (which is no failure). `progress` (optional)
// gets the progress lines as the message arrives; the listed size stands in when the server's
// RETR reply does not name one.
//
// Nothing is retrieved when the message is no longer there as listed: the conversation ends
// with QUIT and the result is empty. On a failure the connection is closed (with QUIT where
// the conversation still allows it) and the error goes on; a fetch that fails, a mail file that
// cannot be written included, leaves none of its files behind.
std::optional<TFetchedMessage> FetchListedMessage(TNMPOP3& pop3, const Account& account, const TMessageRow& key,
                                                  TIdentityMode mode, const std::string& folder,
                                                  const TActionLog& log = {},
                                                  TMailFileName naming = TMailFileName::Replace,
                                                  const TFetchProgress& progress = {});

// Removes these files (a link goes as a link; one already gone is no matter).
void RemoveFiles(const std::vector<std::string>& paths);

}  // namespace skywren
