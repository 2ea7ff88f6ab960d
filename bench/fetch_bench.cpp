// One large message fetched whole: skywren-cli fetch against curl's plain RETR of the same
// message from a private Dovecot, in alternating rounds, each as its own process timed from
// start to exit; medians of the wall times and of the peak memory (resident set).
//
// The message (about 21 MB by default) has a short text part and a base64 attachment.
// skywren-cli does the whole of Open: RETR, the split, the decoded attachment file and the
// mail file; curl only writes the message to a file. Goals: at most 1.2 times curl's time,
// and a peak memory of at most 2 times the message's size.
//
// Usage: fetch_bench [--cli PATH] [--megabytes 21] [--rounds 7]

#include "integration/dovecot_server.h"
#include "settings/accounts_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using skywren::test::DovecotServer;

namespace {

// One run's result. It crosses the reply pipe as raw bytes of sizeof(Run), so both ends must share
// this layout. A status of -1 marks a run that failed to start, was not waited for, or did not
// exit normally.
struct Run {
    double seconds = 0;
    long maxRssKb = 0;
    int status = -1;
};

// The processes are started by a small launcher forked before this program grows: a child
// counts the resident set it had before its exec into its peak, so a child of this (large)
// process would report this process's size instead of its own.
class Launcher {
public:
    // Creates a request pipe and a reply pipe, then forks the launcher, which serves requests
    // until its request pipe reaches end of file. If a pipe cannot be made, both descriptors stay
    // -1, so every Spawn fails and returns a default Run with status -1.
    Launcher()
    {
        int request[2], reply[2];
        if (::pipe(request) != 0 || ::pipe(reply) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(request[1]);
            ::close(reply[0]);
            Serve(request[0], reply[1]);
            ::_exit(0);
        }
        ::close(request[0]);
        ::close(reply[1]);
        toLauncher_ = request[1];
        fromLauncher_ = reply[0];
    }
    // Closing toLauncher_ first gives Serve end of file on its next read, so the launcher returns
    // and exits. Waiting before that close would block forever.
    ~Launcher()
    {
        ::close(toLauncher_);
        ::close(fromLauncher_);
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
    }

    // Runs argv in folder with its standard output thrown away: wall time and peak memory.
    Run Spawn(const std::vector<std::string>& argv, const QString& folder)
    {
        // Each request is the folder and then every argv entry, each ended by a NUL, with one more
        // NUL to end the list. For example, folder "/w" with {"curl", "-sS"} becomes
        // "/w\0curl\0-sS\0\0". A 4-byte length goes ahead of it.
        std::string message = folder.toStdString() + '\0';
        for (const auto& a : argv)
            message += a + '\0';
        message += '\0';
        const uint32_t size = static_cast<uint32_t>(message.size());
        Run run;
        // Any short write or read on either pipe gives back a default Run, whose status of -1 the
        // caller treats as a failed run.
        if (!WriteAll(toLauncher_, &size, sizeof size) || !WriteAll(toLauncher_, message.data(), message.size()) ||
            !ReadAll(fromLauncher_, &run, sizeof run))
            return Run{};
        return run;
    }

private:
    // write and read may move fewer bytes than asked, so these loops resume at the new offset. A
    // result of 0 or less ends them with false, and end of file counts as a failure too.
    static bool WriteAll(int fd, const void* data, size_t size)
    {
        const char* p = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t n = ::write(fd, p, size);
            if (n <= 0)
                return false;
            p += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }
    static bool ReadAll(int fd, void* data, size_t size)
    {
        char* p = static_cast<char*>(data);
        while (size > 0) {
            const ssize_t n = ::read(fd, p, size);
            if (n <= 0)
                return false;
            p += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

    static void Serve(int in, int out)
    {
        for (;;) {
            uint32_t size = 0;
            if (!ReadAll(in, &size, sizeof size))
                return;
            std::string message(size, '\0');
            if (!ReadAll(in, message.data(), size))
                return;
            std::vector<char*> parts;
            // Splits the request at its NULs. It stops at the empty entry made by the closing
            // double NUL, so parts[0] is the folder and parts[1] onward is the argv.
            for (size_t at = 0; at < message.size() && message[at] != '\0'; at += std::strlen(&message[at]) + 1)
                parts.push_back(&message[at]);
            Run run;
            // The clock starts before fork and stops when wait4 returns, so the fork and exec
            // count in the time, as in a process timed from start to exit.
            const auto start = std::chrono::steady_clock::now();
            const pid_t pid = ::fork();
            if (pid == 0) {
                // Exit codes 126 for a failed chdir and 127 for a failed exec both leave a
                // non-zero status, which main reports as a failure. The nullptr is pushed only in
                // the child, because execvp needs a null-terminated array.
                const int devnull = ::open("/dev/null", O_WRONLY);
                ::dup2(devnull, 1);
                if (::chdir(parts[0]) != 0)
                    ::_exit(126);
                parts.push_back(nullptr);
                ::execvp(parts[1], parts.data() + 1);
                ::_exit(127);
            }
            int status = 0;
            struct rusage usage {};
            // wait4 returns the rusage of this one child. On Linux, ru_maxrss is in kilobytes. If
            // fork failed, pid is negative and run keeps its defaults.
            if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid) {
                run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                run.maxRssKb = usage.ru_maxrss;
                // A child killed by a signal has no exit status and is recorded as -1.
                run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (!WriteAll(out, &run, sizeof run))
                return;
        }
    }

    pid_t pid_ = -1;
    int toLauncher_ = -1;
    int fromLauncher_ = -1;
};

// A linear congruential generator with a fixed seed gives the same bytes on every run. Each byte
// is the bits from 16 up of the state, so the data is not easy to compress.
QByteArray Noise(qsizetype size)
{
    QByteArray bytes(size, '\0');
    uint32_t seed = 12345;
    for (qsizetype i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(seed >> 16);
    }
    return bytes;
}

// Sizes the attachment so that the encoded lines come to about the requested size. With 21 MB the
// attachment is 15,346,153 bytes. Its base64 is 20,461,540 characters in 269,231 lines, and with a
// CR LF after each line that is 21,000,002 bytes, before the headers and the text part.
QByteArray Message(double megabytes, QByteArray& attachment)
{
    // base64 with CR LF after every 76 characters: 78 bytes of message per 57 of attachment.
    attachment = Noise(static_cast<qsizetype>(megabytes * 1e6 * 57 / 78));
    const QByteArray encoded = attachment.toBase64();
    QByteArray message = "From: Bench <bench@example.net>\r\nTo: bench@localhost\r\nSubject: A large attachment\r\n"
                         "Message-ID: <large.1@example.net>\r\nMIME-Version: 1.0\r\n"
                         "Content-Type: multipart/mixed; boundary=\"=_bench_boundary\"\r\n\r\n"
                         "--=_bench_boundary\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n";
    for (int i = 0; i < 40; ++i)
        message += "Line " + QByteArray::number(i) + " of the text part, which says what is attached.\r\n";
    message += "\r\n--=_bench_boundary\r\nContent-Type: application/octet-stream; name=\"data.bin\"\r\n"
               "Content-Transfer-Encoding: base64\r\n"
               "Content-Disposition: attachment; filename=\"data.bin\"\r\n\r\n";
    // 79/76 is slightly more than the 78/76 the lines need, and the extra 100 bytes cover the
    // closing boundary, so the appends below do not reallocate.
    message.reserve(message.size() + encoded.size() * 79 / 76 + 100);
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        message += encoded.mid(i, 76) + "\r\n";
    message += "\r\n--=_bench_boundary--\r\n";
    return message;
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    // A file that is missing or cannot be read gives an empty array, which never equals the
    // non-empty message or attachment it is compared with.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // The vector is taken by value, so sorting leaves the caller's copy in order. With an even
    // count, the two middle values are averaged.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv)
{
    Launcher launcher;  // first, while this process is small
    QCoreApplication app(argc, argv);
    std::string cli = SKYWREN_CLI;
    double megabytes = 21;
    int rounds = 7;
    // Options are read in pairs, and unknown names are skipped. A last option with no value is
    // ignored, and a non-numeric value makes stod or stoi throw.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--cli")
            cli = argv[i + 1];
        else if (option == "--megabytes")
            megabytes = std::stod(argv[i + 1]);
        else if (option == "--rounds")
            rounds = std::stoi(argv[i + 1]);
    }
    if (const QString why = DovecotServer::MissingReason(); !why.isEmpty()) {
        std::fprintf(stderr, "fetch_bench: %s\n", qPrintable(why));
        return 1;
    }

    DovecotServer server;
    // The same user and password go into the accounts row and into curl's --user.
    if (!server.Start({{QStringLiteral("bench"), QStringLiteral("bench-pw")}})) {
        std::fprintf(stderr, "fetch_bench: %s\n", qPrintable(server.Error()));
        return 1;
    }
    QByteArray attachment;
    const QByteArray message = Message(megabytes, attachment);
    if (!server.AddMessage(QStringLiteral("bench"), message)) {
        std::fprintf(stderr, "fetch_bench: %s\n", qPrintable(server.Error()));
        return 1;
    }

    QTemporaryDir work;
    const QString skywrenOut = work.filePath("skywren");
    const QString curlOut = work.filePath("curl.eml");
    QDir(work.path()).mkdir("skywren");
    {
        const QString previous = QDir::currentPath();
        // The accounts file is written in the work folder, the folder the launcher runs both tools
        // in. The previous folder is restored straight after.
        QDir::setCurrent(work.path());
        std::array<skywren::TSlotTexts, skywren::kSlotCount> rows;
        rows[0] = {"bench@example.net", "bench", "bench-pw", "127.0.0.1", std::to_string(server.Port())};
        const bool written = skywren::WriteAccountsFile(rows, "").Result == skywren::TWriteResult::Ok;
        QDir::setCurrent(previous);
        if (!written) {
            std::fprintf(stderr, "fetch_bench: cannot write the accounts file\n");
            return 1;
        }
    }

    // Message number 1 is fetched, the one message this run added to the mailbox.
    const std::vector<std::string> skywren = {cli, "fetch", "bench@example.net",
                                              "1", "--dir", skywrenOut.toStdString()};
    const std::vector<std::string> curl = {"curl",
                                           "-sS",
                                           "--user",
                                           "bench:bench-pw",
                                           "-o",
                                           curlOut.toStdString(),
                                           "pop3://127.0.0.1:" + std::to_string(server.Port()) + "/1"};
    // Clearing before every run makes each tool write its files from nothing. It also recreates
    // the skywren folder that --dir points at.
    auto clearOut = [&] {
        QDir(skywrenOut).removeRecursively();
        QDir(work.path()).mkdir("skywren");
        QFile::remove(curlOut);
    };

    // Untimed warm-up, which also checks that both got the message whole.
    clearOut();
    // skywren-cli must have written the message and the decoded attachment byte for byte.
    if (launcher.Spawn(skywren, work.path()).status != 0 || ReadBytes(skywrenOut + "/tmpmsg.eml") != message ||
        ReadBytes(skywrenOut + "/data.bin") != attachment) {
        std::fprintf(stderr, "fetch_bench: skywren-cli fetch did not deliver the message and its attachment\n");
        return 1;
    }
    const Run curlCheck = launcher.Spawn(curl, work.path());
    const QByteArray curlGot = ReadBytes(curlOut);
    // curl is checked by size only, and may come up to two bytes short of the message.
    if (curlCheck.status != 0 || curlGot.size() < message.size() - 2) {
        std::fprintf(stderr, "fetch_bench: curl failed (%d, %lld bytes)\n", curlCheck.status,
                     static_cast<long long>(curlGot.size()));
        return 1;
    }

    std::vector<double> times[2], memory[2];
    for (int r = 0; r < rounds; ++r) {
        for (int k = 0; k < 2; ++k) {
            // Even rounds run skywren-cli first and odd rounds run curl first. For example, r = 1
            // and k = 0 gives which = 1, so neither tool always runs second.
            const int which = (r % 2) ? 1 - k : k;
            clearOut();
            const Run run = launcher.Spawn(which == 0 ? skywren : curl, work.path());
            if (run.status != 0) {
                std::fprintf(stderr, "fetch_bench: %s failed in round %d\n", which == 0 ? "skywren-cli" : "curl", r);
                return 1;
            }
            times[which].push_back(run.seconds);
            // Peak memory goes from kilobytes to MiB, the same unit as size below, so the memory
            // ratio divides MiB by MiB.
            memory[which].push_back(run.maxRssKb / 1024.0);
        }
    }

    const double size = message.size() / (1024.0 * 1024.0);
    std::printf("one message of %.1f MiB (%.1f MiB attachment), %d alternating rounds\n", size,
                attachment.size() / (1024.0 * 1024.0), rounds);
    const char* names[2] = {"skywren", "curl"};
    for (int i = 0; i < 2; ++i) {
        std::printf("  %-8s median %.3f s  ", names[i], Median(times[i]));
        for (double t : times[i])
            std::printf(" %.3f", t);
        std::printf("   peak memory median %.1f MiB\n", Median(memory[i]));
    }
    std::printf("  time ratio skywren/curl of the medians: %.2f (goal: at most 1.2)\n",
                Median(times[0]) / Median(times[1]));
    std::printf("  skywren peak memory / message size: %.2f (goal: at most 2)\n", Median(memory[0]) / size);
    return 0;
}
