#pragma once
// TNMPOP3: the client side of POP3 (RFC 1939) over the stream socket component: log-in with
// the message count, header summaries, deletion, log-out and abort. Replies are judged only
// by two checks: acceptance ("+OK" within the first field) and refusal (a first field of
// exactly "-ERR"). Every text is bytes, sent and stored as they are.

#include "net/powersock.h"
#include "pop3/summary.h"
#include "pop3/uu_processor.h"

#include <memory>
#include <string>

namespace skywren {

// One message fetched whole; filled by message retrieval.
class TMailMessage {
public:
    TExStringList HeaderLines;
    TExStringList RawLines;
    TExStringList BodyText;
    TExStringList Attachments;
};

using TVarFileNameEvent = std::function<void(std::string& FileName)>;

class TNMPOP3 : public TPowersock {
public:
    explicit TNMPOP3(QObject* AOwner = nullptr);
    ~TNMPOP3() override;

    // --- Properties (the transport's Host, Port, TimeOut, ReportLevel, ... stay as they are)
    std::string UserID;
    bool Parse = false;
    std::string Password;
    bool DeleteOnRead = false;
    const std::string& AttachFilePath() const { return attachFilePath_; }
    void SetAttachFilePath(const std::string& path);

    // --- Events
    TNotifyEvent OnConnect;  // the log-in succeeded (hides the transport's own event)
    THandlerEvent OnAuthenticationNeeded;
    THandlerEvent OnAuthenticationFailed;
    TNotifyEvent OnRetrieveStart;
    TNotifyEvent OnRetrieveEnd;
    TNotifyEvent OnSuccess;
    TNotifyEvent OnFailure;
    TVarFileNameEvent OnDecodeStart;

    int MessageCount() const { return messageCount_; }
    const TSummary& Summary() const { return *summary_; }
    const TMailMessage& MailMessage() const { return *mailMessage_; }

    // Log-in: credentials, greeting, USER/PASS (one retry when OnAuthenticationFailed grants
    // it), STAT into MessageCount. On a failure after the connection opened, QUIT is sent
    // and the socket closed before the error goes on.
    void Connect() override;
    // QUIT when connected, then close in every case.
    void Disconnect() override;
    // Cancel, then close without QUIT.
    void Abort() override;
    // DELE n; does nothing while another operation runs.
    void DeleteMessage(int MsgNum);
    // TOP n 0 and LIST n into Summary; does nothing while another operation runs.
    void RetrieveSummary(int MsgNum);

protected:
    // Raises the reply line unless "+OK" occurs in its first field.
    static void CheckAccepted(const std::string& reply);
    static bool IsRefusal(const std::string& reply);

private:
    // Transaction, except that no reply (the connection has been closed, by the server or by
    // a Stop) is the ESockError "Connection closed" rather than an empty reply line: a DELE
    // must not count it as success, and no error may go out without a text. A command that
    // holds CR, LF or NUL is refused unsent.
    std::string Command(const std::string& command);
    // Refuses a user name, password or host that holds CR, LF or NUL, before anything is opened:
    // from a damaged or tampered accounts file such a text would smuggle in a command of its own.
    void CheckAccountTexts() const;
    // Sends a USER or PASS command; false when it was refused and a retry is granted.
    bool SendCredential(const std::string& command, int retries);

    std::unique_ptr<TSummary> summary_;
    std::unique_ptr<TMailMessage> mailMessage_;
    std::unique_ptr<TNMUUProcessor> decoder_;
    std::string attachFilePath_;
    int messageCount_ = 0;
    bool busy_ = false;
};

}  // namespace skywren
