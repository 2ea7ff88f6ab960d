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
// The log line of a message that arrived whole but could not be split into its attachments:
// this text, then the reason. The mail file is written and opened all the same.
inline constexpr const char* kExtractionFailed = "attachments could not be extracted: ";

using TFetchLog = std::function<void(const std::string& line)>;

// Connects to the account's server, retrieves message `number` into pop3's MailMessage with
// its attachment files in `folder`, and disconnects. `log` (optional) gets the progress lines
// "Connecting to server: <server>" and "Receiving message ...", and kExtractionFailed with the
// reason when the attachments could not be extracted (which is no failure). On a failure the connection
// is closed (with QUIT where the conversation still allows it) and the error goes on.
void RetrieveForOpen(TNMPOP3& pop3, const Account& account, int number, const std::string& folder,
                     const TFetchLog& log = {});

// As RetrieveForOpen, with the number chosen after the log-in by `choose` (which may talk to
// the server); when it chooses none, nothing is retrieved, the conversation ends with QUIT,
// and the result is false.
bool RetrieveChosenMessage(TNMPOP3& pop3, const Account& account, const std::function<std::optional<int>()>& choose,
                           const std::string& folder, const TFetchLog& log = {});

// What to do when the folder has a file of the mail file's name already.
enum class TMailFileName {
    Replace,       // the program's own folder: the earlier mail file goes
    KeepExisting,  // a folder of the user's: the mail file takes a free name, tmpmsg_1.eml, ...
};

// Writes folder/tmpmsg.eml: the header lines, then the remaining lines, each followed by
// CR LF, which is the message as the server stores it. The file is created anew (mode 0600,
// never through a link); on a failure no partial file is left. Returns its full path.
std::string WriteMailFile(const TMailMessage& message, const std::string& folder,
                          TMailFileName naming = TMailFileName::Replace);

struct TFetchedMessage {
    std::string MailFile;                  // full path of the mail file
    std::vector<std::string> Attachments;  // full paths of the attachment files, in order
    std::string ExtractionError;           // why no attachment could be extracted; empty when they were
};

// WriteMailFile for a retrieved message, with the full paths of its attachment files and why
// they could not be extracted.
TFetchedMessage WrittenMessage(const TMailMessage& message, const std::string& folder,
                               TMailFileName naming = TMailFileName::Replace);

// RetrieveForOpen, then WrittenMessage.
TFetchedMessage FetchMessage(TNMPOP3& pop3, const Account& account, int number, const std::string& folder,
                             const TFetchLog& log = {}, TMailFileName naming = TMailFileName::Replace);

// The files the last retrieval of pop3 wrote into `folder` (its attachments) and the mail
// file, as full paths: what one Open leaves behind.
std::vector<std::string> FilesOfOpen(const TNMPOP3& pop3, const std::string& folder, const std::string& mailFile);

// Removes these files (a link goes as a link; one already gone is no matter).
void RemoveFiles(const std::vector<std::string>& paths);

}  // namespace skywren
