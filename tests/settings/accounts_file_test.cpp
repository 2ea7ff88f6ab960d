/*
 * Tests the accounts file, a run of 160-byte records: a header holding the scrambled access
 * password, followed by ten account slots. Each slot holds length-prefixed texts and a
 * little-endian 32-bit port. WriteAccountsFile checks every port text before it writes the rows
 * from the dialog. ReadAllSlots, ReadAccountsToCheck, LookUpAccount and ReadProtectionPassword
 * read the file back, and ChangeAccountsFile does a locked read-modify-write through a callback.
 * Further tests cover size rules, failed saves, permissions and which folder the file is taken
 * from.
 */
#include "settings/accounts_file.h"

#include "platform/exception.h"
#include "support/accounts_fixture.h"
#include "support/temp_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace skywren;
using skywren::test::RawAccountsFile;
using skywren::test::RawRecord;
using skywren::test::RawRecordBytes;
using skywren::test::WriteFileBytes;

namespace {

// Value-initialised rows with all texts empty; written as they are, they give empty slots with
// port 0.
std::array<TSlotTexts, kSlotCount> EmptyRows()
{
    return {};
}

// Gives an empty array when the file cannot be opened, so a missing file compares like an empty
// one.
QByteArray ReadAll(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST(Scramble, ShiftsEachByteByItsPosition)
{
    // Each byte is raised by its zero-based position plus 4: a+4 is e, b+5 is g, c+6 is i.
    EXPECT_EQ(ScramblePassword("abc"), "egi");
    EXPECT_EQ(UnscramblePassword("egi"), "abc");
    EXPECT_EQ(ScramblePassword(""), "");
    // Wraps modulo 256 both ways.
    const std::string high("\xFC\xFF", 2);
    // 0xFC+4 = 0x100 wraps to 0x00, and 0xFF+5 = 0x104 wraps to 0x04.
    EXPECT_EQ(ScramblePassword(high), std::string("\x00\x04", 2));
    EXPECT_EQ(UnscramblePassword(ScramblePassword(high)), high);
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    // All 256 byte values come back unchanged, so the wrap loses no byte.
    EXPECT_EQ(UnscramblePassword(ScramblePassword(all)), all);
}

TEST(AccountsFile, WritesTheRecordLayoutByteForByte)
{
    test::ScopedWorkDir dir;
    auto rows = EmptyRows();
    rows[0] = {"me@example.org", "me", "abc", "pop.example.org", "110"};
    rows[1] = {"x@y", "", "", "10.0.0.1", "-5"};
    // Slot 1's password abc is stored scrambled as egi, and the header holds the scrambled key.
    ASSERT_EQ(WriteAccountsFile(rows, "key").Result, TWriteResult::Ok);

    const QByteArray expected =
        RawAccountsFile(ScramblePassword("key"),
                        {{"me@example.org", "me", "egi", "pop.example.org", 110}, {"x@y", "", "", "10.0.0.1", -5}});
    const QByteArray written = ReadAll(AccountsFileName());
    // Eleven records of 160 bytes, the header plus ten slots, even though only two slots are
    // filled.
    ASSERT_EQ(written.size(), 1760);
    EXPECT_EQ(written, expected);
    // Port 110 little-endian at offset 156 of slot 1; -5 as two's complement in slot 2.
    EXPECT_EQ(written.mid(160 + 156, 4), QByteArray("\x6E\x00\x00\x00", 4));
    EXPECT_EQ(written.mid(320 + 156, 4), QByteArray("\xFB\xFF\xFF\xFF", 4));
    // WriteAccountsFile writes the normalised port text back into the caller's rows.
    EXPECT_EQ(rows[2].Port, "0");  // empty ports become "0" in the rows too
}

TEST(AccountsFile, ReadsAFileWrittenByHandFromTheRecordTable)
{
    test::ScopedWorkDir dir;
    WriteFileBytes(kAccountsFileName, RawAccountsFile("", {{"a@b", "alice", ScramblePassword("secret"), "mail.b", 995},
                                                           {"c@d", "carol", "", "1.2.3.4", 70000}}));
    const TAccountsRead all = ReadAllSlots();
    ASSERT_EQ(all.Status, TAccountsStatus::Ok);
    ASSERT_EQ(all.Accounts.size(), 10u);
    EXPECT_EQ(all.Accounts[0].Address, "a@b");
    EXPECT_EQ(all.Accounts[0].AccountName, "alice");
    EXPECT_EQ(all.Accounts[0].Password, "secret");
    EXPECT_EQ(all.Accounts[0].Server, "mail.b");
    EXPECT_EQ(all.Accounts[0].Port, 995);
    EXPECT_EQ(all.Accounts[1].Port, 70000);
    EXPECT_EQ(all.Accounts[9].Address, "");
    // Only the two filled slots go to the check run.
    EXPECT_EQ(ReadAccountsToCheck().Accounts.size(), 2u);
    EXPECT_EQ(ReadProtectionPassword(), "");
}

TEST(AccountsFile, CutsTextsToTheirRoomWithoutSplittingACharacter)
{
    test::ScopedWorkDir dir;
    auto rows = EmptyRows();
    // Each field has a fixed room: 30 bytes for the address and 40 each for the account name,
    // password and server. The server text is 39 ASCII bytes plus the two-byte UTF-8 é, 41 bytes
    // in all.
    rows[0] = {std::string(35, 'a'), std::string(45, 'n'), std::string(45, 'p'), std::string(39, 's') + "\xC3\xA9", ""};
    ASSERT_EQ(WriteAccountsFile(rows, std::string(45, 'k')).Result, TWriteResult::Ok);
    const auto read = ReadAllSlots();
    ASSERT_EQ(read.Status, TAccountsStatus::Ok);
    EXPECT_EQ(read.Accounts[0].Address, std::string(30, 'a'));
    EXPECT_EQ(read.Accounts[0].AccountName, std::string(40, 'n'));
    EXPECT_EQ(read.Accounts[0].Password, std::string(40, 'p'));
    EXPECT_EQ(read.Accounts[0].Server, std::string(39, 's'));  // é would straddle the 40th byte
    // The header password gets the same 40-byte room, and ReadProtectionPassword hands it back
    // still scrambled.
    EXPECT_EQ(UnscramblePassword(ReadProtectionPassword()), std::string(40, 'k'));
}

// One port text, whether the save accepts it, and the integer it is stored as when it does.
struct PortCase {
    const char* text;
    bool ok;
    int32_t stored;
};

class PortTest : public testing::TestWithParam<PortCase> {};

TEST_P(PortTest, PortTextsConvertOrStopTheSaveAtTheirSlot)
{
    test::ScopedWorkDir dir;
    // A file with known contents shows whether a refused save left it untouched.
    WriteFileBytes(kAccountsFileName, "old contents");
    auto rows = EmptyRows();
    rows[3] = {"d@e", "d", "", "host", GetParam().text};
    const TWriteResult result = WriteAccountsFile(rows, "");
    if (GetParam().ok) {
        ASSERT_EQ(result.Result, TWriteResult::Ok);
        EXPECT_EQ(ReadAllSlots().Accounts[3].Port, GetParam().stored);
    } else {
        EXPECT_EQ(result.Result, TWriteResult::BadPort);
        // The slot is counted from 1, so rows[3] is reported as slot 4.
        EXPECT_EQ(result.Slot, 4);
        EXPECT_EQ(ReadAll(kAccountsFileName), "old contents");
    }
}

// Accepted: the empty text (stored as 0), decimal with a sign or a leading space, and hex with $
// or 0x ($1F is 31, 0x6E is 110). Refused: a trailing space, letters and a decimal point.
INSTANTIATE_TEST_SUITE_P(Table, PortTest,
                         testing::Values(PortCase{"", true, 0}, PortCase{"110", true, 110}, PortCase{"$1F", true, 31},
                                         PortCase{" 12", true, 12}, PortCase{"+5", true, 5}, PortCase{"-5", true, -5},
                                         PortCase{"70000", true, 70000}, PortCase{"0x6E", true, 110},
                                         PortCase{"12 ", false, 0}, PortCase{"abc", false, 0},
                                         PortCase{"1.5", false, 0}));

TEST(AccountsFile, TheFirstBadPortIsReportedEvenWhenLaterOnesAreBadToo)
{
    test::ScopedWorkDir dir;
    auto rows = EmptyRows();
    // With two bad ports, the save stops at the first one, slot 2, and creates no file at all.
    rows[1].Port = "x";
    rows[6].Port = "y";
    const auto result = WriteAccountsFile(rows, "");
    EXPECT_EQ(result.Result, TWriteResult::BadPort);
    EXPECT_EQ(result.Slot, 2);
    EXPECT_FALSE(QFile::exists(AccountsFileName()));
}

TEST(AccountsFile, IsCreatedForItsOwnerOnlyAndAFailedSaveKeepsTheOldFile)
{
    test::ScopedWorkDir dir;
    auto rows = EmptyRows();
    rows[0] = {"a@b", "a", "pw", "h", "1"};
    ASSERT_EQ(WriteAccountsFile(rows, "").Result, TWriteResult::Ok);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(AccountsFileName()).constData(), &st), 0);
    // The new file can be read and written only by its owner.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const QByteArray before = ReadAll(AccountsFileName());

    // A write that fails half-way (as on a full disk): the save reports it and the old file
    // stays whole. A file size limit makes the write fail even for root.
    rows[0].Address = "changed";
    struct rlimit previous {};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    // Going past RLIMIT_FSIZE raises SIGXFSZ, which would end the process; with the signal
    // ignored, the write fails with an error instead.
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = previous;
    // 1000 bytes is less than the 1760 the file needs, so the write stops part-way.
    small.rlim_cur = 1000;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const auto result = WriteAccountsFile(rows, "");
    ::setrlimit(RLIMIT_FSIZE, &previous);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result.Result, TWriteResult::CannotWrite);
    EXPECT_EQ(ReadAll(AccountsFileName()), before);
    // No temporary left behind (the lock file is hidden).
    EXPECT_EQ(QFileInfo(AccountsFileName()).dir().entryList(QDir::Files), QStringList{kAccountsFileName});
}

TEST(AccountsFile, ElevenRecordsMeansLengthDividedBy160RoundedDown)
{
    struct SizeCase {
        int size;
        TAccountsStatus status;
    };
    // Records are counted as the length divided by 160, rounded down, and only 11 is valid: 1759
    // gives 10, 1765 and 1919 give 11, and 1920 gives 12. An empty file is corrupt, not missing.
    for (const SizeCase c :
         {SizeCase{1600, TAccountsStatus::Corrupt}, SizeCase{1759, TAccountsStatus::Corrupt},
          SizeCase{1760, TAccountsStatus::Ok}, SizeCase{1765, TAccountsStatus::Ok}, SizeCase{1919, TAccountsStatus::Ok},
          SizeCase{1920, TAccountsStatus::Corrupt}, SizeCase{0, TAccountsStatus::Corrupt}}) {
        // A fresh folder for each case, so no case sees another case's file.
        test::ScopedWorkDir dir;
        QByteArray bytes = RawAccountsFile("", {{"a@b", "a", "", "h", 1}});
        bytes.resize(c.size, '\0');
        WriteFileBytes(kAccountsFileName, bytes);
        EXPECT_EQ(ReadAllSlots().Status, c.status) << c.size;
        EXPECT_EQ(ReadAccountsToCheck().Status, c.status) << c.size;
    }
    test::ScopedWorkDir none;
    // With no file at all, both readers report CannotOpen rather than Corrupt.
    EXPECT_EQ(ReadAllSlots().Status, TAccountsStatus::CannotOpen);
    EXPECT_EQ(ReadAccountsToCheck().Status, TAccountsStatus::CannotOpen);
}

TEST(AccountsFile, TheCheckRunStopsAtTheFirstEmptyAddress)
{
    test::ScopedWorkDir dir;
    std::vector<RawRecord> records(10);
    for (int i = 0; i < 10; ++i)
        records[static_cast<size_t>(i)] = {std::string("s").append(std::to_string(i + 1)), "u", "", "h", 110};
    // Emptying slot 3 ends the check run there, even though slots 4 to 10 are still filled.
    records[2].address.clear();
    WriteFileBytes(kAccountsFileName, RawAccountsFile("", records));
    const auto check = ReadAccountsToCheck();
    ASSERT_EQ(check.Accounts.size(), 2u);
    EXPECT_EQ(check.Accounts[1].Address, "s2");
    int filled = 0;
    for (const auto& a : ReadAllSlots().Accounts)
        filled += a.Address.empty() ? 0 : 1;
    EXPECT_EQ(filled, 9);
}

TEST(AccountsFile, LookUpAccountFindsTheFirstSlotWithTheAddress)
{
    test::ScopedWorkDir dir;
    EXPECT_EQ(LookUpAccount("a"), std::nullopt);  // no file

    std::vector<RawRecord> records(10);
    for (int i = 0; i < 10; ++i)
        records[static_cast<size_t>(i)] = {"s" + std::to_string(i + 1), "user" + std::to_string(i + 1),
                                           ScramblePassword("pw" + std::to_string(i + 1)), "host", 100 + i};
    records[4].address = "dup";
    records[5].address = "dup";
    const QByteArray file = RawAccountsFile("access", records);
    WriteFileBytes(kAccountsFileName, file);

    const std::optional<Account> tenth = LookUpAccount("s10");
    ASSERT_TRUE(tenth.has_value());
    EXPECT_EQ(tenth->Address, "s10");
    EXPECT_EQ(tenth->AccountName, "user10");
    EXPECT_EQ(tenth->Password, "pw10");
    EXPECT_EQ(tenth->Server, "host");
    EXPECT_EQ(tenth->Port, 109);
    ASSERT_TRUE(LookUpAccount("dup").has_value());
    EXPECT_EQ(LookUpAccount("dup")->AccountName, "user5");  // the first one wins
    EXPECT_EQ(LookUpAccount("S10"), std::nullopt);          // exact letter case
    EXPECT_EQ(LookUpAccount("nobody"), std::nullopt);
    // The header record holds the access password, not an account.
    EXPECT_EQ(LookUpAccount(""), std::nullopt);

    // A file cut short: the slots before the cut are found, the others are not there.
    WriteFileBytes(kAccountsFileName, file.left(static_cast<qsizetype>(3 * kRecordSize + 10)));
    std::string damage;
    // A hit before the cut leaves the damage text empty; the search for s3 runs into the cut and
    // gets the read error instead.
    EXPECT_EQ(LookUpAccount("s2", &damage)->AccountName, "user2");
    EXPECT_EQ(damage, "");
    EXPECT_EQ(LookUpAccount("s3", &damage), std::nullopt);
    EXPECT_EQ(damage, "Read beyond end of file");
}

TEST(AccountsFile, ProtectionPasswordComesBackScrambledAndShortFilesFail)
{
    test::ScopedWorkDir dir;
    EXPECT_EQ(ReadProtectionPassword(), "");
    WriteFileBytes(kAccountsFileName, RawAccountsFile(ScramblePassword("Open"), {}));
    EXPECT_EQ(ReadProtectionPassword(), ScramblePassword("Open"));
    WriteFileBytes(kAccountsFileName, QByteArray(100, '\x03'));
    // A file shorter than one record makes the read throw EInOutError instead of returning a
    // status.
    EXPECT_THROW(ReadProtectionPassword(), EInOutError);
}

TEST(AccountsFile, DamagedLengthBytesNeverReadPastTheirField)
{
    test::ScopedWorkDir dir;
    QByteArray bytes = RawAccountsFile("", {{"a@b", "a", "", "h", 1}});
    // Offsets 0, 31, 72 and 113 are the length bytes of the address, account name, password and
    // server in the first slot, which starts at byte 160; 0xFF claims 255 bytes.
    for (int offset : {0, 31, 72, 113})
        bytes[160 + offset] = static_cast<char>(0xFF);
    WriteFileBytes(kAccountsFileName, bytes);
    const auto read = ReadAllSlots();
    ASSERT_EQ(read.Status, TAccountsStatus::Ok);
    // Each length is capped at its field's room of 30 or 40, so no text runs on into the next
    // field.
    EXPECT_EQ(read.Accounts[0].Address.size(), 30u);
    EXPECT_EQ(read.Accounts[0].AccountName.size(), 40u);
    EXPECT_EQ(read.Accounts[0].Server.size(), 40u);
}

// One file wherever the program starts: Ferrolin.dat in the working folder when it is there
// (also as a link that leads nowhere: it is still the user's), else the one in the
// configuration folder, which the first write creates for its owner only.
TEST(AccountsFileLocation, WorkingFolderWhenThereElseTheConfigurationFolder)
{
    test::ScopedWorkDir dir;
    // With no Ferrolin.dat in the working folder, the name points into the configuration folder
    // under the work dir.
    const QString configured = dir.File("config/skywren/Ferrolin.dat");
    EXPECT_EQ(AccountsFileName(), configured);
    auto rows = EmptyRows();
    rows[0] = {"a@b", "a", "pw", "h", "110"};
    ASSERT_EQ(WriteAccountsFile(rows, "").Result, TWriteResult::Ok);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.File("config/skywren")).constData(), &st), 0);
    // The first write creates the configuration folder for its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(ReadAccountsToCheck().Accounts.size(), 1u);
    EXPECT_FALSE(QFile::exists(dir.File(kAccountsFileName)));

    // Once a file of that name is in the working folder, that file is used, even though it holds
    // no accounts.
    WriteFileBytes(kAccountsFileName, RawAccountsFile("", {}));
    EXPECT_EQ(AccountsFileName(), dir.File(kAccountsFileName));
    EXPECT_EQ(ReadAccountsToCheck().Accounts.size(), 0u);

    QFile::remove(kAccountsFileName);
    ASSERT_TRUE(QFile::link(dir.File("nowhere"), dir.File(kAccountsFileName)));
    EXPECT_EQ(AccountsFileName(), dir.File(kAccountsFileName));
}

// A read-modify-write reads what is there under the lock and writes back exactly that plus
// the change: texts in any bytes, passwords of any bytes, the access password.
TEST(AccountsFile, AChangeKeepsEveryByteItDidNotChange)
{
    test::ScopedWorkDir dir;
    // With no file, the callback gets CannotOpen and ten empty slots; returning false writes
    // nothing and creates no file.
    EXPECT_EQ(ChangeAccountsFile([](TAccountsStatus status, TAccountsContents& contents) {
                  EXPECT_EQ(status, TAccountsStatus::CannotOpen);
                  EXPECT_EQ(contents.Slots.size(), kSlotCount);
                  return false;
              }),
              TChangeResult::Unchanged);
    EXPECT_FALSE(QFile::exists(AccountsFileName()));

    // Bytes above 0x7F in texts and passwords, an empty slot 2 and a negative port in slot 3 must
    // all come through the rewrite unchanged.
    const QByteArray original = RawAccountsFile(
        ScramblePassword("acc\xE9ss"), {{"caf\xE9@x", "J\xFCrgen", ScramblePassword("\xFF\x80\x01"), "h\xE9", 110},
                                        {},
                                        {"behind@x", "u", "", "h", -5}});
    WriteFileBytes(kAccountsFileName, original);
    EXPECT_EQ(ChangeAccountsFile([](TAccountsStatus status, TAccountsContents& contents) {
                  EXPECT_EQ(status, TAccountsStatus::Ok);
                  // The callback sees the access password and slot 1's password unscrambled.
                  EXPECT_EQ(contents.AccessPassword, "acc\xE9ss");
                  EXPECT_EQ(contents.Slots[0].Password, "\xFF\x80\x01");
                  contents.Slots[1] = {"new@x", "n", "pw", "h", 995};
                  return true;
              }),
              TChangeResult::Written);
    QByteArray expected = original;
    // Only slot 2, bytes 320 to 479, differs, and its new password is stored scrambled.
    expected.replace(320, 160, RawRecordBytes({"new@x", "n", ScramblePassword("pw"), "h", 995}));
    EXPECT_EQ(ReadAll(kAccountsFileName), expected);
}
