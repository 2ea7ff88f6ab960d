#pragma once
// TNMPOP3: the client side of POP3 (RFC 1939) over the stream socket component: log-in with
// the message count, header summaries, whole messages with their parts and attachment files,
// deletion, log-out and abort. Replies are judged by two checks: acceptance ("+OK" within the
// first field) and, for DELE, the stricter one: done only on a first field of exactly "+OK".
// Every text is bytes, sent and stored as they are. The component's own failures are
// EPop3Error (pop3_error.h), the transport's ESockError, each with its kind.

#include "net/powersock.h"
#include "platform/security_mode.h"
#include "pop3/line_list.h"
#include "pop3/login_method.h"
#include "pop3/mime_header.h"
#include "pop3/part_writer.h"
#include "pop3/pop3_error.h"
#include "pop3/progress_meter.h"
#include "pop3/summary.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace skywren {

// One message fetched whole; filled by RetrieveMessage. HeaderLines followed by RawLines, each
// line followed by CR LF, is the message exactly as the server stores it.
class TMailMessage {
public:
    TExStringList HeaderLines;  // the header as received, line ends removed, with its closing empty line
    TLineList RawLines;         // every line after the header, line ends removed, dot-unstuffed (none with a sink)
    TLineList BodyText;         // the text of the message, and one note per extracted file
    TStringList Attachments;    // names (without folder) of the attachment files written, in order
    std::string ContentType;    // of the last content-type line seen (main or part header)
    std::string From;           // of the last sender line seen
    std::string Subject;        // of the last subject line seen
    std::string MessageId;      // of the last message-id line seen
    std::string Boundary;       // the multipart boundary from the main header
    // Why the message could not be split into its text and attachment files (empty when it
    // was, or needed no split). The message itself arrived whole: HeaderLines and RawLines
    // hold it, BodyText is a copy of RawLines (empty with a sink), and no attachment file stays.
    std::string ExtractionError;
};

using TVarFileNameEvent = std::function<void(std::string& FileName)>;
// How much of a message has arrived: bytes so far, and the size (0 when not known).
using TRetrieveProgress = std::function<void(std::int64_t Received, std::int64_t Size)>;
// One step of a batch of summaries, with the message number it concerns.
using TSummaryStep = std::function<void(int MsgNum)>;

// The parts of a log-in, in the order they come (TNMPOP3::LoginStage, OnLoginStageDone).
enum class TLoginStage {
    None,          // no log-in has begun
    Connection,    // the TCP connection (Open)
    Tls,           // a TLS handshake and the server's certificate (Open, or Secure after STLS)
    Greeting,      // the server's greeting (ReadGreeting)
    Capabilities,  // CAPA (Secure; again after STLS)
    Stls,          // the STLS command (Secure)
    Encryption,    // going on without encryption, where that is allowed (Secure)
    Credentials,   // proving who the user is (LogIn)
    Stat,          // the mailbox's message count (Stat)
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
    // RetrieveSummaries sends the commands of later messages before the replies of earlier ones
    // are read, when the server lists PIPELINING (RFC 2449); false keeps to one message at a time.
    bool Pipelining = true;

    // The folder attachment files go into, ending in "/" (the setter adds it); empty means
    // the private temporary folder.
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
    // RetrieveMessage's progress while the message arrives: its bytes so far as sent (line
    // ends and the dots of dot-stuffing counted) and its size as the RETR reply names it
    // ("+OK 120 octets"), 0 when the reply names none. Called each time another percent has
    // arrived, or, the size unknown, at most every 250 ms; and once when the whole message is
    // in, with Size then the bytes that arrived.
    TRetrieveProgress OnRetrieveProgress;

    int MessageCount() const { return messageCount_; }
    const TSummary& Summary() const { return *summary_; }
    const TMailMessage& MailMessage() const { return *mailMessage_; }
    // The server's capabilities (RFC 2449), one per line without its line end, from the last
    // Capa(); empty when the server refused CAPA. Open clears them and Secure, in every security
    // mode but None, asks once the connection is as secure as it will be: on a plain port in
    // Automatic mode first in plain text (to find STLS), then again after STLS (what was said in
    // plain text no longer counts); with TLS from the first byte once, after the greeting.
    const std::vector<std::string>& Capabilities() const { return capabilities_; }
    // True when the capabilities name this one (its first word, compared without regard to case).
    bool HasCapability(const std::string& name) const;

    // Log-in: asks OnAuthenticationNeeded for a missing user name or password, then runs the
    // steps below in their order, with USER and PASS (TUserPassLogin) as the credentials (one
    // retry when OnAuthenticationFailed grants it), and fires OnConnect. On a failure after the
    // connection opened, QUIT is sent where the connection allows it and the socket closed
    // before the first failure goes on (a failed QUIT never replaces it).
    void Connect() override;
    // The same log-in with another credentials step (a SASL mechanism, login_method.h): no
    // password is asked for and OnAuthenticationFailed is not fired; the method decides what
    // it needs and whether to try again.
    void Connect(TLoginMethod& method);

    // --- The log-in, one step at a time. Connect runs them in this order; a caller that
    // reports on each (the diagnosis) runs them itself, in the same order. A step raises what
    // failed (LoginStage() then names the part) and leaves the connection as it is: logging out
    // is the caller's.
    //
    // 1. Opens the connection to Host and Port, encrypted from the first byte when
    //    TlsFromFirstByte(). Forgets the capabilities of an earlier session.
    void Open();
    // 2. Reads the greeting and returns it: EPop3Error (Refused, the greeting as its reply) when
    //    it is not an acceptance, ESockError (Closed) when the connection ends first.
    std::string ReadGreeting();
    // 3. Capabilities and encryption, as Security asks (TSecurityMode): CAPA, STLS and CAPA
    //    again; for a server KnownServers remembers as offering STLS and that no longer lists
    //    it, ESockError (EncryptionUnavailable) before the password can go out; OnPlainTextLogin
    //    when it will go out unencrypted.
    void Secure();
    // 4. Proves who the user is, as method does it (login_method.h).
    void LogIn(TLoginMethod& method);
    // 5. STAT: MessageCount from the accepted reply, which it returns; EPop3Error (Refused) when
    //    the server refuses it, ESockError (Protocol) when the answer holds no message count
    //    and maildrop size in range.
    std::string Stat();

    // True when Open encrypts from the first byte: Security Tls, or Automatic on port 995.
    bool TlsFromFirstByte() const;
    // The part of the log-in under way; after a step raised, the part that failed.
    TLoginStage LoginStage() const { return loginStage_; }
    // A part of the log-in has ended well (each CAPA, the STLS answer, each handshake).
    std::function<void(TLoginStage)> OnLoginStageDone;

    // One command and its reply line, for a log-in method: no reply is ESockError "Connection
    // closed" (Closed); a command that holds CR, LF or NUL is refused unsent (EPop3Error,
    // UnsafeText). The reply is judged by the caller.
    std::string Command(const std::string& command);
    // One line that answers the server's "+ " continuation in a SASL exchange (RFC 5034
    // section 4), and the server's next reply; as Command.
    std::string Respond(const std::string& line);
    // QUIT when connected, then close in every case.
    void Disconnect() override;
    // Cancel, then close without QUIT.
    void Abort() override;
    // "CAPA": the capability list into Capabilities(). False, with the list empty, when the
    // server refuses the command (a server from before RFC 2449).
    bool Capa();
    // True when the last CAPA was answered with a list (which may be empty).
    bool CapaAnswered() const { return capaAnswered_; }
    // DELE n; does nothing while another operation runs. Any answer but "+OK" is a refusal
    // (IsRefusal): OnFailure, then EPop3Error (Refused) with the reply line.
    void DeleteMessage(int MsgNum);
    // TOP n 0 and LIST n into Summary; does nothing while another operation runs.
    void RetrieveSummary(int MsgNum);
    // The summaries of the messages MsgNums (ascending, each once) over the one connection, as
    // one operation. For each number n in order: BeforeEach(n); then Summary is filled for n
    // with the events and failures of RetrieveSummary(n); then AfterEach(n). A failure ends the
    // batch at that message. With Pipelining and a server that lists PIPELINING, the TOP and
    // LIST commands of the next messages go out ahead of the replies, a bounded number at a
    // time, and the program's events are handled between messages as in a wait; otherwise one
    // message at a time. Raises when another operation runs.
    void RetrieveSummaries(const std::vector<int>& MsgNums, const TSummaryStep& BeforeEach,
                           const TSummaryStep& AfterEach);
    // "TOP n lines" (RFC 1939 section 7): the header and the first `lines` lines of the body of
    // message n into `message`, each line without its line end and dot-unstuffed; nothing else
    // is kept and the message is not retrieved (a server that marks messages as read on RETR
    // leaves it unread). A refusal raises the reply line; a response of more than
    // kMaxTopBytes raises ESockError (Protocol), one cut short ESockError (Closed); after
    // either, and after a cancel or a time-out in the middle of the response, the connection
    // is closed without QUIT. Does nothing while another operation runs.
    void RetrieveTop(int MsgNum, int Lines, TLineList& message);
    static constexpr std::size_t kMaxTopBytes = 4 * 1024 * 1024;
    // RETR n into MailMessage: the header and the remaining lines as received; a multipart
    // message (or, with Parse, a single-part one) split into BodyText and attachment files in
    // AttachFilePath while it arrives, decoded from base64, quoted-printable or uuencode; DELE
    // n when DeleteOnRead is set. Does nothing while another operation runs.
    void RetrieveMessage(int MsgNum);
    // Where RetrieveMessage writes the message as it arrives: every line, the header's
    // included, followed by CR LF, which is the message as the server stores it. With a sink
    // (not owned; null for none) the lines after the header are not kept in RawLines, so a
    // large message is never held in memory whole. A failure to write ends the retrieval as a
    // message cut short does.
    void SetMessageSink(TStream* sink);
    // UIDL (RFC 1939 section 7) into `ids`: one (number, unique id) pair per message the server
    // lists. An id is kept only as RFC 1939 allows it (1 to 70 characters of 0x21-0x7E); any
    // other comes back empty (no id). False, with `ids` empty, when the server refuses the
    // command: it has no unique ids. Does nothing (false) while another operation runs.
    bool RetrieveUniqueIds(std::vector<std::pair<int, std::string>>& ids);

    // Temporary part files made so far by every component of this process ("Temp<n>.mme").
    static int TempFileCounter();
    // The largest message RetrieveMessage takes, in bytes as sent by the server: a larger one
    // ends the retrieval with an error instead of filling the memory.
    static constexpr std::int64_t kMaxMessageBytes = 256 * 1024 * 1024;
    std::int64_t MaxMessageBytes = kMaxMessageBytes;

protected:
    // Raises the refusal (EPop3Error, the reply line as its text) unless the reply passes the
    // acceptance check.
    static void CheckAccepted(const std::string& reply);

    // The next line of a RETR response, with its line end, of up to `limit` bytes (longer:
    // ELineTooLong); empty when the connection has ended. (A seam: the fuzz target feeds
    // responses here without a server.)
    virtual std::string ReadResponseLine(std::size_t limit) { return ReadLn(limit); }
    // The rest of a RETR response after its status line: the message into MailMessage, then
    // split into BodyText and attachment files.
    void TakeMessage();

private:
    // Transaction, except that no reply (the connection has been closed, by the server or by
    // a Stop) is the ESockError "Connection closed" (Closed) rather than an empty reply line: a
    // DELE must not count it as success, and no error may go out without a text. A line that
    // holds CR, LF or NUL is refused unsent (EPop3Error, UnsafeText), named by `what`.
    std::string Exchange(const std::string& line, const char* what);
    // Open, ReadGreeting, Secure, logIn and Stat, with OnConnect once logged in; on a failure
    // the log-out that Connect describes.
    void Session(const std::function<void()>& logIn);
    // Refuses a user name, password or host that holds CR, LF or NUL, before anything is opened:
    // from a damaged or tampered accounts file such a text would smuggle in a command of its own.
    void CheckAccountTexts() const;
    // LogIn with USER and UserID, PASS and Password; when the server refuses them and
    // OnAuthenticationFailed grants it, once more with the values as they are then.
    void LogInAsUser();
    // STLS, the handshake, and CAPA again (RFC 2595: what was said in plain text is forgotten).
    void StartStls();
    // CAPA as a part of the log-in.
    void CapabilitiesStage();
    void BeginStage(TLoginStage stage) { loginStage_ = stage; }
    void EndStage(TLoginStage stage);

    // One message's summary: TOP n 0 and LIST n, each waited for (RetrieveSummary without the
    // busy flag).
    void ExchangeSummary(int MsgNum);
    // One message's summary from replies to commands sent ahead.
    void ReadPipelinedSummary();
    // The TOP and LIST commands of MsgNums[from, to) in one send.
    void SendSummaryCommands(const std::vector<int>& MsgNums, size_t from, size_t to);
    // A reply line to a command sent ahead, as Command reads it: no reply is ESockError
    // "Connection closed".
    std::string ReadPipelinedReply();
    // A line of a response to a command sent ahead; empty when the connection has ended.
    std::string ReadPipelinedLine();
    // Bytes from the reply to "LIST n".
    void TakeSummarySize(const std::string& reply);

    enum class TExtractMode { MainHeader, TextPart, FilePart };

    void ReceiveMessage(int MsgNum);
    void ReadWholeMessage();
    // The next line of the RETR response without its line end and dot-unstuffed; false at the
    // terminating "." line.
    bool ReadMessageLine(std::string& line);
    // The error of a message over MaxMessageBytes.
    Exception TooLarge() const;
    // The tests every header line goes through.
    void TestHeaderLine(const std::string& line);
    // At the end of a header block: its part's encoding and file name, and for the main
    // header the boundary.
    void TakeHeaderFields(bool mainHeader);
    // The line of the message to the sink, when there is one.
    void WriteToSink(std::string_view line);

    // Where the split of the arriving message stands.
    enum class TSplitState {
        Copy,        // a single-part message without Parse: every line is BodyText
        Preamble,    // a multipart body before its first delimiter line
        PartHeader,  // a part's header block
        PartBody,    // a part's lines, into BodyText (the first part) or a file
        Epilogue,    // after the closing delimiter: nothing more is taken
        Failed,      // the split has failed; the message still arrives whole
    };
    // At the end of the main header: how the body is to be split.
    void BeginSplit();
    // One line of the body; a failure of the split ends the split, not the retrieval.
    void SplitLine(const std::string& line);
    // At the end of the message: the last part ends (raises when the split cannot finish).
    void EndSplit();
    // The split ends here with this reason; its files go.
    void FailSplit(const std::exception& error);
    // A part's body begins: into BodyText, or into a new temporary file.
    void StartPart();
    void PartLine(const std::string& line);
    // The part has ended: its file, if it has any data, gets the attachment's name.
    void EndPart();
    void ClosePartFile();
    // A new temporary part file under a number whose name is free.
    std::unique_ptr<TFileStream> CreateTempFile(std::string& tempName);
    // Gives a finished temporary part file the attachment's name.
    void SaveAttachment(const std::string& tempName);
    // Removes the files this retrieval has written.
    void RemoveWrittenFiles();
    void LoadBodyFromFile(const std::string& fileName);
    // AttachFilePath, or the private temporary folder when it is empty.
    std::string FileFolder() const;

    std::unique_ptr<TSummary> summary_;
    std::unique_ptr<TMailMessage> mailMessage_;
    std::string attachFilePath_;
    int messageCount_ = 0;
    std::vector<std::string> capabilities_;
    bool capaAnswered_ = false;
    TLoginStage loginStage_ = TLoginStage::None;
    bool busy_ = false;
    TMimeFields fields_;                                // of the header block being read
    std::string mainContentType_;                       // the main header's Content-Type, unfolded
    TPartEncoding partEncoding_ = TPartEncoding::AsIs;  // of the part being extracted
    std::string attachmentName_;                        // the file name its header gives; then the name last written
    std::vector<std::string> writtenFiles_;             // by the retrieval under way, removed if it fails
    TExtractMode extractMode_ = TExtractMode::MainHeader;
    TSplitState split_ = TSplitState::Copy;
    std::string splitBoundary_;              // the boundary the split looks for; empty: no delimiter lines
    std::string splitError_;                 // why the split failed
    bool bodyFromFile_ = false;              // a single-part base64 message: its file's text is the body
    int partHeaderLines_ = 0;                // lines of the part header under way
    std::unique_ptr<TFileStream> partFile_;  // the temporary file of the part under way
    std::string partFileName_;
    std::unique_ptr<TPartWriter> partWriter_;
    TStream* messageSink_ = nullptr;
    std::int64_t messageBytes_ = 0;  // bytes of the RETR response so far

    // OnRetrieveProgress: the meter starts with the size the RETR reply names; reports are
    // made when due, and once for the whole message.
    void StartProgress(const std::string& retrReply);
    void ReportProgress(bool whole);
    TProgressMeter progress_;
    std::int64_t progressReported_ = -1;  // the byte count of the last report
};

}  // namespace skywren
