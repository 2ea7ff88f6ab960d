#include "net/powersock.h"

#include "net/socket_errors.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QSocketNotifier>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace skywren {

namespace {

// Live components that started the socket layer (GUI thread only).
int gWinsockUsers = 0;

constexpr size_t kMaxSend = 65535;
constexpr size_t kMaxWriteCopy = 65536;
constexpr size_t kMaxHostLength = 65536;
constexpr size_t kClearInputSize = 65536;
// Below this much free room at the end of the read-ahead, the unread bytes move to its start.
constexpr size_t kCompactBelow = 65536;

// The would-block answer of a connect on a non-blocking socket; these connect failures come,
// as everywhere else, through the connect notification rather than from the call.
bool IsDeferredConnectError(int error)
{
    return error == ECONNREFUSED || error == ENETUNREACH || error == EHOSTUNREACH || error == ETIMEDOUT;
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

// One step of a wait: a nested event loop that Wake() (or the program's exit) ends.
struct TPowersock::Waiter {
    QEventLoop loop;
    bool woken = false;
    Waiter* outer = nullptr;
};

int TPowersock::WinsockUsers()
{
    return gWinsockUsers;
}

TPowersock::TPowersock(QObject* AOwner)
    : QObject(AOwner), readBuffer_(std::make_unique<std::array<char, kReadAheadSize>>())
{
    StatusMessage(8, "Create");
    timer_ = new TThreadTimer(this);
    timer_->SetEnabled(false);
    timer_->SetOnTimer([this](QObject*) { TimeOutHandler(); });

    readNotifier_ = new QSocketNotifier(QSocketNotifier::Read, this);
    readNotifier_->setEnabled(false);
    connect(readNotifier_, &QSocketNotifier::activated, this, [this] { OnReadable(); });
    writeNotifier_ = new QSocketNotifier(QSocketNotifier::Write, this);
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_, &QSocketNotifier::activated, this, [this] { OnWritable(); });

    InitWinsock();
}

TPowersock::~TPowersock()
{
    destroying_ = true;
    StatusMessage(8, "Destroy");
    // A descendant's own Abort has run in its destructor already; here only ours can.
    TPowersock::Abort();
    Cancel();
    if (lookupId_ != -1) {
        QHostInfo::abortHostLookup(lookupId_);
        lookupId_ = -1;
    }
    timer_->SetOnTimer(nullptr);
    shuttingDown_ = true;
    try {
        RequestCloseSocket();
    } catch (...) {
    }
    if (startedWinsock_)
        --gWinsockUsers;
}

void TPowersock::InitWinsock()
{
    StatusMessage(8, "Initializing Winsock");
    ++gWinsockUsers;
    startedWinsock_ = true;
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
    } catch (...) {
        --gWinsockUsers;
        startedWinsock_ = false;
        throw ESockError("Initializaton of windows sockets failed");
    }
}

void TPowersock::MakeSocket(bool lingerOff)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, lingerOff ? IPPROTO_TCP : 0);
    if (fd < 0) {
        const int error = SocketErrorFromErrno(errno);
        CheckSocketError(kWsaWouldBlock, error);
        throw ESockError(ErrorText(error));
    }
    if (fd >= kInvalidSocket) {
        ::close(fd);
        throw ERangeError();
    }
    if (lingerOff) {
        // Closing this socket resets the connection instead of lingering.
        linger value{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &value, sizeof value);
    }
    socket_ = fd;
    everConnected_ = false;
    connecting_ = false;
    readStart_ = readEnd_ = 0;
    inputEnd_ = 0;
    closeNotified_ = false;
    readNotifier_->setSocket(fd);
    writeNotifier_->setSocket(fd);
    UpdateReadNotifier();
}

void TPowersock::CloseHandle()
{
    readNotifierOn_ = false;
    readNotifier_->setEnabled(false);
    writeNotifier_->setEnabled(false);
    readStart_ = readEnd_ = 0;
    inputEnd_ = 0;
    connecting_ = false;
    if (socket_ >= 0) {
        ::close(socket_);
        socket_ = -1;
    }
}

void TPowersock::UpdateReadNotifier()
{
    // Only a connected socket whose stream goes on and whose read-ahead has room: an
    // unconnected or ended socket is always readable and would wake the event loop for ever.
    const bool wanted = socket_ >= 0 && connected_ && inputEnd_ == 0 && Buffered() < kReadAheadSize;
    if (readNotifierOn_ != wanted) {
        readNotifierOn_ = wanted;
        readNotifier_->setEnabled(wanted);
    }
}

void TPowersock::ReportStatus(std::string_view Text)
{
    status_.assign(Text);
    if (destroying_ || !OnStatus)
        return;
    try {
        OnStatus(this, status_);
    } catch (...) {
    }
}

// ---------------------------------------------------------------- waits and time-out

void TPowersock::WaitForEvent()
{
    if (timerPending_) {
        // The time-out runs only while the operation actually waits: starting the event
        // loop's timer for every line that is already read ahead would cost more than the line.
        timerPending_ = false;
        timer_->SetInterval(static_cast<uint32_t>(TimeOut));
        timer_->SetEnabled(true);
    }
    Waiter waiter;
    waiter.outer = waiter_;
    waiter_ = &waiter;
    waiter.loop.exec();
    waiter_ = waiter.outer;
    // Not woken by us: the program is ending (QCoreApplication::exit ends every running
    // event loop, and no new one runs). End the wait as a cancellation.
    if (!waiter.woken)
        Cancel();
}

void TPowersock::Wake()
{
    for (Waiter* waiter = waiter_; waiter; waiter = waiter->outer) {
        waiter->woken = true;
        waiter->loop.quit();
    }
}

void TPowersock::TimerOn()
{
    StatusMessage(8, "Timer On");
    timedOut_ = false;
    if (TimeOut < 0)
        throw ERangeError();
    timerPending_ = true;  // started by the first wait
}

void TPowersock::TimerOff()
{
    StatusMessage(8, "Timer Off");
    timerPending_ = false;
    timer_->SetEnabled(false);
    if (sendWaiting_) {
        sendWaiting_ = false;
        writeNotifier_->setEnabled(false);
    }
}

void TPowersock::TimeOutHandler()
{
    StatusMessage(8, "Timer Triggered");
    TimerOff();
    timedOut_ = true;
    lookupDone_ = true;
    Wake();
    Abort();
}

void TPowersock::Cancel()
{
    StatusMessage(8, "Canceling");
    canceled_ = true;
    Wake();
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
    throw ESockError(ErrorText(Error));
}

std::string TPowersock::ErrorText(int Code)
{
    StatusMessage(8, "Looking Up Error Message");
    const std::string message = SocketErrorMessage(Code);
    if (message.empty())
        return "Unknown Error No. " + std::to_string(Code);
    return std::to_string(Code) + ":" + message;
}

// ---------------------------------------------------------------- connection

void TPowersock::ResolveHost()
{
    StatusMessage(8, "Resolve Host");
    // A host name cannot hold a zero byte, and none is longer than the buffer it is copied to
    // for resolution: such a text fails like a look-up that found nothing, without a look-up.
    if (Host.size() > kMaxHostLength || Host.find('\0') != std::string::npos) {
        remoteAddress_ = 0;
        throw ESockError("Host Lookup Failed");
    }
    const in_addr_t dotted = ::inet_addr(Host.c_str());
    if (dotted != INADDR_NONE) {
        remoteAddress_ = dotted;
        return;
    }

    remoteAddress_ = 0;
    {
        TimerOn();
        TimerScope scope(this);
        lookupDone_ = false;
        resolvedAddress_ = 0;
        lookupId_ = QHostInfo::lookupHost(QString::fromUtf8(Host.data(), static_cast<qsizetype>(Host.size())), this,
                                          [this](const QHostInfo& info) { LookupFinished(info); });
        while (!lookupDone_ && !timedOut_ && !canceled_)
            WaitForEvent();
        if (lookupId_ != -1) {
            QHostInfo::abortHostLookup(lookupId_);
            lookupId_ = -1;
        }
    }
    if (timedOut_)
        throw ESockError("Host Lookup Timed Out");
    if (canceled_)
        throw ESockError("Host Lookup Canceled");
    if (!lastEventOk_)
        throw ESockError("Host Lookup Failed");
    remoteAddress_ = resolvedAddress_;
    if (OnHostResolved)
        OnHostResolved(this);
}

void TPowersock::LookupFinished(const QHostInfo& info)
{
    if (info.lookupId() != lookupId_)
        return;  // an abandoned look-up
    lookupId_ = -1;
    bool found = false;
    if (info.error() == QHostInfo::NoError) {
        for (const QHostAddress& address : info.addresses()) {
            if (address.protocol() == QAbstractSocket::IPv4Protocol) {
                resolvedAddress_ = htonl(address.toIPv4Address());
                found = resolvedAddress_ != 0;
                break;
            }
        }
    }
    lastEventOk_ = found;
    if (!found)
        lastErrorCode_ = info.error() == QHostInfo::UnknownError ? kWsaNoRecovery : kWsaHostNotFound;
    lookupDone_ = true;
    Wake();
}

void TPowersock::Connect()
{
    StatusMessage(8, "Connecting");
    canceled_ = false;
    if (connected_)
        throw ESockError("Already connected");

    int tries = 0;
    for (;;) {
        try {
            ResolveHost();
        } catch (const ESockError& error) {
            if (error.Message() == "Host Lookup Timed Out" || error.Message() == "Host Lookup Canceled")
                throw;
            remoteAddress_ = 0;
        }
        if (remoteAddress_ != 0)
            break;
        if (tries >= 1 || !OnInvalidHost)
            throw ESockError("Null Remote Address");
        bool handled = false;
        OnInvalidHost(handled);
        if (!handled)
            throw ESockError("Null Remote Address");
        ++tries;  // the handler may have changed Host: one more resolution
    }

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(Port & 0xFFFF));
    address.sin_addr.s_addr = remoteAddress_;

    lookupDone_ = false;
    lastEventOk_ = true;
    connecting_ = true;
    const int generation = ++connectGeneration_;
    if (::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        writeNotifier_->setEnabled(true);  // completion is reported like any other
    } else {
        const int error = errno;
        if (SocketErrorFromErrno(error) == kWsaWouldBlock) {
            writeNotifier_->setEnabled(true);
        } else if (IsDeferredConnectError(error)) {
            const int code = SocketErrorFromErrno(error);
            QMetaObject::invokeMethod(
                this,
                [this, generation, code] {
                    if (connecting_ && generation == connectGeneration_)
                        ConnectNotification(code);
                },
                Qt::QueuedConnection);
        } else {
            connecting_ = false;
            CheckSocketError(kWsaWouldBlock, SocketErrorFromErrno(error));
        }
    }

    try {
        TimerOn();
        TimerScope scope(this);
        while (!connected_ && !timedOut_ && !canceled_ && lastEventOk_)
            WaitForEvent();
    } catch (...) {
        // A negative TimeOut: the connect already under way is abandoned with its socket.
        ReplaceSocketSilently();
        throw;
    }
    connecting_ = false;
    writeNotifier_->setEnabled(false);

    if (timedOut_ || canceled_ || !lastEventOk_) {
        const char* text = timedOut_ ? "Connection Timed out" : canceled_ ? "Connection Canceled" : "Connection Failed";
        // A socket whose connect was abandoned may still be connecting (a second connect on it
        // would fail with "Operation already in progress"); the next Connect gets a fresh one.
        if (connected_)
            RequestCloseSocket();
        else
            ReplaceSocketSilently();
        if (OnConnectionFailed)
            OnConnectionFailed(this);
        throw ESockError(text);
    }
}

void TPowersock::Disconnect()
{
    StatusMessage(8, "Disconnecting");
    RequestCloseSocket();
}

void TPowersock::RequestCloseSocket()
{
    StatusMessage(4, "Request Close Socket");
    connected_ = false;
    if (socket_ < 0)
        return;
    readNotifierOn_ = false;
    readNotifier_->setEnabled(false);
    writeNotifier_->setEnabled(false);
    const int result = ::close(socket_);
    const int error = errno;
    socket_ = -1;
    CloseHandle();
    Wake();
    if (result != 0 && error != EINTR) {
        // The descriptor is released all the same; keep the invariant of a usable socket.
        if (!shuttingDown_)
            MakeSocket(false);
        CheckSocketError(kWsaWouldBlock, SocketErrorFromErrno(error));
        return;
    }
    try {
        if (!destroying_ && OnDisconnect)
            OnDisconnect(this);
    } catch (...) {
        if (!shuttingDown_)
            MakeSocket(false);
        throw;
    }
    if (!shuttingDown_)
        MakeSocket(false);
}

void TPowersock::ReplaceSocketSilently()
{
    connected_ = false;
    CloseHandle();
    MakeSocket(false);
}

int TPowersock::Accept()
{
    StatusMessage(4, "Accepting");
    sockaddr_in address{};
    socklen_t length = sizeof address;
    const int fd = ::accept4(socket_, reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        CheckSocketError(kWsaWouldBlock, SocketErrorFromErrno(errno));
        return kInvalidSocket;
    }
    if (fd >= kInvalidSocket) {
        ::close(fd);
        throw ERangeError();
    }
    // The connection takes the listening socket's place.
    CloseHandle();
    socket_ = fd;
    readNotifier_->setSocket(fd);
    writeNotifier_->setSocket(fd);
    everConnected_ = true;
    connected_ = true;
    UpdateReadNotifier();
    return fd;
}

// ---------------------------------------------------------------- notifications

void TPowersock::OnWritable()
{
    writeNotifier_->setEnabled(false);
    try {
        if (connecting_) {
            int error = 0;
            socklen_t length = sizeof error;
            if (::getsockopt(socket_, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                error = errno;
            ConnectNotification(SocketErrorFromErrno(error));
        }
    } catch (...) {
    }
    Wake();
}

void TPowersock::ConnectNotification(int error)
{
    connecting_ = false;
    lastEventOk_ = error == 0;
    if (!lastEventOk_)
        lastErrorCode_ = error;
    Wake();
    if (!lastEventOk_)
        return;
    connected_ = true;
    everConnected_ = true;
    UpdateReadNotifier();
    try {
        if (OnConnect)
            OnConnect(this);
    } catch (...) {
    }
}

void TPowersock::OnReadable()
{
    try {
        switch (Fill()) {
        case FillResult::Data:
            lastEventOk_ = true;
            break;
        case FillResult::Ended:
            if (!closeNotified_)
                CloseNotification(inputEnd_ < 0 ? 0 : inputEnd_);
            break;
        default:
            break;
        }
    } catch (...) {
    }
    Wake();
}

void TPowersock::CloseNotification(int error)
{
    closeNotified_ = true;
    lastEventOk_ = error == 0;
    try {
        // With bytes still waiting the socket stays open: ReadLn returns them first.
        if (!DataAvailable())
            RequestCloseSocket();
    } catch (...) {
    }
    Wake();
}

TPowersock::FillResult TPowersock::Fill()
{
    if (socket_ < 0)
        return FillResult::NotConnected;
    if (inputEnd_ != 0)
        return FillResult::Ended;
    char* buffer = readBuffer_->data();
    if (readStart_ == readEnd_) {
        readStart_ = readEnd_ = 0;
    } else if (readStart_ > 0 && kReadAheadSize - readEnd_ < kCompactBelow) {
        std::memmove(buffer, buffer + readStart_, Buffered());
        readEnd_ -= readStart_;
        readStart_ = 0;
    }
    if (readEnd_ == kReadAheadSize)
        return FillResult::Full;
    for (;;) {
        const ssize_t n = ::recv(socket_, buffer + readEnd_, kReadAheadSize - readEnd_, MSG_DONTWAIT);
        if (n > 0) {
            readEnd_ += static_cast<size_t>(n);
            UpdateReadNotifier();
            return FillResult::Data;
        }
        if (n == 0) {
            inputEnd_ = -1;
            UpdateReadNotifier();
            return FillResult::Ended;
        }
        const int error = errno;
        if (error == EINTR)
            continue;
        const int code = SocketErrorFromErrno(error);
        if (code == kWsaWouldBlock)
            return FillResult::WouldBlock;
        lastErrorCode_ = code;
        if (code == kWsaNotConnected)
            return FillResult::NotConnected;
        inputEnd_ = code;
        UpdateReadNotifier();
        return FillResult::Ended;
    }
}

bool TPowersock::DataAvailable()
{
    StatusMessage(8, "Data Available");
    if (Buffered() > 0)
        return true;
    if (socket_ < 0 || inputEnd_ != 0)
        return false;
    char byte = 0;
    return ::recv(socket_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

// ---------------------------------------------------------------- line input and output

void TPowersock::CheckConnection()
{
    StatusMessage(8, "Checking Connection");
    bool asked = false;
    while (!connected_) {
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
        size_t remaining = Length;
        while (remaining > 0 && !canceled_) {
            const ssize_t n = ::send(socket_, Data + (Length - remaining), remaining, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n == 0)
                break;
            if (n > 0) {
                remaining -= static_cast<size_t>(n);
                continue;
            }
            const int error = errno;
            if (error == EINTR)
                continue;
            // EPIPE: a socket that never connected (not connected) or a broken connection.
            const int code =
                error == EPIPE ? (everConnected_ ? kWsaConnReset : kWsaNotConnected) : SocketErrorFromErrno(error);
            if (code == kWsaWouldBlock) {
                // The socket's send queue is full: wait until it takes more.
                sendWaiting_ = true;
                writeNotifier_->setEnabled(true);
                WaitForEvent();
                continue;
            }
            CheckSocketError(kWsaWouldBlock, code);
        }
    }
    if (canceled_) {
        canceled_ = false;
        throw EAbortError("Socket send aborted");
    }
}

std::string TPowersock::ReadLn()
{
    StatusMessage(8, "ReadLn");
    TimerOn();
    TimerScope scope(this);
    size_t scanned = 0;  // bytes after readStart_ known to hold no line feed
    for (;;) {
        const char* buffer = readBuffer_->data();
        // Only the first kBufferSize bytes can belong to a line that ReadLn returns.
        const size_t limit = std::min(Buffered(), kBufferSize);
        if (limit > scanned) {
            const void* lf = std::memchr(buffer + readStart_ + scanned, '\n', limit - scanned);
            if (lf) {
                // A pending cancellation ends the read even when the line is already here;
                // the line stays in the read-ahead for the next call.
                if (canceled_) {
                    canceled_ = false;
                    throw EAbortError("Socket readln aborted");
                }
                const size_t end = static_cast<size_t>(static_cast<const char*>(lf) - buffer) + 1;
                std::string line(buffer + readStart_, end - readStart_);
                readStart_ = end;
                if (readStart_ == readEnd_)
                    readStart_ = readEnd_ = 0;
                UpdateReadNotifier();
                return line;
            }
            scanned = limit;
        }
        if (scanned >= kBufferSize) {
            // A line longer than the limit: its first kBufferSize bytes are dropped, and the
            // rest of it comes back from the next call.
            readStart_ += kBufferSize;
            if (readStart_ == readEnd_)
                readStart_ = readEnd_ = 0;
            UpdateReadNotifier();
            throw ERangeError();
        }
        switch (Fill()) {
        case FillResult::Data:
            continue;
        case FillResult::NotConnected:
            return {};  // no connection (any more): like a closed one
        case FillResult::Ended: {
            // The peer closed (or the connection failed): a partial line is lost, and the
            // socket is closed now that nothing is left to read.
            const int error = inputEnd_ > 0 ? inputEnd_ : 0;
            readStart_ = readEnd_ = 0;
            closeNotified_ = true;
            lastEventOk_ = error == 0;
            try {
                RequestCloseSocket();
            } catch (...) {
            }
            if (error != 0) {
                lastErrorCode_ = error;
                throw ESockError(ErrorText(error));
            }
            return {};
        }
        case FillResult::WouldBlock:
        case FillResult::Full:
            break;
        }
        if (!canceled_)
            WaitForEvent();
        if (canceled_) {
            canceled_ = false;
            throw EAbortError("Socket readln aborted");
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
    if (Buffered() > 0) {
        const size_t count = std::min(Buffered(), kClearInputSize);
        readStart_ += count;
        if (readStart_ == readEnd_)
            readStart_ = readEnd_ = 0;
        UpdateReadNotifier();
        return static_cast<int>(count);
    }
    if (inputEnd_ < 0)
        return 0;
    if (socket_ < 0 || inputEnd_ > 0)
        return -1;
    std::vector<char> scratch(kClearInputSize);
    const ssize_t n = ::recv(socket_, scratch.data(), scratch.size(), MSG_DONTWAIT);
    return static_cast<int>(n);
}

}  // namespace skywren
