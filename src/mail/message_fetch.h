#pragma once
// Fetching one message whole for opening it, without any window: the account's server, RETR
// with the attachments extracted into a folder, and the mail file "tmpmsg.eml" beside them.
// The main window's Open and skywren-cli fetch both go through here.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace skywren {

class TNMPOP3;
class TMailMessage;
struct Account;

inline constexpr const char* kMailFileName = "tmpmsg.eml";

using TFetchLog = std::function<void(const std::string& line)>;

// Connects to the account's server, retrieves message `number` into pop3's MailMessage with
// its attachment files in `folder`, and disconnects. `log` (optional) gets the progress lines
// "Connecting to server: <server>" and "Receiving message ...". On a failure the connection
// is closed (with QUIT where the conversation still allows it) and the error goes on.
void RetrieveForOpen(TNMPOP3& pop3, const Account& account, int number, const std::string& folder,
                     const TFetchLog& log = {});

// As RetrieveForOpen, with the number chosen after the log-in by `choose` (which may talk to
// the server); when it chooses none, nothing is retrieved, the conversation ends with QUIT,
// and the result is false.
bool RetrieveChosenMessage(TNMPOP3& pop3, const Account& account, const std::function<std::optional<int>()>& choose,
                           const std::string& folder, const TFetchLog& log = {});

// Writes folder/tmpmsg.eml: the header lines, then the remaining lines, each followed by
// CR LF, which is the message as the server stores it. The file is created anew (mode 0600,
// never through a link); on a failure no partial file is left. Returns its full path.
std::string WriteMailFile(const TMailMessage& message, const std::string& folder);

struct TFetchedMessage {
    std::string MailFile;                  // full path of tmpmsg.eml
    std::vector<std::string> Attachments;  // full paths of the attachment files, in order
};

// WriteMailFile for a retrieved message, with the full paths of its attachment files.
TFetchedMessage WrittenMessage(const TMailMessage& message, const std::string& folder);

// RetrieveForOpen, then WrittenMessage.
TFetchedMessage FetchMessage(TNMPOP3& pop3, const Account& account, int number, const std::string& folder,
                             const TFetchLog& log = {});

}  // namespace skywren
