#pragma once
// A scripted TCP peer on 127.0.0.1 (or ::1) for protocol tests. It listens on a free port, and once
// started plays its script on a thread of its own with blocking sockets, so it never depends
// on the client's event loop: expect exact bytes from the client, send canned replies (whole,
// in separate segments, after a delay), close, reset. It records every byte the client sent.
//
//   test::ScriptedPeer peer;
//   peer.Send("+OK ready\r\n").Expect("USER bob\r\n").Reply("+OK\r\n").CloseNow();
//   peer.Start();
//   ... client connects to 127.0.0.1:peer.Port() ...
//   EXPECT_TRUE(peer.WaitDone());
//   EXPECT_EQ(peer.Failures(), std::vector<std::string>{});
//
// Steps that need a connection accept one first when none is open. A script that ends with
// the connection open keeps it open (a silent server) until the peer is destroyed. After
// StartTls the connection's steps go over TLS (certificates from support/test_pki.h).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace skywren::test {

// The loopback address a fake server listens on: 127.0.0.1 or ::1.
enum class Loopback { IPv4, IPv6 };

// True when this machine can listen on ::1 (tests of IPv6 skip without it).
bool HasIPv6Loopback();

class ScriptedPeer {
public:
    using Milliseconds = std::chrono::milliseconds;

    // Listens on a free port, or on port when it is not 0 (throws when that one is taken).
    explicit ScriptedPeer(Loopback on = Loopback::IPv4, uint16_t port = 0);
    ~ScriptedPeer();  // stops the script, closes every socket, joins the thread
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    uint16_t Port() const { return port_; }

    // Limits the receive buffer of accepted connections (before Start), so that a client's
    // sends fill up quickly when the script does not read.
    void SetReceiveBuffer(int bytes);

    // --- Script steps (before Start)
    // Closes the current connection, if any, and waits for the next one.
    ScriptedPeer& Accept();
    // Reads exactly bytes.size() bytes; they must equal bytes (else a failure ends the script).
    ScriptedPeer& Expect(std::string bytes);
    // Fails when the client sends anything, or closes the connection, within time.
    ScriptedPeer& ExpectSilence(Milliseconds time);
    // Sends bytes in one call.
    ScriptedPeer& Send(std::string bytes);
    ScriptedPeer& Reply(std::string bytes) { return Send(std::move(bytes)); }
    // Sends each segment in its own call, pausing gap between them (TCP_NODELAY is on).
    ScriptedPeer& SendInSegments(std::vector<std::string> segments, Milliseconds gap = Milliseconds(30));
    ScriptedPeer& Delay(Milliseconds time);
    // Orderly close (FIN).
    ScriptedPeer& CloseNow();
    // Abortive close: the client sees "connection reset by peer".
    ScriptedPeer& Reset();
    // Reads (and records) until the client closes the connection.
    ScriptedPeer& ReadUntilClosed();
    // Takes the TLS handshake as the server with this certificate (PEM, its chain after it) and
    // key; the connection's later steps go over TLS, and what is recorded is what TLS carried.
    // A failed handshake fails the script.
    ScriptedPeer& StartTls(std::string certFile, std::string keyFile);
    // Notes the time (for benchmarks: when the step before it, a send, was done).
    ScriptedPeer& Mark();

    // Runs the script on the peer's thread.
    void Start();
    // Waits until the script has ended (done or failed); false when limit passed first.
    bool WaitDone(Milliseconds limit = Milliseconds(10000));

    // Every byte received from clients, over all connections, in order.
    std::string Received() const;
    // What went wrong ("expected ... got ..."); empty when the script ran as written.
    std::vector<std::string> Failures() const;
    // The times of the Mark steps reached, in order.
    std::vector<std::chrono::steady_clock::time_point> Marks() const;
    // Connections accepted so far.
    int Connections() const { return connections_.load(); }

private:
    struct Step {
        enum Kind {
            kAccept,
            kExpect,
            kSend,
            kSegments,
            kDelay,
            kClose,
            kReset,
            kReadUntilClosed,
            kSilence,
            kTls,
            kMark
        } kind;
        std::string bytes;
        std::vector<std::string> segments;
        Milliseconds time{0};
    };

    void Run();
    bool RunStep(const Step& step);
    bool EnsureConnection();
    bool AcceptOne();
    void CloseConnection(bool reset);
    // Waits until fd is readable (or writable); false on stop or time-out.
    bool WaitFor(int fd, bool forWrite, Milliseconds limit);
    // Waits until the connection has bytes to read (TLS may hold some already).
    bool WaitReadable(Milliseconds limit);
    // Reads what is there, up to size bytes (over TLS after StartTls); 0 or less at the end.
    long ReadSome(char* buffer, size_t size);
    bool StartTlsNow(const std::string& certFile, const std::string& keyFile);
    bool SendAll(const std::string& bytes);
    bool Sleep(Milliseconds time);
    void Fail(std::string text);
    void Record(const char* data, size_t size);

    int listener_ = -1;
    int connection_ = -1;
    void* tlsContext_ = nullptr;  // SSL_CTX, made at the first StartTls
    void* tls_ = nullptr;         // SSL of the connection after StartTls
    int stopPipe_[2] = {-1, -1};
    uint16_t port_ = 0;
    int receiveBuffer_ = 0;
    std::vector<Step> steps_;
    std::thread thread_;
    std::atomic<int> connections_{0};

    mutable std::mutex mutex_;
    std::condition_variable doneChanged_;
    bool done_ = false;
    std::string received_;
    std::vector<std::string> failures_;
    std::vector<std::chrono::steady_clock::time_point> marks_;
};

// A port on 127.0.0.1 (or ::1) where a connect never completes: the listener's accept queue is
// full, so the handshake is never answered. For connect time-outs and cancels.
class UnansweredListener {
public:
    // On a free port, or on port when it is not 0 (throws when that one is taken).
    explicit UnansweredListener(Loopback on = Loopback::IPv4, uint16_t port = 0);
    ~UnansweredListener();
    UnansweredListener(const UnansweredListener&) = delete;
    UnansweredListener& operator=(const UnansweredListener&) = delete;
    uint16_t Port() const { return port_; }

private:
    int listener_ = -1;
    std::vector<int> fillers_;
    uint16_t port_ = 0;
};

// A port on 127.0.0.1 (or ::1) where nothing listens (connects are refused).
uint16_t ClosedPort(Loopback on = Loopback::IPv4);

// Text with control bytes written out (\r, \n, \xNN), for failure messages.
std::string Escaped(const std::string& bytes);

}  // namespace skywren::test
