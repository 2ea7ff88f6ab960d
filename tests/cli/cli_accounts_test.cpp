// skywren-cli accounts, run as the program it is, against accounts files built byte by byte
// from the record table: what it writes, what it refuses, and that a refusal changes nothing.

#include "settings/accounts_file.h"
#include "support/accounts_fixture.h"
#include "support/temp_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <set>
#include <vector>

namespace skywren::test {
namespace {

// Holds one run of the program. A run that fails to start, is killed on time-out or ends by a
// signal keeps exitCode at -1, which matches none of the codes 0, 1, 2 and 4 that the tests
// expect.
struct CliRun {
    int exitCode = -1;
    QByteArray out, err;
};

// Runs skywren-cli in the current (test's own) folder with input on a pipe, so that it reads
// passwords line by line.
CliRun Cli(const QStringList& args, const QByteArray& input = {})
{
    // Each call starts a new process in the test's current folder, so the accounts file it finds
    // is the one that ScopedWorkDir set up.
    QProcess process;
    process.start(QStringLiteral(SKYWREN_CLI_PATH), args);
    // A program that cannot start gives the default CliRun with exitCode -1 and empty output, so
    // the test fails instead of waiting.
    if (!process.waitForStarted(10000))
        return {};
    // The whole input is written at once. When the CLI reads from a pipe, each line is one answer:
    // first the access password, then the account's password.
    process.write(input);
    // Closing the write side gives the child end of input after the last byte. The "no input" and
    // "no password given" cases depend on this to be refused instead of hanging.
    process.closeWriteChannel();
    // After 30 s the child is killed and reaped, so no stuck process outlives the test; the run
    // then reports -1.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    // The exit code counts only for a normal exit. A crash reports -1 even if the code field holds
    // a number.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

// The accounts file skywren-cli works on here: the working folder's, else the one in the
// test's configuration folder.
QByteArray FileBytes()
{
    // Goes through AccountsFileName(), so it reads whichever file the CLI itself would use. A
    // missing or unreadable file gives an empty array, the same as a file of zero bytes.
    QFile file(AccountsFileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAccounts(const QByteArray& bytes)
{
    // Writes into the working folder's file name. Because that file takes precedence, every later
    // Cli call in the test works on exactly these bytes.
    WriteFileBytes(kAccountsFileName, bytes);
}

// Builds ten records, user1 to user10, with passwords pw1 to pw10 in stored, scrambled form. This
// is one record for each of the ten slots the full-file test needs.
std::vector<RawRecord> TenAccounts()
{
    std::vector<RawRecord> records;
    for (int i = 1; i <= 10; ++i)
        records.push_back({"user" + std::to_string(i) + "@example.org", "user" + std::to_string(i),
                           ScramblePassword("pw" + std::to_string(i)), "pop.example.org", 110});
    return records;
}

class CliAccounts : public testing::Test {
protected:
    // Gives each test a fresh working folder that also holds the configuration folder
    // (dir_.File("config/...")). Every test therefore starts with no accounts file at either
    // place.
    ScopedWorkDir dir_;
};

TEST_F(CliAccounts, AddWritesTheRecordLayoutThatTheSettingsReaderReads)
{
    // The password arrives as one line on standard input, because input is a pipe and not a
    // terminal.
    CliRun run = Cli({"accounts", "add", "alice@example.org", "alice", "pop.example.org", "110"}, "abc\n");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Without a file in the working folder, the file is made in the configuration folder.
    EXPECT_FALSE(QFileInfo::exists(kAccountsFileName));
    // Once the file exists only in the configuration folder, AccountsFileName() resolves there.
    EXPECT_EQ(AccountsFileName(), dir_.File("config/skywren/Ferrolin.dat"));
    // The password goes in scrambled: "abc" is stored as "egi".
    EXPECT_EQ(FileBytes(), RawAccountsFile("", {{"alice@example.org", "alice", "egi", "pop.example.org", 110}}));
    // The file holds account passwords. Its permission bits, masked with 07777 to drop the
    // file-type bits, must be read and write for the owner only.
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(AccountsFileName()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    // A second account goes into the next slot; a CR LF line end is no part of the password.
    run = Cli({"accounts", "add", "bob@example.net", "bob.b", "10.0.0.7", "995"}, "p:ss w\xc3\xb6rd\r\n");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The file is read back through the settings reader, not compared as bytes. This shows the
    // colon, the space and the two UTF-8 bytes of "ö" survive storing.
    const TAccountsRead read = ReadAllSlots();
    ASSERT_EQ(read.Status, TAccountsStatus::Ok);
    EXPECT_EQ(read.Accounts[0].Password, "abc");
    EXPECT_EQ(read.Accounts[1].Address, "bob@example.net");
    EXPECT_EQ(read.Accounts[1].AccountName, "bob.b");
    EXPECT_EQ(read.Accounts[1].Password, "p:ss w\xc3\xb6rd");
    EXPECT_EQ(read.Accounts[1].Server, "10.0.0.7");
    EXPECT_EQ(read.Accounts[1].Port, 995);
    // The third slot is still empty: each add fills only the first free slot.
    EXPECT_TRUE(read.Accounts[2].Address.empty());
    // No protection password was asked for or set, so the header's access password stays empty.
    EXPECT_EQ(ReadProtectionPassword(), "");
}

TEST_F(CliAccounts, ListShowsTheFilledSlotsWithoutPasswordsAndWarnsOfAGap)
{
    // The raw writer stores ports -5 and 70000, which add would refuse, and an empty record in
    // slot 3. List must print such values unchanged.
    WriteAccounts(RawAccountsFile("", {{"a@example.org", "anna", ScramblePassword("secret-a"), "pop.a.org", 110},
                                       {"b@example.org", "ben", ScramblePassword("secret-b"), "pop.b.org", -5},
                                       {},
                                       {"d@example.org", "dora", ScramblePassword("secret-d"), "pop.d.org", 70000}}));
    const CliRun run = Cli({"accounts", "list"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Rows are numbered by their 1-based slot, so the empty slot 3 leaves the numbering at 1, 2,
    // 4. The last column shows "auto" when no security choice was made.
    EXPECT_EQ(run.out, "1\ta@example.org\tanna\tpop.a.org\t110\tauto\n"
                       "2\tb@example.org\tben\tpop.b.org\t-5\tauto\n"
                       "4\td@example.org\tdora\tpop.d.org\t70000\tauto\n");
    EXPECT_FALSE(run.out.contains("secret")) << "a password in the list";
    // The gap goes to standard error, so standard output stays one clean line per account.
    EXPECT_TRUE(run.err.contains("slot 3 is empty")) << run.err.toStdString();

    // No file: nothing to list, and no file is made.
    QFile::remove(kAccountsFileName);
    // With no file in either place, list succeeds with no output. Its message names the
    // configuration-folder path, and it creates nothing.
    const CliRun none = Cli({"accounts", "list"});
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err.toStdString(),
              "skywren-cli: no accounts file at " + dir_.File("config/skywren/Ferrolin.dat").toStdString() + "\n");
    EXPECT_FALSE(QFileInfo::exists(kAccountsFileName));
    EXPECT_FALSE(QFileInfo::exists(AccountsFileName()));
}

// Texts from the file reach the terminal as the other commands write them: tabs and line
// ends as blanks, every other control character (escape sequences too) as "?".
TEST_F(CliAccounts, ListCleansControlCharacters)
{
    // The address has ESC and a tab, and the user name has BEL, CR and LF. The server has the two
    // UTF-8 bytes C2 9B, which form the C1 control character U+009B. Tab, CR and LF become one
    // blank each, so "u\x07\r\n" prints as "u?" plus two blanks. ESC, BEL and the whole U+009B
    // character each print as one "?", so the server prints as "h?2J".
    WriteAccounts(RawAccountsFile("", {{"a\x1B[31m@x\t.org", "u\x07\r\n", "",
                                        "h\xC2\x9B"
                                        "2J",
                                        110}}));
    const CliRun run = Cli({"accounts", "list"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.toStdString(), "1\ta?[31m@x .org\tu?  \th?2J\t110\tauto\n");
}

// Many "accounts add" at once, each for an account of its own: every change is made under the
// file's lock on the file as it is then, so no process loses another's account.
TEST_F(CliAccounts, AddsFromManyProcessesAtOnceAllArrive)
{
    // Every slot starts empty, so all processes compete for the same free slots of one existing
    // file.
    WriteAccounts(RawAccountsFile("", {}));
    constexpr int kProcesses = 10;
    std::vector<std::unique_ptr<QProcess>> processes;
    // All ten processes are started before any is waited on, so their read-modify-write steps
    // overlap.
    for (int k = 1; k <= kProcesses; ++k) {
        auto process = std::make_unique<QProcess>();
        process->start(QStringLiteral(SKYWREN_CLI_PATH),
                       {"accounts", "add", QString("user%1@example.org").arg(k), "u", "pop.example.org", "110"});
        process->write("pw\n");
        process->closeWriteChannel();
        processes.push_back(std::move(process));
    }
    for (auto& process : processes) {
        // The generous wait allows for processes queued behind the file's lock.
        ASSERT_TRUE(process->waitForFinished(60000));
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
    }
    const TAccountsRead read = ReadAllSlots();
    ASSERT_EQ(read.Status, TAccountsStatus::Ok);
    std::set<std::string> addresses;
    // Distinct addresses are counted. A process that wrote over another's slot, or over a stale
    // copy of the file, would leave fewer than ten.
    for (const Account& account : read.Accounts)
        if (!account.Address.empty())
            addresses.insert(account.Address);
    EXPECT_EQ(addresses.size(), static_cast<size_t>(kProcesses));
}

TEST_F(CliAccounts, RemoveTakesTheFirstMatchAndMovesTheAccountsBelowItUp)
{
    // The passwords are stored bytes exactly as given. This test only compares whole files, so
    // they are never unscrambled.
    const std::vector<RawRecord> three = {{"a@example.org", "anna", "x", "pop.a.org", 110},
                                          {"b@example.org", "ben", "y", "pop.b.org", 110},
                                          {"c@example.org", "carl", "z", "pop.c.org", 995}};
    WriteAccounts(RawAccountsFile("", three));
    CliRun run = Cli({"accounts", "remove", "b@example.org"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Removing the middle record moves c up into slot 2. The file then equals one built from a and
    // c alone.
    EXPECT_EQ(FileBytes(), RawAccountsFile("", {three[0], three[2]}));

    // Addresses are compared byte for byte: another case is another account.
    const QByteArray before = FileBytes();
    // The removal fails with exit 1 and leaves the file's bytes untouched.
    run = Cli({"accounts", "remove", "A@example.org"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("no account with the address A@example.org")) << run.err.toStdString();
    EXPECT_EQ(FileBytes(), before);

    run = Cli({"accounts", "remove", "a@example.org"});
    ASSERT_EQ(run.exitCode, 0);
    run = Cli({"accounts", "remove", "c@example.org"});
    ASSERT_EQ(run.exitCode, 0);
    // Removing the last account leaves a file whose slots are all empty; the file itself is not
    // deleted.
    EXPECT_EQ(FileBytes(), RawAccountsFile("", {}));  // all slots empty; the file stays

    QFile::remove(kAccountsFileName);
    // Unlike list, remove with no file is a failure, exit 1. Neither place gets a file.
    const CliRun none = Cli({"accounts", "remove", "a@example.org"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.err.toStdString(),
              "skywren-cli: no accounts file at " + dir_.File("config/skywren/Ferrolin.dat").toStdString() + "\n");
    EXPECT_FALSE(QFileInfo::exists(kAccountsFileName));
    EXPECT_FALSE(QFileInfo::exists(AccountsFileName()));
}

TEST_F(CliAccounts, EachAccountsSecurityIsSetWithAddListedAndForgottenWithRemove)
{
    const QStringList account{"a@example.org", "anna", "pop.a.org", "2995"};
    // The option may come before the positional arguments as two words, or after them as
    // "--security=VALUE". Upper case is accepted and listed in lower case, as "stls" shows.
    CliRun run = Cli(QStringList{"accounts", "add", "--security", "tls"} + account, "pw\n");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    run = Cli(QStringList{"accounts", "add", "b@example.org", "ben", "pop.b.org", "110", "--security=STLS"}, "pw\n");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    run = Cli({"accounts", "list"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "1\ta@example.org\tanna\tpop.a.org\t2995\ttls\n"
                       "2\tb@example.org\tben\tpop.b.org\t110\tstls\n");
    // The accounts file holds no trace of it: the same bytes as an account added without.
    EXPECT_EQ(FileBytes(), RawAccountsFile("", {{"a@example.org", "anna", ScramblePassword("pw"), "pop.a.org", 2995},
                                                {"b@example.org", "ben", ScramblePassword("pw"), "pop.b.org", 110}}));

    // Refused before anything is written: an unknown word, no word, the option twice.
    const QByteArray before = FileBytes();
    // Exit 2 marks a usage error: an unknown word, a missing word, or the option given twice. It
    // is caught before the file is touched, so the bytes stay as before.
    for (const QStringList& bad : {QStringList{"--security", "ssl"}, QStringList{"--security"},
                                   QStringList{"--security", "tls", "--security", "none"}}) {
        run = Cli(QStringList{"accounts", "add", "c@example.org", "cy", "pop.c.org", "110"} + bad, "pw\n");
        EXPECT_EQ(run.exitCode, 2) << bad.join(' ').toStdString();
        EXPECT_EQ(FileBytes(), before) << bad.join(' ').toStdString();
    }
    EXPECT_TRUE(Cli({"accounts", "add", "c@example.org", "cy", "pop.c.org", "110", "--security", "ssl"}, "pw\n")
                    .err.contains("--security takes auto, tls, stls or none, not ssl"));

    // Removed and added again without the option: automatic, not the old account's choice.
    ASSERT_EQ(Cli({"accounts", "remove", "a@example.org"}).exitCode, 0);
    // Removing the account forgot its "tls". Re-added, it lands in slot 2 behind b and lists as
    // "auto".
    ASSERT_EQ(Cli(QStringList{"accounts", "add"} + account, "pw\n").exitCode, 0);
    run = Cli({"accounts", "list"});
    EXPECT_EQ(run.out, "1\tb@example.org\tben\tpop.b.org\t110\tstls\n"
                       "2\ta@example.org\tanna\tpop.a.org\t2995\tauto\n");
}

TEST_F(CliAccounts, AProtectedFileAsksForItsAccessPasswordAndKeepsIt)
{
    // The header stores the access password in its scrambled form, as the reader expects.
    const std::string access = ScramblePassword("open sesame");
    const std::vector<RawRecord> one = {{"a@example.org", "anna", "x", "pop.a.org", 110}};
    WriteAccounts(RawAccountsFile(access, one));
    const QByteArray original = FileBytes();

    struct Case {
        const char* name;
        QStringList args;
        QByteArray input;
    };
    const QStringList add = {"accounts", "add", "b@example.org", "ben", "pop.b.org", "110"};
    // Every case ends with exit 4, nothing on standard output and the file unchanged. The cases
    // are a password wrong only in letter case, no input at all, an empty first line, and list and
    // remove, which ask as well.
    for (const Case& c :
         {Case{"wrong password", add, "open Sesame\nbenpw\n"}, Case{"no input", add, ""},
          Case{"empty line", add, "\nbenpw\n"}, Case{"list, wrong password", {"accounts", "list"}, "nope\n"},
          Case{"remove, wrong password", {"accounts", "remove", "a@example.org"}, "nope\n"}}) {
        SCOPED_TRACE(c.name);
        const CliRun run = Cli(c.args, c.input);
        EXPECT_EQ(run.exitCode, 4) << run.err.toStdString();
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(FileBytes(), original);
    }
    EXPECT_TRUE(Cli(add, "nope\n").err.contains("Invalid password"));

    // The right password first, then the account's: the header keeps the access password.
    CliRun run = Cli(add, "open sesame\nbenpw\n");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(FileBytes(),
              RawAccountsFile(access, {one[0], {"b@example.org", "ben", ScramblePassword("benpw"), "pop.b.org", 110}}));
    run = Cli({"accounts", "list"}, "open sesame\n");
    EXPECT_EQ(run.exitCode, 0);
    // Two lines are printed, one for each account, once the right access password is given.
    EXPECT_EQ(run.out.count('\n'), 2);
    run = Cli({"accounts", "remove", "a@example.org"}, "open sesame\n");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(FileBytes(),
              RawAccountsFile(access, {{"b@example.org", "ben", ScramblePassword("benpw"), "pop.b.org", 110}}));
}

TEST_F(CliAccounts, AFullFileTakesNoEleventhAccountUntilOneIsRemoved)
{
    std::vector<RawRecord> ten = TenAccounts();
    WriteAccounts(RawAccountsFile("", ten));
    const QByteArray full = FileBytes();
    const QStringList add = {"accounts", "add", "new@example.org", "new", "pop.example.org", "110"};

    // An eleventh add fails with exit 1 and the file's bytes stay the same.
    CliRun run = Cli(add, "newpw\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("all ten account slots are in use")) << run.err.toStdString();
    EXPECT_EQ(FileBytes(), full);
    EXPECT_EQ(Cli({"accounts", "list"}).out.count('\n'), 10);

    // Removing user1 moves the other nine up one slot, so the new account takes slot 10. That is
    // why the expected list drops the first record and appends the new one.
    ASSERT_EQ(Cli({"accounts", "remove", "user1@example.org"}).exitCode, 0);
    run = Cli(add, "newpw\n");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ten.erase(ten.begin());
    ten.push_back({"new@example.org", "new", ScramblePassword("newpw"), "pop.example.org", 110});
    EXPECT_EQ(FileBytes(), RawAccountsFile("", ten));
}

TEST_F(CliAccounts, RefusesWhatTheFileCannotHoldAndWritesNothing)
{
    struct Case {
        const char* name;
        QStringList args;  // after "accounts add"
        QByteArray input;
        const char* why;
    };
    // Nineteen "a" plus the twelve bytes of "@example.org" make 31 bytes, one over the limit.
    const QString address31 = QString(19, 'a') + "@example.org";  // 31 bytes
    const QString text41(41, 'u');
    const Case cases[] = {
        {"address of 31 bytes", {address31, "u", "pop.x.org", "110"}, "pw\n", "longer than 30 bytes"},
        {"user name of 41 bytes", {"a@x.org", text41, "pop.x.org", "110"}, "pw\n", "longer than 40 bytes"},
        {"server of 41 bytes", {"a@x.org", "u", text41, "110"}, "pw\n", "longer than 40 bytes"},
        {"empty address", {"", "u", "pop.x.org", "110"}, "pw\n", "address is empty"},
        {"empty user name", {"a@x.org", "", "pop.x.org", "110"}, "pw\n", "user name is empty"},
        {"tab in the address", {"a\t@x.org", "u", "pop.x.org", "110"}, "pw\n", "control character"},
        {"line break in the user name", {"a@x.org", "u\r\nDELE 1", "pop.x.org", "110"}, "pw\n", "control character"},
        {"space in the server", {"a@x.org", "u", "pop x.org", "110"}, "pw\n", "holds a space"},
        {"port 0", {"a@x.org", "u", "pop.x.org", "0"}, "pw\n", "1 to 65535"},
        {"port 65536", {"a@x.org", "u", "pop.x.org", "65536"}, "pw\n", "1 to 65535"},
        {"port -5", {"a@x.org", "u", "pop.x.org", "-5"}, "pw\n", "1 to 65535"},
        {"port abc", {"a@x.org", "u", "pop.x.org", "abc"}, "pw\n", "1 to 65535"},
        {"password of 41 bytes", {"a@x.org", "u", "pop.x.org", "110"}, QByteArray(41, 'p') + "\n", "longer than 40"},
        {"empty password", {"a@x.org", "u", "pop.x.org", "110"}, "\n", "password is empty"},
        {"no password", {"a@x.org", "u", "pop.x.org", "110"}, "", "no password given"},
        {"too few arguments", {"a@x.org", "u", "pop.x.org"}, "pw\n", "usage:"},
        {"too many arguments", {"a@x.org", "u", "pop.x.org", "110", "pw"}, "pw\n", "usage:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every refused add exits with 2, even the ones about the password read from standard
        // input.
        const CliRun run = Cli(QStringList{"accounts", "add"} + c.args, c.input);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(c.why)) << run.err.toStdString();
        // No file existed before the loop, and a refused add must not create one.
        EXPECT_FALSE(QFileInfo::exists(AccountsFileName()));
    }

    // Exactly at the limits is fine; the port takes the settings dialog's number forms.
    const CliRun run =
        Cli({"accounts", "add", QString(18, 'a') + "@example.org", QString(40, 'u'), QString(40, 's'), "$6E"},
            QByteArray(40, 'p') + "\n");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // "$6E" is read as hexadecimal 6E, that is 6 × 16 + 14 = 110.
    EXPECT_EQ(ReadAllSlots().Accounts.at(0).Port, 110);
}

TEST_F(CliAccounts, LeavesADamagedOrForeignFileAlone)
{
    const QStringList add = {"accounts", "add", "a@example.org", "u", "pop.x.org", "110"};
    // A taken address is refused as well, with the slot that has it.
    WriteAccounts(RawAccountsFile("", {{"a@example.org", "u", "x", "pop.x.org", 110}}));
    QByteArray before = FileBytes();
    // A taken address is refused with exit 1. The message names the slot that holds it.
    CliRun run = Cli(add, "pw\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("exists already (slot 1)")) << run.err.toStdString();
    EXPECT_EQ(FileBytes(), before);

    for (const int size : {1600, 1761 + 160, 100, 0}) {
        SCOPED_TRACE(size);
        // Each size is filled with BEL bytes, so no size forms a readable accounts file.
        WriteAccounts(QByteArray(size, '\x07'));
        for (const QStringList& args :
             {add, QStringList{"accounts", "remove", "a@example.org"}, QStringList{"accounts", "list"}}) {
            // Add, remove and list all exit 1 on such a file and leave its bytes exactly as they
            // were.
            run = Cli(args, "pw\n");
            EXPECT_EQ(run.exitCode, 1) << args.join(' ').toStdString();
            EXPECT_EQ(FileBytes(), QByteArray(size, '\x07'));
        }
        // run holds only the last command, list, so only its message is checked here.
        EXPECT_TRUE(run.err.contains(kMsgAccountsFileCorrupt)) << run.err.toStdString();
    }

    // Something that is there but cannot be read is never replaced by a new file.
    QFile::remove(kAccountsFileName);
    // A folder with the file's name is something that exists but cannot be read as a file. Add
    // fails, and the folder is still there afterwards.
    ASSERT_TRUE(QDir().mkdir(kAccountsFileName));
    run = Cli(add, "pw\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(QFileInfo(kAccountsFileName).isDir());
    QDir().rmdir(kAccountsFileName);
}

// Reads from the terminal master until text appears or the child has nothing more to say.
QByteArray ReadUntil(int master, const QByteArray& text, QByteArray& seen)
{
    // The 20 s deadline bounds the whole wait. The 200 ms poll makes the loop check the deadline
    // again even when the child is silent.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!seen.contains(text) && std::chrono::steady_clock::now() < deadline) {
        pollfd fd{master, POLLIN, 0};
        if (poll(&fd, 1, 200) <= 0)
            continue;
        char buffer[512];
        const ssize_t n = read(master, buffer, sizeof buffer);
        // A read of 0 or -1 ends the loop. On Linux, the master returns EIO once the child side is
        // closed.
        if (n <= 0)
            break;  // EIO: the child closed the terminal
        // seen gathers output across calls, so a later call still sees the text read by an earlier
        // one.
        seen.append(buffer, n);
    }
    return seen;
}

TEST_F(CliAccounts, OnATerminalThePasswordIsTypedWithoutEcho)
{
    int master = -1;
    // forkpty gives the child a pseudo-terminal as its standard input, output and controlling
    // terminal. The CLI therefore takes its terminal path, not the pipe path the other tests use.
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_NE(child, -1);
    if (child == 0) {
        execl(SKYWREN_CLI_PATH, "skywren-cli", "accounts", "add", "t@example.org", "tess", "pop.example.org", "110",
              static_cast<char*>(nullptr));
        // _exit with 127 ends a child whose exec failed without running the test program's exit
        // handlers in the copy.
        _exit(127);
    }
    QByteArray seen;
    ReadUntil(master, "Password for t@example.org: ", seen);
    ASSERT_TRUE(seen.contains("Password for t@example.org: ")) << seen.toStdString();
    // The master's terminal settings show the line discipline the child set. They are read while
    // the prompt is waiting, which is when echo must be off.
    termios settings{};
    ASSERT_EQ(tcgetattr(master, &settings), 0);
    EXPECT_EQ(settings.c_lflag & ECHO, 0u) << "echo is on while the password is typed";
    // Eleven bytes are written: the ten of "tty-s3cret" and the newline that ends the line.
    ASSERT_EQ(write(master, "tty-s3cret\n", 11), 11);
    // "<never>" never appears, so this reads everything the child prints until it closes the
    // terminal or the deadline passes.
    ReadUntil(master, "<never>", seen);
    int status = 0;
    // The child is reaped before the master is closed, so its exit status is known.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(master);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << seen.toStdString();
    // With echo off, the typed password must not appear anywhere in the terminal output.
    EXPECT_FALSE(seen.contains("tty-s3cret")) << "the password was shown: " << seen.toStdString();
    EXPECT_EQ(ReadAllSlots().Accounts.at(0).Password, "tty-s3cret");
}

TEST(CliHelp, HelpAndVersionDescribeEveryCommand)
{
    CliRun run = Cli({"--version"});
    EXPECT_EQ(run.exitCode, 0);
    // The version text is compared in full, including the line end.
    EXPECT_EQ(run.out, "skywren-cli 2.0.0\n");

    run = Cli({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    // Every command of the overview has its own help, reached both ways.
    const QRegularExpression line(QStringLiteral("^  skywren-cli (\\S+)"), QRegularExpression::MultilineOption);
    QStringList commands;
    for (auto match = line.globalMatch(QString::fromUtf8(run.out)); match.hasNext();)
        commands.append(match.next().captured(1));
    commands.removeDuplicates();
    EXPECT_TRUE(commands.contains("check"));
    EXPECT_TRUE(commands.contains("accounts"));
    for (const QString& command : commands) {
        SCOPED_TRACE(command.toStdString());
        const CliRun help = Cli({"help", command});
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_TRUE(help.out.startsWith("usage: skywren-cli " + command.toUtf8())) << help.out.toStdString();
        EXPECT_TRUE(help.out.contains("Exit status:"));
        // "<command> --help" must print exactly the same text as "help <command>".
        EXPECT_EQ(Cli({command, "--help"}).out, help.out);
    }

    // No command, an unknown command, help for an unknown command, accounts without a subcommand,
    // and an unknown subcommand. Each exits 2 with nothing on standard output and the usage text
    // on standard error.
    for (const QStringList& wrong : {QStringList{}, QStringList{"frobnicate"}, QStringList{"help", "frobnicate"},
                                     QStringList{"accounts"}, QStringList{"accounts", "rename"}}) {
        SCOPED_TRACE(wrong.join(' ').toStdString());
        run = Cli(wrong);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.contains("usage:"));
    }
}

}  // namespace
}  // namespace skywren::test
