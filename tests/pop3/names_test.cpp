// The pieces message retrieval writes files with: attachment names, fresh files, buffered
// streams, the compact line list, and the private folder the files go into.

#include "platform/exception.h"
#include "platform/private_folder.h"
#include "pop3/attachment_name.h"
#include "pop3/line_list.h"
#include "pop3/streams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace skywren;

namespace {

// ---------------------------------------------------------------- attachment names

struct CleanCase {
    const char* name;
    std::string in, out;
};

class CleanName : public testing::TestWithParam<CleanCase> {};

// Besides the exact result, every output is checked to fit kMaxFileNameBytes (255, as the long
// rows show) and to hold no '/'.
TEST_P(CleanName, IsAPlainFileName)
{
    const std::string out = CleanAttachmentName(GetParam().in);
    EXPECT_EQ(out, GetParam().out);
    EXPECT_LE(out.size(), kMaxFileNameBytes);
    EXPECT_EQ(out.find('/'), std::string::npos);
}

// Only the last part after any '/' or '\' is kept, and an empty, ".", ".." or trailing-separator
// result becomes "text.tmp". C0 controls, DEL and UTF-8 C1 controls are dropped while U+00A0 and
// bare Latin-1 bytes stay; "." ESC "." becomes ".." once ESC is dropped and so also falls back. A
// long name keeps its extension (251 + 4 = 255 bytes) unless the extension itself is too long, in
// which case the name is just cut to 255.
INSTANTIATE_TEST_SUITE_P(
    Table, CleanName,
    testing::Values(CleanCase{"Ordinary", "report 2025.pdf", "report 2025.pdf"}, CleanCase{"Empty", "", "text.tmp"},
                    CleanCase{"Dot", ".", "text.tmp"}, CleanCase{"DotDot", "..", "text.tmp"},
                    CleanCase{"Parents", "../../x", "x"}, CleanCase{"Absolute", "/etc/passwd", "passwd"},
                    CleanCase{"Backslashes", "C:\\a\\b.txt", "b.txt"}, CleanCase{"Mixed", "a/b\\c", "c"},
                    CleanCase{"TrailingSlash", "x/", "text.tmp"}, CleanCase{"HiddenStays", ".profile", ".profile"},
                    CleanCase{"C0AndDel",
                              std::string("a\0b\x01\x1F\x7F"
                                          "c",
                                          7),
                              "abc"},
                    CleanCase{"C1InUtf8",
                              "a\xC2\x85"
                              "b\xC2\xA0"
                              "c",
                              "ab\xC2\xA0"
                              "c"},
                    CleanCase{"Latin1BytesStay", "caf\xE9\x85.txt", "caf\xE9\x85.txt"},
                    CleanCase{"ControlsLeaveDotDot", ".\x1B.", "text.tmp"},
                    CleanCase{"LongKeepsExtension", std::string(300, 'n') + ".pdf", std::string(251, 'n') + ".pdf"},
                    CleanCase{"LongWithLongExtension", "a." + std::string(300, 'e'), "a." + std::string(253, 'e')},
                    CleanCase{"LongNoDot", std::string(256, 'n'), std::string(255, 'n')}),
    [](const auto& info) { return info.param.name; });

TEST(CleanName, NeverCutsAUtf8Character)
{
    std::string name;
    for (int i = 0; i < 100; ++i)
        name += "\xE2\x82\xAC";  // three bytes each
    const std::string out = CleanAttachmentName(name);
    EXPECT_EQ(out.size(), 255u);
    EXPECT_EQ(out, name.substr(0, 255));
    // Each euro sign is three bytes, so 255 bytes hold exactly 85 of them; with one "x" in front,
    // the 85th would end at byte 256, so only 84 fit and the result is 253 bytes.
    EXPECT_EQ(CleanAttachmentName("x" + name).size(), 253u);  // 1 + 84 * 3
}

TEST(VariantName, NumbersTheStemAndStaysWithinTheLimit)
{
    // "_n" goes before the last dot, at the end when there is no dot, and before a trailing dot.
    EXPECT_EQ(VariantName("figures.csv", 1), "figures_1.csv");
    EXPECT_EQ(VariantName("a.b.txt", 12), "a.b_12.txt");
    EXPECT_EQ(VariantName("README", 2), "README_2");
    EXPECT_EQ(VariantName("file.", 1), "file_1.");
    const std::string longName = std::string(251, 'n') + ".pdf";
    // A name already at 255 bytes loses two stem bytes to make room for "_3": 249 + 2 + 4 = 255.
    EXPECT_EQ(VariantName(longName, 3), std::string(249, 'n') + "_3.pdf");
    const std::string longExtension = "a." + std::string(253, 'e');
    EXPECT_LE(VariantName(longExtension, 7).size(), kMaxFileNameBytes);
    // When the extension alone fills the limit, the stem still gets its number and the extension
    // is what gets shortened.
    EXPECT_EQ(VariantName(longExtension, 7).substr(0, 4), "a_7.");
}

TEST(ReservedName, CoversTheFilesRetrievalWritesItself)
{
    // Reserved means exactly "tmpmsg.eml" or "Temp", one or more digits, ".mme", in that case: an
    // extra suffix, no digits, a letter or lower-case "temp" all fail.
    for (const char* name : {"tmpmsg.eml", "Temp1.mme", "Temp4711.mme"})
        EXPECT_TRUE(IsReservedFileName(name)) << name;
    for (const char* name : {"tmpmsg.eml.txt", "Temp.mme", "TempX.mme", "temp1.mme", "Temp1.mme2", "figures.csv"})
        EXPECT_FALSE(IsReservedFileName(name)) << name;
}

// ---------------------------------------------------------------- fresh files

TEST(FreshFile, ReplacesAFileOrALinkAndNeverWritesThroughEither)
{
    QTemporaryDir dir;
    const std::string target = dir.filePath("target").toStdString();
    const std::string name = dir.filePath("name").toStdString();
    {
        QFile file(QString::fromStdString(target));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("precious");
    }
    // A symbolic link and a hard link at the name: neither gets written through.
    for (int kind = 0; kind < 2; ++kind) {
        ::unlink(name.c_str());
        // Round 0 puts a symbolic link to target at the name, round 1 a hard link; the unlink
        // before it clears the previous round's file.
        ASSERT_EQ(kind == 0 ? ::symlink(target.c_str(), name.c_str()) : ::link(target.c_str(), name.c_str()), 0);
        {
            // The file object lives only in this block, so it is destroyed before the checks read
            // target and name.
            auto file = CreateFreshFile(name);
            file->WriteBuffer("new", 3);
        }
        QFile check(QString::fromStdString(target));
        ASSERT_TRUE(check.open(QIODevice::ReadOnly));
        EXPECT_EQ(check.readAll(), "precious") << kind;
        EXPECT_FALSE(QFileInfo(QString::fromStdString(name)).isSymLink());
        struct stat st {};
        ASSERT_EQ(::lstat(name.c_str(), &st), 0);
        // The new entry is a regular file, readable and writable only by its owner, holding just
        // the three bytes written.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(st.st_size, 3);
    }
}

TEST(FreshFile, AFolderOfThatNameFails)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    const std::string name = dir.filePath("sub").toStdString();
    try {
        CreateFreshFile(name);
        FAIL() << "no error";
    } catch (const EFCreateError& error) {
        // The message names the path, and the folder is still there afterwards rather than
        // replaced.
        EXPECT_EQ(std::string(error.what()), "Cannot create file " + name);
    }
    EXPECT_TRUE(QFileInfo(dir.filePath("sub")).isDir());
}

// ---------------------------------------------------------------- buffered streams

TEST(BufferedStreams, ReadAndSeekBackWithinAndBeyondTheBuffer)
{
    // About 3900 bytes, many times the reader's 64-byte buffer.
    std::string data;
    for (int i = 0; i < 1000; ++i)
        data += std::to_string(i) + ",";
    TStringStream source(data);
    source.SetPosition(5);
    // The reader takes up the source at its current position, 5, not at 0.
    TBufferedReader reader(source, 64);
    EXPECT_EQ(reader.Position(), 5);
    std::string piece(100, '\0');
    reader.ReadBuffer(piece.data(), 100);
    EXPECT_EQ(piece, data.substr(5, 100));
    // Reading 100 bytes from 5 left the position at 105, so this goes back to 75.
    reader.Seek(-30, TSeekOrigin::soCurrent);  // back into bytes already handed out
    reader.ReadBuffer(piece.data(), 10);
    EXPECT_EQ(piece.substr(0, 10), data.substr(75, 10));
    reader.SetPosition(2);  // before the buffer
    reader.ReadBuffer(piece.data(), 10);
    EXPECT_EQ(piece.substr(0, 10), data.substr(2, 10));
    reader.Seek(-3, TSeekOrigin::soEnd);
    // Only three bytes are left, so Read returns a short count and then 0 at the end; a position
    // before the start throws.
    EXPECT_EQ(reader.Read(piece.data(), 100), 3);
    EXPECT_EQ(piece.substr(0, 3), data.substr(data.size() - 3));
    EXPECT_EQ(reader.Read(piece.data(), 100), 0);
    EXPECT_THROW(reader.Seek(-1, TSeekOrigin::soBeginning), EStreamError);
}

TEST(BufferedStreams, AWriterHandsEverythingOnInOrderWhenFlushed)
{
    TMemoryStream target;
    {
        TBufferedWriter writer(target, 16);
        writer.WriteBuffer("abc", 3);
        EXPECT_EQ(target.Size(), 0);                    // held
        // 19 bytes are more than the 16-byte buffer holds; they must still land after the three
        // held bytes.
        writer.WriteBuffer("0123456789abcdefXYZ", 19);  // larger than the buffer
        writer.WriteBuffer("!", 1);
        // Position counts every byte accepted, held ones included: 3 + 19 + 1 = 23.
        EXPECT_EQ(writer.Position(), 23);
        writer.Flush();
    }
    EXPECT_EQ(target.DataString(), "abc0123456789abcdefXYZ!");
}

// ---------------------------------------------------------------- line list

TEST(LineList, HoldsEveryLineExactlyAcrossBlocks)
{
    TLineList list;
    std::vector<std::string> expected;
    for (int i = 0; i < 5000; ++i) {
        // Lengths cycle through 0 to 299 with an empty line every 97th, so lines cross block edges
        // at many offsets.
        std::string line = i % 97 == 0 ? std::string() : std::string(static_cast<std::size_t>(i % 300), 'a' + i % 26);
        if (i == 2500)
            line = std::string(3 * 1024 * 1024, 'z');  // larger than any block
        // A NUL inside a line must survive, so lines are kept with their length, not ended by NUL.
        if (i == 77)
            line = std::string("nul\0inside", 10);
        list.Add(line);
        expected.push_back(line);
    }
    ASSERT_EQ(list.Count(), 5000);
    for (int i = 0; i < list.Count(); ++i)
        ASSERT_EQ(list[i], expected[static_cast<std::size_t>(i)]) << i;
    // The copy is independent: clearing the original leaves all 5000 lines in it.
    TLineList copy = list;
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(copy.Count(), 5000);
    EXPECT_EQ(copy[77], std::string("nul\0inside", 10));
    // Strings accepts only 0 to Count() - 1.
    EXPECT_THROW(copy.Strings(5000), EListError);
    EXPECT_THROW(copy.Strings(-1), EListError);
    TLineList small;
    small.Add("a");
    small.Add("");
    // CR LF follows every line, the empty last one included.
    EXPECT_EQ(small.Text(), "a\r\n\r\n");
}

// ---------------------------------------------------------------- the private folder

class PrivateFolder : public testing::Test {
protected:
    // Points TMPDIR at a fresh temporary folder so PrivateTempFolder works there, and works out
    // the name it should pick: TMPDIR, "/skywren-" and the effective user id.
    PrivateFolder()
    {
        const char* old = std::getenv("TMPDIR");
        // The old TMPDIR is saved so the destructor can restore it, or remove it when it was
        // unset.
        hadTmpdir_ = old != nullptr;
        if (hadTmpdir_)
            oldTmpdir_ = old;
        ::setenv("TMPDIR", base.path().toLocal8Bit().constData(), 1);
        expected = base.path().toStdString() + "/skywren-" + std::to_string(::geteuid());
    }
    ~PrivateFolder() override
    {
        if (hadTmpdir_)
            ::setenv("TMPDIR", oldTmpdir_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

    // Returns the exception text, or "(no error)" when the folder was accepted.
    std::string Refusal()
    {
        try {
            PrivateTempFolder();
        } catch (const Exception& error) {
            return error.what();
        }
        return "(no error)";
    }

    QTemporaryDir base;
    std::string expected;

private:
    bool hadTmpdir_ = false;
    std::string oldTmpdir_;
};

TEST_F(PrivateFolder, IsCreatedForTheUserAloneAndUsedAgain)
{
    // Even with a umask that removes every permission, the folder checked below comes out with
    // mode 0700.
    const mode_t oldMask = ::umask(0777);  // even a mask that takes everything away
    const std::string folder = PrivateTempFolder();
    ::umask(oldMask);
    EXPECT_EQ(folder, expected);
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    // A second call accepts the folder the first one made.
    EXPECT_EQ(PrivateTempFolder(), expected);
}

TEST_F(PrivateFolder, AnUnsafeEntryIsRefused)
{
    const std::string prefix = "The private temporary folder " + expected + " cannot be used: ";

    // A folder already at the name with group and other access is refused, not repaired.
    ASSERT_EQ(::mkdir(expected.c_str(), 0755), 0);
    EXPECT_EQ(Refusal(), prefix + "group or others have access to it");
    ASSERT_EQ(::chmod(expected.c_str(), 0700), 0);
    if (::geteuid() == 0) {  // only root can give a folder to someone else
        // Hands the folder to a different user and group id.
        ASSERT_EQ(::chown(expected.c_str(), 65534, 65534), 0);
        EXPECT_EQ(Refusal(), prefix + "it belongs to another user");
    }
    // Removed so the next case can put a different kind of entry at the same name.
    ASSERT_EQ(::rmdir(expected.c_str()), 0);

    const std::string elsewhere = base.path().toStdString() + "/elsewhere";
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    // A link to a folder that would itself pass is still refused.
    ASSERT_EQ(::symlink(elsewhere.c_str(), expected.c_str()), 0);
    EXPECT_EQ(Refusal(), prefix + "it is a symbolic link");
    ASSERT_EQ(::unlink(expected.c_str()), 0);

    // A plain file at the name is the last case.
    QFile file(QString::fromStdString(expected));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(Refusal(), prefix + "it is not a folder");
}

}  // namespace
