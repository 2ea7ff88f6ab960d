// Password commands: the first line of their output, and the reasons they fail for, which
// never show what they printed.

#include "secrets/password_command.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace skywren {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::string Failure(const std::string& command, int32_t timeOutMs = 10000)
{
    try {
        RunPasswordCommand(command, timeOutMs);
    } catch (const EPasswordCommand& error) {
        return error.what();
    }
    return "(no failure)";
}

TEST(PasswordCommandTest, TheFirstLineOfTheOutputIsThePassword)
{
    const struct {
        const char* command;
        std::string password;
    } cases[] = {
        {"echo 'pass word'", "pass word"},
        {"printf 'no line end'", "no line end"},
        {"printf 'crlf\\r\\nsecond line\\n'", "crlf"},
        {"printf 'first\\nsecond\\nthird\\n'", "first"},
        {"printf '  blanks kept  \\n'", "  blanks kept  "},
        {"echo warning >&2; echo quiet", "quiet"},
        // Much more output after the first line does not hold the command up.
        {"echo top; head -c 3000000 /dev/zero | tr '\\0' x", "top"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunPasswordCommand(c.command, 10000), c.password) << c.command;
}

TEST(PasswordCommandTest, FailingCommandsGiveTheirStatusAndFirstErrorLineButNeverTheirOutput)
{
    const struct {
        const char* command;
        std::string reason;
    } cases[] = {
        {"echo leaked-output; echo 'gpg: decryption failed: No secret key' >&2; echo more >&2; exit 2",
         "the password command failed with exit status 2: gpg: decryption failed: No secret key"},
        {"echo leaked-output; exit 1", "the password command failed with exit status 1"},
        {"no-such-program-for-skywren", "the password command failed with exit status 127: "},
        {"true", "the password command printed no password"},
        {"echo; echo leaked-output-on-line-2", "the password command printed no password"},
        {"echo 'no entry for mail/ann' >&2", "the password command printed no password: no entry for mail/ann"},
        {"echo leaked-output; kill -TERM $$", "the password command was ended by signal 15"},
        // A control character of the error output is not written to a log or terminal.
        {"printf 'bad\\033[2Jline\\n' >&2; exit 3", "the password command failed with exit status 3: bad?[2Jline"},
    };
    for (const auto& c : cases) {
        const std::string reason = Failure(c.command);
        EXPECT_THAT(reason, HasSubstr(c.reason)) << c.command;
        EXPECT_THAT(reason, Not(HasSubstr("leaked-output"))) << c.command;
    }
}

TEST(PasswordCommandTest, RunsWithoutATerminalAndWithEmptyInput)
{
    // It cannot open a terminal to ask on, and reading its input ends at once.
    EXPECT_EQ(RunPasswordCommand("if (exec 3</dev/tty) 2>/dev/null; then echo has-tty; else echo no-tty; fi", 10000),
              "no-tty");
    EXPECT_EQ(Failure("cat"), "the password command printed no password");
}

TEST(PasswordCommandTest, ACommandThatHangsIsEndedWithAllItStartedAtItsTimeOut)
{
    QTemporaryDir dir;
    const QString pidFile = dir.filePath("pid");
    // A child in the background that would outlive a kill of the shell alone.
    const std::string command = "sleep 60 & echo $! > '" + pidFile.toStdString() + "'; wait";
    EXPECT_EQ(Failure(command, 1000), "the password command gave no password within 1 second");

    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const pid_t child = static_cast<pid_t>(file.readAll().trimmed().toInt());
    ASSERT_GT(child, 0);
    // Killed: gone, or a zombie where nothing reaps orphans (a container's first process).
    const auto gone = [child] {
        QFile stat(QString("/proc/%1/stat").arg(child));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray text = stat.readAll();
        const qsizetype end = text.lastIndexOf(')');
        return end < 0 || text.mid(end + 2, 1) == "Z";
    };
    for (int i = 0; i < 100 && !gone(); ++i)
        QThread::msleep(20);
    EXPECT_TRUE(gone()) << "the command's child still runs";
}

TEST(PasswordCommandTest, AnOverlongFirstLineIsNoPassword)
{
    EXPECT_THAT(Failure("head -c 10000 /dev/zero | tr '\\0' x"), HasSubstr("longer than 4096 bytes"));
}

}  // namespace
}  // namespace skywren
