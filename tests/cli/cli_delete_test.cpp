// skywren-cli delete, run as the program it is against scripted servers: the exact commands it
// sends, and its exit statuses.

#include "fakes/pop3_script.h"
#include "fakes/scripted_peer.h"
#include "settings/accounts_file.h"
#include "support/accounts_fixture.h"
#include "support/process_run.h"
#include "support/temp_environment.h"

#include <QDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

namespace skywren::test {
namespace {

// Runs the built skywren-cli binary with "delete" put before the given arguments. The returned
// ProcessRun holds the exit code and standard error that the tests check.
ProcessRun Delete(QStringList args)
{
    args.prepend("delete");
    return RunProcess(QStringLiteral(SKYWREN_CLI_PATH), args);
}

// Logs bob in and lists three messages by their unique ids.
ScriptedPeer& LogInAndList(ScriptedPeer& peer)
{
    // The ids come back in UIDL order, so uid-a is message 1, uid-b message 2 and uid-c message 3.
    // The DELE numbers the tests expect follow from this.
    return Pop3Script(peer, std::nullopt).Connect(3, 300).Uidl({"uid-a", "uid-b", "uid-c"}).Peer();
}

class CliDelete : public testing::Test {
protected:
    void WriteAccount(uint16_t port)
    {
        WriteFileBytes(kAccountsFileName,
                       RawAccountsFile("", {{"me@x", "bob", ScramblePassword("pw"), "127.0.0.1", port}}));
    }
    // The accounts file goes into this scoped working directory, so each test starts without one.
    ScopedWorkDir dir_;
};

}  // namespace

TEST_F(CliDelete, DeletesByUniqueIdInOneConversationAndSkipsWhatIsGone)
{
    ScriptedPeer peer;
    // Trace of the arguments below. uid-c maps to 3 and is sent first. uid-gone is not in the
    // list, so it is skipped with a message. uid-a maps to 1. The second uid-c adds nothing. So
    // exactly DELE 3, DELE 1 and QUIT go over one connection.
    LogInAndList(peer)
        .Expect("DELE 3\r\n")
        .Reply("+OK\r\n")
        .Expect("DELE 1\r\n")
        .Reply("+OK\r\n")
        .Expect("QUIT\r\n")
        .Reply("+OK\r\n")
        .ReadUntilClosed();
    peer.Start();
    WriteAccount(peer.Port());
    const ProcessRun run = Delete({"me@x", "uid-c", "uid-gone", "uid-a", "uid-c"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // WaitDone waits for the peer to finish its script. Failures() then lists every place where
    // the client sent something other than what was expected.
    EXPECT_TRUE(peer.WaitDone());
    EXPECT_THAT(peer.Failures(), testing::IsEmpty());
    // A unique id the server no longer has is not an error: the exit status above stays 0.
    EXPECT_THAT(run.err, testing::HasSubstr("Skipping message with unique id uid-gone from account: me@x"));
}

// One answer to the second DELE that is not "+OK", and how the error line must print it.
struct RefusalCase {
    const char* name;
    std::string reply;
    std::string shown;  // as the error line shows it
};

class CliDeleteRefused : public CliDelete, public testing::WithParamInterface<RefusalCase> {};

// Only "+OK" deletes. Any other answer to DELE ends the conversation without QUIT: the server
// then carries out none of it, and the status is 3.
TEST_P(CliDeleteRefused, SendsNoQuitAndIsThree)
{
    const RefusalCase& c = GetParam();
    ScriptedPeer peer;
    // The first DELE is accepted and the second gets the case's reply. After that the peer only
    // reads until the client closes, so a QUIT would show up in Received().
    LogInAndList(peer).Expect("DELE 1\r\n").Reply("+OK\r\n").Expect("DELE 2\r\n").Reply(c.reply);
    peer.ReadUntilClosed();
    peer.Start();
    WriteAccount(peer.Port());
    const ProcessRun run = Delete({"me@x", "uid-a", "uid-b"});
    EXPECT_EQ(run.exitCode, 3);
    // The error names the server's message number 2, not the unique id uid-b.
    EXPECT_THAT(run.err, testing::HasSubstr("Message 2 of me@x could not be deleted: " + c.shown + "\n"));
    EXPECT_TRUE(peer.WaitDone());
    EXPECT_THAT(peer.Received(), testing::Not(testing::HasSubstr("QUIT")));
}

// The cases are: a reply holding a control character, which must come out escaped; a bare "-ERR";
// a lower-case status; and a reply with no status at all. Each case's name becomes the suffix of
// its test name.
INSTANTIATE_TEST_SUITE_P(Table, CliDeleteRefused,
                         testing::Values(RefusalCase{"ErrWithControls",
                                                     "-ERR \xC2\x9B"
                                                     "2Jlocked\r\n",
                                                     "-ERR \\u009B2Jlocked"},
                                         RefusalCase{"BareErr", "-ERR\r\n", "-ERR"},
                                         RefusalCase{"LowerCaseErr", "-err busy\r\n", "-err busy"},
                                         RefusalCase{"NoStatus", "what?\r\n", "what?"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(CliDelete, WrongArgumentsAndUnknownAccountsSendNothing)
{
    ScriptedPeer peer;
    // The peer accepts connections but has no script. The check at the end that Connections() is 0
    // proves no case opened one.
    peer.Accept().ReadUntilClosed();
    peer.Start();
    WriteAccount(peer.Port());
    struct Case {
        QStringList args;
        int status;
        std::string err;  // the start of standard error
    };
    // Shared by the cases where the only message is the usage line.
    const std::string usage = "usage: skywren-cli delete ADDRESS ID... [--timeout SECONDS]\n";
    // The cases are: no arguments or an address alone give the usage; an id with a blank is
    // refused; a 71-character id is refused, and only the start of that message is compared; an id
    // with CR LF is echoed with each of those bytes as a space, so it cannot add a command line.
    // An unknown address gives 1, not 2.
    const Case cases[] = {
        {{}, 2, usage},
        {{"me@x"}, 2, usage},
        {{"me@x", "has blank"}, 2, "skywren-cli: not a unique id: has blank\n"},
        {{"me@x", QString(71, 'x')}, 2, "skywren-cli: not a unique id: "},
        {{"me@x", "uid\r\nDELE 1"}, 2, "skywren-cli: not a unique id: uid  DELE 1\n"},
        {{"me@x", "uid-a", "--timeout"}, 2, "skywren-cli: --timeout needs a number of seconds (1 to 86400)\n"},
        {{"me@x", "uid-a", "--timeout", "soon"},
         2,
         "skywren-cli: --timeout takes a whole number of seconds, not \"soon\"\n" + usage},
        {{"nobody@x", "uid-a"},
         1,
         "skywren-cli: no account with the address nobody@x in " +
             QDir::current().absoluteFilePath(kAccountsFileName).toStdString() +
             " (skywren-cli accounts list shows them)\n"},
    };
    for (const Case& c : cases) {
        // Labels each failure with the arguments of its case.
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ProcessRun run = Delete(c.args);
        EXPECT_EQ(run.exitCode, c.status);
        EXPECT_THAT(run.err, testing::StartsWith(c.err));
    }
    // None of the rejected command lines may reach the server.
    EXPECT_EQ(peer.Connections(), 0);
}

// --timeout: a server that stops answering fails the call after that long.
TEST_F(CliDelete, ASilentServerFailsAfterTheTimeOut)
{
    ScriptedPeer peer;
    // The peer greets and takes CAPA but never answers it. With --timeout 1 the program must give
    // up and exit 3.
    peer.Send("+OK\r\n").Expect("CAPA\r\n").ReadUntilClosed();
    peer.Start();
    WriteAccount(peer.Port());
    const auto started = std::chrono::steady_clock::now();
    const ProcessRun run = Delete({"me@x", "uid-a", "--timeout", "1"});
    // A generous bound: it only catches a program that ignores its time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_THAT(run.err, testing::HasSubstr("skywren-cli: ")) << run.err;
}

}  // namespace skywren::test
