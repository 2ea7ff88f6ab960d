#pragma once
// TByteStream: the bytes of one connection as the transport reads and writes them. The plain
// TCP socket is one; an encrypting stream over that socket can take its place, so that the
// read-ahead, the line operations and the waits above it stay as they are.

#include <cstddef>
#include <span>

namespace skywren {

class TByteStream {
public:
    enum class TStatus {
        Done,       // Count bytes moved (0 only for an empty request)
        WantRead,   // nothing can move until the socket is readable
        WantWrite,  // nothing can move until the socket is writable
        Closed,     // the stream has ended: the peer closed it (receive), or it takes no more (send)
        Failed,     // Error holds the socket error number
    };
    struct TResult {
        TStatus Status;
        size_t Count = 0;
        int Error = 0;
    };

    virtual ~TByteStream() = default;
    // Takes up to Into.size() waiting bytes without blocking.
    virtual TResult Receive(std::span<char> Into) = 0;
    // Sends as many of Bytes as the stream takes now, without blocking.
    virtual TResult Send(std::span<const char> Bytes) = 0;
    // True when a Receive would return bytes now; takes nothing.
    virtual bool HasInput() = 0;
};

}  // namespace skywren
