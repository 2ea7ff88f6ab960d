/*
 * Runs a fake server for tests on a loopback socket, one connection at a time. The test queues
 * steps on a ScriptedPeer: accept, expect exact bytes, send, sleep, mark, close, reset, read to
 * the end, TLS or silence. Start then runs the steps in order on a worker thread. A step either
 * succeeds or records a failure text, and the first failure ends the script. Received bytes,
 * failures and mark times sit under the mutex, so the test thread can read them at any time. The
 * destructor writes to a stop pipe that cuts short the worker's polls, then joins it.
 * UnansweredListener makes a listener whose backlog is already taken, and ClosedPort gives a port
 * that was just freed.
 */
#include "fakes/scripted_peer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace skywren::test {

namespace {

// This is the longest wait for a step that has no time of its own: an accept, each read of an
// expected string, a stalled plain send, and each blocking TLS read or write.
constexpr std::chrono::milliseconds kStepLimit(10000);

// A socket bound to 127.0.0.1 (or ::1) on port, or on a free port when port is 0 (port then
// tells which); -1 when it cannot be bound.
int TryBoundLoopbackSocket(uint16_t& port, Loopback on)
{
    const bool six = on == Loopback::IPv6;
    const int fd = ::socket(six ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_storage address{};
    socklen_t length = 0;
    if (six) {
        // IPV6_V6ONLY keeps the ::1 socket to IPv6 alone.
        const int only = 1;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
        in6->sin6_family = AF_INET6;
        in6->sin6_addr = in6addr_loopback;
        in6->sin6_port = htons(port);
        length = sizeof(sockaddr_in6);
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&address);
        in4->sin_family = AF_INET;
        in4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        in4->sin_port = htons(port);
        length = sizeof(sockaddr_in);
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        ::close(fd);
        return -1;
    }
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    // getsockname reads back the port the kernel chose, so a port of 0 becomes the real number the
    // caller then uses.
    port = ntohs(six ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                     : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    return fd;
}

// Same as TryBoundLoopbackSocket, but it throws instead of returning -1, for callers that cannot
// go on without the socket.
int BoundLoopbackSocket(uint16_t& port, Loopback on = Loopback::IPv4)
{
    const int fd = TryBoundLoopbackSocket(port, on);
    if (fd < 0)
        throw std::runtime_error(on == Loopback::IPv6 ? "bind to ::1 failed" : "bind failed");
    return fd;
}

}  // namespace

// Makes bytes readable inside failure texts. CR and LF become \r and \n, and other control or
// non-ASCII bytes become \xNN. For example, byte 0x01 becomes the four characters \x01.
std::string Escaped(const std::string& bytes)
{
    std::string out;
    for (unsigned char c : bytes) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c < 32 || c >= 127) {
            // "\xNN" needs four characters plus the terminator, so eight bytes are enough.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else
            out += static_cast<char>(c);
    }
    return out;
}

bool HasIPv6Loopback()
{
    uint16_t port = 0;  // any
    // Binds ::1 on any free port and closes the socket at once; a failed bind means the host has
    // no usable IPv6 loopback.
    const int fd = TryBoundLoopbackSocket(port, Loopback::IPv6);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

ScriptedPeer::ScriptedPeer(Loopback on, uint16_t port) : port_(port)
{
    // The socket is bound and listening before Start, so port_ already holds the real port the
    // client is pointed at. The stop pipe is ready before the first step polls it.
    listener_ = BoundLoopbackSocket(port_, on);
    if (::listen(listener_, 8) != 0)
        throw std::runtime_error("listen failed");
    if (::pipe2(stopPipe_, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
}

ScriptedPeer::~ScriptedPeer()
{
    // One byte makes the stop pipe readable, which ends the polls in WaitFor and Sleep early, so
    // the join does not wait out step time-outs.
    if (stopPipe_[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(stopPipe_[1], &byte, 1);
    }
    if (thread_.joinable())
        thread_.join();
    // The TLS object is freed only after the join, because the worker may still be using it.
    SSL_free(static_cast<SSL*>(tls_));  // no close_notify from this thread: the client may have gone
    if (connection_ >= 0)
        ::close(connection_);
    SSL_CTX_free(static_cast<SSL_CTX*>(tlsContext_));
    ::close(listener_);
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
}

void ScriptedPeer::SetReceiveBuffer(int bytes)
{
    // The buffer size is set on the listener, so connections accepted afterwards take it.
    receiveBuffer_ = bytes;
    ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

ScriptedPeer& ScriptedPeer::Accept()
{
    // A step holds a kind, bytes, segments and a time; the fields a kind does not use stay empty.
    steps_.push_back({Step::kAccept, {}, {}, {}});
    return *this;
}

ScriptedPeer& ScriptedPeer::Expect(std::string bytes)
{
    steps_.push_back({Step::kExpect, std::move(bytes), {}, {}});
    return *this;
}

ScriptedPeer& ScriptedPeer::ExpectSilence(Milliseconds time)
{
    steps_.push_back({Step::kSilence, {}, {}, time});
    return *this;
}

ScriptedPeer& ScriptedPeer::Send(std::string bytes)
{
    steps_.push_back({Step::kSend, std::move(bytes), {}, {}});
    return *this;
}

ScriptedPeer& ScriptedPeer::SendInSegments(std::vector<std::string> segments, Milliseconds gap)
{
    steps_.push_back({Step::kSegments, {}, std::move(segments), gap});
    return *this;
}

ScriptedPeer& ScriptedPeer::Delay(Milliseconds time)
{
    steps_.push_back({Step::kDelay, {}, {}, time});
    return *this;
}

ScriptedPeer& ScriptedPeer::Mark()
{
    steps_.push_back({Step::kMark, {}, {}, {}});
    return *this;
}

ScriptedPeer& ScriptedPeer::CloseNow()
{
    steps_.push_back({Step::kClose, {}, {}, {}});
    return *this;
}

ScriptedPeer& ScriptedPeer::Reset()
{
    steps_.push_back({Step::kReset, {}, {}, {}});
    return *this;
}

ScriptedPeer& ScriptedPeer::ReadUntilClosed()
{
    steps_.push_back({Step::kReadUntilClosed, {}, {}, {}});
    return *this;
}

ScriptedPeer& ScriptedPeer::StartTls(std::string certFile, std::string keyFile)
{
    // The segments field carries the certificate file at index 0 and the key file at index 1,
    // which is where RunStep reads them.
    steps_.push_back({Step::kTls, {}, {std::move(certFile), std::move(keyFile)}, {}});
    return *this;
}

void ScriptedPeer::Start()
{
    // Run walks steps_ without the lock, so every step must be queued before Start.
    thread_ = std::thread([this] { Run(); });
}

bool ScriptedPeer::WaitDone(Milliseconds limit)
{
    std::unique_lock lock(mutex_);
    // Returns true once Run has finished, whether all steps passed or one failed, and false if
    // limit passes first.
    return doneChanged_.wait_for(lock, limit, [this] { return done_; });
}

std::string ScriptedPeer::Received() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

std::vector<std::string> ScriptedPeer::Failures() const
{
    std::lock_guard lock(mutex_);
    return failures_;
}

std::vector<std::chrono::steady_clock::time_point> ScriptedPeer::Marks() const
{
    std::lock_guard lock(mutex_);
    return marks_;
}

void ScriptedPeer::Run()
{
    // A TLS write to a client that has gone fails with EPIPE on this thread instead of ending
    // the test program (the plain sends say MSG_NOSIGNAL).
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    // SIGPIPE is blocked for this thread only.
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    for (const Step& step : steps_)
        if (!RunStep(step))
            break;
    // done_ changes under the mutex, so a WaitDone that is checking its predicate cannot miss the
    // notify.
    std::lock_guard lock(mutex_);
    done_ = true;
    doneChanged_.notify_all();
}

void ScriptedPeer::Fail(std::string text)
{
    std::lock_guard lock(mutex_);
    failures_.push_back(std::move(text));
}

void ScriptedPeer::Record(const char* data, size_t size)
{
    std::lock_guard lock(mutex_);
    received_.append(data, size);
}

bool ScriptedPeer::WaitFor(int fd, bool forWrite, Milliseconds limit)
{
    // The stop pipe is polled next to the socket. The result is true only when the socket is ready
    // and no stop came, and false on time-out, poll error or stop.
    pollfd fds[2] = {{fd, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0}, {stopPipe_[0], POLLIN, 0}};
    for (;;) {
        const int n = ::poll(fds, 2, static_cast<int>(limit.count()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        if (fds[1].revents != 0)
            return false;  // stopping
        return true;
    }
}

bool ScriptedPeer::WaitReadable(Milliseconds limit)
{
    // Bytes OpenSSL has already decrypted do not show on the socket, so a poll alone could time
    // out while a read would succeed.
    if (tls_ && SSL_pending(static_cast<SSL*>(tls_)) > 0)
        return true;
    return WaitFor(connection_, false, limit);
}

long ScriptedPeer::ReadSome(char* buffer, size_t size)
{
    if (!tls_)
        return ::recv(connection_, buffer, size, 0);
    // SSL_read takes an int length, so the request is capped at 1 MiB.
    const int n = SSL_read(static_cast<SSL*>(tls_), buffer, static_cast<int>(std::min<size_t>(size, 1 << 20)));
    // The OpenSSL error queue is cleared, so a failed read leaves nothing behind for later OpenSSL
    // calls on this thread.
    if (n <= 0)
        ERR_clear_error();
    return n;
}

bool ScriptedPeer::StartTlsNow(const std::string& certFile, const std::string& keyFile)
{
    // The context is built on the first TLS step and kept, so certificate and key files given to
    // later TLS steps are not read.
    if (!tlsContext_) {
        SSL_CTX* context = SSL_CTX_new(TLS_server_method());
        if (!context || SSL_CTX_use_certificate_chain_file(context, certFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
            SSL_CTX_free(context);
            ERR_clear_error();
            Fail("the TLS certificate or key could not be read");
            return false;
        }
        tlsContext_ = context;
    }
    // TLS reads and writes block: a client that stops in the middle cannot hold the thread
    // longer than a step may last.
    timeval limit{static_cast<time_t>(kStepLimit.count() / 1000), 0};
    ::setsockopt(connection_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(connection_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    SSL* tls = SSL_new(static_cast<SSL_CTX*>(tlsContext_));
    SSL_set_fd(tls, connection_);
    // tls_ is set before the handshake, so a failed handshake is still freed by CloseConnection or
    // the destructor.
    tls_ = tls;
    if (SSL_accept(tls) != 1) {
        ERR_clear_error();
        Fail("the TLS handshake failed");
        return false;
    }
    return true;
}

bool ScriptedPeer::Sleep(Milliseconds time)
{
    pollfd stop{stopPipe_[0], POLLIN, 0};
    // Returns true only when the whole time passed; a stop, or a poll error, returns false.
    return ::poll(&stop, 1, static_cast<int>(time.count())) == 0;
}

bool ScriptedPeer::AcceptOne()
{
    // Polling first keeps accept4 from blocking past kStepLimit or a stop.
    if (!WaitFor(listener_, false, kStepLimit)) {
        Fail("no connection");
        return false;
    }
    connection_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection_ < 0) {
        Fail("accept failed");
        return false;
    }
    const int on = 1;
    ::setsockopt(connection_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ++connections_;
    return true;
}

bool ScriptedPeer::EnsureConnection()
{
    // Steps other than Accept reuse the open connection, or accept the first one when none is
    // open.
    return connection_ >= 0 || AcceptOne();
}

void ScriptedPeer::CloseConnection(bool reset)
{
    if (tls_) {
        SSL* tls = static_cast<SSL*>(tls_);
        if (!reset)
            SSL_shutdown(tls);  // close_notify; the client's answer is not waited for
        SSL_free(tls);
        ERR_clear_error();
        tls_ = nullptr;
    }
    if (connection_ < 0)
        return;
    if (reset) {
        // Linger on with a zero time makes close send a reset instead of a normal close.
        linger value{1, 0};
        ::setsockopt(connection_, SOL_SOCKET, SO_LINGER, &value, sizeof value);
    }
    ::close(connection_);
    connection_ = -1;
}

bool ScriptedPeer::SendAll(const std::string& bytes)
{
    size_t sent = 0;
    if (tls_) {
        while (sent < bytes.size()) {
            const int n = SSL_write(static_cast<SSL*>(tls_), bytes.data() + sent,
                                    static_cast<int>(std::min<size_t>(bytes.size() - sent, 1 << 20)));
            if (n <= 0) {
                ERR_clear_error();
                Fail("send over TLS failed");
                return false;
            }
            sent += static_cast<size_t>(n);
        }
        return true;
    }
    while (sent < bytes.size()) {
        // A non-blocking send with a poll for writability bounds a stalled client by kStepLimit;
        // MSG_NOSIGNAL turns a vanished client into an error instead of a signal.
        const ssize_t n = ::send(connection_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!WaitFor(connection_, true, kStepLimit)) {
                Fail("send stalled");
                return false;
            }
            continue;
        }
        Fail(std::string("send failed: ") + std::strerror(errno));
        return false;
    }
    return true;
}

bool ScriptedPeer::RunStep(const Step& step)
{
    switch (step.kind) {
    case Step::kAccept:
        // Accept drops any current connection first, with a TLS close_notify if TLS is up, then
        // waits for the next client.
        CloseConnection(false);
        return AcceptOne();
    case Step::kExpect: {
        if (!EnsureConnection())
            return false;
        std::string got;
        // Reads exactly as many bytes as expected and never more, so the client's next command
        // stays unread for the next step. For example, expecting "CAPA\r\n" reads at most six
        // bytes.
        while (got.size() < step.bytes.size()) {
            if (!WaitReadable(kStepLimit)) {
                Fail("expected \"" + Escaped(step.bytes) + "\", got \"" + Escaped(got) + "\" before a time-out");
                return false;
            }
            char buffer[4096];
            const size_t want = std::min(sizeof buffer, step.bytes.size() - got.size());
            const long n = ReadSome(buffer, want);
            if (n <= 0) {
                Fail("expected \"" + Escaped(step.bytes) + "\", got \"" + Escaped(got) + "\" and the connection ended");
                return false;
            }
            // Bytes are recorded as they arrive, so Received shows what came even when this step
            // fails.
            Record(buffer, static_cast<size_t>(n));
            got.append(buffer, static_cast<size_t>(n));
        }
        if (got != step.bytes) {
            Fail("expected \"" + Escaped(step.bytes) + "\", got \"" + Escaped(got) + "\"");
            return false;
        }
        return true;
    }
    case Step::kSend:
        return EnsureConnection() && SendAll(step.bytes);
    case Step::kSegments:
        if (!EnsureConnection())
            return false;
        for (size_t i = 0; i < step.segments.size(); ++i) {
            // The gap falls only between segments: three segments with a 50 ms gap wait 100 ms in
            // all.
            if (i > 0 && !Sleep(step.time))
                return false;
            if (!SendAll(step.segments[i]))
                return false;
        }
        return true;
    case Step::kDelay:
        return Sleep(step.time);
    case Step::kMark: {
        std::lock_guard lock(mutex_);
        marks_.push_back(std::chrono::steady_clock::now());
        return true;
    }
    case Step::kClose:
    case Step::kReset:
        if (!EnsureConnection())
            return false;
        // Close and Reset accept a connection first if none is open, so a script can drop a client
        // as soon as it connects.
        CloseConnection(step.kind == Step::kReset);
        return true;
    case Step::kReadUntilClosed:
        if (!EnsureConnection())
            return false;
        for (;;) {
            if (!WaitReadable(kStepLimit)) {
                Fail("the client did not close the connection");
                return false;
            }
            char buffer[4096];
            const long n = ReadSome(buffer, sizeof buffer);
            // A read of zero or an error counts as the client having closed; this side then closes
            // too.
            if (n <= 0)
                break;  // closed (or reset) by the client
            Record(buffer, static_cast<size_t>(n));
        }
        CloseConnection(false);
        return true;
    case Step::kTls:
        // The handshake runs on the current connection, after any plain-text steps queued before
        // it.
        return EnsureConnection() && StartTlsNow(step.segments.at(0), step.segments.at(1));
    case Step::kSilence: {
        if (!EnsureConnection())
            return false;
        // A time-out is the success case here, because nothing was expected for step.time.
        if (!WaitReadable(step.time))
            return true;  // nothing came (or the peer is stopping)
        char buffer[4096];
        const long n = ReadSome(buffer, sizeof buffer);
        if (n > 0) {
            Record(buffer, static_cast<size_t>(n));
            Fail("expected nothing, got \"" + Escaped(std::string(buffer, static_cast<size_t>(n))) + "\"");
        } else {
            Fail("expected nothing, and the connection ended");
        }
        return false;
    }
    }
    // A kind not handled above stops the script without a failure text.
    return false;
}

UnansweredListener::UnansweredListener(Loopback on, uint16_t port) : port_(port)
{
    listener_ = BoundLoopbackSocket(port_, on);
    // A backlog of 0 queues one connection; once it is queued and never accepted, the
    // handshakes of later connects are dropped, and they stay pending.
    if (::listen(listener_, 0) != 0)
        throw std::runtime_error("listen failed");
    // The bound address lets the fillers connect with the same family, address and port.
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    for (int i = 0; i < 2; ++i) {
        // Non-blocking fillers return from connect at once, even when their handshakes stay
        // pending.
        const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), length);
        fillers_.push_back(fd);
    }
    // Let the fillers' handshakes settle.
    ::poll(nullptr, 0, 50);
}

UnansweredListener::~UnansweredListener()
{
    for (int fd : fillers_)
        ::close(fd);
    ::close(listener_);
}

uint16_t ClosedPort(Loopback on)
{
    uint16_t port = 0;  // any
    // The port is bound only to learn a free number and is closed at once, so nothing listens
    // there unless another socket takes it in the meantime.
    const int fd = BoundLoopbackSocket(port, on);
    ::close(fd);
    return port;
}

}  // namespace skywren::test
