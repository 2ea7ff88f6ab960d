// skywren-cli delete, run as the program it is against scripted servers: the exact commands it
// sends, and its exit statuses.

#include "fakes/scripted_peer.h"
#include "settings/accounts_file.h"
#include "support/accounts_fixture.h"
#include "support/process_run.h"
#include "support/temp_environment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace skywren::test {
namespace {

ProcessRun Delete(QStringList args)
{
    args.prepend("delete");
    return RunProcess(QStringLiteral(SKYWREN_CLI_PATH), args);
}

// Logs bob in and lists three messages by their unique ids.
ScriptedPeer& LogInAndList(ScriptedPeer& peer)
{
    return peer.Send("+OK\r\n")
        .Expect("CAPA\r\n")
        .Reply("-ERR\r\n")
        .Expect("USER bob\r\n")
        .Reply("+OK\r\n")
        .Expect("PASS pw\r\n")
        .Reply("+OK\r\n")
        .Expect("STAT\r\n")
        .Reply("+OK 3 300\r\n")
        .Expect("UIDL\r\n")
        .Reply("+OK\r\n1 uid-a\r\n2 uid-b\r\n3 uid-c\r\n.\r\n");
}

class CliDelete : public testing::Test {
protected:
    void WriteAccount(uint16_t port)
    {
        WriteFileBytes(kAccountsFileName,
                       RawAccountsFile("", {{"me@x", "bob", ScramblePassword("pw"), "127.0.0.1", port}}));
    }
    ScopedWorkDir dir_;
};

}  // namespace

TEST_F(CliDelete, DeletesByUniqueIdInOneConversationAndSkipsWhatIsGone)
{
    ScriptedPeer peer;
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
    EXPECT_TRUE(peer.WaitDone());
    EXPECT_THAT(peer.Failures(), testing::IsEmpty());
    EXPECT_THAT(run.err, testing::HasSubstr("Skipping message with unique id uid-gone from account: me@x"));
}

// A refused DELE ends the conversation without QUIT: the server then carries out none of it.
TEST_F(CliDelete, ARefusedDeleteSendsNoQuitAndIsThree)
{
    ScriptedPeer peer;
    LogInAndList(peer)
        .Expect("DELE 1\r\n")
        .Reply("+OK\r\n")
        .Expect("DELE 2\r\n")
        .Reply("-ERR \xC2\x9B"
               "2Jlocked\r\n");
    peer.ReadUntilClosed();
    peer.Start();
    WriteAccount(peer.Port());
    const ProcessRun run = Delete({"me@x", "uid-a", "uid-b"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_THAT(run.err, testing::HasSubstr("Message 2 of me@x could not be deleted: -ERR \\u009B2Jlocked\n"));
    EXPECT_TRUE(peer.WaitDone());
    EXPECT_THAT(peer.Received(), testing::Not(testing::HasSubstr("QUIT")));
}

TEST_F(CliDelete, WrongArgumentsAndUnknownAccountsSendNothing)
{
    ScriptedPeer peer;
    peer.Accept().ReadUntilClosed();
    peer.Start();
    WriteAccount(peer.Port());
    struct Case {
        QStringList args;
        int status;
    };
    const Case cases[] = {
        {{}, 2},
        {{"me@x"}, 2},
        {{"me@x", "has blank"}, 2},
        {{"me@x", QString(71, 'x')}, 2},
        {{"me@x", "uid\r\nDELE 1"}, 2},
        {{"nobody@x", "uid-a"}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Delete(c.args).exitCode, c.status) << c.args.join(' ').toStdString();
    EXPECT_EQ(peer.Connections(), 0);
}

}  // namespace skywren::test
