#pragma once
// Byte streams: one interface (read, write, seek, size) with a file and a memory store behind it.
// The message code writes temporary files and attachment files through them, and the decoder
// reads and writes whatever stream it is given.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/exception.h"

namespace skywren {

// A read or write that could not move all the bytes asked for ("Stream read error",
// "Stream write error"), or a seek to a position before the start.
class EStreamError : public Exception {
public:
    using Exception::Exception;
};

class EReadError : public EStreamError {
public:
    EReadError() : EStreamError("Stream read error") {}
};

class EWriteError : public EStreamError {
public:
    EWriteError() : EStreamError("Stream write error") {}
};

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    // Reads up to count bytes at the current position; returns how many were read (0 at the end).
    virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
    // Writes count bytes at the current position; returns how many were written.
    virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
    // Moves the position and returns the new one. A position before the start raises
    // EStreamError; one beyond the end is allowed (a write there fills the gap with zeros).
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
    virtual std::int64_t Size() = 0;
    // Cuts or extends the stream (extension with zeros); the position stays where it was.
    virtual void SetSize(std::int64_t newSize) = 0;

    std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(std::int64_t position) { Seek(position, TSeekOrigin::soBeginning); }

    // Like Read and Write, but anything short of count raises EReadError / EWriteError.
    void ReadBuffer(void* buffer, std::int64_t count);
    void WriteBuffer(const void* buffer, std::int64_t count);
    // Copies count bytes from source's current position (count 0: from its start to its end);
    // returns the number of bytes copied.
    std::int64_t CopyFrom(TStream& source, std::int64_t count);
};

enum class TFileMode {
    fmCreate,         // create the file, or empty it when it exists; read and write
    fmOpenRead,       // open an existing file for reading
    fmOpenWrite,      // open an existing file for writing
    fmOpenReadWrite,  // open an existing file for both
    fmCreateNew,      // create a file that must not exist yet (never through a link); read and write
};

// A file on disk, opened for the stream's lifetime. Failing to create or open it raises
// EFCreateError / EFOpenError; a failed read or write raises EInOutError (101 "Disk full",
// 104/105 for a direction the file was not opened for, otherwise the system's text).
// Files are created readable and writable by the user only (they hold mail); a symbolic link
// in place of the file name is refused when creating or writing, so a planted link cannot
// redirect the write to a file elsewhere.
class TFileStream : public TStream {
public:
    TFileStream(const std::string& fileName, TFileMode mode);
    ~TFileStream() override;

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override;
    void SetSize(std::int64_t newSize) override;

    const std::string& FileName() const { return fileName_; }

private:
    std::string fileName_;
    int fd_ = -1;
};

// Creates fileName as a new, empty file of the user's only (0600), replacing whatever entry
// had that name: a file, or a link (the link itself goes, its target is never touched). The
// file is created exclusively, so a link planted between the two steps makes this fail
// instead of writing elsewhere; a folder of that name fails too. EFCreateError on failure.
std::unique_ptr<TFileStream> CreateFreshFile(const std::string& fileName);

// Reads another stream through a buffer of its own, so that many small reads and short
// seeks back (as a line reader makes) cost no system call each. The other stream must not be
// used while the reader holds bytes of it.
class TBufferedReader : public TStream {
public:
    explicit TBufferedReader(TStream& source, std::size_t bufferSize = 64 * 1024);

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;  // raises EWriteError
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override { return source_.Size(); }
    void SetSize(std::int64_t newSize) override;  // raises EStreamError

private:
    TStream& source_;
    std::string buffer_;
    std::size_t start_ = 0;             // next byte to hand out
    std::size_t end_ = 0;               // end of the bytes held
    std::int64_t bufferPosition_ = -1;  // source position of buffer_[0]; -1 before the first fill
};

// Writes to another stream through a buffer of its own. Flush hands the held bytes on; the
// destructor does not (an error there could not be reported), so a writer must be flushed
// before it goes.
class TBufferedWriter : public TStream {
public:
    explicit TBufferedWriter(TStream& target, std::size_t bufferSize = 64 * 1024);

    std::int64_t Read(void* buffer, std::int64_t count) override;  // raises EReadError
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override;
    void SetSize(std::int64_t newSize) override;
    void Flush();

private:
    TStream& target_;
    std::string buffer_;
    std::size_t held_ = 0;
};

// A stream held in memory.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(data_.size()); }
    void SetSize(std::int64_t newSize) override;

    void Clear();
    const char* Memory() const { return data_.data(); }
    // The whole contents as bytes.
    const std::string& DataString() const { return data_; }
    void LoadFromStream(TStream& source);
    void SaveToStream(TStream& target);
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);

private:
    std::string data_;
    std::int64_t position_ = 0;
};

// A memory stream that starts with the given bytes, positioned at their start.
class TStringStream : public TMemoryStream {
public:
    explicit TStringStream(const std::string& data = {});
};

}  // namespace skywren
