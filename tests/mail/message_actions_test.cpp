// Finding a listed message again before acting on it, and the deletion conversation: scripted
// servers that renumber, drop, duplicate or refuse, and the exact commands the client sends for
// deleting and for fetching.

#include "fakes/pop3_script.h"
#include "fakes/scripted_peer.h"
#include "mail/list_texts.h"
#include "mail/message_actions.h"
#include "mail/message_fetch.h"
#include "pop3/pop3_client.h"
#include "settings/account_security.h"
#include "settings/accounts_file.h"
#include "support/accounts_fixture.h"
#include "support/temp_environment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace skywren;
using test::Pop3Script;
using test::ScriptedPeer;

namespace {

// A header as TOP n 0 delivers it: three fields, the empty line that ends the header, and the lone
// dot that ends the reply. Key's From, Subject and MessageId are the values these fields carry, so
// a contents check on this header finds the row's message.
const std::string kHeader = "From: Ann <ann@x>\r\nSubject: Hello\r\nMessage-ID: <1@x>\r\n\r\n.\r\n";

// Scripts the server side of the greeting and log-in so the session announces `count` messages;
// each test then continues the script with the commands it expects after that.
void LogIn(ScriptedPeer& peer, int count)
{
    Pop3Script(peer).Connect(count, 100);
}

// The key of message `number` as a check found it with kHeader and 1000 bytes.
TMessageRow Key(int number, const std::string& uid)
{
    TMessageRow row;
    row.Account = "me@x";
    row.Number = number;
    row.UniqueId = uid;
    // The size the LIST replies are compared with: "+OK 2 1000" matches, while 1001 or 999 makes
    // the number name another message.
    row.Bytes = 1000;
    // From and Subject keep the space that follows the colon in kHeader; the matching ByContents
    // cases expect these values to compare equal to the fields TOP returns.
    row.From = " Ann <ann@x>";
    row.Subject = " Hello";
    row.MessageId = "<1@x>";
    return row;
}

// Each test scripts a fake server, writes the accounts file that points at it, then runs the
// client under test; `log` collects the status lines the client reports, in order.
class MessageActionsTest : public testing::Test {
protected:
    // Set once here, so every conversation these tests start runs with the same time-out.
    MessageActionsTest() { pop.TimeOut = 5000; }

    void WriteAccounts(const std::vector<std::pair<std::string, uint16_t>>& accounts)
    {
        std::vector<test::RawRecord> records;
        for (const auto& [address, port] : accounts)
            records.push_back({address, "bob", ScramblePassword("pw"), "127.0.0.1", port});
        test::WriteFileBytes(kAccountsFileName, test::RawAccountsFile("", records));
    }
    // Defaults to IdOrContents, where a listed id finds the message and, without a usable id, the
    // header and size must still match.
    TDeleteResult Delete(const std::vector<TMessageRow>& keys, TIdentityMode mode = TIdentityMode::IdOrContents)
    {
        return DeleteMessages(pop, keys, mode, [this](const std::string& line) { log.push_back(line); });
    }

    // The scoped working directory for the test; the accounts file and the stored security are
    // written while it is in place.
    test::ScopedWorkDir dir;
    TNMPOP3 pop;
    std::vector<std::string> log;
};

TEST_F(MessageActionsTest, TheIdFindsTheMessageUnderItsNewNumberAndAGoneIdIsSkipped)
{
    // Listed as 2 (id "b") and 3 (id "c"); message 1 has been expunged since, so "b" is now 1
    // and "c" is gone. Only message 1 may be deleted.
    ScriptedPeer peer;
    LogIn(peer, 2);
    // The server now lists b as 1 and has no c (d is another message), so the client sends DELE 1
    // and nothing for c. A listed id is enough here: no TOP or LIST is asked for.
    peer.Expect("UIDL\r\n")
        .Reply("+OK\r\n1 b\r\n2 d\r\n.\r\n")
        .Expect("DELE 1\r\n")
        .Reply("+OK\r\n")
        .Expect("QUIT\r\n")
        .Reply("+OK\r\n")
        .CloseNow();
    peer.Start();
    WriteAccounts({{"me@x", peer.Port()}});

    // A message that is gone is skipped, not an error, so the run still ends Done.
    EXPECT_EQ(Delete({Key(2, "b"), Key(3, "c")}), TDeleteResult::Done);
    ASSERT_TRUE(peer.WaitDone());
    EXPECT_THAT(peer.Failures(), testing::IsEmpty());
    // The skip of row 3 is logged before the deletion for row 2, so both rows are looked up before
    // the DELE is sent.
    EXPECT_THAT(log, testing::ElementsAre("Connecting to server: 127.0.0.1",
                                          "Skipping message 3 from account: me@x (no "
                                          "longer on the server as listed)",
                                          "Deleting message 1 from account: me@x"));
}

// One server's answers about a row listed as message 2; `deleted` says whether the client must
// send DELE 2.
struct ContentsCase {
    const char* name;
    const char* uidl;  // the reply to UIDL
    const char* top;   // the header TOP 2 0 delivers
    const char* size;  // the LIST 2 size
    bool deleted;
};

class ByContents : public MessageActionsTest, public testing::WithParamInterface<ContentsCase> {};

// Without a usable id, the number counts only while the message there is the one listed.
TEST_P(ByContents, TheMessageAtTheNumberMustStillBeTheListedOne)
{
    const ContentsCase& c = GetParam();
    ScriptedPeer peer;
    LogIn(peer, 2);
    // Whatever UIDL says, TOP 2 0 and LIST 2 follow: a refused UIDL and an id listed for two
    // messages both leave the number to be checked by header and size.
    peer.Expect("UIDL\r\n")
        .Reply(c.uidl)
        .Expect("TOP 2 0\r\n")
        .Reply(std::string("+OK\r\n") + c.top)
        .Expect("LIST 2\r\n")
        .Reply(std::string("+OK 2 ") + c.size + "\r\n");
    // Without the match the script expects QUIT next, so a DELE sent anyway breaks the script and
    // shows in Failures.
    if (c.deleted)
        peer.Expect("DELE 2\r\n").Reply("+OK\r\n");
    peer.Expect("QUIT\r\n").Reply("+OK\r\n").CloseNow();
    peer.Start();
    WriteAccounts({{"me@x", peer.Port()}});

    // The row has id "b" where the server listed ids at the check, none otherwise.
    const bool hadId = std::string(c.uidl).find(" b\r\n") != std::string::npos;
    EXPECT_EQ(Delete({Key(2, hadId ? "b" : "")}), TDeleteResult::Done);
    ASSERT_TRUE(peer.WaitDone());
    EXPECT_THAT(peer.Failures(), testing::IsEmpty());
    // An rfind at position 0 is a prefix test; the last line is either the deletion or the skip of
    // message 2.
    EXPECT_EQ(log.back().rfind("Deleting message 2", 0) == 0, c.deleted) << log.back();
}

// Each field counts: with kHeader and size 1000 the message is deleted, while size 1001, Subject
// Hellp or Message-ID <2@x> alone is enough to keep it. With b listed twice, From Eve keeps it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ByContents,
    testing::Values(
        ContentsCase{"NoUidlSameMessage", "-ERR no\r\n", kHeader.c_str(), "1000", true},
        ContentsCase{"NoUidlOtherSize", "-ERR no\r\n", kHeader.c_str(), "1001", false},
        ContentsCase{"NoUidlOtherSubject", "-ERR no\r\n",
                     "From: Ann <ann@x>\r\nSubject: Hellp\r\nMessage-ID: <1@x>\r\n\r\n.\r\n", "1000", false},
        ContentsCase{"NoUidlOtherMessageId", "-ERR no\r\n",
                     "From: Ann <ann@x>\r\nSubject: Hello\r\nMessage-ID: <2@x>\r\n\r\n.\r\n", "1000", false},
        ContentsCase{"IdListedTwiceSameMessage", "+OK\r\n1 b\r\n2 b\r\n.\r\n", kHeader.c_str(), "1000", true},
        ContentsCase{"IdListedTwiceOtherMessage", "+OK\r\n1 b\r\n2 b\r\n.\r\n",
                     "From: Eve <eve@x>\r\nSubject: Hello\r\nMessage-ID: <1@x>\r\n\r\n.\r\n", "1000", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessageActionsTest, AMessageNumberThatIsGoneIsSkipped)
{
    ScriptedPeer peer;
    LogIn(peer, 1);
    // The refused TOP alone decides that message 2 is gone; no LIST is asked for and no DELE
    // follows.
    peer.Expect("UIDL\r\n")
        .Reply("-ERR not supported\r\n")
        .Expect("TOP 2 0\r\n")
        .Reply("-ERR no such message\r\n")
        .Expect("QUIT\r\n")
        .Reply("+OK\r\n")
        .CloseNow();
    peer.Start();
    WriteAccounts({{"me@x", peer.Port()}});

    EXPECT_EQ(Delete({Key(2, "")}), TDeleteResult::Done);
    ASSERT_TRUE(peer.WaitDone());
    EXPECT_THAT(peer.Failures(), testing::IsEmpty());
    EXPECT_EQ(log.back(), "Skipping message 2 from account: me@x (no longer on the server as listed)");
}

// A refused LIST after TOP is a message that is gone, as a refused TOP is; a connection that
// breaks is no answer about the message at all, and nothing is deleted.
TEST_F(MessageActionsTest, ARefusedListIsSkippedAndABrokenConnectionFails)
{
    // Two connections to one peer: the first refuses LIST, the second breaks off after TOP 2 0.
    ScriptedPeer peer;
    LogIn(peer, 1);
    peer.Expect("UIDL\r\n")
        .Reply("-ERR not supported\r\n")
        .Expect("TOP 2 0\r\n")
        .Reply("+OK\r\n" + kHeader)
        .Expect("LIST 2\r\n")
        .Reply("-ERR no such message\r\n")
        .Expect("QUIT\r\n")
        .Reply("+OK\r\n");
    // Accept gives the script for the next connection, which the second Delete opens.
    LogIn(peer.Accept(), 1);
    // The peer closes right after reading TOP 2 0 and sends no reply, so the client reads the end
    // of the stream while it waits for an answer.
    peer.Expect("UIDL\r\n").Reply("-ERR not supported\r\n").Expect("TOP 2 0\r\n").CloseNow();
    peer.Start();
    WriteAccounts({{"me@x", peer.Port()}});

    EXPECT_EQ(Delete({Key(2, "")}), TDeleteResult::Done);
    EXPECT_EQ(log.back(), "Skipping message 2 from account: me@x (no longer on the server as listed)");
    // The broken connection has to come out as an ESockError of kind Closed; a Done here would
    // count it as a message that is gone.
    try {
        Delete({Key(2, "")});
        ADD_FAILURE() << "a broken connection counted as an answer";
    } catch (const ESockError& error) {
        EXPECT_EQ(error.Kind(), TSockErrorKind::Closed);
    }
    ASSERT_TRUE(peer.WaitDone());
    EXPECT_THAT(peer.Failures(), testing::IsEmpty());
    // Neither conversation may send DELE: not the refused one and not the broken one.
    EXPECT_THAT(peer.Received(), testing::Not(testing::HasSubstr("DELE")));
}

// Delete logs in as the account's stored security says: plain text without CAPA for "none",
// and nothing of the log-in for "stls" where the server cannot encrypt.
TEST_F(MessageActionsTest, DeleteLogsInAsTheAccountsStoredSecuritySays)
{
    // With security None the script goes from the greeting straight to USER and PASS; Received
    // below pins the exact commands, so CAPA or STLS would fail the comparison.
    ScriptedPeer plain;
    plain.Send("+OK ready\r\n");
    Pop3Script(plain).LogIn().Stat(1, 100).Uidl({"a"});
    plain.Expect("DELE 1\r\n").Reply("+OK\r\n");
    Pop3Script(plain).Quit().Peer().CloseNow();
    plain.Start();
    ScriptedPeer noStls;
    // The server refuses STLS; the client must then say QUIT and close without sending USER or
    // PASS.
    noStls.Send("+OK ready\r\n").Expect("STLS\r\n").Reply("-ERR unknown command\r\n");
    noStls.Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
    noStls.Start();
    WriteAccounts({{"plain@x", plain.Port()}, {"stls@x", noStls.Port()}});
    // The security is stored per address, and Delete reads it for each account it logs in to.
    TAccountSecurity::Write("plain@x", TSecurityMode::None);
    TAccountSecurity::Write("stls@x", TSecurityMode::Stls);
    TMessageRow plainKey = Key(1, "a");
    plainKey.Account = "plain@x";
    TMessageRow stlsKey = Key(1, "a");
    stlsKey.Account = "stls@x";

    EXPECT_EQ(Delete({plainKey}), TDeleteResult::Done);
    ASSERT_TRUE(plain.WaitDone());
    EXPECT_THAT(plain.Failures(), testing::IsEmpty());
    EXPECT_EQ(plain.Received(), "USER bob\r\nPASS pw\r\nSTAT\r\nUIDL\r\nDELE 1\r\nQUIT\r\n");

    try {
        Delete({stlsKey});
        ADD_FAILURE() << "a server that cannot encrypt was logged in to";
    } catch (const ESockError& error) {
        EXPECT_EQ(error.Kind(), TSockErrorKind::EncryptionUnavailable);
        // The error names the host and quotes the server's refusal.
        EXPECT_EQ(std::string(error.what()), "127.0.0.1 refused to encrypt the connection: -ERR unknown command");
    }
    ASSERT_TRUE(noStls.WaitDone());
    EXPECT_THAT(noStls.Failures(), testing::IsEmpty());
    EXPECT_EQ(noStls.Received(), "STLS\r\nQUIT\r\n");  // no credentials
}

TEST_F(MessageActionsTest, ARefusedDeletionClosesWithoutQuitAndNamesTheMessage)
{
    ScriptedPeer peer;
    LogIn(peer, 2);
    // DELE 1 is accepted and DELE 2 refused; the script then only reads until the client closes
    // and expects no QUIT.
    peer.Expect("UIDL\r\n")
        .Reply("+OK\r\n1 a\r\n2 b\r\n.\r\n")
        .Expect("DELE 1\r\n")
        .Reply("+OK\r\n")
        .Expect("DELE 2\r\n")
        .Reply("-ERR locked\r\n")
        .ReadUntilClosed();
    peer.Start();
    WriteAccounts({{"me@x", peer.Port()}});

    try {
        Delete({Key(1, "a"), Key(2, "b")});
        ADD_FAILURE() << "no error";
    } catch (const std::exception& error) {
        // The error names the message number, the account and the server's reply.
        EXPECT_STREQ(error.what(), "Message 2 of me@x could not be deleted: -ERR locked");
    }
    ASSERT_TRUE(peer.WaitDone());
    EXPECT_THAT(peer.Failures(), testing::IsEmpty());
    // Under RFC 1939 deletions take effect only at QUIT, so closing without it also leaves message
    // 1, marked earlier in this session, on the server.
    EXPECT_EQ(peer.Received().find("QUIT"), std::string::npos);
    // The client has closed its side after the refusal.
    EXPECT_FALSE(pop.Connected());
}

TEST_F(MessageActionsTest, OneConversationPerAccountAndAnUnknownAccountStopsBeforeIt)
{
    ScriptedPeer a;
    LogIn(a, 2);
    a.Expect("UIDL\r\n")
        .Reply("+OK\r\n1 a\r\n2 b\r\n.\r\n")
        .Expect("DELE 1\r\n")
        .Reply("+OK\r\n")
        .Expect("DELE 2\r\n")
        .Reply("+OK\r\n")
        .Expect("QUIT\r\n")
        .Reply("+OK\r\n")
        .CloseNow();
    a.Start();
    WriteAccounts({{"me@x", a.Port()}});

    // An account with no record in the accounts file.
    TMessageRow gone = Key(1, "z");
    gone.Account = "left@x";
    // Both rows of me@x are deleted and the unknown account then gives AccountNotFound, not an
    // exception.
    EXPECT_EQ(Delete({Key(1, "a"), Key(2, "b"), gone}), TDeleteResult::AccountNotFound);
    ASSERT_TRUE(a.WaitDone());
    EXPECT_THAT(a.Failures(), testing::IsEmpty());
    // Both rows of me@x share one conversation instead of one each.
    EXPECT_EQ(a.Connections(), 1);
}

TEST_F(MessageActionsTest, ByIdOnlyAServerWithoutUsableIdsIsRefusedBeforeAnyDeletion)
{
    // Two servers without usable ids: one refuses UIDL, the other gives id a to two messages.
    for (const std::string uidl : {"-ERR no\r\n", "+OK\r\n1 a\r\n2 a\r\n.\r\n"}) {
        ScriptedPeer peer;
        LogIn(peer, 2);
        peer.Expect("UIDL\r\n").Reply(uidl).ReadUntilClosed();
        peer.Start();
        WriteAccounts({{"me@x", peer.Port()}});
        // The rows carry number 0, so only their ids could find them; IdOnly refuses the server
        // with an Exception before any DELE, and the client closes without QUIT.
        EXPECT_THROW(Delete({Key(0, "b"), Key(0, "a")}, TIdentityMode::IdOnly), Exception);
        ASSERT_TRUE(peer.WaitDone());
        EXPECT_EQ(peer.Received().find("DELE"), std::string::npos) << uidl;
        EXPECT_EQ(peer.Received().find("QUIT"), std::string::npos) << uidl;
    }
}

// One fetch of a named row against a server with three messages.
struct FetchCase {
    const char* name;
    // The row asked for: Named gives account, number and id only, Key adds the contents found at a
    // check.
    TMessageRow key;
    TIdentityMode mode;
    // The dialogue after STAT up to RETR: "C:" and the client's command, or the server's bytes.
    std::vector<std::string> dialogue;
    int retrieved;  // the number fetched; 0: none
};

class FetchListed : public MessageActionsTest, public testing::WithParamInterface<FetchCase> {};

// The message fetched is the one named: a number the user gave as it is, a listed message
// only where its id (or, without one, its contents) still says it is the same.
TEST_P(FetchListed, FetchesTheNamedMessageOrNothing)
{
    const FetchCase& c = GetParam();
    const std::string message = "Subject: Hello\r\n\r\nbody\r\n";
    ScriptedPeer peer;
    LogIn(peer, 3);
    // Entries starting with "C:" become expected commands with CRLF added; all others are sent as
    // the server's reply, as written.
    for (const std::string& step : c.dialogue) {
        if (step.rfind("C:", 0) == 0)
            peer.Expect(step.substr(2) + "\r\n");
        else
            peer.Reply(step);
    }
    // RETR is scripted only for the message expected to be fetched; in the other cases QUIT
    // follows the dialogue.
    if (c.retrieved > 0)
        peer.Expect("RETR " + std::to_string(c.retrieved) + "\r\n").Reply("+OK\r\n" + message + ".\r\n");
    peer.Expect("QUIT\r\n").Reply("+OK\r\n").CloseNow();
    peer.Start();
    WriteAccounts({{"me@x", peer.Port()}});

    QTemporaryDir folder;
    // Gives no value when the named message is no longer on the server, as listed.
    const std::optional<TFetchedMessage> fetched =
        FetchListedMessage(pop, LookUpAccount("me@x").value(), c.key, c.mode, folder.path().toStdString(),
                           [this](const std::string& line) { log.push_back(line); });
    ASSERT_TRUE(peer.WaitDone());
    EXPECT_THAT(peer.Failures(), testing::IsEmpty());
    // The conversation is closed whether or not a message was fetched.
    EXPECT_FALSE(pop.Connected());
    EXPECT_EQ(fetched.has_value(), c.retrieved > 0);
    if (fetched) {
        QFile file(QString::fromStdString(fetched->MailFile));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll().toStdString(), message);
        EXPECT_EQ(log.back(), "Receiving message ...");
    } else {
        // tmpmsg.eml is the mail file's name; a skipped fetch must not create it.
        EXPECT_FALSE(QFile::exists(folder.filePath("tmpmsg.eml")));
        // The skip line is the one SkippedLine gives for the row.
        EXPECT_EQ(log.back(), SkippedLine(c.key));
    }
}

// A row with no contents fields, so only its number or its id can identify the message.
TMessageRow Named(int number, const std::string& uid)
{
    TMessageRow key;
    key.Account = "me@x";
    key.Number = number;
    key.UniqueId = uid;
    return key;
}

// Traces: ByNumber sends no UIDL and retrieves 2 as given; c now listed as 2 is retrieved as 2; c
// missing fetches nothing. A Key with a listed id needs no TOP; without ids, LIST 2 answering 999
// against the row's 1000 fetches nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, FetchListed,
    testing::Values(
        // A number alone is taken as given: no listing is asked for.
        FetchCase{"ByNumber", Named(2, ""), TIdentityMode::IdOrNumber, {}, 2},
        FetchCase{
            "ByIdRenumbered", Named(3, "c"), TIdentityMode::IdOrNumber, {"C:UIDL", "+OK\r\n1 a\r\n2 c\r\n.\r\n"}, 2},
        FetchCase{"ByIdGone", Named(3, "c"), TIdentityMode::IdOrNumber, {"C:UIDL", "+OK\r\n1 a\r\n2 b\r\n.\r\n"}, 0},
        FetchCase{
            "ListedRenumbered", Key(3, "c"), TIdentityMode::IdOrContents, {"C:UIDL", "+OK\r\n1 a\r\n2 c\r\n.\r\n"}, 2},
        FetchCase{"ListedWithoutIdsSameContents",
                  Key(2, ""),
                  TIdentityMode::IdOrContents,
                  {"C:UIDL", "-ERR no\r\n", "C:TOP 2 0", "+OK\r\n" + kHeader, "C:LIST 2", "+OK 2 1000\r\n"},
                  2},
        FetchCase{"ListedWithoutIdsOtherSize",
                  Key(2, ""),
                  TIdentityMode::IdOrContents,
                  {"C:UIDL", "-ERR no\r\n", "C:TOP 2 0", "+OK\r\n" + kHeader, "C:LIST 2", "+OK 2 999\r\n"},
                  0}),
    [](const auto& info) { return std::string(info.param.name); });

// A unique id the server cannot confirm fetches nothing: the error names why, the conversation
// ends, and no mail file is written.
TEST_F(MessageActionsTest, AnIdTheServerCannotConfirmFetchesNothing)
{
    ScriptedPeer peer;
    LogIn(peer, 2);
    // Under IdOrNumber a refused UIDL does not fall back to the number 1: FetchListedMessage
    // raises, yet still says QUIT before it closes.
    peer.Expect("UIDL\r\n").Reply("-ERR no\r\n").Expect("QUIT\r\n").Reply("+OK\r\n").CloseNow();
    peer.Start();
    WriteAccounts({{"me@x", peer.Port()}});
    QTemporaryDir folder;
    EXPECT_THROW(FetchListedMessage(pop, LookUpAccount("me@x").value(), Named(1, "a"), TIdentityMode::IdOrNumber,
                                    folder.path().toStdString()),
                 Exception);
    ASSERT_TRUE(peer.WaitDone());
    EXPECT_THAT(peer.Failures(), testing::IsEmpty());
    EXPECT_EQ(peer.Received().find("RETR"), std::string::npos);
    EXPECT_FALSE(pop.Connected());
    EXPECT_FALSE(QFile::exists(folder.filePath("tmpmsg.eml")));
}

// The mail file is made before the message is asked for, and written as it arrives: one that
// cannot be made fails the fetch before RETR, and a fetch that breaks off half-way leaves none
// of its files, not the attachment that had arrived whole, nor the mail file.
struct BrokenFetchCase {
    const char* name;
    bool folderInTheWay;  // a folder has the mail file's name
    bool cutShort;        // the connection ends before the message's end
};

// The three cases share one multipart message with one attachment.
class BrokenFetch : public MessageActionsTest, public testing::WithParamInterface<BrokenFetchCase> {};

TEST_P(BrokenFetch, LeavesNoFileOfTheFetch)
{
    const BrokenFetchCase& c = GetParam();
    // A text part and an attachment named a.txt, with the closing boundary.
    const std::string message = "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\ntext\r\n--b\r\n"
                                "Content-Disposition: attachment; filename=\"a.txt\"\r\n\r\none\r\n--b--\r\n";
    QTemporaryDir folder;
    ScriptedPeer peer;
    LogIn(peer, 1);
    // With the mail file in the way only QUIT follows the log-in: no RETR. Cut short, the message
    // is sent without its final dot and the peer closes after a pause.
    if (c.folderInTheWay)
        peer.Expect("QUIT\r\n").Reply("+OK\r\n").CloseNow();
    else if (c.cutShort)
        peer.Expect("RETR 1\r\n").Send("+OK\r\n" + message).Delay(std::chrono::milliseconds(50)).CloseNow();
    else
        peer.Expect("RETR 1\r\n").Reply("+OK\r\n" + message + ".\r\n").Expect("QUIT\r\n").Reply("+OK\r\n").CloseNow();
    peer.Start();
    WriteAccounts({{"me@x", peer.Port()}});
    // A folder named tmpmsg.eml keeps the mail file from being made; the check is skipped in the
    // other cases.
    ASSERT_TRUE(!c.folderInTheWay || QDir(folder.path()).mkdir("tmpmsg.eml"));
    std::optional<TFetchedMessage> fetched;
    const bool fails = c.folderInTheWay || c.cutShort;
    try {
        fetched = FetchListedMessage(pop, LookUpAccount("me@x").value(), Named(1, ""), TIdentityMode::IdOrNumber,
                                     folder.path().toStdString());
        EXPECT_FALSE(fails);
    } catch (const std::exception&) {
        EXPECT_TRUE(fails);
    }
    ASSERT_TRUE(peer.WaitDone());
    EXPECT_THAT(peer.Failures(), testing::IsEmpty());
    EXPECT_FALSE(pop.Connected());
    std::vector<std::string> left;
    // Hidden is included so a leftover file whose name starts with a dot is counted as well.
    for (const QString& name : QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        left.push_back(name.toStdString());
    if (!fails) {
        ASSERT_TRUE(fetched.has_value());
        EXPECT_EQ(fetched->Attachments, std::vector<std::string>{folder.filePath("a.txt").toStdString()});
        EXPECT_EQ(fetched->MailFile, folder.filePath("tmpmsg.eml").toStdString());
        EXPECT_EQ(left, (std::vector<std::string>{"a.txt", "tmpmsg.eml"}));
    } else {
        // A failed fetch leaves only the folder the test made itself, or nothing.
        EXPECT_EQ(left, c.folderInTheWay ? std::vector<std::string>{"tmpmsg.eml"} : std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenFetch,
                         testing::Values(BrokenFetchCase{"Whole", false, false},
                                         BrokenFetchCase{"MailFileCannotBeMade", true, false},
                                         BrokenFetchCase{"ConnectionEndsHalfWay", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessageActionsTest, UniqueIdsAreTakenOnlyAsRfc1939AllowsThem)
{
    // RFC 1939 allows a unique id of 1 to 70 printable characters, from 0x21 to 0x7E; this one has
    // exactly 70.
    const std::string id70(70, 'x');
    ScriptedPeer peer;
    LogIn(peer, 6);
    peer.Expect("UIDL\r\n")
        .Reply("+OK\r\n1 ok-1\r\n2 " + id70 + "\r\n3 " + id70 + "x\r\n4 a b\r\n5 \xC3\xA9\r\n6 \r\nx y\r\n.\r\n")
        .Expect("QUIT\r\n")
        .Reply("+OK\r\n")
        .CloseNow();
    peer.Start();
    // The client is set up directly here; no accounts file is involved.
    pop.Host = "127.0.0.1";
    pop.Port = peer.Port();
    pop.UserID = "bob";
    pop.Password = "pw";
    pop.Connect();
    std::vector<std::pair<int, std::string>> ids;
    ASSERT_TRUE(pop.RetrieveUniqueIds(ids));
    pop.Disconnect();
    using P = std::pair<int, std::string>;
    // Ids that break the rules come back as empty strings under their numbers, and the line
    // without a number is dropped.
    EXPECT_THAT(ids, testing::ElementsAre(P{1, "ok-1"}, P{2, id70}, P{3, ""}, P{4, ""}, P{5, ""}, P{6, ""}));
    ASSERT_TRUE(peer.WaitDone());
    EXPECT_THAT(peer.Failures(), testing::IsEmpty());
}

TEST(ReceivingText, APercentOfTheSizeOrTheAmountSoFar)
{
    // The percentage is truncated, not rounded: 999 of 1000 shows 99.
    EXPECT_EQ(ReceivingText(0, 1000), "Receiving message ... 0%");
    EXPECT_EQ(ReceivingText(999, 1000), "Receiving message ... 99%");
    EXPECT_EQ(ReceivingText(1000, 1000), "Receiving message ... 100%");
    EXPECT_EQ(ReceivingText(1200, 1000), "Receiving message ... 100%");  // a listed size can be short
    // With size 0 no share can be shown, so the amount received so far is given instead.
    EXPECT_EQ(ReceivingText(1536, 0), "Receiving message ... " + SizeText(1536));
}

TEST_F(MessageActionsTest, OpenShowsTheShareOfTheListedSizeWhenTheServerNamesNone)
{
    // 40 kB with a pause in the middle; RETR's reply names no size, so the listed one counts.
    std::string message = "Subject: big\r\n\r\n";
    // 400 lines of 98 characters and CRLF, 100 bytes each, after a 16-byte header: 40016 bytes in
    // all.
    for (int i = 0; i < 400; ++i)
        message += std::string(98, 'x') + "\r\n";
    // 16 + 200 * 100 = 20016 bytes, exactly the header and the first 200 lines, half of the
    // message.
    const size_t half = 16 + 200 * 100;
    ScriptedPeer peer;
    LogIn(peer, 1);
    // The pause is longer than the meter's interval, so at least one progress line is reported
    // while half has arrived.
    peer.Expect("UIDL\r\n")
        .Reply("+OK\r\n1 a\r\n.\r\n")
        .Expect("RETR 1\r\n")
        .Reply("+OK message follows\r\n" + message.substr(0, half))
        .Delay(std::chrono::milliseconds(TProgressMeter::kUnknownSizeIntervalMs + 150))
        .Reply(message.substr(half) + ".\r\n")
        .Expect("QUIT\r\n")
        .Reply("+OK\r\n")
        .CloseNow();
    peer.Start();
    WriteAccounts({{"me@x", peer.Port()}});
    Account account{"me@x", "bob", "pw", "127.0.0.1", peer.Port()};
    TMessageRow key = Key(1, "a");
    // The listed size is the message's own 40016 bytes, so the pause falls near 50%.
    key.Bytes = static_cast<int32_t>(message.size());
    std::vector<std::string> progress;
    ASSERT_TRUE(FetchListedMessage(
        pop, account, key, TIdentityMode::IdOrContents, QDir::currentPath().toStdString(),
        [this](const std::string& line) { log.push_back(line); }, TMailFileName::Replace,
        [&](const std::string& line) { progress.push_back(line); }));
    ASSERT_TRUE(peer.WaitDone());
    EXPECT_THAT(peer.Failures(), testing::IsEmpty());
    EXPECT_THAT(log, testing::ElementsAre("Connecting to server: 127.0.0.1", "Receiving message ..."));
    ASSERT_GE(progress.size(), 2u);
    // The first line reports a share from 10% to 99%, not 0%, a bare amount, or the end.
    EXPECT_THAT(progress.front(), testing::MatchesRegex("Receiving message \\.\\.\\. [1-9][0-9]%"));
    EXPECT_EQ(progress.back(), "Receiving message ... 100%");
    EXPECT_FALSE(pop.OnRetrieveProgress);  // the hook is gone with the retrieval
}

}  // namespace
