/*
 * Replaces a file through a mkstemp file beside it: fsync, then rename over the target, unlinking
 * the temporary on any failure.
 */
#include "platform/atomic_file.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace skywren {

namespace {

// Retries after EINTR and after partial writes; any other error, or a write of zero bytes, fails.
bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

bool WriteFileAtomically(const QString& fileName, const QByteArray& bytes, unsigned mode)
{
    return WriteFileAtomically(fileName, {std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))},
                               mode);
}

bool WriteFileAtomically(const QString& fileName, const std::vector<std::string_view>& pieces, unsigned mode)
{
    const QByteArray target = QFile::encodeName(fileName);
    // mkstemp fills in the six X's in place; the temporary sits in the target's directory, so the
    // rename stays within one file system.
    QByteArray temp = target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    // A failed fchmod skips the writes but still reaches the close and unlink below.
    bool ok = ::fchmod(fd, static_cast<mode_t>(mode)) == 0;
    // Small pieces are gathered, so that a file of many pieces takes few writes.
    std::string gathered;
    constexpr size_t kGather = 64 * 1024;
    for (const std::string_view piece : pieces) {
        if (!ok)
            break;
        // Example: with 60 KiB gathered and a 10 KiB piece, the 60 KiB go out first. A piece of 64
        // KiB or more is written straight through after that flush.
        if (gathered.size() + piece.size() > kGather && !gathered.empty()) {
            ok = WriteAll(fd, gathered.data(), gathered.size());
            gathered.clear();
        }
        if (piece.size() >= kGather)
            ok = ok && WriteAll(fd, piece.data(), piece.size());
        else
            gathered.append(piece);
    }
    ok = ok && WriteAll(fd, gathered.data(), gathered.size()) && ::fsync(fd) == 0;
    // close runs even after a failure, so the descriptor is always released, and its own error
    // counts too.
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(temp.constData(), target.constData()) == 0;
    if (!ok)
        ::unlink(temp.constData());
    return ok;
}

}  // namespace skywren
