// ReadLn throughput against the limit of the same stream, and the CPU a silent wait costs.
//
// A loopback peer sends 20 MB of 78-byte lines (76 characters and CR LF) as fast as it can,
// then closes. In one run the stream is read by TPowersock::ReadLn (with and without a
// time-out) and by a plain loop of large blocking recv calls, in alternating rounds; the
// median throughputs and the median ratio are reported.
// Then a ReadLn waits 3 seconds on a server that sends nothing, and the process's CPU time
// for that wait is reported.
//
// Usage: readln_bench [megabytes (default 20)] [rounds (default 7)]

#include "net/powersock.h"

#include <QCoreApplication>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace skywren;
using Clock = std::chrono::steady_clock;

namespace {

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

// Serves every connection on 127.0.0.1 (a free port) with the whole stream, then closes it;
// with an empty stream it holds each connection open, silent, until stopped.
class StreamPeer {
public:
    explicit StreamPeer(const std::string& stream) : stream_(stream)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 4) != 0) {
            std::perror("listen");
            std::exit(1);
        }
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~StreamPeer()
    {
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    uint16_t Port() const { return port_; }

private:
    void Run()
    {
        while (!stop_) {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0)
                return;
            if (stream_.empty()) {
                pollfd p{listener_, POLLIN, 0};
                while (!stop_)
                    ::poll(&p, 1, 50);
            } else {
                size_t sent = 0;
                while (sent < stream_.size()) {
                    const ssize_t n = ::send(fd, stream_.data() + sent, stream_.size() - sent, MSG_NOSIGNAL);
                    if (n <= 0)
                        break;
                    sent += static_cast<size_t>(n);
                }
            }
            ::close(fd);
        }
    }

    const std::string& stream_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// MB/s of reading the whole stream with ReadLn.
double ReadLnRun(uint16_t port, size_t expected, int timeOut)
{
    TPowersock sock;
    sock.Host = "127.0.0.1";
    sock.Port = port;
    sock.TimeOut = timeOut;
    sock.Connect();
    const auto start = Clock::now();
    size_t total = 0;
    for (;;) {
        const std::string line = sock.ReadLn();
        if (line.empty())
            break;
        total += line.size();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (total != expected) {
        std::fprintf(stderr, "ReadLn got %zu bytes of %zu\n", total, expected);
        std::exit(1);
    }
    return expected / 1e6 / seconds;
}

// MB/s of reading the whole stream with a plain loop of 64 KiB blocking recv calls.
double RecvRun(uint16_t port, size_t expected)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("connect");
        std::exit(1);
    }
    static char buffer[65536];
    const auto start = Clock::now();
    size_t total = 0;
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        total += static_cast<size_t>(n);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(fd);
    if (total != expected) {
        std::fprintf(stderr, "recv got %zu bytes of %zu\n", total, expected);
        std::exit(1);
    }
    return expected / 1e6 / seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20;
    const int rounds = std::max(1, argc > 2 ? std::atoi(argv[2]) : 7);

    std::string stream;
    const size_t target = megabytes * 1000 * 1000;
    stream.reserve(target + 78);
    for (size_t i = 0; stream.size() + 78 <= target; ++i) {
        std::string line = "Line " + std::to_string(i) + " ";
        line.resize(76, 'x');
        stream += line;
        stream += "\r\n";
    }

    // Rounds alternate the readers, so that a change in the machine's load hits both alike;
    // the medians are reported (the best of each as well).
    std::vector<double> recvRates, readLnRates, readLnTimeOutRates, ratios, ratiosTimeOut;
    {
        StreamPeer peer(stream);
        for (int round = 0; round < rounds; ++round) {
            const double recv = RecvRun(peer.Port(), stream.size());
            const double readLn = ReadLnRun(peer.Port(), stream.size(), 0);
            const double readLnTimeOut = ReadLnRun(peer.Port(), stream.size(), 60000);
            recvRates.push_back(recv);
            readLnRates.push_back(readLn);
            readLnTimeOutRates.push_back(readLnTimeOut);
            ratios.push_back(readLn / recv);
            ratiosTimeOut.push_back(readLnTimeOut / recv);
        }
    }
    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    };
    auto best = [](const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); };
    std::printf("stream: %.1f MB of 78-byte lines, %d rounds; MB/s as median (best)\n", stream.size() / 1e6, rounds);
    std::printf("plain recv loop (64 KiB):   %7.1f (%7.1f)\n", median(recvRates), best(recvRates));
    std::printf("ReadLn, TimeOut 0:          %7.1f (%7.1f)  median ratio %.2f (goal >= 0.50)\n", median(readLnRates),
                best(readLnRates), median(ratios));
    std::printf("ReadLn, TimeOut 60000:      %7.1f (%7.1f)  median ratio %.2f\n", median(readLnTimeOutRates),
                best(readLnTimeOutRates), median(ratiosTimeOut));

    // A 3-second wait on a server that sends nothing.
    const std::string nothing;
    StreamPeer silent(nothing);
    TPowersock sock;
    sock.Host = "127.0.0.1";
    sock.Port = silent.Port();
    sock.TimeOut = 3000;
    sock.Connect();
    const double cpuBefore = CpuSeconds();
    const auto start = Clock::now();
    try {
        sock.ReadLn();
    } catch (const EAbortError&) {
    }
    const double waited = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = CpuSeconds() - cpuBefore;
    std::printf("silent server: waited %.2f s, CPU %.4f s (goal < 0.05)\n", waited, cpu);
    return 0;
}
