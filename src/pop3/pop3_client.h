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
#include <vector>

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

// How a session is protected.
enum class TSecurityMode {
    // Port 995: TLS from the first byte. Any other port: "CAPA", and "STLS" when the server
    // lists it; a server that once listed it and no longer does is refused before "USER"
    // (TKnownServers). A server that never did gets the password in plain text, as POP3 has
    // it, and OnPlainTextLogin says so.
    Automatic,
    Tls,   // TLS from the first byte (RFC 8314), on any port
    Stls,  // "STLS" (RFC 2595) on a plain port, or the account fails
    None,  // plain text: no "CAPA", no "STLS"
};

class TNMPOP3 : public TPowersock {
public:
    explicit TNMPOP3(QObject* AOwner = nullptr);
    ~TNMPOP3() override;

    // --- Properties (the transport's Host, Port, TimeOut, ReportLevel, ... stay as they are)
    std::string UserID;
    bool Parse = false;
    std::string Password;
    bool DeleteOnRead = false;
    TSecurityMode Security = TSecurityMode::Automatic;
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
    // The password is about to be sent unencrypted to Host (once per Connect).
    TNotifyEvent OnPlainTextLogin;

    int MessageCount() const { return messageCount_; }
    const TSummary& Summary() const { return *summary_; }
    const TMailMessage& MailMessage() const { return *mailMessage_; }
    // The server's capabilities (RFC 2449), one per line without its line end, from the last
    // Capa(); Connect clears them, asks on a plain port in Automatic mode, and asks again once
    // the connection is encrypted (what was said in plain text no longer counts).
    const std::vector<std::string>& Capabilities() const { return capabilities_; }
    // True when the capabilities name this one (its first word, compared without regard to case).
    bool HasCapability(const std::string& name) const;

    // Log-in: credentials, greeting, USER/PASS (one retry when OnAuthenticationFailed grants
    // it), STAT into MessageCount. On a failure after the connection opened, QUIT is sent
    // and the socket closed before the error goes on.
    void Connect() override;
    // QUIT when connected, then close in every case.
    void Disconnect() override;
    // Cancel, then close without QUIT.
    void Abort() override;
    // "CAPA": the capability list into Capabilities(). False, with the list empty, when the
    // server refuses the command (a server from before RFC 2449).
    bool Capa();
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
    // must not count it as success, and no error may go out without a text.
    std::string Command(const std::string& command);
    // Sends a USER or PASS command; false when it was refused and a retry is granted.
    bool SendCredential(const std::string& command, int retries);
    // Encryption before the greeting (TLS from the first byte) and after it (STLS, or the
    // check that a server which offered STLS still does), as Security asks.
    void SecureBeforeGreeting();
    void SecureAfterGreeting();
    void SendStls();

    std::unique_ptr<TSummary> summary_;
    std::unique_ptr<TMailMessage> mailMessage_;
    std::unique_ptr<TNMUUProcessor> decoder_;
    std::string attachFilePath_;
    int messageCount_ = 0;
    std::vector<std::string> capabilities_;
    bool busy_ = false;
};

}  // namespace skywren
