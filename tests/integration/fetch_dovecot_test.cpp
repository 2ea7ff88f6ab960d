// Fetching whole messages from a real Dovecot: the mail file is the server's copy byte for
// byte, and base64 attachments are what Python's email package decodes from it; then
// skywren-cli fetch from the outside, with its output and exit statuses.

#include "integration/dovecot_test.h"
#include "mail/message_fetch.h"
#include "pop3/pop3_client.h"
#include "settings/accounts_file.h"
#include "support/temp_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace skywren;
using skywren::test::DovecotServer;

namespace {

// Decodes every base64 part after the first of a multipart message into OUT/<part index>,
// as the reference for the attachment files.
const char* const kReferenceDecoder = R"(
import email, email.policy, pathlib, sys
message = email.message_from_bytes(pathlib.Path(sys.argv[1]).read_bytes(), policy=email.policy.compat32)
out = pathlib.Path(sys.argv[2])
if message.is_multipart():
    for index, part in enumerate(message.get_payload()):
        if index > 0 and part.get("Content-Transfer-Encoding", "").strip().lower() == "base64":
            (out / str(index)).write_bytes(part.get_payload(decode=True))
)";

// Returns "(missing)" instead of an empty array, so a file that cannot be opened never compares
// equal to empty expected content.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Pseudo-random bytes, the same on every run.
QByteArray Noise(int size, uint32_t seed)
{
    // Each step is a linear congruential update of the 32-bit seed, and each byte comes from bits
    // 16 to 23 of the new seed. A given seed therefore always yields the same bytes, and the
    // expected attachments stay stable across runs.
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(seed >> 16);
    }
    return bytes;
}

// Breaks the encoding into 76-character CRLF lines. For 200001 bytes, base64 gives 266668
// characters with no padding, since 200001 is divisible by 3. That is 3508 full lines and a last
// line of 60 characters.
QByteArray Base64Lines(const QByteArray& data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray lines;
    for (int i = 0; i < encoded.size(); i += 76)
        lines += encoded.mid(i, 76) + "\r\n";
    return lines;
}

// A message with binary attachments of awkward sizes, a body line that needs dot-stuffing
// and a quoted-printable part (decoded too; the retrieval tests hold its reference).
QByteArray BinaryMessage()
{
    // The body holds a line that is a lone "." and a line starting with "..". POP3 dot-stuffs both
    // on RETR; without unstuffing, the lone dot would end the response early. The 200001-byte and
    // 2-byte blobs give uneven base64 tails, and the 2-byte one ends in "=" padding.
    const QByteArray b = "=_b1n4ry_b0undary";
    return "From: Ops <ops@example.com>\r\nTo: alice@localhost\r\nSubject: Binary things\r\n"
           "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"" +
           b + "\"\r\n\r\n--" + b + "\r\nContent-Type: text/plain\r\n\r\nSee attached.\r\n.\r\n..and dots\r\n\r\n--" +
           b +
           "\r\nContent-Type: application/octet-stream; name=\"blob.bin\"\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n" +
           Base64Lines(Noise(200001, 7)) + "\r\n--" + b +
           "\r\nContent-Type: image/png; name=\"tiny picture.png\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
           Base64Lines(Noise(2, 9)) + "\r\n--" + b +
           "\r\nContent-Type: text/plain; name=\"notes.txt\"\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
           "caf=C3=A9\r\n\r\n--" +
           b + "--\r\n";
}

// Connects as alice with the password the server was started with. An empty mailbox is left to
// each test.
class FetchDovecot : public test::DovecotTest {
protected:
    void SetUp() override
    {
        // Returning on a skip keeps the server from starting where Dovecot is unavailable.
        DovecotTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(server.Start({{"alice", "secret"}})) << server.Error().toStdString();
        account.Address = "alice@example.com";
        account.AccountName = "alice";
        account.Password = "secret";
        account.Server = DovecotServer::Host().toStdString();
        account.Port = server.Port();
        pop3.TimeOut = 20000;
    }

    // Message `number` as the user names it by number.
    TFetchedMessage Fetch(int number, const std::string& folder, const TActionLog& log = {})
    {
        TMessageRow key;
        key.Account = account.Address;
        key.Number = number;
        // The row carries only the account address and the message number, so the fetch is made by
        // number against this fixture's single pop3 component.
        return FetchListedMessage(pop3, account, key, TIdentityMode::IdOrNumber, folder, log).value();
    }

    Account account;
    TNMPOP3 pop3;
};

TEST_F(FetchDovecot, EveryMessageIsTheServersCopyAndItsBase64AttachmentsArePythonsDecoding)
{
    // The samples go in first and the binary message last, so message number i+1 on the server is
    // messages[i].
    std::vector<QByteArray> messages;
    for (const QString& name : DovecotServer::SampleNames())
        messages.push_back(DovecotServer::Sample(name));
    messages.push_back(BinaryMessage());
    for (const QByteArray& message : messages)
        ASSERT_TRUE(server.AddMessage("alice", message)) << server.Error().toStdString();

    int compared = 0;
    for (size_t i = 0; i < messages.size(); ++i) {
        SCOPED_TRACE("message " + std::to_string(i + 1));
        QTemporaryDir folder;
        std::vector<std::string> log;
        // The log callback collects each status line, so the exact sequence of progress messages
        // can be compared.
        const TFetchedMessage fetched = Fetch(static_cast<int>(i) + 1, folder.path().toStdString(),
                                              [&](const std::string& line) { log.push_back(line); });
        EXPECT_EQ(log, (std::vector<std::string>{"Connecting to server: 127.0.0.1", "Receiving message ..."}));
        // The fetch must leave the connection closed, so the next iteration's fetch has to
        // reconnect on its own.
        EXPECT_FALSE(pop3.Connected());
        EXPECT_EQ(fetched.MailFile, (folder.path() + "/tmpmsg.eml").toStdString());
        EXPECT_EQ(ReadBytes(QString::fromStdString(fetched.MailFile)), messages[i]);
        struct stat st {};
        ASSERT_EQ(::lstat(fetched.MailFile.c_str(), &st), 0);
        // Mode 0600 keeps the fetched mail readable by its owner only.
        EXPECT_EQ(st.st_mode & 0777, 0600u);

        QTemporaryDir reference;
        QProcess python;
        // The Python script writes one file per base64 part, named by the part's index in the
        // multipart payload. Part 0 is the body, so part n is compared with Attachments[n-1]. This
        // assumes attachments are listed in the order their parts appear.
        python.start("python3", {"-c", kReferenceDecoder, QString::fromStdString(fetched.MailFile), reference.path()});
        // A limit of 60000 ms leaves room for Python to decode the 200001-byte part on a slow
        // machine.
        ASSERT_TRUE(python.waitForFinished(60000));
        ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        for (const QString& part : QDir(reference.path()).entryList(QDir::Files)) {
            const size_t index = part.toUInt();
            ASSERT_LE(index, fetched.Attachments.size());
            EXPECT_EQ(ReadBytes(QString::fromStdString(fetched.Attachments[index - 1])),
                      ReadBytes(reference.filePath(part)))
                << fetched.Attachments[index - 1];
            ++compared;
        }
    }
    EXPECT_GE(compared, 3);  // the sample's CSV and the binary message's two files
    EXPECT_EQ(server.MessageCount("alice"), static_cast<int>(messages.size()));  // nothing deleted
}

TEST_F(FetchDovecot, ARefusedRetrEndsTheConversationAndLeavesNoMailFile)
{
    // Only one message is delivered, so asking for number 2 makes the server answer RETR with
    // -ERR.
    ASSERT_TRUE(server.AddMessage("alice", DovecotServer::Sample("plain.eml")));
    QTemporaryDir folder;
    try {
        Fetch(2, folder.path().toStdString());
        FAIL() << "no error";
    } catch (const Exception& error) {
        // The exception text starts with the server's own reply, whose first four characters are
        // "-ERR".
        EXPECT_EQ(std::string(error.what()).substr(0, 4), "-ERR") << error.what();
    }
    EXPECT_FALSE(pop3.Connected());
    // No partial tmpmsg.eml may remain after a refused RETR.
    EXPECT_FALSE(QFile::exists(folder.filePath("tmpmsg.eml")));
    // The next fetch on the same component works.
    const TFetchedMessage fetched = Fetch(1, folder.path().toStdString());
    EXPECT_EQ(ReadBytes(QString::fromStdString(fetched.MailFile)), DovecotServer::Sample("plain.eml"));
}

TEST_F(FetchDovecot, ALinkPlantedAtTheMailFileIsReplacedNotFollowed)
{
    // A symlink named tmpmsg.eml points outside the output folder. The fetch must write a new
    // regular file instead of writing through the link.
    ASSERT_TRUE(server.AddMessage("alice", DovecotServer::Sample("plain.eml")));
    QTemporaryDir sandbox;
    ASSERT_TRUE(QDir(sandbox.path()).mkdir("out"));
    const QString outside = sandbox.filePath("outside.txt");
    {
        QFile file(outside);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    ASSERT_TRUE(QFile::link(outside, sandbox.filePath("out/tmpmsg.eml")));
    const TFetchedMessage fetched = Fetch(1, sandbox.filePath("out").toStdString());
    EXPECT_EQ(ReadBytes(outside), "keep me");
    EXPECT_FALSE(QFileInfo(QString::fromStdString(fetched.MailFile)).isSymLink());
    EXPECT_EQ(ReadBytes(QString::fromStdString(fetched.MailFile)), DovecotServer::Sample("plain.eml"));
}

// ---------------------------------------------------------------- skywren-cli fetch

struct CliRun {
    // status stays -1 when the command does not finish in time and becomes -2 when it ends
    // abnormally. Otherwise it is the exit code.
    int status = -1;
    // Standard output split into non-empty lines, one printed path per line.
    QStringList out;
    std::string err;
};

class CliFetch : public FetchDovecot {
protected:
    // Three accounts: bob points at port 1, where no server listens (the ServerDown case); alice
    // is correct; and "wrong" has alice's name with a bad password. attachment.eml becomes message
    // 1.
    void SetUp() override
    {
        FetchDovecot::SetUp();
        if (IsSkipped())
            return;
        // The helpers fail with ASSERT, which only returns from the helper, so
        // ASSERT_NO_FATAL_FAILURE is what stops SetUp after a failed write or delivery.
        ASSERT_NO_FATAL_FAILURE(WriteAccounts({{"bob@example.com", "bob", "x", "127.0.0.1", "1"},
                                               Slot(account.Address, "alice", "secret"),
                                               Slot("wrong@example.com", "alice", "not-the-password")}));
        ASSERT_NO_FATAL_FAILURE(Deliver("alice", "attachment.eml"));
    }

    CliRun Run(const QStringList& args, const QString& tmpdir = {})
    {
        QProcess cli;
        // The command is run in the work folder, so it finds the accounts file there and relative
        // --dir values resolve against it.
        cli.setWorkingDirectory(work.Path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // TMPDIR defaults to this fixture's own temporary folder, so the private folder made
        // without --dir can be inspected and never touches the real one.
        env.insert("TMPDIR", tmpdir.isEmpty() ? tmp.path() : tmpdir);
        cli.setProcessEnvironment(env);
        cli.start(SKYWREN_CLI, QStringList{"fetch"} + args);
        CliRun run;
        // On a timeout the run returns with status -1 and no output read.
        if (!cli.waitForFinished(60000))
            return run;
        run.status = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -2;
        run.out = QString::fromLocal8Bit(cli.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        run.err = cli.readAllStandardError().toStdString();
        return run;
    }

    // The alias lets tests that declare a local variable named dir still reach the fixture's work
    // folder.
    test::ScopedWorkDir& work = dir;  // holds Ferrolin.dat
    QTemporaryDir tmp;                // TMPDIR of the command
};

// attachment.eml holds one attachment, figures.csv. The mail file path is printed first and the
// attachment path after it.
TEST_F(CliFetch, PrintsTheMailFileThenTheAttachmentsAndWritesThemIntoDir)
{
    QTemporaryDir dir;
    const CliRun run = Run({"alice@example.com", "1", "--dir", dir.path()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, (QStringList{dir.filePath("tmpmsg.eml"), dir.filePath("figures.csv")}));
    EXPECT_EQ(ReadBytes(dir.filePath("tmpmsg.eml")), DovecotServer::Sample("attachment.eml"));
    EXPECT_EQ(ReadBytes(dir.filePath("figures.csv")), "id,name,amount\r\n1,Widget,4.50\r\n2,Gadget,12.00\r\n");
}

// skywren-cli fetch with standard error on a terminal of its own (a pseudo-terminal), as a
// person runs it; standard output goes to a pipe. Both are read until the command ends.
CliRun RunOnTerminal(const QString& workDir, const QStringList& args)
{
    // On an openpty or pipe failure, status stays -1 and the test's status check fails.
    CliRun run;
    int terminal = -1, device = -1;
    int out[2];
    if (::openpty(&terminal, &device, nullptr, nullptr, nullptr) != 0 || ::pipe(out) != 0)
        return run;
    // texts owns the strings and is not changed after argv is built, so the char pointers in argv
    // stay valid until execv.
    std::vector<std::string> texts{SKYWREN_CLI, "fetch"};
    for (const QString& arg : args)
        texts.push_back(arg.toStdString());
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    const std::string dir = workDir.toStdString();
    // In the child, stdin is /dev/null, stdout is the pipe's write end and stderr is the
    // pseudo-terminal's device side. Exit code 127 marks a setup or exec failure.
    const pid_t child = ::fork();
    if (child == 0) {
        const int none = ::open("/dev/null", O_RDONLY);
        if (none < 0 || ::chdir(dir.c_str()) != 0 || ::dup2(none, 0) < 0 || ::dup2(out[1], 1) < 0 ||
            ::dup2(device, 2) < 0)
            ::_exit(127);
        ::close(terminal);
        ::close(out[0]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(device);
    ::close(out[1]);
    // The parent closed the device side and the pipe's write end, so the reads below end once the
    // child's copies are closed.
    char buffer[4096];
    for (;;) {  // the terminal ends (EIO) once the command has closed its side
        const ssize_t n = ::read(terminal, buffer, sizeof buffer);
        if (n > 0)
            run.err.append(buffer, static_cast<size_t>(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    std::string output;
    // A read of 0 is end of file. A negative read other than EINTR also stops the loop.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            output.append(buffer, static_cast<size_t>(n));
        else if (errno != EINTR)
            break;
    }
    ::close(terminal);
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // An abnormal end reports -2, as Run does.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    run.out = QString::fromLocal8Bit(output).split('\n', Qt::SkipEmptyParts);
    return run;
}

TEST_F(CliFetch, OnATerminalStandardErrorShowsTheProgressOnOneLine)
{
    // A message of just over 2 MiB in 78-byte lines takes long enough to receive that the progress
    // passes through intermediate percentages such as 50%.
    QByteArray big = "From: Big <big@example.org>\r\nSubject: Scans\r\n\r\n";
    while (big.size() < 2 * 1024 * 1024)
        big += QByteArray(76, 'Q') + "\r\n";
    ASSERT_TRUE(server.AddMessage("alice", big));
    QTemporaryDir dir;

    // attachment.eml is message 1, so the large message is number 2.
    const CliRun run = RunOnTerminal(work.Path(), {"alice@example.com", "2", "--dir", dir.path()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, QStringList{dir.filePath("tmpmsg.eml")});
    EXPECT_EQ(ReadBytes(dir.filePath("tmpmsg.eml")), big);
    // One line, written over: each state starts with a carriage return; a line end at the end.
    // (The terminal turns the command's LF into CR LF.)
    ASSERT_NE(run.err.find("\rReceiving message ... 100%"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("\rReceiving message ... 50%"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - 2), "\r\n");
    // Every state starts with a carriage return instead of a line feed, so the whole progress
    // output holds exactly one '\n', the final one.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;

    // Standard error that is no terminal gets none of it.
    const CliRun piped = Run({"alice@example.com", "2", "--dir", dir.path()});
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.err, "");
}

TEST_F(CliFetch, ARelativeDirIsPrintedInFull)
{
    // "out" is relative, so it resolves against the work folder where Run starts the command, and
    // the printed path is expected in absolute form.
    ASSERT_TRUE(QDir(work.Path()).mkdir("out"));
    const CliRun run = Run({"alice@example.com", "1", "--dir", "out"});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.out.size(), 2);
    EXPECT_EQ(run.out[0], QDir(work.Path()).filePath("out/tmpmsg.eml"));
}

TEST_F(CliFetch, WithoutDirTheFilesGoIntoThePrivateTemporaryFolder)
{
    // Without --dir, files go under TMPDIR into a folder named skywren-<effective uid>.
    const QString folder = tmp.filePath(QString("skywren-%1").arg(::geteuid()));
    const CliRun run = Run({"alice@example.com", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, (QStringList{folder + "/tmpmsg.eml", folder + "/figures.csv"}));
    struct stat st {};
    ASSERT_EQ(::lstat(folder.toLocal8Bit().constData(), &st), 0);
    // Mode 0700 keeps the folder to its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Nothing lands in the shared folder itself.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QString("skywren-%1").arg(::geteuid())});
}

TEST_F(CliFetch, AnUnsafePrivateFolderIsRefused)
{
    const QString folder = tmp.filePath(QString("skywren-%1").arg(::geteuid()));
    // chmod follows mkdir because the mode given to mkdir is reduced by the umask.
    ASSERT_EQ(::mkdir(folder.toLocal8Bit().constData(), 0777), 0);
    ASSERT_EQ(::chmod(folder.toLocal8Bit().constData(), 0777), 0);
    const CliRun run = Run({"alice@example.com", "1"});
    // The command refuses with status 3 and leaves the folder empty.
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, "skywren-cli: The private temporary folder " + folder.toStdString() +
                           " cannot be used: group or others have access to it\n");
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(QDir(folder).isEmpty());
}

// name becomes the test's name through the lambda passed to INSTANTIATE_TEST_SUITE_P, and err is
// compared as a prefix of standard error.
struct StatusCase {
    const char* name;
    QStringList args;
    int status;
    std::string err;  // the start of standard error
};

class CliFetchStatus : public CliFetch, public testing::WithParamInterface<StatusCase> {};

TEST_P(CliFetchStatus, SaysWhatWentWrong)
{
    const StatusCase& c = GetParam();
    QTemporaryDir dir;
    QStringList args = c.args;
    // The match is case-sensitive, so "--dir" is left alone and only the placeholder "DIR" becomes
    // the per-test temporary folder.
    args.replaceInStrings("DIR", dir.path());
    const CliRun run = Run(args);
    EXPECT_EQ(run.status, c.status) << run.err;
    // Comparing only the first c.err.size() characters lets each case check a fixed start.
    // Messages end in parts that vary, such as the accounts file path or the server's -ERR text.
    EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << run.err;
    EXPECT_TRUE(run.out.isEmpty());
    // No case may write anything, even where the run fails only after reaching the server.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

const char* const kUsage = "usage: skywren-cli fetch ADDRESS NUMBER [--dir DIR] [--timeout SECONDS]\n"
                           "       skywren-cli fetch ADDRESS --id ID [--dir DIR] [--timeout SECONDS]\n";

// In this table, usage and argument errors exit with 2, an unknown address with 1, and failures at
// the server or with the unique id with 3.
INSTANTIATE_TEST_SUITE_P(
    Table, CliFetchStatus,
    testing::Values(
        StatusCase{"NoArguments", {}, 2, kUsage}, StatusCase{"NoNumber", {"alice@example.com"}, 2, kUsage},
        StatusCase{"NumberZero", {"alice@example.com", "0"}, 2, kUsage},
        StatusCase{"NumberNotDecimal", {"alice@example.com", "1x"}, 2, kUsage},
        StatusCase{"ExtraArgument", {"alice@example.com", "1", "2"}, 2, kUsage},
        StatusCase{"UnknownOption", {"alice@example.com", "1", "--all"}, 2, kUsage},
        StatusCase{"DirWithoutValue", {"alice@example.com", "1", "--dir"}, 2, kUsage},
        StatusCase{"DirNotAFolder",
                   {"alice@example.com", "1", "--dir", "/dev/null"},
                   2,
                   "skywren-cli: not a folder: /dev/null\n"},
        StatusCase{"NoSuchAddress",
                   {"nobody@example.com", "1", "--dir", "DIR"},
                   1,
                   "skywren-cli: no account with the address nobody@example.com in "},
        StatusCase{"IdAndNumber", {"alice@example.com", "1", "--id", "x"}, 2, kUsage},
        StatusCase{"IdNotAnId", {"alice@example.com", "--id", "a b"}, 2, "skywren-cli: not a unique id: a b\n"},
        StatusCase{"IdGone",
                   {"alice@example.com", "--id", "no-such-id", "--dir", "DIR"},
                   3,
                   "skywren-cli: no message with the unique id no-such-id on the server of alice@example.com\n"},
        StatusCase{"TimeOutMissing",
                   {"alice@example.com", "1", "--timeout"},
                   2,
                   "skywren-cli: --timeout needs a number of seconds (1 to 86400)\n"},
        StatusCase{"TimeOutZero",
                   {"alice@example.com", "1", "--timeout", "0"},
                   2,
                   "skywren-cli: --timeout takes 1 to 86400 seconds, not 0\n"},
        StatusCase{
            "WrongPassword", {"wrong@example.com", "1", "--dir", "DIR"}, 3, "skywren-cli: Authentication failed\n"},
        StatusCase{"NoSuchMessage", {"alice@example.com", "2", "--dir", "DIR"}, 3, "skywren-cli: -ERR "},
        StatusCase{"ServerDown", {"bob@example.com", "1", "--dir", "DIR"}, 3, "skywren-cli: Connection Failed\n"}),
    [](const auto& info) { return info.param.name; });

// The message arrived whole, only its parts cannot be found: the mail file is there to open,
// the reason on standard error, and the status is success.
TEST_F(CliFetch, AMessageWhoseAttachmentsCannotBeExtractedIsFetchedAllTheSame)
{
    // The message is taken from the MIME test data. It becomes message 2, after attachment.eml.
    QFile sample(QStringLiteral(SKYWREN_MIME_DATA "/boundary-never-appears.eml"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QByteArray message = sample.readAll();
    ASSERT_TRUE(server.AddMessage("alice", message));
    QTemporaryDir dir;
    const CliRun run = Run({"alice@example.com", "2", "--dir", dir.path()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "attachments could not be extracted: no line of the message is the boundary its header names\n");
    EXPECT_EQ(run.out, QStringList{dir.filePath("tmpmsg.eml")});
    EXPECT_EQ(ReadBytes(dir.filePath("tmpmsg.eml")), message);
    // Only the mail file may be in the folder: no attachment file and no temporary file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"tmpmsg.eml"});
}

// DIR is the user's: a mail file, an attachment or a temporary file of the same name already
// there stays as it is, and the fetched files take free names. Nothing temporary is left.
TEST_F(CliFetch, NothingInDirIsReplacedOrRemoved)
{
    QTemporaryDir dir;
    // The pre-existing files share the names a fetch would use, including Temp1.mme, a temporary
    // file name.
    const std::vector<std::pair<QString, QByteArray>> mine{
        {"tmpmsg.eml", "my mail"}, {"figures.csv", "my figures"}, {"Temp1.mme", "my temp"}};
    for (const auto& [name, content] : mine) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const CliRun first = Run({"alice@example.com", "1", "--dir", dir.path()});
    ASSERT_EQ(first.status, 0) << first.err;
    // A taken name gets a numeric suffix before the extension. _1 is used first, then _2 on the
    // next run, since _1 is taken by then.
    EXPECT_EQ(first.out, (QStringList{dir.filePath("tmpmsg_1.eml"), dir.filePath("figures_1.csv")}));
    const CliRun second = Run({"alice@example.com", "1", "--dir", dir.path()});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, (QStringList{dir.filePath("tmpmsg_2.eml"), dir.filePath("figures_2.csv")}));

    for (const auto& [name, content] : mine)
        EXPECT_EQ(ReadBytes(dir.filePath(name)), content) << name.toStdString();
    EXPECT_EQ(ReadBytes(dir.filePath("tmpmsg_2.eml")), DovecotServer::Sample("attachment.eml"));
    EXPECT_EQ(ReadBytes(dir.filePath("figures_2.csv")), "id,name,amount\r\n1,Widget,4.50\r\n2,Gadget,12.00\r\n");
    // The sorted listing proves no temporary file is left and nothing of the user's was removed.
    QStringList files = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    files.sort();
    EXPECT_EQ(files, (QStringList{"Temp1.mme", "figures.csv", "figures_1.csv", "figures_2.csv", "tmpmsg.eml",
                                  "tmpmsg_1.eml", "tmpmsg_2.eml"}));
}

TEST_F(CliFetch, WithoutAnAccountsFileTheStatusIsOne)
{
    // SetUp wrote the accounts file, so removing it must succeed before the run.
    const QString file = AccountsFileName();
    ASSERT_TRUE(QFile::remove(file));
    const CliRun run = Run({"alice@example.com", "1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "skywren-cli: no accounts file at " + file.toStdString() + "\n");
}

TEST_F(CliFetch, WithADamagedAccountsFileTheStatusIsOne)
{
    QFile file(AccountsFileName());
    // Cutting the file to 200 bytes leaves the header and part of the first slot, so reading the
    // slot runs past the end.
    ASSERT_TRUE(file.resize(200));  // the header and a piece of the first slot
    const CliRun run = Run({"alice@example.com", "1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "skywren-cli: " + AccountsFileName().toStdString() + ": Read beyond end of file\n");
}

// A missing --dir is made, every missing part of it for its owner only.
TEST_F(CliFetch, AMissingDirIsCreatedForItsOwnerOnly)
{
    QTemporaryDir base;
    const QString dir = base.filePath("new/inner");
    const CliRun run = Run({"alice@example.com", "1", "--dir", dir});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, (QStringList{dir + "/tmpmsg.eml", dir + "/figures.csv"}));
    // Both the missing parent and the leaf are checked, since each missing part of the path must
    // be made with mode 0700.
    for (const QString& made : {base.filePath("new"), dir}) {
        struct stat st {};
        ASSERT_EQ(::lstat(made.toLocal8Bit().constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << made.toStdString();
    }
}

// --id takes the unique id that check prints: the message is found again by it after the
// mailbox was renumbered, as Open finds a listed message.
TEST_F(CliFetch, ByIdFindsTheListedMessageAfterTheMailboxChanged)
{
    // plain.eml becomes message 2, after attachment.eml delivered in SetUp.
    ASSERT_TRUE(server.AddMessage("alice", DovecotServer::Sample("plain.eml")));
    QProcess check;
    check.setWorkingDirectory(work.Path());
    check.start(SKYWREN_CLI, {"check", "-q"});
    ASSERT_TRUE(check.waitForFinished(60000));
    std::map<int, QString> ids;  // alice's message number -> unique id
    // Each line of `check -q` has seven tab-separated columns. Column 0 is the address, column 1
    // the message number and column 5 the unique id.
    for (const QString& line : QString::fromUtf8(check.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList columns = line.split('\t');
        ASSERT_EQ(columns.size(), 7) << line.toStdString();
        if (columns[0] == "alice@example.com")
            ids[columns[1].toInt()] = columns[5];
    }
    ASSERT_EQ(ids.size(), 2u);
    ASSERT_FALSE(ids[2].isEmpty());

    // Message 1 goes: the plain message is number 1 now, and still has its id.
    QProcess remove;
    remove.setWorkingDirectory(work.Path());
    // Deleting message 1 by its unique id renumbers the mailbox, so plain.eml becomes number 1.
    remove.start(SKYWREN_CLI, {"delete", "alice@example.com", ids[1], "--timeout", "20"});
    ASSERT_TRUE(remove.waitForFinished(60000));
    ASSERT_EQ(remove.exitCode(), 0) << remove.readAllStandardError().toStdString();
    ASSERT_EQ(server.MessageCount("alice"), 1);

    QTemporaryDir dir;
    // Fetching by the id recorded before the deletion must find the message under its new number.
    const CliRun run = Run({"alice@example.com", "--id", ids[2], "--dir", dir.path(), "--timeout", "20"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, QStringList{dir.filePath("tmpmsg.eml")});
    EXPECT_EQ(ReadBytes(dir.filePath("tmpmsg.eml")), DovecotServer::Sample("plain.eml"));
}

}  // namespace
