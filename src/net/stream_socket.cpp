/*
 * Wraps one non-blocking TCP descriptor and two Qt notifiers that share it. Open or Accept produce
 * a descriptor, and Adopt hands it to both notifiers, switched off. WatchRead and WatchWrite then
 * turn the callbacks on, but only while a descriptor exists. StartConnect returns at once, and
 * once the write notifier fires, ConnectResult reads how the connect ended. Receive and Send never
 * block and return socket failures as error numbers in a TResult; Open and Accept throw
 * ERangeError for a descriptor of 65535 or more.
 */
#include "net/stream_socket.h"

#include "net/socket_errors.h"
#include "platform/exception.h"

#include <QSocketNotifier>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace skywren {

namespace {

// Handles are 16-bit numbers; 65535 means "no socket".
constexpr int kHandleLimit = 65535;

}  // namespace

TStreamSocket::TStreamSocket(QObject* context, std::function<void()> onReadable, std::function<void()> onWritable)
    : readNotifier_(new QSocketNotifier(QSocketNotifier::Read, context)),
      writeNotifier_(new QSocketNotifier(QSocketNotifier::Write, context))
{
    // The notifiers have no socket until Adopt, and their callbacks stay silent until a WatchRead
    // or WatchWrite call turns them on.
    readNotifier_->setEnabled(false);
    writeNotifier_->setEnabled(false);
    QObject::connect(readNotifier_, &QSocketNotifier::activated, context, std::move(onReadable));
    QObject::connect(writeNotifier_, &QSocketNotifier::activated, context, std::move(onWritable));
}

TStreamSocket::~TStreamSocket()
{
    // The result of a close in destruction has nowhere to go; the descriptor is released.
    Close();
}

int TStreamSocket::Open(bool resetOnClose, int family)
{
    const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, resetOnClose ? IPPROTO_TCP : 0);
    if (fd < 0)
        return SocketErrorFromErrno(errno);
    // A descriptor must fit the 16-bit handle range, and 65535 itself means "no socket", so it is
    // refused too; the descriptor is closed before the throw so it is not lost.
    if (fd >= kHandleLimit) {
        ::close(fd);
        throw ERangeError();
    }
    if (resetOnClose) {
        // Linger on with a zero time-out makes close send a reset and drop any unsent data.
        linger value{1, 0};
        // Without it the socket only lingers on close as sockets normally do.
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &value, sizeof value);
    }
    // Adopt rebinds both notifiers and switches them off, so a watch set on an earlier descriptor
    // does not carry over.
    Adopt(fd);
    family_ = family;
    resetOnClose_ = resetOnClose;
    return 0;
}

void TStreamSocket::Adopt(int fd)
{
    fd_ = fd;
    readNotifier_->setSocket(fd);
    writeNotifier_->setSocket(fd);
    readNotifier_->setEnabled(false);
    writeNotifier_->setEnabled(false);
}

int TStreamSocket::Close()
{
    if (fd_ < 0)
        return 0;
    readNotifier_->setEnabled(false);
    writeNotifier_->setEnabled(false);
    const int result = ::close(fd_);
    // errno is saved right after close, before any other call can change it.
    const int error = errno;
    fd_ = -1;
    // EINTR: Linux has released the descriptor all the same.
    return result != 0 && error != EINTR ? SocketErrorFromErrno(error) : 0;
}

int TStreamSocket::StartConnect(const TSocketAddress& address, uint16_t port)
{
    // A missing socket, or one of another family (an IPv6 address after an IPv4 socket), is
    // replaced. The new socket keeps the reset-on-close choice of the last Open.
    if (fd_ < 0 || family_ != address.Family) {
        Close();
        if (const int error = Open(resetOnClose_, address.Family))
            return error;
    }
    sockaddr_storage remote{};
    const socklen_t length = address.ToSockaddr(remote, port);
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&remote), length) == 0)
        return 0;
    const int code = SocketErrorFromErrno(errno);
    // EINPROGRESS maps to the would-block number, so a connect still under way returns 0, the same
    // as an immediate success.
    return code == kWsaWouldBlock ? 0 : code;
}

int TStreamSocket::ConnectResult() const
{
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        error = errno;
    return SocketErrorFromErrno(error);
}

int TStreamSocket::Accept()
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    const int fd = ::accept4(fd_, reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return SocketErrorFromErrno(errno);
    if (fd >= kHandleLimit) {
        ::close(fd);
        throw ERangeError();
    }
    // The listening socket is closed only once a connection has been taken; when accept4 fails
    // above, it is left as it was.
    Close();  // the listening socket; the connection takes its place
    Adopt(fd);
    family_ = address.ss_family;
    return 0;
}

void TStreamSocket::WatchRead(bool on)
{
    readNotifier_->setEnabled(on && fd_ >= 0);
}

void TStreamSocket::WatchWrite(bool on)
{
    writeNotifier_->setEnabled(on && fd_ >= 0);
}

TByteStream::TResult TStreamSocket::Receive(std::span<char> Into)
{
    if (fd_ < 0)
        return {TStatus::Failed, 0, kWsaNotConnected};
    for (;;) {
        const ssize_t n = ::recv(fd_, Into.data(), Into.size(), MSG_DONTWAIT);
        if (n > 0)
            return {TStatus::Done, static_cast<size_t>(n)};
        // recv returning 0 means the peer closed, except when Into is empty, where 0 is simply the
        // length that was asked for.
        if (n == 0)
            return {Into.empty() ? TStatus::Done : TStatus::Closed};
        // A signal that interrupts recv leads to another try, not to a failure.
        if (errno == EINTR)
            continue;
        const int code = SocketErrorFromErrno(errno);
        if (code == kWsaWouldBlock)
            return {TStatus::WantRead};
        return {TStatus::Failed, 0, code};
    }
}

TByteStream::TResult TStreamSocket::Send(std::span<const char> Bytes)
{
    if (fd_ < 0)
        return {TStatus::Failed, 0, kWsaNotConnected};
    for (;;) {
        const ssize_t n = ::send(fd_, Bytes.data(), Bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0)
            return {TStatus::Done, static_cast<size_t>(n)};
        if (errno == EINTR)
            continue;
        // EPIPE: the stream takes no more (it never connected, or the connection broke).
        if (errno == EPIPE)
            return {TStatus::Closed};
        const int code = SocketErrorFromErrno(errno);
        if (code == kWsaWouldBlock)
            return {TStatus::WantWrite};
        return {TStatus::Failed, 0, code};
    }
}

bool TStreamSocket::HasInput()
{
    if (fd_ < 0)
        return false;
    char byte = 0;
    // Peeks at one byte without taking it; a closed peer (0) and a would-block (-1) both count as
    // no input.
    return ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

}  // namespace skywren
