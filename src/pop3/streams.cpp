/*
 * Byte streams over a POSIX file descriptor, over a string in memory, or over another stream
 * through a buffer. TStream builds the all-or-nothing ReadBuffer and WriteBuffer, and the chunked
 * CopyFrom, on each subclass's Read, Write, Seek, Size and SetSize. A TBufferedReader's position
 * is bufferPosition_ plus start_, and its source sits end_ minus start_ bytes ahead of that, so
 * each step that touches the source first puts it back. A TBufferedWriter holds bytes its target
 * has not seen, so its reads, seeks, size queries and resizes flush first.
 */
#include "pop3/streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace skywren {

namespace {

constexpr std::int64_t kCopyChunk = 64 * 1024;

// Maps an errno to the stream exception: ENOSPC and EDQUOT become Disk full, EBADF becomes 104 or
// 105 by direction, and anything else keeps its errno with the system's text.
EInOutError IoError(int err, bool writing)
{
    if (err == ENOSPC || err == EDQUOT)
        return EInOutError::DiskFull();
    if (err == EBADF) {
        return writing ? EInOutError(105, "File not open for output") : EInOutError(104, "File not open for input");
    }
    return EInOutError(err, std::string("I/O error: ") + std::strerror(err));
}

}  // namespace

// --- TStream ---

void TStream::ReadBuffer(void* buffer, std::int64_t count)
{
    if (count > 0 && Read(buffer, count) != count)
        throw EReadError();
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count)
{
    if (count > 0 && Write(buffer, count) != count)
        throw EWriteError();
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count)
{
    // A count of 0 rewinds the source and copies its whole size.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    // The buffer is no larger than the copy, so copying 100 bytes allocates 100, not 64 KiB.
    std::string buffer(static_cast<std::size_t>(std::min(count, kCopyChunk)), '\0');
    std::int64_t copied = 0;
    while (copied < count) {
        // A copy of 150000 bytes goes as 65536, 65536 and 18928; a source that runs out first
        // raises EReadError from ReadBuffer.
        const std::int64_t n = std::min(count - copied, kCopyChunk);
        source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        copied += n;
    }
    return copied;
}

// --- TFileStream ---

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : fileName_(fileName)
{
    // O_NONBLOCK: a FIFO planted under the name must not block the open; it is refused below.
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (mode) {
    case TFileMode::fmCreate:
        flags |= O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW;
        break;
    case TFileMode::fmOpenRead:
        flags |= O_RDONLY;
        break;
    case TFileMode::fmOpenWrite:
        flags |= O_WRONLY | O_NOFOLLOW;
        break;
    case TFileMode::fmOpenReadWrite:
        flags |= O_RDWR | O_NOFOLLOW;
        break;
    case TFileMode::fmCreateNew:
        // With O_EXCL an existing name, a link included, fails instead of being followed.
        flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
        break;
    }
    // An open interrupted by a signal is retried.
    do {
        // The 0600 mode only takes effect when the file is created.
        fd_ = ::open(fileName.c_str(), flags, 0600);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ >= 0) {
        // Only regular files: a folder or a device opened by mistake fails here, not later.
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    if (fd_ < 0) {
        if (mode == TFileMode::fmCreate || mode == TFileMode::fmCreateNew)
            throw EFCreateError(fileName);
        throw EFOpenError(fileName);
    }
}

TFileStream::~TFileStream()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count)
{
    char* out = static_cast<char*>(buffer);
    std::int64_t done = 0;
    // Loops until count bytes are in or read returns 0 at the end, so the system's short reads are
    // joined; each call asks for at most the largest ssize_t.
    while (done < count) {
        const auto want =
            static_cast<std::size_t>(std::min<std::int64_t>(count - done, std::numeric_limits<ssize_t>::max()));
        const ssize_t n = ::read(fd_, out + done, want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw IoError(errno, false);
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count)
{
    const char* in = static_cast<const char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        const auto want =
            static_cast<std::size_t>(std::min<std::int64_t>(count - done, std::numeric_limits<ssize_t>::max()));
        const ssize_t n = ::write(fd_, in + done, want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw IoError(errno, true);
        }
        // A write that moves nothing would loop forever, so it is reported as a full disk.
        if (n == 0)
            throw EInOutError::DiskFull();
        done += n;
    }
    return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                       : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                          : SEEK_END;
    const off_t result = ::lseek(fd_, static_cast<off_t>(offset), whence);
    if (result < 0) {
        // lseek gives EINVAL for a resulting position before the start, which is reported as the
        // stream's own position error.
        if (errno == EINVAL)
            throw EStreamError("Invalid stream position");
        throw IoError(errno, false);
    }
    return result;
}

std::int64_t TFileStream::Size()
{
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        throw IoError(errno, false);
    return st.st_size;
}

void TFileStream::SetSize(std::int64_t newSize)
{
    if (newSize < 0)
        throw EStreamError("Invalid stream size");
    int rc;
    do {
        rc = ::ftruncate(fd_, static_cast<off_t>(newSize));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0)
        throw IoError(errno == EINVAL ? EBADF : errno, true);
}

std::unique_ptr<TFileStream> CreateFreshFile(const std::string& fileName)
{
    struct stat st {};
    // Removing the old entry first: truncating it in place would write through a hard link
    // into whatever other file it shares, and opening it would follow a symbolic link.
    if (::lstat(fileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
        ::unlink(fileName.c_str());
    // O_EXCL makes the create fail if anything took the name again after the unlink; a failed
    // unlink leaves the entry, and the create fails the same way.
    return std::make_unique<TFileStream>(fileName, TFileMode::fmCreateNew);
}

// --- TBufferedReader ---

TBufferedReader::TBufferedReader(TStream& source, std::size_t bufferSize)
    : source_(source), buffer_(std::max<std::size_t>(bufferSize, 1), '\0'), bufferPosition_(source.Position())
{}

std::int64_t TBufferedReader::Read(void* buffer, std::int64_t count)
{
    char* out = static_cast<char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        // Once every held byte is handed out, bufferPosition_ moves past them: at 0 with end_
        // 65536 it becomes 65536, the source position of the next fill.
        if (start_ == end_) {
            bufferPosition_ += static_cast<std::int64_t>(end_);
            start_ = end_ = 0;
            const std::int64_t n = source_.Read(buffer_.data(), static_cast<std::int64_t>(buffer_.size()));
            // A source at its end leaves start_ and end_ at 0, so Read returns what it has and a
            // later call tries the source again.
            if (n <= 0)
                break;
            end_ = static_cast<std::size_t>(n);
        }
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(count - done, end_ - start_));
        std::memcpy(out + done, buffer_.data() + start_, n);
        start_ += n;
        done += static_cast<std::int64_t>(n);
    }
    return done;
}

std::int64_t TBufferedReader::Write(const void* buffer, std::int64_t count)
{
    // Drop what is held and write at the reader's position.
    const std::int64_t position = bufferPosition_ + static_cast<std::int64_t>(start_);
    // The source sits end_ minus start_ bytes ahead of the reader, so it is moved back before the
    // write.
    source_.Seek(position, TSeekOrigin::soBeginning);
    start_ = end_ = 0;
    const std::int64_t written = source_.Write(buffer, count);
    bufferPosition_ = position + written;
    return written;
}

std::int64_t TBufferedReader::Seek(std::int64_t offset, TSeekOrigin origin)
{
    const std::int64_t current = bufferPosition_ + static_cast<std::int64_t>(start_);
    // Position() asks for this, and it is answered without touching the source.
    if (origin == TSeekOrigin::soCurrent && offset == 0)
        return current;
    const std::int64_t base = origin == TSeekOrigin::soBeginning ? 0
                              : origin == TSeekOrigin::soCurrent ? current
                                                                 : source_.Size();
    // Rejects a target before the start, or one beyond the int64 range, before the addition is
    // made.
    if ((offset < 0 && base + offset < 0) || (offset > 0 && offset > std::numeric_limits<std::int64_t>::max() - base))
        throw EStreamError("Invalid stream position");
    const std::int64_t target = base + offset;
    // A target inside the held bytes only moves start_: with bufferPosition_ 1000 and end_ 500, a
    // target of 1200 sets start_ to 200, while 1600 seeks the source and empties the buffer.
    if (target >= bufferPosition_ && target <= bufferPosition_ + static_cast<std::int64_t>(end_)) {
        start_ = static_cast<std::size_t>(target - bufferPosition_);
        return target;
    }
    source_.Seek(target, TSeekOrigin::soBeginning);
    bufferPosition_ = target;
    start_ = end_ = 0;
    return target;
}

void TBufferedReader::SetSize(std::int64_t newSize)
{
    // Held bytes may be cut or stale after the resize, so they are dropped and the source is put
    // back at the reader's position.
    const std::int64_t position = bufferPosition_ + static_cast<std::int64_t>(start_);
    source_.SetSize(newSize);
    source_.Seek(position, TSeekOrigin::soBeginning);
    bufferPosition_ = position;
    start_ = end_ = 0;
}

// --- TBufferedWriter ---

TBufferedWriter::TBufferedWriter(TStream& target, std::size_t bufferSize)
    : target_(target), buffer_(std::max<std::size_t>(bufferSize, 1), '\0')
{}

std::int64_t TBufferedWriter::Read(void* buffer, std::int64_t count)
{
    // Flushing first lets a read see the bytes written just before it.
    Flush();
    return target_.Read(buffer, count);
}

std::int64_t TBufferedWriter::Write(const void* buffer, std::int64_t count)
{
    if (count <= 0)
        return 0;
    const auto n = static_cast<std::uint64_t>(count);
    // With a 64 KiB buffer holding 60000 bytes, 10000 more do not fit in the 5536 free, so the
    // buffer is flushed first.
    if (n > buffer_.size() - held_)
        Flush();
    // A write as large as the buffer goes straight through after the flush, which keeps the bytes
    // in order.
    if (n >= buffer_.size()) {
        target_.WriteBuffer(buffer, count);
        return count;
    }
    std::memcpy(buffer_.data() + held_, buffer, static_cast<std::size_t>(n));
    held_ += static_cast<std::size_t>(n);
    return count;
}

std::int64_t TBufferedWriter::Seek(std::int64_t offset, TSeekOrigin origin)
{
    // The position answered here counts the held bytes, so Position() needs no flush.
    if (origin == TSeekOrigin::soCurrent && offset == 0)
        return target_.Position() + static_cast<std::int64_t>(held_);
    Flush();
    return target_.Seek(offset, origin);
}

std::int64_t TBufferedWriter::Size()
{
    Flush();
    return target_.Size();
}

void TBufferedWriter::SetSize(std::int64_t newSize)
{
    Flush();
    target_.SetSize(newSize);
}

void TBufferedWriter::Flush()
{
    if (held_ == 0)
        return;
    const std::size_t n = held_;
    held_ = 0;  // a failed write must not be repeated by a later flush
    target_.WriteBuffer(buffer_.data(), static_cast<std::int64_t>(n));
}

// --- TMemoryStream ---

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count)
{
    const auto size = Size();
    // A position past the end, which Seek allows, reads nothing.
    if (count <= 0 || position_ >= size)
        return 0;
    const std::int64_t n = std::min(count, size - position_);
    std::memcpy(buffer, data_.data() + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count)
{
    if (count <= 0)
        return 0;
    // Rejects a position plus count that would overflow int64.
    if (count > std::numeric_limits<std::int64_t>::max() - position_)
        throw EWriteError();
    const std::int64_t end = position_ + count;
    // Writing past the end grows data_ with zeros, which fills any gap left by a seek beyond it.
    if (end > Size())
        data_.resize(static_cast<std::size_t>(end), '\0');
    std::memcpy(data_.data() + position_, buffer, static_cast<std::size_t>(count));
    position_ = end;
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    const std::int64_t base = origin == TSeekOrigin::soBeginning ? 0
                              : origin == TSeekOrigin::soCurrent ? position_
                                                                 : Size();
    if ((offset < 0 && base + offset < 0) || (offset > 0 && offset > std::numeric_limits<std::int64_t>::max() - base)) {
        throw EStreamError("Invalid stream position");
    }
    position_ = base + offset;
    return position_;
}

void TMemoryStream::SetSize(std::int64_t newSize)
{
    if (newSize < 0)
        throw EStreamError("Invalid stream size");
    // position_ is left as it is and may now lie beyond the end.
    data_.resize(static_cast<std::size_t>(newSize), '\0');
}

void TMemoryStream::Clear()
{
    data_.clear();
    position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& source)
{
    source.SetPosition(0);
    const auto size = source.Size();
    // Reading into a new string first leaves data_ and position_ unchanged when ReadBuffer throws.
    std::string data(static_cast<std::size_t>(size), '\0');
    source.ReadBuffer(data.data(), size);
    data_ = std::move(data);
    position_ = 0;
}

void TMemoryStream::SaveToStream(TStream& target)
{
    // Writes the whole contents, whatever the current position.
    target.WriteBuffer(data_.data(), Size());
}

void TMemoryStream::LoadFromFile(const std::string& fileName)
{
    TFileStream file(fileName, TFileMode::fmOpenRead);
    LoadFromStream(file);
}

void TMemoryStream::SaveToFile(const std::string& fileName)
{
    // fmCreate empties an existing file, and through O_NOFOLLOW it refuses a symbolic link in its
    // place.
    TFileStream file(fileName, TFileMode::fmCreate);
    SaveToStream(file);
}

TStringStream::TStringStream(const std::string& data)
{
    // The bytes go in through Write, which leaves the position at their end, so it is set back to
    // the start.
    WriteBuffer(data.data(), static_cast<std::int64_t>(data.size()));
    SetPosition(0);
}

}  // namespace skywren
