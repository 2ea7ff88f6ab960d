#pragma once
// TStreamSocket: the life of one non-blocking TCP socket (open, connect, accept, close) and
// its readiness notifications on the GUI thread's event loop; its bytes move through the
// TByteStream interface. It raises nothing for socket failures: it returns their socket error
// numbers, and the component above decides what they mean.

#include "net/byte_stream.h"
#include "net/socket_address.h"

#include <QObject>
#include <cstdint>
#include <functional>

class QSocketNotifier;

namespace skywren {

class TStreamSocket : public TByteStream {
public:
    // onReadable and onWritable run from the event loop while the matching watch is on.
    TStreamSocket(QObject* context, std::function<void()> onReadable, std::function<void()> onWritable);
    ~TStreamSocket() override;
    TStreamSocket(const TStreamSocket&) = delete;
    TStreamSocket& operator=(const TStreamSocket&) = delete;

    // Makes a fresh IPv4 socket in place of none. resetOnClose: closing it resets the
    // connection instead of lingering. Returns 0 or the socket error number; a descriptor that
    // does not fit 16 bits fails with "Range check error".
    int Open(bool resetOnClose) { return Open(resetOnClose, AF_INET); }
    // The same for a socket of family (AF_INET, AF_INET6).
    int Open(bool resetOnClose, int family);
    // Closes the socket; 0, or the socket error number of a failed close (the descriptor is
    // released all the same). Closing when there is no socket does nothing.
    int Close();
    bool IsOpen() const { return fd_ >= 0; }
    int Handle() const { return fd_; }

    // Starts a connect to an address and a port (network byte order). A socket of another
    // family than the address's is first made anew in that family, closing as the one it
    // replaces would. Returns 0 when the connect is under way (its end is reported as
    // writability, read with ConnectResult) and otherwise the socket error number.
    int StartConnect(const TSocketAddress& address, uint16_t port);
    // The outcome of the connect that reported writability: 0 or the socket error number.
    int ConnectResult() const;
    // Takes an incoming connection in this socket's place. Returns 0, or the socket error
    // number when none could be taken (the socket stays as it was).
    int Accept();

    void WatchRead(bool on);
    void WatchWrite(bool on);

    TResult Receive(std::span<char> Into) override;
    TResult Send(std::span<const char> Bytes) override;
    bool HasInput() override;

private:
    void Adopt(int fd);

    int fd_ = -1;
    int family_ = AF_INET;
    bool resetOnClose_ = false;
    QSocketNotifier* readNotifier_;
    QSocketNotifier* writeNotifier_;
};

}  // namespace skywren
