#pragma once
// An HTTPS server on 127.0.0.1 (or ::1) for tests, on a thread of its own with blocking sockets and
// OpenSSL: each connection gets the next canned answer (after an optional delay), and every
// request (head and body, as received) is recorded.
//
//   test::TestPki pki;
//   const test::TestCertificate cert = pki.Issue(test::TestPki::Kind::Valid);
//   test::HttpsPeer server(cert);
//   server.Answer("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
//   server.Start();
//   ... a client POSTs to https://127.0.0.1:<server.Port()>/ ...
//   server.Requests()

#include "support/test_pki.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace skywren::test {

class HttpsPeer {
public:
    enum class Loopback { V4, V6 };  // 127.0.0.1 or ::1
    explicit HttpsPeer(const TestCertificate& certificate, Loopback loopback = Loopback::V4);
    ~HttpsPeer();  // stops, closes every socket, joins the thread
    HttpsPeer(const HttpsPeer&) = delete;
    HttpsPeer& operator=(const HttpsPeer&) = delete;

    uint16_t Port() const { return port_; }
    // The bytes sent on the next connection, after `delay` (before Start). A connection beyond
    // the answers is closed after its request.
    HttpsPeer& Answer(std::string response, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    void Start();

    // Each request as received: the head up to its empty line and the body its Content-Length
    // names. A connection on which nothing arrived made none.
    std::vector<std::string> Requests() const;
    // Connections accepted, handshakes that failed.
    int Connections() const { return connections_.load(); }
    int FailedHandshakes() const { return failedHandshakes_.load(); }

private:
    struct TAnswer {
        std::string Response;
        std::chrono::milliseconds Delay;
    };
    void Run();
    void Serve(int fd, const TAnswer* answer);
    bool Sleep(std::chrono::milliseconds time);

    void* context_ = nullptr;  // SSL_CTX
    int listener_ = -1;
    int stopPipe_[2] = {-1, -1};
    uint16_t port_ = 0;
    std::vector<TAnswer> answers_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::atomic<int> failedHandshakes_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
};

}  // namespace skywren::test
