#pragma once
// TPowersock: one TCP stream socket with blocking-style operations (connect, write a line,
// read a line, send a command and read its reply) on top of asynchronous socket
// notifications. Everything runs on the GUI thread: an operation waits by running the Qt
// event loop until the socket, its time-out timer or the user (Cancel) has something, so the
// rest of the program stays live while it waits, and the process uses no CPU meanwhile.
//
// The component puts together small parts, each with one job:
//   TStreamSocket  the socket's life (open, connect, accept, close) and its readiness
//                  notifications; its bytes move through the TByteStream interface, the one
//                  place a stream that encrypts can take over recv and send;
//   TReadAhead     the bytes read and not yet handed out, which ReadLn cuts into lines;
//   TEventWait     the nested event loop every wait sleeps in, and the operation's time-out;
//   THostLookup    an address written out at once, a name by an asynchronous look-up that
//                  gives every IPv4 and IPv6 address of it;
//   TTlsStream     TLS over the socket (StartTls), in the socket's place behind TByteStream.
// TPowersock itself holds the connection's state (TConnectionState), runs the operations,
// reports progress and turns failures into ESockError with their kind (socket_errors.h).

#include "net/event_wait.h"
#include "net/host_lookup.h"
#include "net/known_servers.h"
#include "net/read_ahead.h"
#include "net/socket_errors.h"
#include "net/stream_socket.h"
#include "net/thread_timer.h"
#include "net/tls_certificate.h"
#include "platform/exception.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace skywren {

// An event with one by-reference flag and no sender: the handler sets Handled to true when it
// has dealt with the situation (the component sets it false before the call).
using THandlerEvent = std::function<void(bool& Handled)>;
using TOnStatus = std::function<void(QObject* Sender, const std::string& Status)>;
using TOnHostResolved = std::function<void(QObject* Sender)>;
// Asked about a server certificate that could not be verified: true accepts it.
using TCertificateEvent = std::function<bool(const TCertificateInfo& Certificate)>;

class TTlsStream;

// The N-th field (from 1) of S cut at every occurrence of Delimiter. Two delimiters in a row
// enclose an empty field; an empty S, N below 1 or fewer than N fields give the empty text.
std::string NthField(std::string_view S, char Delimiter, int N);

class TPowersock : public QObject {
public:
    // The socket handle value that means "no socket".
    static constexpr uint16_t kInvalidSocket = 65535;
    // The longest line ReadLn returns: 65,536 bytes before its line feed, and the feed.
    static constexpr size_t kBufferSize = 65537;

    explicit TPowersock(QObject* AOwner = nullptr);
    ~TPowersock() override;
    TPowersock(const TPowersock&) = delete;
    TPowersock& operator=(const TPowersock&) = delete;

    // --- Properties
    std::string Host;         // a host name, or an IPv4 or IPv6 address ("10.1.2.3", "::1", "[::1]")
    int32_t Port = 0;         // only the low 16 bits are used
    int32_t TimeOut = 0;      // milliseconds for each waiting step; 0: no limit; never negative
    int32_t ReportLevel = 1;  // highest status level reported (1 replies, 4 socket actions, 8 all)
    // What is remembered about servers: the certificate accepted for Host and Port (StartTls),
    // and for descendants whether a server offered encryption. The settings store unless the
    // caller hands in another memory, which must outlive the connection; never null.
    TKnownServers* KnownServers = &StoredKnownServers();

    // --- Events
    TNotifyEvent OnDisconnect;           // after the socket has been closed
    TNotifyEvent OnConnect;              // the connection is established
    THandlerEvent OnInvalidHost;         // asked once when Host gives no address
    TOnHostResolved OnHostResolved;      // after a successful name look-up
    TOnStatus OnStatus;                  // each reported status text
    TNotifyEvent OnConnectionFailed;     // a connect failed, timed out or was cancelled
    THandlerEvent OnConnectionRequired;  // asked once by CheckConnection
    TNotifyEvent OnPacketRecvd;          // never fired here; for descendants
    // The server's certificate could not be verified and its fingerprint is not the one
    // KnownServers remembers for Host and Port: true accepts it, and KnownServers remembers its
    // fingerprint. Left unset, such a certificate is refused with a text that names its
    // fingerprint.
    TCertificateEvent OnUntrustedCertificate;

    // --- State
    bool Connected() const { return IsConnectedState(); }
    const std::string& Status() const { return status_; }
    const std::string& LastReply() const { return lastReply_; }
    int16_t ReplyCode() const { return replyCode_; }
    int LastErrorCode() const { return lastErrorCode_; }
    int32_t BytesTotal() const { return bytesTotal_; }
    int32_t BytesRecvd() const { return bytesRecvd_; }
    uint16_t SocketHandle() const
    {
        return socket_.IsOpen() ? static_cast<uint16_t>(socket_.Handle()) : kInvalidSocket;
    }
    // The socket layer's start-up report; filled only by the component that started it.
    const std::vector<std::string>& WinsockInfo() const { return winsockInfo_; }
    // The number of live components that started the socket layer.
    static int WinsockUsers();

    // --- Connection
    // Takes an incoming connection when the socket listens; this component never listens on
    // its own, so on its ordinary socket this fails with "10022:Invalid argument". Returns the
    // new handle, or 65535 when no connection is waiting.
    virtual int Accept();
    // Resolves Host, connects to Port and waits for the connection. A name's addresses are
    // tried in turn until one connects, all within TimeOut: while others are left, each gets
    // its share of the time that is left. The failure is the last address's.
    virtual void Connect();
    // Closes the connection (OnDisconnect) and prepares a fresh socket.
    virtual void Disconnect();
    // Sends Command and CR LF, reads one reply line (line end included) into LastReply and
    // sets ReplyCode from its leading digits. Empty when the peer has closed.
    virtual std::string Transaction(const std::string& Command);
    // Cancels the running wait; descendants may also close their connection. The time-out
    // calls it. The destructor can run only this class's Abort: a descendant whose Abort
    // closes the connection calls it from its own destructor.
    virtual void Abort();

    // Makes the running wait, or the next send or read, end with a cancellation.
    void Cancel();
    // Handles the events that wait now (clicks, timer ticks, socket notifications) without
    // sleeping, as a wait would: an operation that finds its data already read ahead for a long
    // time calls it, so that the program stays live. A Cancel among them ends the operation as
    // it ends a waiting read, with "Socket readln aborted" (EAbortError).
    void ProcessWaitingEvents();
    // True when at least one byte waits to be read.
    bool DataAvailable();
    void StatusMessage(int Level, std::string_view Text)
    {
        if (Level <= ReportLevel)
            ReportStatus(Text);
    }

    // --- Line input and output
    // Sends Text up to its first zero character; 65,536 bytes or more fail with
    // "Range check error".
    void Write(const std::string& Text);
    // Write of Text followed by CR LF.
    void Writeln(const std::string& Text);
    // The next line with its line end (LF, or CR LF as sent). The empty text when the peer has
    // closed the connection, even after part of a line (the socket is then closed, with
    // OnDisconnect), and when there is no connection. A line of more than 65,536 bytes before
    // its feed fails with ELineTooLong ("Line from the server longer than 65,536 bytes", of
    // the kind Protocol); its first 65,537 bytes are dropped with it.
    // "Socket readln aborted" (EAbortError) on Cancel or time-out.
    std::string ReadLn();
    // ReadLn for lines that may be long (a message body line): a line of up to `limit` bytes
    // with its feed is returned whole, also one larger than the read-ahead; the time-out then
    // counts from the last piece of it that arrived. A longer line fails with ELineTooLong
    // ("Line from the server longer than <limit - 1> bytes") and what was read of it is
    // dropped. With a limit of kBufferSize or less it is ReadLn.
    std::string ReadLn(size_t limit);
    // Returns when Connected; otherwise asks OnConnectionRequired once, else "Not Connected".
    void CheckConnection();
    // Discards up to 65,536 waiting bytes; returns their number (0 when the peer has closed,
    // -1 when nothing was waiting).
    int ClearInput();

    // "<code>:<message>" or "Unknown Error No. <code>".
    std::string ErrorText(int Code);

    // --- Encryption
    // Makes the open connection a TLS one (1.2 or newer): the handshake, waited for like any
    // read, then the server's certificate checked against the system's trust store and Host
    // (see OnUntrustedCertificate). Every byte from then on is encrypted. On any failure the
    // connection is closed (nothing goes on in plain text) and ESockError is raised: TlsFailed
    // ("TLS handshake with <host> failed: <why>"), CertificateRejected, or TimedOut / Canceled.
    // Bytes that arrived before the handshake and were not read are refused as an attack.
    void StartTls();
    // True while the connection is encrypted.
    bool Encrypted() const { return stream_ != &socket_; }
    // The negotiated protocol ("TLSv1.3"), empty without encryption.
    std::string TlsProtocol() const;
    // The server's certificate (Problem empty when it was verified) with the session's
    // protocol and cipher; all empty without encryption.
    TCertificateInfo TlsPeerCertificate() const;

protected:
    int32_t bytesTotal_ = 0;
    int32_t bytesRecvd_ = 0;

    // Sends Length bytes (more than 65,535 fail with "Range check error"), waiting while the
    // socket cannot take more; "Socket send aborted" on Cancel or time-out.
    void SendBuffer(const char* Data, size_t Length);

private:
    // Where the connection stands.
    enum class TConnectionState {
        Idle,        // a fresh, unconnected socket (none once destruction has begun)
        Connecting,  // a connect is under way
        Connected,   // the stream goes on
        PeerClosed,  // the peer closed the stream, or it failed (streamError_), while bytes of it
                     // wait in the read-ahead: still connected until they are read
    };
    // What one read into the read-ahead found.
    enum class TFillResult { Data, WouldBlock, Ended, NotConnected, Full };

    // Stops the time-out timer however the operation that started it ends.
    struct TimerScope {
        explicit TimerScope(TPowersock* owner) : owner_(owner) {}
        ~TimerScope() { owner_->TimerOff(); }
        TimerScope(const TimerScope&) = delete;
        TimerScope& operator=(const TimerScope&) = delete;
        TPowersock* owner_;
    };

    void ReportStatus(std::string_view Text);

    void InitWinsock();
    // A new socket, registered for notifications; raises on failure.
    void MakeSocket(bool lingerOff);
    // Drops the socket and whatever was read ahead of it, without events.
    void DropSocket();
    void ResolveHost();
    void RequestCloseSocket();
    void ReplaceSocketSilently();
    // StartTls's failure: closes the connection, then raises failure (as its own type).
    template <class TError>
    [[noreturn]] void FailTls(const TError& failure)
    {
        DropAfterTlsFailure();
        throw failure;
    }
    void DropAfterTlsFailure();
    // The certificate check after the handshake; raises CertificateRejected.
    void AcceptCertificate();
    void TimerOn();
    void TimerOff();
    void TimeOutHandler();
    // Raises the error's ESockError unless it is the expected one (or not a socket error).
    void CheckSocketError(int Expected, int Error);
    // The ESockError of a socket error number, which also becomes LastErrorCode.
    ESockError SocketError(int Error);

    // Every wait of the component: runs the event loop until Ready() holds, the operation's
    // time-out (TimeOutMs, 0 for none, counted from the operation's first wait) fires or the
    // wait is canceled. The program's exit also ends it, as a cancellation.
    TWaitOutcome WaitUntil(const std::function<bool()>& Ready, int32_t TimeOutMs);

    // Notifications, on the GUI thread in the order they happen.
    void OnReadable();
    void OnWritable();
    void ConnectNotification(int error);
    void CloseNotification();

    // One read from the stream into the free end of the read-ahead.
    TFillResult Fill();
    // Reads are watched only on a connected socket whose stream goes on and whose read-ahead
    // has room: an unconnected or ended socket is always readable and would wake the event
    // loop for ever.
    void UpdateReadWatch();
    bool IsConnectedState() const
    {
        return state_ == TConnectionState::Connected || state_ == TConnectionState::PeerClosed;
    }

    TStreamSocket socket_;
    // The stream the bytes move through: the plain socket, or TLS over it.
    TByteStream* stream_ = &socket_;
    std::unique_ptr<TTlsStream> tls_;
    bool handshaking_ = false;        // a TLS handshake owns the socket's readiness
    bool receiveWantsWrite_ = false;  // the last read of the stream waits for the socket to take bytes
    std::string tlsFailure_;          // the text of the TLS stream's last failure (kTlsStreamError)
    TReadAhead readAhead_;
    TEventWait wait_;
    THostLookup lookup_;
    TConnectionState state_ = TConnectionState::Idle;
    int streamError_ = 0;     // PeerClosed: 0 for an orderly close, else the socket error number
    int connectError_ = 0;    // the completed connect's socket error number, 0 on success
    int connectAttempt_ = 0;  // tells a late notification of an abandoned connect from the current one
    unsigned ioEvents_ = 0;   // readiness notifications and closes: what a waiting read or send looks for

    std::vector<std::string> winsockInfo_;
    bool canceled_ = false;      // Cancel ran and no wait has consumed it yet
    bool shuttingDown_ = false;  // destruction has begun: no events, no replacement socket
    int lastErrorCode_ = 0;
    std::string status_;
    std::vector<TSocketAddress> remoteAddresses_;  // Host's addresses, tried in turn by Connect
    std::string lastReply_;
    int16_t replyCode_ = 0;
};

}  // namespace skywren
