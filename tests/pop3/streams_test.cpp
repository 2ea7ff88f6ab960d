// TStream and its file and memory stores.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "pop3/streams.h"
#include "support/temp_environment.h"

using namespace skywren;

namespace {

// Rewinds to 0 and asks ReadBuffer for exactly Size() bytes, so the whole stream comes back
// whatever the current position was. The stream is left positioned at its end.
std::string ReadAll(TStream& stream)
{
    stream.SetPosition(0);
    std::string data(static_cast<std::size_t>(stream.Size()), '\0');
    stream.ReadBuffer(data.data(), stream.Size());
    return data;
}

// Seek returns the new position: from the end of 11 bytes, -5 gives 6. Writing 6 bytes there
// overwrites "world" and grows the stream from 11 to 12 bytes.
TEST(MemoryStream, ReadsWritesAndSeeks)
{
    TMemoryStream stream;
    stream.WriteBuffer("hello world", 11);
    EXPECT_EQ(stream.Size(), 11);
    EXPECT_EQ(stream.Position(), 11);
    EXPECT_EQ(stream.Seek(-5, TSeekOrigin::soEnd), 6);
    stream.WriteBuffer("WORLD!", 6);
    EXPECT_EQ(stream.DataString(), "hello WORLD!");

    char buffer[16] = {};
    stream.SetPosition(10);
    EXPECT_EQ(stream.Read(buffer, 8), 2);  // only what is there
    EXPECT_EQ(std::string(buffer, 2), "D!");
    // At the end, Read returns 0 rather than throwing, unlike ReadBuffer below.
    EXPECT_EQ(stream.Read(buffer, 8), 0);

    stream.SetPosition(0);
    // ReadBuffer needs the full count, and 13 of 12 bytes raises EReadError. A Seek before the
    // start raises the more general EStreamError instead.
    EXPECT_THROW(stream.ReadBuffer(buffer, 13), EReadError);
    EXPECT_THROW(stream.Seek(-1, TSeekOrigin::soBeginning), EStreamError);
}

TEST(MemoryStream, WritingBeyondTheEndFillsWithZeros)
{
    TMemoryStream stream;
    // A position past the end is allowed. The write at 3 fills bytes 0 to 2 with zeros before the
    // 'x'.
    stream.SetPosition(3);
    stream.WriteBuffer("x", 1);
    EXPECT_EQ(stream.DataString(), std::string("\0\0\0x", 4));
    // SetSize to a smaller value cuts the tail. Clear then resets both size and position to 0.
    stream.SetSize(2);
    EXPECT_EQ(stream.DataString(), std::string("\0\0", 2));
    stream.Clear();
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_EQ(stream.Position(), 0);
}

TEST(StringStream, StartsAtTheStartOfItsBytes)
{
    // The explicit length keeps the embedded NUL, where a C string would stop at it.
    TStringStream stream(std::string("a\0b", 3));
    EXPECT_EQ(stream.Position(), 0);
    EXPECT_EQ(ReadAll(stream), std::string("a\0b", 3));
}

TEST(FileStream, CreatesWritesAndReadsBack)
{
    test::ScopedWorkDir dir;
    const std::string name = dir.File("data.bin").toStdString();
    {
        // fmCreate gives a stream that can also be read: ReadAll below reads back what was just
        // written, including the overwrite at position 2.
        TFileStream file(name, TFileMode::fmCreate);
        EXPECT_EQ(file.FileName(), name);
        file.WriteBuffer("0123456789", 10);
        EXPECT_EQ(file.Size(), 10);
        file.SetPosition(2);
        file.WriteBuffer("ab", 2);
        EXPECT_EQ(ReadAll(file), "01ab456789");
    }
    // The block above has ended the stream, so the file is closed before its permission bits are
    // checked.
    struct stat st {};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // mail is private to the user

    TFileStream reader(name, TFileMode::fmOpenRead);
    // Seeking -3 from the end of 10 bytes lands at 7, leaving 3 bytes for the 5-byte Read.
    EXPECT_EQ(reader.Seek(-3, TSeekOrigin::soEnd), 7);
    char buffer[5] = {};
    EXPECT_EQ(reader.Read(buffer, 5), 3);
    EXPECT_EQ(std::string(buffer, 3), "789");
    // At end of file, even a 1-byte ReadBuffer raises EReadError.
    EXPECT_THROW(reader.ReadBuffer(buffer, 1), EReadError);

    // fmCreate empties an existing file; fmOpenWrite keeps it.
    {
        TFileStream writer(name, TFileMode::fmOpenWrite);
        EXPECT_EQ(writer.Size(), 10);
    }
    {
        TFileStream again(name, TFileMode::fmCreate);
        EXPECT_EQ(again.Size(), 0);
    }
}

TEST(FileStream, CopiesFromAnotherStream)
{
    test::ScopedWorkDir dir;
    TStringStream source("copied bytes");
    TFileStream file(dir.File("copy.bin").toStdString(), TFileMode::fmCreate);
    // A count of 0 takes every byte of the fresh source, 12 here. A count of 5 takes exactly 5
    // bytes from the source's position 7, which gives "bytes".
    EXPECT_EQ(file.CopyFrom(source, 0), 12);
    source.SetPosition(7);
    EXPECT_EQ(file.CopyFrom(source, 5), 5);
    EXPECT_EQ(ReadAll(file), "copied bytesbytes");

    TMemoryStream loaded;
    // LoadFromFile reads the file by name while the file stream is still open.
    loaded.LoadFromFile(file.FileName());
    EXPECT_EQ(loaded.DataString(), "copied bytesbytes");
}

TEST(FileStream, FailuresRaiseTheFileErrors)
{
    test::ScopedWorkDir dir;
    // The parent folders do not exist, so creation fails with a message that holds the full path.
    const std::string missingFolder = dir.File("no/such/file").toStdString();
    try {
        TFileStream file(missingFolder, TFileMode::fmCreate);
        FAIL() << "created";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Cannot create file " + missingFolder);
    }
    try {
        TFileStream file(dir.File("missing").toStdString(), TFileMode::fmOpenRead);
        FAIL() << "opened";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file " + dir.File("missing").toStdString());
    }
    // A folder is not a file.
    EXPECT_THROW(TFileStream(dir.Path().toStdString(), TFileMode::fmOpenRead), EFOpenError);
}

TEST(FileStream, WritingToAFileOpenedForReadingIsAnIOError)
{
    test::ScopedWorkDir dir;
    const std::string name = dir.File("read-only.bin").toStdString();
    {
        TFileStream create(name, TFileMode::fmCreate);
    }
    TFileStream reader(name, TFileMode::fmOpenRead);
    try {
        // Write, not only WriteBuffer, raises EInOutError with code 105 on a read-only stream
        // rather than returning a short count.
        reader.Write("x", 1);
        FAIL() << "written";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, 105);
    }
}

TEST(FileStream, RefusesToWriteThroughAPlantedLinkOrFifo)
{
    test::ScopedWorkDir dir;
    const std::string target = dir.File("elsewhere.txt").toStdString();
    {
        TFileStream file(target, TFileMode::fmCreate);
        file.WriteBuffer("keep", 4);
    }
    const std::string link = dir.File("attachment.txt").toStdString();
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    // Both create and open-for-write refuse the symbolic link. The target still holds "keep"
    // afterwards, so fmCreate did not empty it through the link.
    EXPECT_THROW(TFileStream(link, TFileMode::fmCreate), EFCreateError);
    EXPECT_THROW(TFileStream(link, TFileMode::fmOpenWrite), EFOpenError);
    TMemoryStream kept;
    kept.LoadFromFile(target);
    EXPECT_EQ(kept.DataString(), "keep");

    const std::string fifo = dir.File("fifo").toStdString();
    // A FIFO made here checks that special files are refused in both read and create modes.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(TFileStream(fifo, TFileMode::fmOpenRead), EFOpenError);  // and does not block
    EXPECT_THROW(TFileStream(fifo, TFileMode::fmCreate), EFCreateError);
}

}  // namespace
