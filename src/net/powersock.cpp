#include "net/powersock.h"

#include "net/tls_stream.h"
#include "platform/error_report.h"
#include "platform/translations.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <sys/resource.h>

namespace skywren {

namespace {

// Live components that started the socket layer (GUI thread only).
int gWinsockUsers = 0;

constexpr size_t kMaxSend = 65535;
constexpr size_t kMaxWriteCopy = 65536;
constexpr size_t kClearInputSize = 65536;

// Connect failures that a non-blocking socket reports later, through the connect
// notification, rather than from the call; when the call already knows them they are
// delivered the same way.
bool IsDeferredConnectError(int code)
{
    return code == kWsaConnRefused || code == 10051 /* network unreachable */ || code == 10065 /* host unreachable */ ||
           code == 10060 /* timed out */;
}

// A failure's text as written and in the user's language.
TTwoTexts NetText(const char* text, std::initializer_list<std::string_view> values = {})
{
    return TrBoth("net", text, values);
}

}  // namespace

std::string NthField(std::string_view S, char Delimiter, int N)
{
    std::string result;
    if (N < 1)
        return result;
    int count = 0;
    for (char c : S) {
        if (c == Delimiter) {
            ++count;
            if (count >= N)
                break;
        } else if (count == N - 1) {
            result.push_back(c);
        }
    }
    return result;
}

int TPowersock::WinsockUsers()
{
    return gWinsockUsers;
}

TPowersock::TPowersock(QObject* AOwner)
    : QObject(AOwner), socket_(
                           this, [this] { OnReadable(); }, [this] { OnWritable(); }),
      wait_(this, [this] { TimeOutHandler(); })
{
    StatusMessage(8, "Create");
    InitWinsock();
}

TPowersock::~TPowersock()
{
    shuttingDown_ = true;
    StatusMessage(8, "Destroy");
    // A descendant's own Abort has run in its destructor already; here only ours can.
    TPowersock::Abort();
    Cancel();
    lookup_.Abandon();
    try {
        RequestCloseSocket();
    } catch (const ESockError&) {
        // A failed close in destruction has nobody to tell; the descriptor is released anyway.
    }
    --gWinsockUsers;
}

void TPowersock::InitWinsock()
{
    StatusMessage(8, "Initializing Winsock");
    ++gWinsockUsers;
    if (gWinsockUsers == 1) {
        rlimit limit{};
        unsigned long maxSockets = 65535;
        if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < maxSockets)
            maxSockets = limit.rlim_cur;
        winsockInfo_ = {
            "Version= 1.1",
            "High Version= 1.1",
            "Description= POSIX TCP sockets on the Qt event loop",
            "System= Running",
            "Max Sockets= " + std::to_string(maxSockets),
            "Max Udp pack size= 65507",
        };
    }
    try {
        MakeSocket(true);
    } catch (const Exception&) {
        // The component is not made; the one failure it reports is the start-up's.
        --gWinsockUsers;
        throw ESockError(NetText(QT_TRANSLATE_NOOP("net", "Initializaton of windows sockets failed")),
                         TSockErrorKind::StartUpFailed);
    }
}

void TPowersock::MakeSocket(bool lingerOff)
{
    const int error = socket_.Open(lingerOff);
    if (error != 0)
        throw SocketError(error);
    state_ = TConnectionState::Idle;
    streamError_ = 0;
    readAhead_.Clear();
    UpdateReadWatch();
}

void TPowersock::DropSocket()
{
    // The result of closing a socket that is given up anyway tells nothing.
    socket_.Close();
    if (tls_) {
        if (!tls_->FailureText().empty())
            tlsFailure_ = tls_->FailureText();
        stream_ = &socket_;
        tls_.reset();
    }
    handshaking_ = false;
    receiveWantsWrite_ = false;
    readAhead_.Clear();
    state_ = TConnectionState::Idle;
    streamError_ = 0;
    ++ioEvents_;
}

void TPowersock::UpdateReadWatch()
{
    socket_.WatchRead(state_ == TConnectionState::Connected && !readAhead_.Full() && !handshaking_);
}

void TPowersock::ReportStatus(std::string_view Text)
{
    status_.assign(Text);
    if (shuttingDown_ || !OnStatus)
        return;
    try {
        OnStatus(this, status_);
    } catch (...) {
        // Progress texts are informative only: a failing status handler must not end the
        // operation that reports its progress.
    }
}

// ---------------------------------------------------------------- waits and time-out

TWaitOutcome TPowersock::WaitUntil(const std::function<bool()>& Ready, int32_t TimeOutMs)
{
    for (;;) {
        if (wait_.TimedOut())
            return TWaitOutcome::TimedOut;
        if (canceled_)
            return TWaitOutcome::Canceled;
        if (Ready())
            return TWaitOutcome::Ready;
        if (!wait_.Sleep(static_cast<uint32_t>(std::max(TimeOutMs, 0))))
            Cancel();  // the program is ending
    }
}

void TPowersock::TimerOn()
{
    StatusMessage(8, "Timer On");
    if (TimeOut < 0)
        throw ERangeError();
    wait_.Arm();
}

void TPowersock::TimerOff()
{
    StatusMessage(8, "Timer Off");
    wait_.Disarm();
}

void TPowersock::TimeOutHandler()
{
    StatusMessage(8, "Timer Triggered");
    TimerOff();
    wait_.MarkTimedOut();
    wait_.Wake();
    Abort();
}

void TPowersock::Cancel()
{
    StatusMessage(8, "Canceling");
    canceled_ = true;
    wait_.Wake();
}

void TPowersock::ProcessWaitingEvents()
{
    QCoreApplication::processEvents();
    if (canceled_) {
        canceled_ = false;
        throw EAbortError(NetText(QT_TRANSLATE_NOOP("net", "Socket readln aborted")));
    }
}

void TPowersock::Abort()
{
    StatusMessage(8, "Abort");
    Cancel();
}

// ---------------------------------------------------------------- errors

void TPowersock::CheckSocketError(int Expected, int Error)
{
    lastErrorCode_ = Error;
    if (Error == Expected || Error <= kWsaBaseError)
        return;
    throw SocketError(Error);
}

ESockError TPowersock::SocketError(int Error)
{
    lastErrorCode_ = Error;
    if (Error == kTlsStreamError) {
        // Not in the table: the TLS stream said what went wrong.
        const std::string& why = tls_ && !tls_->FailureText().empty() ? tls_->FailureText() : tlsFailure_;
        return ESockError(NetText(QT_TRANSLATE_NOOP("net", "TLS error: %1"), {why}), TSockErrorKind::TlsFailed, Error);
    }
    StatusMessage(8, "Looking Up Error Message");
    return ESockError::FromCode(Error);
}

std::string TPowersock::ErrorText(int Code)
{
    StatusMessage(8, "Looking Up Error Message");
    return SocketErrorText(Code);
}

// ---------------------------------------------------------------- connection

void TPowersock::ResolveHost()
{
    StatusMessage(8, "Resolve Host");
    remoteAddresses_.clear();
    // A host name cannot hold a zero byte, and none is longer than the buffer it is copied to
    // for resolution: such a text fails like a look-up that found nothing, without a look-up.
    if (THostLookup::Unusable(Host))
        throw ESockError(NetText(QT_TRANSLATE_NOOP("net", "Host Lookup Failed")), TSockErrorKind::HostNotFound);
    if (const auto literal = THostLookup::Literal(Host)) {
        if (!literal->IsNull())
            remoteAddresses_.push_back(*literal);
        return;
    }

    TWaitOutcome outcome;
    {
        TimerOn();
        TimerScope scope(this);
        lookup_.Start(Host, this, [this] { wait_.Wake(); });
        outcome = WaitUntil([this] { return lookup_.Done(); }, TimeOut);
        lookup_.Abandon();
    }
    switch (outcome) {
    case TWaitOutcome::TimedOut:
        throw ESockError(NetText(QT_TRANSLATE_NOOP("net", "Host Lookup Timed Out")), TSockErrorKind::TimedOut);
    case TWaitOutcome::Canceled:
        throw ESockError(NetText(QT_TRANSLATE_NOOP("net", "Host Lookup Canceled")), TSockErrorKind::Canceled);
    case TWaitOutcome::Ready:
        break;
    }
    if (!lookup_.Found()) {
        lastErrorCode_ = lookup_.ErrorCode();
        throw ESockError(NetText(QT_TRANSLATE_NOOP("net", "Host Lookup Failed")), TSockErrorKind::HostNotFound);
    }
    remoteAddresses_ = lookup_.Addresses();
    if (OnHostResolved)
        OnHostResolved(this);
}

void TPowersock::Connect()
{
    StatusMessage(8, "Connecting");
    canceled_ = false;
    if (Connected())
        throw ESockError(NetText(QT_TRANSLATE_NOOP("net", "Already connected")), TSockErrorKind::AlreadyConnected);

    int tries = 0;
    for (;;) {
        try {
            ResolveHost();
        } catch (const ESockError& error) {
            // A time-out or a cancel ends the connect; a host without an address gets the
            // invalid-host rule below.
            if (error.Kind() != TSockErrorKind::HostNotFound)
                throw;
            remoteAddresses_.clear();
        }
        if (!remoteAddresses_.empty())
            break;
        if (tries >= 1 || !OnInvalidHost)
            throw ESockError(NetText(QT_TRANSLATE_NOOP("net", "Null Remote Address")), TSockErrorKind::HostNotFound);
        bool handled = false;
        OnInvalidHost(handled);
        if (!handled)
            throw ESockError(NetText(QT_TRANSLATE_NOOP("net", "Null Remote Address")), TSockErrorKind::HostNotFound);
        ++tries;  // the handler may have changed Host: one more resolution
    }

    TimerOn();
    TimerScope scope(this);
    QElapsedTimer clock;
    clock.start();
    const uint16_t port = htons(static_cast<uint16_t>(Port & 0xFFFF));
    const std::vector<TSocketAddress> addresses = remoteAddresses_;
    TWaitOutcome outcome = TWaitOutcome::Ready;
    for (size_t i = 0; i < addresses.size(); ++i) {
        const size_t left = addresses.size() - i;
        if (i > 0) {
            // The socket of the address that failed may still be connecting.
            ReplaceSocketSilently();
        }
        connectError_ = 0;
        state_ = TConnectionState::Connecting;
        const int attempt = ++connectAttempt_;
        const int error = socket_.StartConnect(addresses[i], port);
        if (error == 0) {
            socket_.WatchWrite(true);  // completion shows as writability
        } else if (IsDeferredConnectError(error)) {
            QMetaObject::invokeMethod(
                this,
                [this, attempt, error] {
                    if (state_ == TConnectionState::Connecting && attempt == connectAttempt_)
                        ConnectNotification(error);
                },
                Qt::QueuedConnection);
        } else {
            state_ = TConnectionState::Idle;
            if (left > 1) {
                lastErrorCode_ = error;  // this address cannot be tried at all: the next one
                continue;
            }
            if (!socket_.IsOpen())
                MakeSocket(false);
            CheckSocketError(kWsaWouldBlock, error);
        }

        // While other addresses are left, this one gets its share of the time that is left,
        // so that one address that never answers does not use up the time-out of all.
        bool shareUsed = false;
        QTimer share;
        if (left > 1 && TimeOut > 0) {
            const qint64 remaining = std::max<qint64>(TimeOut - clock.elapsed(), 0);
            share.setSingleShot(true);
            connect(&share, &QTimer::timeout, this, [this, &shareUsed] {
                shareUsed = true;
                wait_.Wake();
            });
            share.start(static_cast<int>(remaining / static_cast<qint64>(left)));
        }
        outcome = WaitUntil([&] { return state_ != TConnectionState::Connecting || shareUsed; }, TimeOut);
        share.stop();
        socket_.WatchWrite(false);

        // Connected: OnConnect has fired from the notification. A connection that a handler
        // closed again before the wait saw it is a failed connect, not a success.
        if (outcome == TWaitOutcome::Ready && connectError_ == 0 && Connected())
            return;
        if (outcome != TWaitOutcome::Ready || Connected())
            break;
        if (shareUsed)
            lastErrorCode_ = connectError_ = kWsaTimedOut;
    }

    const ESockError failure =
        outcome == TWaitOutcome::TimedOut
            ? ESockError(NetText(QT_TRANSLATE_NOOP("net", "Connection Timed out")), TSockErrorKind::TimedOut)
        : outcome == TWaitOutcome::Canceled
            ? ESockError(NetText(QT_TRANSLATE_NOOP("net", "Connection Canceled")), TSockErrorKind::Canceled)
            : ESockError(NetText(QT_TRANSLATE_NOOP("net", "Connection Failed")), TSockErrorKind::ConnectFailed,
                         connectError_);
    // A socket whose connect was abandoned may still be connecting (a second connect on it
    // would fail with "Operation already in progress"); the next Connect gets a fresh one.
    if (Connected())
        RequestCloseSocket();
    else
        ReplaceSocketSilently();
    if (OnConnectionFailed)
        OnConnectionFailed(this);
    throw failure;
}

void TPowersock::Disconnect()
{
    StatusMessage(8, "Disconnecting");
    RequestCloseSocket();
}

void TPowersock::RequestCloseSocket()
{
    StatusMessage(4, "Request Close Socket");
    if (!socket_.IsOpen()) {
        state_ = TConnectionState::Idle;
        return;
    }
    if (tls_)
        tls_->Shutdown();
    const int error = socket_.Close();
    DropSocket();
    wait_.Wake();
    if (error != 0) {
        // The descriptor is released all the same; keep the invariant of a usable socket.
        if (!shuttingDown_)
            MakeSocket(false);
        CheckSocketError(kWsaWouldBlock, error);
        return;
    }
    try {
        if (!shuttingDown_ && OnDisconnect)
            OnDisconnect(this);
    } catch (...) {
        // Not handled here: the fresh socket is made, then the handler's error goes on.
        if (!shuttingDown_)
            MakeSocket(false);
        throw;
    }
    if (!shuttingDown_)
        MakeSocket(false);
}

void TPowersock::ReplaceSocketSilently()
{
    DropSocket();
    MakeSocket(false);
}

int TPowersock::Accept()
{
    StatusMessage(4, "Accepting");
    const int error = socket_.Accept();
    if (error != 0) {
        CheckSocketError(kWsaWouldBlock, error);
        return kInvalidSocket;
    }
    readAhead_.Clear();
    streamError_ = 0;
    state_ = TConnectionState::Connected;
    UpdateReadWatch();
    return socket_.Handle();
}

// ---------------------------------------------------------------- notifications

void TPowersock::OnWritable()
{
    if (state_ == TConnectionState::Connecting) {
        socket_.WatchWrite(false);
        ConnectNotification(socket_.ConnectResult());
    } else {
        // A send waits for room; it stops the watch itself.
        socket_.WatchWrite(false);
        ++ioEvents_;
    }
    wait_.Wake();
}

void TPowersock::ConnectNotification(int error)
{
    connectError_ = error;
    wait_.Wake();
    if (error != 0) {
        lastErrorCode_ = error;
        state_ = TConnectionState::Idle;
        return;
    }
    state_ = TConnectionState::Connected;
    UpdateReadWatch();
    // A notification has no caller to raise to: a handler's error goes to the general error
    // report, and the connection stands.
    Guarded([this] {
        if (OnConnect)
            OnConnect(this);
    });
}

void TPowersock::OnReadable()
{
    ++ioEvents_;
    if (handshaking_) {
        // The handshake reads for itself; until it is done and accepted no bytes are taken.
        socket_.WatchRead(false);
        wait_.Wake();
        return;
    }
    const bool streamWentOn = state_ == TConnectionState::Connected;
    if (Fill() == TFillResult::Ended && streamWentOn)
        CloseNotification();
    wait_.Wake();
}

void TPowersock::CloseNotification()
{
    // With bytes still waiting the connection stays open: ReadLn returns them first.
    if (DataAvailable())
        return;
    // As for OnConnect: a failed close or an OnDisconnect handler's error has no caller.
    Guarded([this] { RequestCloseSocket(); });
}

TPowersock::TFillResult TPowersock::Fill()
{
    if (!socket_.IsOpen())
        return TFillResult::NotConnected;
    if (state_ == TConnectionState::PeerClosed)
        return TFillResult::Ended;
    const std::span<char> room = readAhead_.Room();
    if (room.empty())
        return TFillResult::Full;
    const TByteStream::TResult result = stream_->Receive(room);
    receiveWantsWrite_ = result.Status == TByteStream::TStatus::WantWrite;
    switch (result.Status) {
    case TByteStream::TStatus::Done:
        readAhead_.Commit(result.Count);
        UpdateReadWatch();
        return TFillResult::Data;
    case TByteStream::TStatus::WantRead:
    case TByteStream::TStatus::WantWrite:
        return TFillResult::WouldBlock;
    case TByteStream::TStatus::Closed:
        break;
    case TByteStream::TStatus::Failed:
        lastErrorCode_ = result.Error;
        if (result.Error == kWsaNotConnected)
            return TFillResult::NotConnected;
        streamError_ = result.Error;
        break;
    }
    if (!IsConnectedState())
        return TFillResult::NotConnected;
    state_ = TConnectionState::PeerClosed;
    UpdateReadWatch();
    return TFillResult::Ended;
}

bool TPowersock::DataAvailable()
{
    StatusMessage(8, "Data Available");
    if (!readAhead_.Empty())
        return true;
    if (state_ == TConnectionState::PeerClosed)
        return false;
    return stream_->HasInput();
}

// ---------------------------------------------------------------- line input and output

void TPowersock::CheckConnection()
{
    StatusMessage(8, "Checking Connection");
    bool asked = false;
    while (!Connected()) {
        if (asked || !OnConnectionRequired)
            throw Exception("Not Connected");
        asked = true;
        bool handled = false;
        OnConnectionRequired(handled);
        if (!handled)
            throw Exception("Not Connected");
    }
}

void TPowersock::Write(const std::string& Text)
{
    StatusMessage(8, "Write");
    // At most 65,536 bytes are taken, and only up to the first zero byte.
    const size_t limit = std::min(Text.size(), kMaxWriteCopy);
    const void* zero = std::memchr(Text.data(), '\0', limit);
    const size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - Text.data()) : limit;
    SendBuffer(Text.data(), length);
}

void TPowersock::Writeln(const std::string& Text)
{
    StatusMessage(8, "Writeln");
    Write(Text + "\r\n");
}

void TPowersock::SendBuffer(const char* Data, size_t Length)
{
    StatusMessage(4, "Sending Buffer");
    TimerOn();
    TimerScope scope(this);
    if (!canceled_) {
        if (Length > kMaxSend)
            throw ERangeError();
        size_t sent = 0;
        while (sent < Length && !canceled_) {
            const TByteStream::TResult result = stream_->Send({Data + sent, Length - sent});
            if (result.Status == TByteStream::TStatus::Done) {
                if (result.Count == 0)
                    break;  // the stream takes nothing: the rest is not sent
                sent += result.Count;
                continue;
            }
            if (result.Status == TByteStream::TStatus::Closed) {
                // A broken connection, or one that never was.
                CheckSocketError(kWsaWouldBlock, Connected() ? kWsaConnReset : kWsaNotConnected);
                continue;
            }
            if (result.Status == TByteStream::TStatus::Failed) {
                CheckSocketError(kWsaWouldBlock, result.Error);
                continue;
            }
            // The stream's queue is full: wait until it takes more.
            const unsigned seen = ioEvents_;
            result.Status == TByteStream::TStatus::WantWrite ? socket_.WatchWrite(true) : socket_.WatchRead(true);
            const TWaitOutcome outcome = WaitUntil([&] { return ioEvents_ != seen; }, TimeOut);
            socket_.WatchWrite(false);
            UpdateReadWatch();
            if (outcome != TWaitOutcome::Ready)
                break;
        }
    }
    if (canceled_ || wait_.TimedOut()) {
        canceled_ = false;
        throw EAbortError(NetText(QT_TRANSLATE_NOOP("net", "Socket send aborted")), wait_.TimedOut());
    }
}

std::string TPowersock::ReadLn()
{
    return ReadLn(kBufferSize);
}

std::string TPowersock::ReadLn(size_t limit)
{
    StatusMessage(8, "ReadLn");
    TimerOn();
    TimerScope scope(this);
    limit = std::max(limit, kBufferSize);
    // A line longer than the read-ahead holds is taken out of it in pieces; `head` is what
    // has been taken so far.
    std::string head;
    for (;;) {
        const size_t allowed = limit - head.size();
        if (const size_t length = readAhead_.FindLine(allowed)) {
            // A pending cancellation ends the read even when the line is already here; the
            // line stays in the read-ahead for the next call (unless part of it was taken).
            if (canceled_) {
                canceled_ = false;
                throw EAbortError(NetText(QT_TRANSLATE_NOOP("net", "Socket readln aborted")), wait_.TimedOut());
            }
            std::string line = readAhead_.Take(length);
            UpdateReadWatch();
            if (head.empty())
                return line;
            head += line;
            return head;
        }
        if (readAhead_.Searched() >= allowed) {
            // A line longer than the limit: what fits the limit is dropped, and the rest of it
            // comes back from the next call.
            readAhead_.Discard(allowed);
            UpdateReadWatch();
            throw ELineTooLong(limit - 1);
        }
        if (limit > kBufferSize && readAhead_.Size() >= kBufferSize) {
            // No feed yet in a long stretch: out of the read-ahead with it, so that there is
            // room for the rest. The line is still arriving: its time-out starts again.
            head += readAhead_.Take(readAhead_.Size());
            UpdateReadWatch();
            if (!wait_.TimedOut()) {
                wait_.Disarm();
                wait_.Arm();
            }
            continue;
        }
        const unsigned seen = ioEvents_;
        switch (Fill()) {
        case TFillResult::Data:
            continue;
        case TFillResult::NotConnected:
            return {};  // no connection (any more): like a closed one
        case TFillResult::Ended: {
            // The peer closed (or the connection failed): a partial line is lost, and the
            // socket is closed now that nothing is left to read.
            const int error = streamError_;
            readAhead_.Clear();
            try {
                RequestCloseSocket();
            } catch (const ESockError&) {
                // A failed close: the stream has ended either way, and what the caller
                // learns is how it ended.
            } catch (const std::exception& error) {
                ReportException(error);  // an OnDisconnect handler's: not this read's failure
            } catch (...) {
                ReportUnknownException();
            }
            if (error != 0)
                throw SocketError(error);
            return {};
        }
        case TFillResult::WouldBlock:
        case TFillResult::Full:
            break;
        }
        // TLS may have to send before it can read on (a key update).
        if (receiveWantsWrite_)
            socket_.WatchWrite(true);
        const TWaitOutcome outcome = WaitUntil([&] { return ioEvents_ != seen; }, TimeOut);
        socket_.WatchWrite(false);
        if (outcome != TWaitOutcome::Ready || canceled_) {
            canceled_ = false;
            throw EAbortError(NetText(QT_TRANSLATE_NOOP("net", "Socket readln aborted")), wait_.TimedOut());
        }
    }
}

std::string TPowersock::Transaction(const std::string& Command)
{
    StatusMessage(8, "Transaction");
    replyCode_ = 0;
    Writeln(Command);
    lastReply_ = ReadLn();
    if (!lastReply_.empty()) {
        StatusMessage(1, lastReply_);
        size_t digits = 0;
        while (digits < 10 && digits < lastReply_.size() && lastReply_[digits] >= '0' && lastReply_[digits] <= '9')
            ++digits;
        if (digits > 0) {
            const long long value = std::stoll(lastReply_.substr(0, digits));
            if (value <= INT32_MAX) {
                if (value > INT16_MAX)
                    throw ERangeError();
                replyCode_ = static_cast<int16_t>(value);
            }
        }
    }
    return lastReply_;
}

int TPowersock::ClearInput()
{
    StatusMessage(8, "Clearing Input");
    if (!readAhead_.Empty()) {
        const size_t count = readAhead_.Discard(kClearInputSize);
        UpdateReadWatch();
        return static_cast<int>(count);
    }
    if (state_ == TConnectionState::PeerClosed)
        return streamError_ == 0 ? 0 : -1;
    if (!socket_.IsOpen())
        return -1;
    std::vector<char> scratch(kClearInputSize);
    const TByteStream::TResult result = stream_->Receive(scratch);
    switch (result.Status) {
    case TByteStream::TStatus::Done:
        return static_cast<int>(result.Count);
    case TByteStream::TStatus::Closed:
        return 0;
    default:
        return -1;
    }
}

}  // namespace skywren

// ---------------------------------------------------------------- encryption

namespace skywren {

std::string TPowersock::TlsProtocol() const
{
    return Encrypted() ? tls_->Protocol() : std::string();
}

TCertificateInfo TPowersock::TlsPeerCertificate() const
{
    return Encrypted() ? tls_->PeerCertificate() : TCertificateInfo();
}

void TPowersock::StartTls()
{
    StatusMessage(8, "Starting TLS");
    if (state_ != TConnectionState::Connected)
        throw SocketError(kWsaNotConnected);
    if (tls_)
        throw ESockError(NetText(QT_TRANSLATE_NOOP("net", "The connection is already encrypted")),
                         TSockErrorKind::TlsFailed);
    const std::string host = Host;
    // Whatever came before the handshake was sent in plain text by anybody on the way; taken
    // as encrypted data it would be a command's answer nobody can vouch for.
    if (!readAhead_.Empty())
        FailTls(ESockError(NetText(QT_TRANSLATE_NOOP("net", "%1 sent data before the TLS handshake"), {host}),
                           TSockErrorKind::TlsFailed));
    try {
        tls_ = std::make_unique<TTlsStream>(socket_, host, static_cast<uint16_t>(Port & 0xFFFF));
    } catch (const ESockError&) {
        DropAfterTlsFailure();
        throw;
    }
    tlsFailure_.clear();
    handshaking_ = true;
    UpdateReadWatch();

    TWaitOutcome outcome = TWaitOutcome::Ready;
    {
        TimerOn();
        TimerScope scope(this);
        for (;;) {
            if (!tls_)  // closed while the handshake waited
                FailTls(ESockError(
                    NetText(QT_TRANSLATE_NOOP("net", "TLS handshake with %1 failed: the connection was closed"),
                            {host}),
                    TSockErrorKind::TlsFailed));
            const TTlsStream::THandshake step = tls_->Handshake();
            if (step == TTlsStream::THandshake::Done)
                break;
            if (step == TTlsStream::THandshake::Failed)
                FailTls(ESockError(
                    NetText(QT_TRANSLATE_NOOP("net", "TLS handshake with %1 failed: %2"), {host, tls_->FailureText()}),
                    tls_->VersionRefused() ? TSockErrorKind::TlsTooOld : TSockErrorKind::TlsFailed));
            const unsigned seen = ioEvents_;
            if (step == TTlsStream::THandshake::WantRead)
                socket_.WatchRead(true);
            else
                socket_.WatchWrite(true);
            outcome = WaitUntil([&] { return ioEvents_ != seen; }, TimeOut);
            socket_.WatchRead(false);
            socket_.WatchWrite(false);
            if (outcome != TWaitOutcome::Ready)
                break;
        }
    }
    if (outcome != TWaitOutcome::Ready) {
        canceled_ = false;  // this failure is the cancellation's answer
        FailTls(outcome == TWaitOutcome::TimedOut
                    ? ESockError(NetText(QT_TRANSLATE_NOOP("net", "TLS handshake with %1 timed out"), {host}),
                                 TSockErrorKind::TimedOut)
                    : ESockError(NetText(QT_TRANSLATE_NOOP("net", "TLS handshake with %1 canceled"), {host}),
                                 TSockErrorKind::Canceled));
    }

    AcceptCertificate();
    handshaking_ = false;
    stream_ = tls_.get();
    UpdateReadWatch();
    StatusMessage(4, "Encrypted: " + tls_->Protocol());
}

void TPowersock::AcceptCertificate()
{
    const std::string problem = tls_->Verification();
    if (problem.empty())
        return;
    const TCertificateInfo info = tls_->PeerCertificate();
    if (info.Fingerprint.empty())
        FailTls(ECertificateError(
            NetText(QT_TRANSLATE_NOOP("net", "The certificate of %1 could not be verified (%2)"), {info.Host, problem}),
            info));
    // The one certificate the user accepted for this server, and no other.
    if (KnownServers->TrustedCertificate(info.Host, info.Port) == info.Fingerprint)
        return;
    if (!OnUntrustedCertificate)
        FailTls(ECertificateError(
            NetText(QT_TRANSLATE_NOOP("net",
                                      "The certificate of %1 could not be verified (%2); its SHA-256 fingerprint "
                                      "is %3. Accepting it once in the Skywren window trusts it for this server."),
                    {info.Host, problem, info.Fingerprint}),
            info));
    bool accepted = false;
    try {
        accepted = OnUntrustedCertificate(info);
    } catch (const ESockError&) {
        DropAfterTlsFailure();
        throw;
    } catch (const std::exception& error) {
        FailTls(ECertificateError(TTwoTexts{error.what(), ShownText(error)}, info));
    }
    if (!tls_)  // closed while the question was open (Stop, the time-out of another wait)
        FailTls(ESockError(NetText(QT_TRANSLATE_NOOP("net", "The connection to %1 was closed"), {info.Host}),
                           TSockErrorKind::Canceled));
    if (!accepted)
        FailTls(ECertificateError(
            NetText(QT_TRANSLATE_NOOP("net", "The certificate of %1 was not accepted (%2)"), {info.Host, problem}),
            info));
    try {
        KnownServers->TrustCertificate(info.Host, info.Port, info.Fingerprint);
    } catch (const Exception&) {
        // An unwritable settings store: the certificate is trusted for this connection only.
    }
}

void TPowersock::DropAfterTlsFailure()
{
    handshaking_ = false;
    if (socket_.IsOpen() && IsConnectedState()) {
        try {
            RequestCloseSocket();
        } catch (const ESockError&) {
            // The connection is given up either way; what the caller learns is why.
        } catch (const std::exception& error) {
            ReportException(error);  // an OnDisconnect handler's: not this failure
        } catch (...) {
            ReportUnknownException();
        }
    } else if (tls_) {
        stream_ = &socket_;
        tls_.reset();
    }
}

}  // namespace skywren
