// skywren-cli check, run as the program it is against scripted servers: its exit statuses,
// its options, and that nothing a server sends reaches the terminal as a control character.
// Also the cleaning itself, as a table.

#include "cli/cli_console_text.h"
#include "fakes/pop3_script.h"
#include "fakes/scripted_peer.h"
#include "settings/account_health.h"
#include "settings/accounts_file.h"
#include "support/accounts_fixture.h"
#include "support/console_output.h"
#include "support/process_run.h"
#include "support/temp_environment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <chrono>

namespace skywren::test {
namespace {

using cli::ConsoleText;

using CliRun = ProcessRun;

// Runs the built skywren-cli binary as a child process against ScriptedPeer servers scripted
// through Pop3Script, and compares its exit status, stdout and stderr. The statuses these tests
// expect are 0 when every account was checked, 1 for an accounts file problem, 2 for a wrong
// command line, and 3 when some account was not checked. Each test first scripts a peer, starts it
// so its port is known, then writes the accounts file through the CliCheck fixture, and only then
// runs the process. The cache tests queue several sessions on one peer and run one process per
// session, relying on the cache folder surviving between processes. The final table calls
// ConsoleText directly, with no process.
CliRun Check(QStringList args)
{
    args.prepend("check");
    return RunProcess(QStringLiteral(SKYWREN_CLI_PATH), args);
}

// Scripts one session on a one-message mailbox whose UIDL is "uid-one". The client must ask for
// the header with TOP before it asks for the size with LIST, in that order. The LIST answer of
// 2048 bytes is printed in TSV as "2.00 Kb" (2048 / 1024). ReadUntilClosed keeps the peer open
// until the client hangs up after QUIT.
void ServeOne(ScriptedPeer& peer, const std::string& header)
{
    Pop3Script(peer, std::nullopt)
        .Connect(1, 100)
        .Uidl({"uid-one"})
        .Peer()
        .Expect("TOP 1 0\r\n")
        .Reply("+OK\r\n" + header + "\r\n.\r\n")
        .Expect("LIST 1\r\n")
        .Reply("+OK 1 2048\r\n")
        .Expect("QUIT\r\n")
        .Reply("+OK\r\n")
        .ReadUntilClosed();
}

// Account "address" with user "bob" and password "pw", stored scrambled as the accounts file keeps
// it, on the loopback server at `port`. The address is what the CLI prints, and it is also the key
// that the health book uses.
RawRecord Slot(const std::string& address, uint16_t port)
{
    return {address, "bob", ScramblePassword("pw"), "127.0.0.1", port};
}

class CliCheck : public testing::Test {
protected:
    // Writes the file under kAccountsFileName inside the scoped working folder, which is where the
    // CLI reads accounts when no --accounts is given.
    void WriteAccounts(const std::vector<RawRecord>& records)
    {
        WriteFileBytes(kAccountsFileName, RawAccountsFile("", records));
    }
    // A per-test folder; dir_.File resolves paths inside it, including the config path named in
    // error hints.
    ScopedWorkDir dir_;
};

TEST_F(CliCheck, EveryAccountCheckedIsZero)
{
    ScriptedPeer peer;
    ServeOne(peer, "From: Ann <ann@x>\r\nSubject: Hello");
    peer.Start();
    WriteAccounts({Slot("me@x", peer.Port())});
    const CliRun run = Check({});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The TSV columns are account, message number, sender, subject, size and uid, and each line
    // ends with a tab and an empty field.
    EXPECT_EQ(run.out, "me@x\t1\tAnn <ann@x>\tHello\t2.00 Kb\tuid-one\t\n");
}

// One account fails: its reason is logged, the other account's line is still printed, and
// the status says that not everything was checked.
TEST_F(CliCheck, AFailedAccountIsThreeAndTheOthersAreStillPrinted)
{
    ScriptedPeer peer;
    ServeOne(peer, "Subject: Hello");
    peer.Start();
    // ClosedPort gives a port with nothing listening, so bad@x is refused while good@x is still
    // served.
    WriteAccounts({Slot("bad@x", ClosedPort()), Slot("good@x", peer.Port())});
    const CliRun run = Check({});
    EXPECT_EQ(run.exitCode, 3) << run.err;
    // good@x's header has no From, so the sender field is empty.
    EXPECT_EQ(run.out, "good@x\t1\t\tHello\t2.00 Kb\tuid-one\t\n");
    // One line per account: why it failed, or what it holds.
    EXPECT_EQ(run.err, "skywren-cli: bad@x: Connection Failed (10061:Connection refused)\n"
                       "good@x: checked, 1 message\n");
}

// -v gives the run's whole log, as the summary window shows it.
TEST_F(CliCheck, VerboseGivesTheWholeLog)
{
    // Both spellings are tried, each with a fresh peer, because a peer serves a single scripted
    // session.
    for (const char* verbose : {"-v", "--verbose"}) {
        SCOPED_TRACE(verbose);
        ScriptedPeer peer;
        ServeOne(peer, "Subject: Hello");
        peer.Start();
        WriteAccounts({Slot("bad@x", ClosedPort()), Slot("good@x", peer.Port())});
        const CliRun run = Check({verbose});
        EXPECT_EQ(run.exitCode, 3) << run.err;
        EXPECT_THAT(run.err, testing::HasSubstr("Error Connecting to bad@x\n"
                                                "Reason: Connection Failed (10061:Connection refused)\n"));
        EXPECT_THAT(run.err, testing::HasSubstr("@@@ - good@x - @@@"));
        // In verbose mode the full log takes the place of the one-line per-account summaries.
        EXPECT_THAT(run.err, testing::Not(testing::HasSubstr("checked, 1 message")));
    }
}

TEST_F(CliCheck, AnAccountWithoutMessagesSaysSo)
{
    ScriptedPeer peer;
    // Connect(0, 0) leaves an empty mailbox, so the client is expected to go straight to QUIT
    // without UIDL or TOP.
    Pop3Script(peer, std::nullopt).Connect(0, 0).Peer().Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
    peer.Start();
    WriteAccounts({Slot("empty@x", peer.Port())});
    const CliRun run = Check({});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // An empty mailbox prints no rows, and its summary goes to stderr only.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "empty@x: checked, no messages\n");
}

// --format json: the rows as one JSON array, sizes in bytes, texts as UTF-8 (bytes that are
// not UTF-8 read as Latin-1), control characters escaped by JSON itself, and the warnings.
TEST_F(CliCheck, JsonGivesTheRowsWithSizesInBytes)
{
    for (const QStringList& format : {QStringList{"--format", "json"}, QStringList{"--format=json"}}) {
        ScriptedPeer peer;
        ServeOne(peer, "From: Ann <ann@x>\r\nSubject: Caf\xE9 \"1\"\x1B[31m");
        peer.Start();
        WriteAccounts({Slot("me@x", peer.Port())});
        const CliRun run = Check(format);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, "[{\"account\":\"me@x\",\"from\":\"Ann <ann@x>\",\"number\":1,\"size\":2048,"
                           "\"subject\":\"Caf\xC3\xA9 "
                           "\\\"1\\\"[31m\",\"uid\":\"uid-one\",\"warnings\":[\"invisible-characters\"]}]\n");
    }
    // An empty accounts file still produces a valid, empty JSON array and status 0.
    WriteAccounts({});
    const CliRun none = Check({"--format", "json"});
    EXPECT_EQ(none.exitCode, 0) << none.err;
    EXPECT_EQ(none.out, "[]\n");
}

TEST_F(CliCheck, QuietLeavesOnlyTheErrors)
{
    for (const char* quiet : {"-q", "--quiet"}) {
        SCOPED_TRACE(quiet);
        ScriptedPeer peer;
        ServeOne(peer, "Subject: Hello");
        peer.Start();
        WriteAccounts({Slot("bad@x", ClosedPort()), Slot("good@x", peer.Port())});
        // --count prints only the number of messages found, here 1 from good@x. Quiet drops the
        // summary line but keeps bad@x's error.
        const CliRun run = Check({"--count", quiet});
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_EQ(run.out, "1\n");
        EXPECT_EQ(run.err, "skywren-cli: bad@x: Connection Failed (10061:Connection refused)\n");
    }
}

// The server asked for five minutes between log-ins and was logged in to a moment ago (by the
// window program, say): the account is not checked, nothing is sent, and the status says so.
TEST_F(CliCheck, AnAccountHeldByTheServersLoginDelayIsNotCheckedAndIsThree)
{
    ScriptedPeer held;
    // The peer only accepts and reads, so Connections() counts any attempt the CLI makes. Zero
    // attempts proves the account was skipped.
    held.Accept().ReadUntilClosed();
    held.Start();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Recorded before the process runs: a successful log-in at `now` with a 300-second delay, so
    // the next allowed log-in is five minutes later.
    TAccountHealthBook::RecordCheck("held@x", {now, TCheckOutcome::TResult::Succeeded, {}, now, 300});
    WriteAccounts({Slot("held@x", held.Port())});
    const CliRun run = Check({"-q"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_THAT(run.err, testing::StartsWith("skywren-cli: held@x: next log-in allowed at "));
    EXPECT_EQ(held.Connections(), 0);
}

TEST_F(CliCheck, AnAccountsFileProblemIsOneAndSaysWhereTheFileIs)
{
    // No accounts file exists yet, so the hint names the config path. After a corrupt file in the
    // working folder, the hint names that file instead.
    const std::string where = "skywren-cli: Skywren keeps the accounts in " +
                              dir_.File("config/skywren/Ferrolin.dat").toStdString() +
                              ", a binary file: enter them under Settings or with \"skywren-cli accounts add\", not "
                              "in an editor.\n";
    CliRun run = Check({});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "skywren-cli: Error reading from file.\nskywren-cli: Configure your mail account(s).\n" + where);
    // 1600 zero bytes are read as a corrupted file, and -q does not hide the error.
    WriteFileBytes(kAccountsFileName, QByteArray(1600, '\0'));
    run = Check({"-q"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "skywren-cli: File corrupted\nskywren-cli: Skywren keeps the accounts in " +
                           dir_.File(kAccountsFileName).toStdString() +
                           ", a binary file: enter them under Settings or with \"skywren-cli accounts add\", not "
                           "in an editor.\n");
}

// --accounts names the file, before or after the command; the working folder's file is then
// not read.
TEST_F(CliCheck, AccountsOptionNamesTheFile)
{
    // The working-folder file holds an account on a closed port. If it were read, the run would
    // end with 3 and an error, so status 0 and empty stderr show that only `other` was used.
    WriteAccounts({Slot("here@x", ClosedPort())});
    QDir().mkpath(dir_.File("elsewhere"));
    const QString other = dir_.File("elsewhere/mine.dat");
    WriteFileBytes(other, RawAccountsFile("", {}));
    for (const QStringList& args :
         {QStringList{"--accounts", other, "check"}, QStringList{"check", "--accounts", other},
          QStringList{"check", "--accounts=" + other}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const CliRun run = RunProcess(QStringLiteral(SKYWREN_CLI_PATH), args);
        EXPECT_EQ(run.exitCode, 0) << run.err;  // no accounts there, so nothing failed
        EXPECT_EQ(run.err, "");
    }
    // --accounts given last with no value is a command-line error and is reported before any file
    // is read.
    const CliRun missing = RunProcess(QStringLiteral(SKYWREN_CLI_PATH), {"check", "--accounts"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_THAT(missing.err, testing::StartsWith("skywren-cli: --accounts needs the name of an accounts file\n"));
}

TEST_F(CliCheck, AWrongCommandLineIsTwo)
{
    // The arguments, and why they are wrong when the command says so before its usage.
    const std::vector<std::pair<QStringList, std::string>> wrong = {
        {{"--bogus"}, ""},
        {{"extra"}, ""},
        {{"--timeout"}, "skywren-cli: --timeout needs a number of seconds (1 to 86400)\n"},
        {{"--timeout", "0"}, "skywren-cli: --timeout takes 1 to 86400 seconds, not 0\n"},
        {{"--timeout=86401"}, "skywren-cli: --timeout takes 1 to 86400 seconds, not 86401\n"},
        {{"--timeout", "x"}, "skywren-cli: --timeout takes a whole number of seconds, not \"x\"\n"},
        {{"--timeout", "-5"}, "skywren-cli: --timeout takes a whole number of seconds, not \"-5\"\n"},
        {{"--timeout="}, "skywren-cli: --timeout takes a whole number of seconds, not \"\"\n"},
        {{"--timeout", "1.5"}, "skywren-cli: --timeout takes a whole number of seconds, not \"1.5\"\n"},
        {{"-q", "-v"}, "skywren-cli: -q and -v do not go together\n"},
        {{"--count", "--format", "json"}, "skywren-cli: --count and --format do not go together\n"},
        {{"--format", "xml"}, "skywren-cli: --format takes tsv or json\n"},
        {{"--format"}, ""}};
    // Every wrong command line gives status 2, starts stderr with the reason and then the usage,
    // and prints nothing to stdout.
    for (const auto& [args, why] : wrong) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const CliRun run = Check(args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_THAT(run.err, testing::StartsWith(why + "usage: skywren-cli check"));
        EXPECT_EQ(run.out, "");
    }
}

// A server that stops answering fails its account after --timeout, not never.
TEST_F(CliCheck, ASilentServerFailsAfterTheTimeOut)
{
    for (const QStringList& timeout : {QStringList{"--timeout", "1"}, QStringList{"--timeout=1"}}) {
        ScriptedPeer silent;
        // The peer greets, accepts USER, then reads PASS and never answers. Only the timeout can
        // end the session.
        Pop3Script(silent, std::nullopt).Greet();
        silent.Expect("USER bob\r\n").Reply("+OK\r\n").Expect("PASS pw\r\n").ReadUntilClosed();
        silent.Start();
        WriteAccounts({Slot("me@x", silent.Port())});
        const auto started = std::chrono::steady_clock::now();
        const CliRun run = Check(timeout + QStringList{"-q"});
        // The 15-second ceiling leaves room for process start-up. The exact one-second limit shows
        // in the message, which uses the singular "second".
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_EQ(run.err, "skywren-cli: me@x: No answer from the server within 1 second\n");
    }
}

// Escape sequences and other controls in a sender, a subject or a server's reply never reach
// the terminal, in either form of output.
TEST_F(CliCheck, NoControlCharacterFromAServerIsWritten)
{
    // The header holds an OSC title sequence ended by BEL, a DEL, a CSI, a C1 CSI both as UTF-8
    // (C2 9B) and as a single byte, SOH, backspace, and a folded line starting with a tab. The
    // literals are split after \x9b because a \x escape would otherwise take in the hex digits
    // "31" and "1".
    const std::string header = "From: \x1b]0;owned\x07<a@x>\x7f\r\n"
                               "Subject: \x1b[2J\xc2\x9b"
                               "31m\x9b"
                               "1mred\x01\x08\r\n"
                               "\t\x1b[5mfolded";
    // The rows are checked in default TSV, in --raw, and in verbose mode.
    for (const QStringList& args : {QStringList{}, QStringList{"--raw"}, QStringList{"-v"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        ScriptedPeer peer;
        ServeOne(peer, header);
        peer.Start();
        ScriptedPeer refusing;
        // This server's greeting is an -ERR carrying escape sequences, and the account name given
        // to it below also starts with one.
        refusing.Send("-ERR \x1b[31mno\x1b[0m\r\n").Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
        refusing.Start();
        WriteAccounts({Slot("me@x", peer.Port()), Slot("\x1b[1mx@x", refusing.Port())});
        const CliRun run = Check(args);
        EXPECT_EQ(run.exitCode, 3) << run.err;
        // FirstControl returns npos when the text has no control character. Escaped makes a
        // failing message readable.
        EXPECT_EQ(FirstControl(run.out), std::string::npos) << Escaped(run.out);
        EXPECT_EQ(FirstControl(run.err), std::string::npos) << Escaped(run.err);
        EXPECT_THAT(run.out, testing::StartsWith("me@x\t1\t"));
        EXPECT_THAT(run.out, testing::HasSubstr("red"));
        // The ESC in the server's reply appears on stderr as the visible text "\x1B" rather than
        // as the byte. Only the "x@x" end of the escaped account name is asserted.
        EXPECT_THAT(run.err, testing::HasSubstr(args == QStringList{"-v"} ? "Reason: -ERR \\x1B[31mno\\x1B[0m"
                                                                          : "x@x: -ERR \\x1B[31mno\\x1B[0m"));
    }
}

// ---------------------------------------------------------------- the summaries kept on disk

// One session of a mailbox whose messages are (id, subject); the server is asked only about
// the numbers in `asked`. Without `uidl` the server refuses UIDL.
void ServeMailbox(ScriptedPeer& peer, const std::vector<std::pair<std::string, std::string>>& messages,
                  const std::vector<int>& asked, bool uidl = true)
{
    // The UIDL listing pairs each 1-based message number with its id.
    std::string listing = "+OK\r\n";
    for (size_t i = 0; i < messages.size(); ++i)
        listing += std::to_string(i + 1) + " " + messages[i].first + "\r\n";
    Pop3Script(peer, std::nullopt)
        .Connect(static_cast<int>(messages.size()), 100)
        .Peer()
        .Expect("UIDL\r\n")
        .Reply(uidl ? listing + ".\r\n" : "-ERR no unique ids here\r\n");
    // Each asked number n is expected to get a TOP and then a LIST, and n is answered with a size
    // of 1024 * n bytes. Message 2 is therefore "2.00 Kb".
    for (const int n : asked) {
        const std::string number = std::to_string(n);
        peer.Expect("TOP " + number + " 0\r\n")
            .Reply("+OK\r\nFrom: Ann <ann@x>\r\nSubject: " + messages[static_cast<size_t>(n - 1)].second +
                   "\r\n\r\n.\r\n")
            .Expect("LIST " + number + "\r\n")
            .Reply("+OK " + number + " " + std::to_string(1024 * n) + "\r\n");
    }
    // There is no ReadUntilClosed here, so callers can queue further sessions with Accept.
    peer.Expect("QUIT\r\n").Reply("+OK\r\n");
}

// The expected TSV when each message keeps its position: row i+1 shows size "(i+1).00 Kb",
// matching the 1024 * n sizes from ServeMailbox.
std::string Lines(const std::vector<std::pair<std::string, std::string>>& messages)
{
    std::string out;
    for (size_t i = 0; i < messages.size(); ++i)
        out += "me@x\t" + std::to_string(i + 1) + "\tAnn <ann@x>\t" + messages[i].second + "\t" +
               std::to_string(i + 1) + ".00 Kb\t" + messages[i].first + "\t\n";
    return out;
}

// Lists the files, hidden ones included, in the skywren folder under XDG_CACHE_HOME. Their number
// shows whether a summary is kept.
QStringList CacheFiles()
{
    return QDir(qEnvironmentVariable("XDG_CACHE_HOME") + "/skywren").entryList(QDir::Files | QDir::Hidden);
}

// Each check is a new process: the second asks the server about no header it has seen, the
// third only about the new message, and each prints what a first check would.
TEST_F(CliCheck, ALaterCheckAsksOnlyAboutHeadersNotSeenBefore)
{
    const std::vector<std::pair<std::string, std::string>> two = {{"uid-a", "First"}, {"uid-b", "Second"}};
    const std::vector<std::pair<std::string, std::string>> three = {
        {"uid-b", "Second"}, {"uid-c", "Third"}, {"uid-a", "First"}};
    ScriptedPeer peer;
    // Three sessions are queued on one peer: the first is asked about both headers, the second
    // about none, and the third only about message 2.
    ServeMailbox(peer, two, {1, 2});
    peer.Accept();
    ServeMailbox(peer, two, {});
    peer.Accept();
    ServeMailbox(peer, three, {2});
    peer.Start();
    WriteAccounts({Slot("me@x", peer.Port())});

    // The second run asks for no header yet prints the same two rows, so those rows come from the
    // summary kept on disk.
    for (const auto* expected : {&two, &two}) {
        const CliRun run = Check({});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, Lines(*expected));
    }
    // One file holds the kept summary for the single account.
    EXPECT_EQ(CacheFiles().size(), 1);
    // Renumbered: the kept rows take their new numbers (and their sizes as kept).
    const CliRun run = Check({});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // In the third mailbox, uid-b is at 1 and keeps its stored 2048 bytes, uid-c is fetched as
    // message 2 at 2048, and uid-a is at 3 with its stored 1024.
    EXPECT_EQ(run.out, "me@x\t1\tAnn <ann@x>\tSecond\t2.00 Kb\tuid-b\t\n"
                       "me@x\t2\tAnn <ann@x>\tThird\t2.00 Kb\tuid-c\t\n"
                       "me@x\t3\tAnn <ann@x>\tFirst\t1.00 Kb\tuid-a\t\n");
    // WaitDone confirms every queued session ran. An empty Failures list means each Expect
    // matched, so no extra TOP was sent.
    EXPECT_TRUE(peer.WaitDone());
    EXPECT_EQ(peer.Failures(), std::vector<std::string>{});
}

// A server without unique ids cannot say which message is which: nothing is kept for it, and
// what was kept before is removed.
TEST_F(CliCheck, AMailboxWithoutUniqueIdsIsNotKept)
{
    const std::vector<std::pair<std::string, std::string>> two = {{"uid-a", "First"}, {"uid-b", "Second"}};
    ScriptedPeer peer;
    ServeMailbox(peer, two, {1, 2});
    peer.Accept();
    // Here UIDL is refused, so both headers are asked for again.
    ServeMailbox(peer, two, {1, 2}, false);
    peer.Accept();
    ServeMailbox(peer, two, {1, 2}, false);
    peer.Start();
    WriteAccounts({Slot("me@x", peer.Port())});

    // The first session had ids, so its summary is kept.
    EXPECT_EQ(Check({}).exitCode, 0);
    EXPECT_EQ(CacheFiles().size(), 1);
    for (int check = 0; check < 2; ++check) {
        EXPECT_EQ(Check({}).exitCode, 0);
        // Each session without ids leaves no cache file, which removes the file from the first run
        // and keeps it absent.
        EXPECT_EQ(CacheFiles().size(), 0);
    }
    EXPECT_TRUE(peer.WaitDone());
    EXPECT_EQ(peer.Failures(), std::vector<std::string>{});
}

// ---------------------------------------------------------------- the cleaning

struct CleanCase {
    const char* name;
    std::string text, clean;
};

class ConsoleTextTable : public testing::TestWithParam<CleanCase> {};

TEST_P(ConsoleTextTable, ReplacesControlsAndKeepsEverythingElse)
{
    // Both sides are compared through Escaped, so a mismatch shows the bytes as readable text.
    EXPECT_EQ(Escaped(ConsoleText(GetParam().text)), Escaped(GetParam().clean));
}

// Tab, CR and LF each become one blank, so "a\tb\r\nc" gives "a b  c". A two-byte UTF-8 C1, or a
// stray byte from 0x80 to 0x9F, becomes a single "?". Valid UTF-8 and Latin-1 letters are kept as
// they are. In the overlong and the cut sequences, the lead byte stays and the C1-range byte after
// it becomes "?". Literals are split where a following letter is a hex digit.
INSTANTIATE_TEST_SUITE_P(Table, ConsoleTextTable,
                         testing::Values(CleanCase{"Plain", "Hello, world", "Hello, world"},
                                         CleanCase{"LineEndsAndTabsBecomeBlanks", "a\tb\r\nc", "a b  c"},
                                         CleanCase{"EscapeSequence", "\x1b[2Jx", "?[2Jx"},
                                         CleanCase{"OtherC0AndDel", std::string("\0\x01\x07\x08\x1f\x7f", 6), "??????"},
                                         CleanCase{"C1AsUtf8",
                                                   "a\xc2\x9b"
                                                   "b\xc2\x80",
                                                   "a?b?"},
                                         CleanCase{"C1AsSingleBytes",
                                                   "a\x9b"
                                                   "b\x85",
                                                   "a?b?"},
                                         CleanCase{"Utf8Kept",
                                                   "Gr\xc3\xbc\xc3\x9f"
                                                   "e \xe2\x82\xac \xf0\x9f\x93\xa7 \xc2\xa0",
                                                   "Gr\xc3\xbc\xc3\x9f"
                                                   "e \xe2\x82\xac \xf0\x9f\x93\xa7 \xc2\xa0"},
                                         CleanCase{"Latin1Kept",
                                                   "Gr\xfc\xdf"
                                                   "e",
                                                   "Gr\xfc\xdf"
                                                   "e"},
                                         CleanCase{"OverlongC1", "\xc0\x9b", "\xc0?"},
                                         CleanCase{"CutSequence", "\xe2\x82", "\xe2?"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace skywren::test
