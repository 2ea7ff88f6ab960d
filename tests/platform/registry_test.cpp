/*
 * Checks TRegistry, a keyed settings store kept as a text file of "[Key]" sections with
 * "Name=dword:hex" or quoted string values. Each test runs in its own ScopedWorkDir, so the store
 * file starts out missing. StoreText and WriteStore read and write the raw file, so tests can seed
 * odd contents and compare the exact bytes a write leaves behind. Later tests rewrite the store
 * many times and from many processes; the store must neither change nor lose values.
 */
#include "platform/exception.h"
#include "platform/registry.h"
#include "support/temp_environment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace skywren;

namespace {

// A missing store reads as empty bytes rather than failing the test.
QByteArray StoreText()
{
    QFile file(TRegistry::StoreFileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the folders first because a fresh work directory has no config folder yet. A failed open
// ends only this helper, since gtest's ASSERT returns from the function it is in.
void WriteStore(const QByteArray& text)
{
    QFile file(TRegistry::StoreFileName());
    QDir().mkpath(QFileInfo(file).absolutePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

}  // namespace

TEST(Registry, LivesUnderXdgConfigHome)
{
    test::ScopedWorkDir dir;
    EXPECT_EQ(TRegistry::StoreFileName(), dir.File("config/skywren/registry"));
}

TEST(Registry, OpenWithoutCreateFailsOnAMissingKeyAndCreatesNothing)
{
    test::ScopedWorkDir dir;
    TRegistry reg;
    // Opening without create must fail and must leave no file behind. Opening with create then
    // makes the key.
    EXPECT_FALSE(reg.OpenKey("Software\\Skywren", false));
    EXPECT_FALSE(QFile::exists(TRegistry::StoreFileName()));
    EXPECT_TRUE(reg.OpenKey("Software\\Skywren", true));
    // A new TRegistry sees the key written by the first one, even when asked in other letter case.
    EXPECT_TRUE(TRegistry().KeyExists("software\\SKYWREN"));  // keys ignore letter case
}

TEST(Registry, IntegersRoundTripAndKeepTheirTypeInReadableText)
{
    test::ScopedWorkDir dir;
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Skywren", true));
    EXPECT_FALSE(reg.ValueExists("AutoCheck"));
    reg.WriteInteger("AutoCheck", 5);
    reg.WriteInteger("Other", -1);
    // Rewriting AutoCheck replaces its line in place, keeping the order of the first writes. -1 is
    // written as the eight lowercase hex digits ffffffff.
    reg.WriteInteger("AutoCheck", 4);

    TRegistry again;
    ASSERT_TRUE(again.OpenKey("Software\\Skywren", false));
    EXPECT_TRUE(again.ValueExists("AutoCheck"));
    EXPECT_EQ(again.ReadInteger("AutoCheck"), 4);
    EXPECT_EQ(again.ReadInteger("Other"), -1);
    EXPECT_TRUE(StoreText().contains("[Software\\Skywren]\nAutoCheck=dword:00000004\nOther=dword:ffffffff\n"))
        << StoreText().toStdString();
}

TEST(Registry, AValueOfAnotherTypeFailsToReadAsAnInteger)
{
    test::ScopedWorkDir dir;
    // AutoCheck is a string and Bad is a dword of only two digits. Both, and the missing value
    // too, raise the same "Invalid data type" message.
    WriteStore("[Software\\Skywren]\nAutoCheck=\"5\"\nBad=dword:12\n");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Skywren", false));
    EXPECT_TRUE(reg.ValueExists("AutoCheck"));
    for (const char* name : {"AutoCheck", "Bad", "Missing"}) {
        try {
            reg.ReadInteger(name);
            ADD_FAILURE() << name << " read as an integer";
        } catch (const ERegistryException& e) {
            EXPECT_EQ(e.Message(), std::string("Invalid data type for '") + name + "'");
        }
    }
}

TEST(Registry, DeleteKeyRemovesEverythingBeneathAndKeepsTheRest)
{
    test::ScopedWorkDir dir;
    // The store holds a comment before the first section, a sibling key, a subkey and a key whose
    // name merely starts with "Skywren".
    WriteStore("; kept\n[Software\\Other]\nX=dword:00000001\n[Software\\Skywren]\nAutoCheck=dword:00000001\n"
               "garbage line kept\n[Software\\Skywren\\Sub]\nY=dword:00000002\n[Software\\SkywrenPlus]\n");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software", false));
    // The name is relative to the open key "Software". The delete removes Skywren, its Sub key and
    // every line inside its section. SkywrenPlus stays, so only whole key segments match.
    EXPECT_TRUE(reg.DeleteKey("Skywren"));
    // A second delete finds nothing and returns false.
    EXPECT_FALSE(reg.DeleteKey("Skywren"));
    TRegistry check;
    EXPECT_FALSE(check.KeyExists("Software\\Skywren"));
    EXPECT_FALSE(check.KeyExists("Software\\Skywren\\Sub"));
    EXPECT_TRUE(check.KeyExists("Software\\SkywrenPlus"));
    ASSERT_TRUE(check.OpenKey("Software\\Other", false));
    EXPECT_EQ(check.ReadInteger("X"), 1);
    EXPECT_TRUE(StoreText().startsWith("; kept\n"));
    EXPECT_FALSE(StoreText().contains("garbage line kept"));
}

TEST(Registry, UnknownLinesSurviveAWrite)
{
    test::ScopedWorkDir dir;
    WriteStore("[Software\\Skywren]\n@@ strange @@\nName=\"text\"\n");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Skywren", false));
    reg.WriteInteger("AutoCheck", 0);
    // The unknown line and the string value stay where they were, and the new value is added at
    // the end of its section.
    EXPECT_TRUE(StoreText().contains("@@ strange @@\nName=\"text\"\nAutoCheck=dword:00000000\n"));
}

// A write puts back what it read plus its change: the same store written a thousand times
// keeps its size, byte for byte the text it had.
TEST(Registry, AThousandWritesLeaveTheFileAsItWas)
{
    // Comments, blank separators and values of both types are all present. Each write below stores
    // values that are already there, so any change to the bytes would show up.
    test::ScopedWorkDir dir;
    WriteStore("; Skywren settings (the current user's part of the registry)\n"
               "; a comment of the user's\n"
               "\n[Software]\n"
               "\n[Software\\Skywren]\nAutoCheck=dword:00000003\n"
               "\n[Software\\Skywren\\Servers]\n"
               "\n[Software\\Skywren\\Servers\\pop.example.org:110]\nOffersSTLS=dword:00000001\n"
               "\n[Software\\Skywren\\Health]\n"
               "\n[Software\\Skywren\\Health\\me@example.org]\nLastSuccess=\"2024-01-01T00:00:00.000Z\"\n"
               "LoginDelay=dword:00000000\n");
    const QByteArray before = StoreText();
    for (int i = 0; i < 1000; ++i) {
        TRegistry reg;
        // Alternates between two keys, and between a single integer write and WriteValues, which
        // writes a string and an integer in one go.
        ASSERT_TRUE(reg.OpenKey(i % 2 ? "Software\\Skywren" : "Software\\Skywren\\Health\\me@example.org", true));
        if (i % 2)
            reg.WriteInteger("AutoCheck", 3);
        else
            reg.WriteValues({{"LastSuccess", std::string("2024-01-01T00:00:00.000Z")}, {"LoginDelay", 0}});
    }
    EXPECT_EQ(StoreText().size(), before.size());
    EXPECT_EQ(StoreText(), before);
}

// Blank lines inside a key or the preamble count once; those in front of a section line are
// the separator. A file grown by a writer that added a blank line per key on every write is
// compacted by the next write (also by the uninstall's delete).
TEST(Registry, AStoreGrownByBlankLinesIsCompactedByTheNextWrite)
{
    // Runs of 400 blank lines sit around every section, including a blank-only line of two spaces.
    // Some blanks also sit inside the Skywren section.
    const QByteArray blanks(400, '\n');
    const QByteArray grown = "; Skywren settings\n" + blanks + "[Software]\n" + blanks + "  \n[Software\\Skywren]\n" +
                             blanks + "AutoCheck=dword:00000001\n\n\n\n; note\nX=dword:00000002\n" + blanks +
                             "[Software\\Other]\n" + blanks;
    // Each run becomes one blank line: the three blank lines before "; note" keep one, and the
    // blanks after the last section vanish. A second identical write must give the same text.
    const QByteArray compact = "; Skywren settings\n\n[Software]\n\n[Software\\Skywren]\nAutoCheck=dword:00000005\n\n"
                               "; note\nX=dword:00000002\n\n[Software\\Other]\n";
    {
        test::ScopedWorkDir dir;
        WriteStore(grown);
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Skywren", false));
        reg.WriteInteger("AutoCheck", 5);
        EXPECT_EQ(StoreText(), compact);
        reg.WriteInteger("AutoCheck", 5);
        EXPECT_EQ(StoreText(), compact);
    }
    {
        test::ScopedWorkDir dir;
        WriteStore(grown);
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software", false));
        // Deleting the last section also drops the blank separator in front of it, so the file
        // ends with X's line.
        EXPECT_TRUE(reg.DeleteKey("Other"));
        EXPECT_EQ(StoreText(), "; Skywren settings\n\n[Software]\n\n[Software\\Skywren]\nAutoCheck=dword:00000001\n\n"
                               "; note\nX=dword:00000002\n");
    }
}

// Many processes write the store at once, each its own value again and again: every write
// holds the lock and reads the store afresh, so every process's last value is there at the end.
TEST(Registry, WritersInManyProcessesKeepEachOthersValues)
{
    // Twenty writer processes each write their own value from 1 to 25. Ten of them share one key,
    // so an update lost between processes would show as a value below 25.
    test::ScopedWorkDir dir;
    WriteStore("[Software\\Skywren]\nAutoCheck=dword:00000002\n");
    constexpr int kWriters = 20;
    constexpr int kWrites = 25;
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int k = 0; k < kWriters; ++k) {
        auto process = std::make_unique<QProcess>();
        // Half share one key, half make a key of their own.
        const QString key = k % 2 ? "Software\\Skywren\\Shared" : QString("Software\\Skywren\\Own\\%1").arg(k);
        process->start(REGISTRY_WRITER_PATH, {key, QString("Writer%1").arg(k), QString::number(kWrites)});
        writers.push_back(std::move(process));
    }
    for (auto& process : writers) {
        // Allows each writer up to 120 seconds, since twenty processes contend for one lock.
        ASSERT_TRUE(process->waitForFinished(120000));
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
    }
    int survived = 0;
    for (int k = 0; k < kWriters; ++k) {
        TRegistry reg;
        const QString key = k % 2 ? "Software\\Skywren\\Shared" : QString("Software\\Skywren\\Own\\%1").arg(k);
        const std::string name = "Writer" + std::to_string(k);
        // Counts a writer only if its last value, kWrites, survived.
        if (reg.OpenKey(key.toStdString(), false) && reg.ValueExists(name) && reg.ReadInteger(name) == kWrites)
            ++survived;
    }
    EXPECT_EQ(survived, kWriters);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Skywren", false));
    // The value seeded before the writers started must be untouched.
    EXPECT_EQ(reg.ReadInteger("AutoCheck"), 2);
    // Nothing left behind but the store and its lock.
    EXPECT_EQ(QDir(QFileInfo(TRegistry::StoreFileName()).absolutePath())
                  .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{".registry.lock", "registry"}));
}
