/*
 * Serves HTTPS on a loopback port from one background thread. The constructor loads the
 * certificate and binds a free port, Answer queues replies before Start launches Run, and Run
 * accepts connections one at a time, passing the nth to Serve with the nth queued answer. Serve
 * does the TLS handshake, reads one request, records it under the mutex and writes the answer
 * after its delay. A self-pipe wakes the thread: the destructor sets stop_, writes a byte to the
 * pipe, and joins before anything is closed.
 */
#include "support/https_peer.h"

#include <QFile>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <csignal>
#include <stdexcept>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace skywren::test {

namespace {

SSL_CTX* Context(void* context)
{
    return static_cast<SSL_CTX*>(context);
}

}  // namespace

HttpsPeer::HttpsPeer(const TestCertificate& certificate, Loopback loopback)
{
    // An answer written after the client gave up must not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    // A failure to create the context or to load the PEM chain or key throws, so a constructed
    // peer always has a context with its certificate.
    if (!context || SSL_CTX_use_certificate_chain_file(context, QFile::encodeName(certificate.CertFile)) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, QFile::encodeName(certificate.KeyFile), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("HttpsPeer: cannot load the certificate");
    context_ = context;
    const bool v6 = loopback == Loopback::V6;
    listener_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed address leaves the port at 0, so the kernel picks a free one; getsockname then
    // writes the chosen port back into the same address, which is why length must fit the bound
    // family.
    sockaddr_storage address{};
    if (v6) {
        auto& in6 = reinterpret_cast<sockaddr_in6&>(address);
        in6.sin6_family = AF_INET6;
        in6.sin6_addr = in6addr_loopback;
    } else {
        auto& in4 = reinterpret_cast<sockaddr_in&>(address);
        in4.sin_family = AF_INET;
        in4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    socklen_t length = v6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe2(stopPipe_, O_CLOEXEC) != 0)
        throw std::runtime_error("HttpsPeer: cannot listen");
    // The port is read from whichever family was bound and turned from network byte order.
    port_ = ntohs(v6 ? reinterpret_cast<sockaddr_in6&>(address).sin6_port
                     : reinterpret_cast<sockaddr_in&>(address).sin_port);
}

HttpsPeer::~HttpsPeer()
{
    // stop_ alone cannot wake a thread blocked in poll; the byte makes the pipe readable, so Run
    // returns and a pending Sleep reports false.
    stop_ = true;
    if (stopPipe_[1] >= 0)
        (void)!::write(stopPipe_[1], "x", 1);
    if (thread_.joinable())
        thread_.join();
    // Closing comes after the join, so the thread never polls a closed descriptor.
    for (const int fd : {listener_, stopPipe_[0], stopPipe_[1]})
        if (fd >= 0)
            ::close(fd);
    SSL_CTX_free(Context(context_));
}

HttpsPeer& HttpsPeer::Answer(std::string response, std::chrono::milliseconds delay)
{
    // The thread reads answers_ without the lock, so every answer must be queued before Start.
    answers_.push_back({std::move(response), delay});
    return *this;
}

void HttpsPeer::Start()
{
    thread_ = std::thread([this] { Run(); });
}

std::vector<std::string> HttpsPeer::Requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

bool HttpsPeer::Sleep(std::chrono::milliseconds time)
{
    pollfd stop{stopPipe_[0], POLLIN, 0};
    // True only when the whole time passed with no stop byte; a stop cuts the wait short and
    // yields false.
    return ::poll(&stop, 1, static_cast<int>(time.count())) == 0;
}

void HttpsPeer::Run()
{
    // next counts accepted connections, so a connection whose handshake fails still uses up its
    // answer, and a retrying client gets the following one.
    for (std::size_t next = 0; !stop_;) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        // A poll error or a readable stop pipe ends the thread, even when a connection is also
        // waiting.
        if (::poll(fds, 2, -1) <= 0 || (fds[1].revents & POLLIN))
            return;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept consumes no answer.
        if (fd < 0)
            continue;
        ++connections_;
        // Connections are served strictly one after another, so a delayed answer holds back the
        // next connection.
        Serve(fd, next < answers_.size() ? &answers_[next] : nullptr);
        ++next;
        ::close(fd);
    }
}

void HttpsPeer::Serve(int fd, const TAnswer* answer)
{
    // A client that never finishes its part must not hold the thread past the test.
    timeval limit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    SSL* ssl = SSL_new(Context(context_));
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) != 1) {
        ++failedHandshakes_;
        ERR_clear_error();
        SSL_free(ssl);
        return;
    }
    std::string request;
    // wanted stays npos until the head is complete, then becomes head + 4 + Content-Length; a head
    // ending at offset 100 with Content-Length: 20 stops reading after 124 bytes.
    std::size_t wanted = std::string::npos;
    char buffer[4096];
    while (request.size() < wanted) {
        const int n = SSL_read(ssl, buffer, sizeof buffer);
        // End of stream, an error or the 10-second receive limit ends reading with whatever has
        // arrived.
        if (n <= 0)
            break;
        request.append(buffer, static_cast<std::size_t>(n));
        const std::size_t head = request.find("\r\n\r\n");
        if (wanted == std::string::npos && head != std::string::npos) {
            std::size_t body = 0;
            // The leading CRLF makes only a field at a line start match, and it must lie inside
            // the head; field + 17 skips that CRLF and the 15 characters of the name and colon,
            // and stoul skips the blank before the digits.
            const std::size_t field = request.find("\r\nContent-Length:");
            if (field != std::string::npos && field < head)
                body = std::stoul(request.substr(field + 17));
            wanted = head + 4 + body;
        }
    }
    if (!request.empty()) {
        // With TLS 1.3 the client checks the certificate after the server's handshake is done:
        // a client that refuses it closes without a byte, which is no request.
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    // Nothing is written beyond the queued answers, for an empty request, or when the stop byte
    // cuts the delay short.
    if (answer && !request.empty() && Sleep(answer->Delay))
        SSL_write(ssl, answer->Response.data(), static_cast<int>(answer->Response.size()));
    SSL_shutdown(ssl);
    SSL_free(ssl);
    // OpenSSL keeps errors in a per-thread queue; clearing it keeps this connection's errors from
    // showing up on the next.
    ERR_clear_error();
}

}  // namespace skywren::test
