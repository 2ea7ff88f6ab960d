// The start-up entry: written where the desktop's autostart looks for it, valid for the
// desktop's own validator whatever the program's path and folder hold, read back as the
// desktop reads it, removed again.

#include "platform/autostart.h"
#include "platform/exception.h"
#include "support/temp_environment.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace skywren;
using testing::HasSubstr;

namespace {

QByteArray ReadAll(const QString& fileName)
{
    QFile file(fileName);
    // A missing or unreadable file reads as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The value of one key of the entry, as it stands in the file.
QByteArray Value(const QByteArray& entry, const QByteArray& key)
{
    // Returns the raw text after the first line beginning with "key=", with no unescaping and no
    // regard to groups. A missing key gives empty.
    for (const QByteArray& line : entry.split('\n')) {
        if (line.startsWith(key + '='))
            return line.mid(key.size() + 1);
    }
    return {};
}

// desktop-file-validate's verdict: empty when valid (or the tool is missing), else its output.
std::string Invalid(const QByteArray& entry)
{
    const QString tool = QStandardPaths::findExecutable("desktop-file-validate");
    // Without desktop-file-validate, every entry counts as valid.
    if (tool.isEmpty())
        return {};
    QTemporaryDir dir;
    // Written byte for byte under the entry's own file name.
    const QString name = dir.filePath("org.skywren.Skywren.desktop");
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(entry) != entry.size())
        return "cannot write " + name.toStdString();
    file.close();
    QProcess validate;
    validate.start(tool, {name});
    validate.waitForFinished(30000);
    const QByteArray said = validate.readAllStandardOutput() + validate.readAllStandardError();
    // A zero exit is not enough: any output, warnings included, counts as a finding.
    return validate.exitCode() == 0 && said.trimmed().isEmpty() ? std::string() : said.toStdString();
}

class AutostartTest : public testing::Test {
protected:
    // Holds the config folder, so AutostartFileName points inside it, as the folder test checks.
    test::ScopedWorkDir dir;
};

struct EntryCase {
    const char* program;
    QStringList arguments;
    const char* exec;  // the Exec value as it stands in the file
};

class AutostartEntryTest : public AutostartTest, public testing::WithParamInterface<EntryCase> {};

}  // namespace

TEST_P(AutostartEntryTest, IsValidAndQuotesWhatTheDesktopWouldSplitOrExpand)
{
    const EntryCase& c = GetParam();
    // --minimized is always placed right after the program, before the given arguments.
    const QByteArray entry = AutostartEntry(QString::fromUtf8(c.program), c.arguments);
    EXPECT_EQ(Invalid(entry), "") << entry.toStdString();
    EXPECT_EQ(Value(entry, "Exec"), c.exec);
    EXPECT_EQ(Value(entry, "Type"), "Application");
    EXPECT_EQ(Value(entry, "Name"), "Skywren");
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
}

// A path is quoted when it holds a space, an apostrophe, a tab or similar, and is left bare
// otherwise. '%' is doubled to %% whether quoted or not, and non-ASCII text stays as it is. A tab
// inside quotes appears as \t through the file's own escaping.
INSTANTIATE_TEST_SUITE_P(
    Paths, AutostartEntryTest,
    testing::Values(EntryCase{"/nowhere/bin/skywren", {}, "/nowhere/bin/skywren --minimized"},
                    EntryCase{"/nowhere/bin/skywren",
                              {"--accounts", "/home/ann/.config/skywren/Ferrolin.dat"},
                              "/nowhere/bin/skywren --minimized --accounts /home/ann/.config/skywren/Ferrolin.dat"},
                    EntryCase{"/opt/my apps/skywren",
                              {"--accounts", "/home/ann/my mail/Ferrolin.dat"},
                              R"("/opt/my apps/skywren" --minimized --accounts "/home/ann/my mail/Ferrolin.dat")"},
                    // Inside quotes '$', '`', '"' and '\' are escaped, and the file doubles every '\'.
                    EntryCase{"/opt/a$b`c\"d\\e/skywren", {}, R"("/opt/a\\$b\\`c\\"d\\\\e/skywren" --minimized)"},
                    EntryCase{"/opt/100%/skywren",
                              {"--accounts", "/srv/50%.dat"},
                              "/opt/100%%/skywren --minimized --accounts /srv/50%%.dat"},
                    EntryCase{"/opt/it's/skywren", {}, "\"/opt/it's/skywren\" --minimized"},
                    EntryCase{"/opt/Mäil/skywren",
                              {"--accounts", "/home/a\tb.dat"},
                              "/opt/Mäil/skywren --minimized --accounts \"/home/a\\tb.dat\""}));

TEST_F(AutostartTest, AProgramThatPathFindsIsNamedBare)
{
    QTemporaryDir bin;
    const QString program = bin.filePath("skywren");
    QFile file(program);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    // Owner execute permission is needed for the file to count as a program found on PATH.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray previous = qgetenv("PATH");
    // The folder goes first on PATH, and PATH is restored before the check so later tests see the
    // old value.
    qputenv("PATH", QFile::encodeName(bin.path()) + ":/usr/bin:/bin");
    const QByteArray entry = AutostartEntry(program);
    qputenv("PATH", previous);
    // Found through PATH, the program is written by its name alone.
    EXPECT_EQ(Value(entry, "Exec"), "skywren --minimized");
}

TEST_F(AutostartTest, PathsWithLineBreaksAreRefused)
{
    EXPECT_THROW(AutostartEntry("/opt/a\nb/skywren"), Exception);
    EXPECT_THROW(AutostartEntry("/usr/bin/skywren", {"--accounts", "/home/a\rb"}), Exception);
    EXPECT_THROW(SetAutostart(true, "/usr/bin/skywren", {"--accounts", "/home/a\nb"}), Exception);
    // A refused path leaves no entry file behind.
    EXPECT_FALSE(QFileInfo::exists(AutostartFileName()));
}

TEST_F(AutostartTest, OnWritesTheEntryInTheConfigFolderAndOffRemovesIt)
{
    EXPECT_EQ(AutostartFileName(), dir.File("config/autostart/org.skywren.Skywren.desktop"));
    EXPECT_FALSE(AutostartEnabled());

    SetAutostart(true, "/nowhere/skywren", {"--accounts", "/a.dat"});
    EXPECT_TRUE(AutostartEnabled());
    const QByteArray entry = ReadAll(AutostartFileName());
    EXPECT_EQ(entry, AutostartEntry("/nowhere/skywren", {"--accounts", "/a.dat"}));
    // The written entry is not writable by group or others.
    EXPECT_EQ(QFileInfo(AutostartFileName()).permissions() & (QFile::WriteGroup | QFile::WriteOther), 0);

    SetAutostart(true, "/elsewhere/skywren");  // replaces the entry
    EXPECT_EQ(Value(ReadAll(AutostartFileName()), "Exec"), "/elsewhere/skywren --minimized");

    // Turning off takes no program or arguments.
    SetAutostart(false, {}, {});
    EXPECT_FALSE(QFileInfo::exists(AutostartFileName()));
    EXPECT_FALSE(AutostartEnabled());
    SetAutostart(false, {}, {});  // already off: nothing to do, no error
}

TEST_F(AutostartTest, AnEntryTheDesktopSwitchedOffCountsAsOff)
{
    for (const QByteArray& off : {QByteArray("Hidden=true"), QByteArray("X-GNOME-Autostart-enabled=false")}) {
        // Each SetAutostart rewrites the whole entry, dropping any line appended earlier.
        SetAutostart(true, "/nowhere/skywren");
        QFile file(AutostartFileName());
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(off + "\n");
        file.close();
        EXPECT_FALSE(AutostartEnabled()) << off.toStdString();
        // The same key in another group is no switch.
        SetAutostart(true, "/nowhere/skywren");
        ASSERT_TRUE(file.open(QIODevice::Append));
        // After a [Desktop Action other] header the same key belongs to that group and leaves the
        // main entry on.
        file.write("[Desktop Action other]\n" + off + "\n");
        file.close();
        EXPECT_TRUE(AutostartEnabled()) << off.toStdString();
    }
}

TEST_F(AutostartTest, AnEntryThatCannotBeWrittenOrRemovedNamesItsFile)
{
    // The folder's place is taken by a file.
    QFile blocker(dir.File("config/autostart"));
    // A plain file at the folder's path makes writing the entry fail.
    ASSERT_TRUE(QDir().mkpath(dir.File("config")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        SetAutostart(true, "/nowhere/skywren");
        FAIL() << "no error";
    } catch (const Exception& error) {
        // The message names the entry's file, so the failing path can be found.
        EXPECT_THAT(error.Message(), HasSubstr("org.skywren.Skywren.desktop"));
    }
    ASSERT_TRUE(QFile::remove(dir.File("config/autostart")));

    // Root is not held back by folder permissions, so the read-only case cannot fail and is
    // skipped.
    if (geteuid() == 0)
        GTEST_SKIP() << "root may remove files from a read-only folder";
    SetAutostart(true, "/nowhere/skywren");
    // With read and search permission only, the entry cannot be removed, so turning off throws.
    QFile::setPermissions(dir.File("config/autostart"), QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_THROW(SetAutostart(false, {}, {}), Exception);
    // Write permission is given back so the folder can be changed again. The entry survived the
    // failed removal and still counts as on.
    QFile::setPermissions(dir.File("config/autostart"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(AutostartEnabled());
}
