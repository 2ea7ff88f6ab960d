// The kept summaries on disk: what one process keeps, the next one finds; a file that cannot be
// trusted is ignored and replaced; the files are the user's alone.

#include "mail/kept_summaries.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace skywren {
namespace {

const std::string kBox = "pop.example\n110\nbob";
const std::string kOtherBox = "pop.example\n995\nbob";

TMessageRow Row(const std::string& id, const std::string& subject, int32_t bytes = 1234)
{
    TMessageRow row;
    row.UniqueId = id;
    row.From = " Ann <ann@x>";
    row.Subject = subject;
    row.Bytes = bytes;
    row.DisplayFrom = "Ann <ann@x>";
    row.DisplaySubject = subject.empty() ? subject : subject.substr(1);
    row.MessageId = "<" + id + "@x>";
    return row;
}

bool SameRow(const TMessageRow* kept, const TMessageRow& row)
{
    return kept && kept->UniqueId == row.UniqueId && kept->From == row.From && kept->Subject == row.Subject &&
           kept->Bytes == row.Bytes && kept->DisplayFrom == row.DisplayFrom &&
           kept->DisplaySubject == row.DisplaySubject && kept->MessageId == row.MessageId;
}

void WriteAll(const std::string& path, const QByteArray& bytes)
{
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

class KeptSummariesTest : public testing::Test {
protected:
    std::string Folder() const { return dir_.filePath("cache/skywren").toStdString(); }
    TKeptSummaries Fresh() const { return TKeptSummaries(Folder()); }

    QTemporaryDir dir_;
};

// Texts are bytes: line breaks, NULs, invalid UTF-8 and long texts come back as they were.
TEST_F(KeptSummariesTest, WhatOneProcessKeepsTheNextFinds)
{
    const std::vector<TMessageRow> rows = {Row("a", " Hello"), Row("b", std::string(" nul\0inside\r\nand \xff", 19), 0),
                                           Row("c", " " + std::string(70000, 'x'), 2147483647), Row("d", "", -1)};
    {
        TKeptSummaries kept = Fresh();
        for (const TMessageRow& row : rows)
            kept.Keep(kBox, row);
        ASSERT_TRUE(kept.Save(kBox));
    }
    TKeptSummaries next = Fresh();
    EXPECT_EQ(next.Count(kBox), rows.size());
    for (const TMessageRow& row : rows)
        EXPECT_TRUE(SameRow(next.Find(kBox, row.UniqueId), row)) << row.UniqueId;
    EXPECT_EQ(next.Find(kBox, "e"), nullptr);
}

TEST_F(KeptSummariesTest, TheFolderAndFilesAreTheUsersAlone)
{
    TKeptSummaries kept = Fresh();
    kept.Keep(kBox, Row("a", " Hello"));
    ASSERT_TRUE(kept.Save(kBox));
    struct stat folder {};
    struct stat file {};
    ASSERT_EQ(::stat(Folder().c_str(), &folder), 0);
    ASSERT_EQ(::stat(kept.CacheFileOf(kBox).c_str(), &file), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_TRUE(S_ISREG(file.st_mode));
    // Nothing but the file itself is left in the folder (no temporary file).
    EXPECT_EQ(QDir(QString::fromStdString(Folder())).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(KeptSummariesTest, IdsNoLongerListedAreDroppedFromTheFile)
{
    {
        TKeptSummaries kept = Fresh();
        for (const char* id : {"a", "b", "c"})
            kept.Keep(kBox, Row(id, " Subject"));
        ASSERT_TRUE(kept.Save(kBox));
    }
    {
        TKeptSummaries kept = Fresh();
        kept.KeepOnly(kBox, {"a", "c", "new"});
        ASSERT_TRUE(kept.Save(kBox));
    }
    TKeptSummaries next = Fresh();
    EXPECT_EQ(next.Count(kBox), 2u);
    EXPECT_EQ(next.Find(kBox, "b"), nullptr);
    EXPECT_NE(next.Find(kBox, "a"), nullptr);

    // A mailbox with nothing kept (no ids, or no messages) has no file at all.
    next.KeepOnly(kBox, {});
    ASSERT_TRUE(next.Save(kBox));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(next.CacheFileOf(kBox))));
    EXPECT_EQ(Fresh().Count(kBox), 0u);
}

TEST_F(KeptSummariesTest, MailboxesKeepTheirOwnRowsUnderTheSameIds)
{
    {
        TKeptSummaries kept = Fresh();
        kept.Keep(kBox, Row("same", " First"));
        kept.Keep(kOtherBox, Row("same", " Second"));
        ASSERT_TRUE(kept.Save(kBox));
        ASSERT_TRUE(kept.Save(kOtherBox));
        EXPECT_NE(kept.CacheFileOf(kBox), kept.CacheFileOf(kOtherBox));
    }
    TKeptSummaries next = Fresh();
    ASSERT_NE(next.Find(kBox, "same"), nullptr);
    ASSERT_NE(next.Find(kOtherBox, "same"), nullptr);
    EXPECT_EQ(next.Find(kBox, "same")->Subject, " First");
    EXPECT_EQ(next.Find(kOtherBox, "same")->Subject, " Second");
}

// The file is written only when the rows differ from it: a check of an unchanged mailbox
// writes nothing.
TEST_F(KeptSummariesTest, AnUnchangedMailboxIsNotWrittenAgain)
{
    TKeptSummaries kept = Fresh();
    kept.Keep(kBox, Row("a", " Hello"));
    ASSERT_TRUE(kept.Save(kBox));
    const QString file = QString::fromStdString(kept.CacheFileOf(kBox));
    ASSERT_TRUE(QFile::remove(file));

    kept.Keep(kBox, Row("a", " Hello"));
    kept.KeepOnly(kBox, {"a"});
    ASSERT_TRUE(kept.Save(kBox));
    EXPECT_FALSE(QFile::exists(file));

    kept.Keep(kBox, Row("a", " Changed"));
    ASSERT_TRUE(kept.Save(kBox));
    EXPECT_TRUE(QFile::exists(file));
}

// Rows of every length modulo the checksum's word: the sum taken piece by piece on the way out
// is the one taken over the whole file on the way in.
TEST_F(KeptSummariesTest, RowsOfEveryLengthReadBack)
{
    std::unordered_map<std::string, TMessageRow> rows;
    for (int length = 0; length < 20; ++length) {
        const std::string id = "id" + std::to_string(length);
        rows.emplace(id, Row(id, std::string(static_cast<size_t>(length), 'x')));
    }
    const QByteArray bytes = TKeptSummaries::Encode(kBox, rows);
    std::unordered_map<std::string, TMessageRow> read;
    ASSERT_TRUE(TKeptSummaries::Decode(bytes, kBox, read));
    ASSERT_EQ(read.size(), rows.size());
    for (const auto& [id, row] : rows)
        EXPECT_TRUE(SameRow(&read.at(id), row)) << id;
}

// Every way a file can be unusable: it is ignored without an error, the mailbox starts empty,
// and the next save replaces it with a sound file.
TEST_F(KeptSummariesTest, AnUnusableFileIsIgnoredAndReplaced)
{
    std::unordered_map<std::string, TMessageRow> rows;
    for (const char* id : {"a", "b"})
        rows.emplace(id, Row(id, " Subject"));
    const QByteArray good = TKeptSummaries::Encode(kBox, rows);
    ASSERT_TRUE(TKeptSummaries::Decode(good, kBox, rows));
    ASSERT_EQ(rows.size(), 2u);

    std::vector<std::pair<std::string, QByteArray>> cases;
    for (qsizetype size = 0; size < good.size(); ++size)
        cases.emplace_back("cut to " + std::to_string(size), good.left(size));
    for (qsizetype at = 0; at < good.size(); ++at) {
        if (at >= 16 && at < 20)
            continue;  // the version, below
        QByteArray flipped = good;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x10);
        cases.emplace_back("byte " + std::to_string(at) + " changed", flipped);
    }
    QByteArray newer = good;
    newer[16] = static_cast<char>(newer[16] + 1);
    cases.emplace_back("a newer format", newer);
    cases.emplace_back("another mailbox's file", TKeptSummaries::Encode(kOtherBox, rows));
    cases.emplace_back("bytes after the rows", good + QByteArray(1, '\0'));
    cases.emplace_back("not ours", QByteArray("+OK this is some other program's file\n"));

    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        std::unordered_map<std::string, TMessageRow> read;
        EXPECT_FALSE(TKeptSummaries::Decode(bytes, kBox, read));
        EXPECT_TRUE(read.empty());
    }
    // On disk (each save is flushed, so not every cut and change again): the same for each kind.
    cases = {{"cut", good.left(good.size() - 1)},
             {"changed", cases[static_cast<size_t>(good.size()) + 40].second},
             {"newer", newer},
             {"foreign", TKeptSummaries::Encode(kOtherBox, rows)},
             {"empty", {}}};
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        QDir().mkpath(QString::fromStdString(Folder()));
        TKeptSummaries kept = Fresh();
        WriteAll(kept.CacheFileOf(kBox), bytes);
        EXPECT_EQ(kept.Count(kBox), 0u);
        kept.Keep(kBox, Row("c", " New"));
        ASSERT_TRUE(kept.Save(kBox));
        TKeptSummaries next = Fresh();
        EXPECT_EQ(next.Count(kBox), 1u);
        EXPECT_TRUE(SameRow(next.Find(kBox, "c"), Row("c", " New")));
    }
}

// A file that is unusable and a mailbox that now has nothing to keep: the file goes.
TEST_F(KeptSummariesTest, AnUnusableFileOfAnEmptyMailboxIsRemoved)
{
    QDir().mkpath(QString::fromStdString(Folder()));
    TKeptSummaries kept = Fresh();
    WriteAll(kept.CacheFileOf(kBox), "damaged");
    kept.KeepOnly(kBox, {});
    ASSERT_TRUE(kept.Save(kBox));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(kept.CacheFileOf(kBox))));
}

// A folder that cannot be made (a file stands in its way): saving fails, nothing else does.
TEST_F(KeptSummariesTest, ACacheThatCannotBeWrittenOnlyFailsTheSave)
{
    WriteAll(dir_.filePath("cache").toStdString(), "a file, not a folder");
    TKeptSummaries kept = Fresh();
    kept.Keep(kBox, Row("a", " Hello"));
    EXPECT_NE(kept.Find(kBox, "a"), nullptr);
    EXPECT_FALSE(kept.Save(kBox));
    EXPECT_NE(kept.Find(kBox, "a"), nullptr);
}

TEST(KeptSummariesFolder, FollowsXdgCacheHomeWhenItIsAbsolute)
{
    const QByteArray before = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", "/somewhere/cache");
    EXPECT_EQ(TKeptSummaries::DefaultCacheFolder(), "/somewhere/cache/skywren");
    qputenv("XDG_CACHE_HOME", "relative/cache");
    EXPECT_EQ(TKeptSummaries::DefaultCacheFolder(), (QDir::homePath() + "/.cache/skywren").toStdString());
    qunsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(TKeptSummaries::DefaultCacheFolder(), (QDir::homePath() + "/.cache/skywren").toStdString());
    qputenv("XDG_CACHE_HOME", before);
}

}  // namespace
}  // namespace skywren
