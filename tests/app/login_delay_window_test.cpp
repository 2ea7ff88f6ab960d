// The main window against a server that announces a log-in delay (RFC 2449 LOGIN-DELAY) and
// refuses log-ins that come too soon: the list keeps an account's rows when it cannot log in,
// and such rows never say "You've got mail !".

#include "app/main_window.h"
#include "app/message_list_model.h"
#include "app/program.h"
#include "app/summary_window.h"
#include "app_fixture.h"
#include "fakes/pop3_script.h"
#include "fakes/scripted_peer.h"
#include "pop3/pop3_client.h"
#include "settings/account_health.h"
#include "settings/accounts_file.h"

#include <QPlainTextEdit>
#include <QToolButton>
#include <gmock/gmock.h>

using namespace skywren;
using test::Pop3Script;
using test::ScriptedPeer;
using testing::ElementsAre;
using testing::StartsWith;

namespace {

// A server that announces a log-in delay.
Pop3Script Server(ScriptedPeer& peer)
{
    return Pop3Script(peer, std::vector<std::string>{"USER", "LOGIN-DELAY 300"});
}

// Greeting, the capabilities (with the delay) and the log-in of bob, up to the answer to PASS.
ScriptedPeer& LogIn(ScriptedPeer& peer)
{
    Server(peer).Greet("+OK");
    return peer.Expect("USER bob\r\n").Reply("+OK\r\n").Expect("PASS pw\r\n");
}

// A check of `count` messages ("message n", unique id "uid-n"), then the next connection is
// awaited.
void ScriptCheck(ScriptedPeer& peer, int count)
{
    Server(peer).CheckConnect(count, 900).Uidl(test::NumberedIds(count));
    for (int n = 1; n <= count; ++n) {
        const std::string number = std::to_string(n);
        peer.Expect("TOP " + number + " 0\r\n")
            .Reply("+OK\r\nFrom: Ann <ann@x>\r\nSubject: message " + number + "\r\n\r\n.\r\n")
            .Expect("LIST " + number + "\r\n")
            .Reply("+OK " + number + " 300\r\n");
    }
    peer.Expect("QUIT\r\n").Reply("+OK\r\n").Accept();
}

// The log-in refused with this reply line, then the next connection is awaited.
void ScriptRefusal(ScriptedPeer& peer, const std::string& refusal)
{
    LogIn(peer).Reply(refusal).Expect("QUIT\r\n").Reply("+OK\r\n").Accept();
}

class LoginDelayWindow : public test::AppTest {
protected:
    void Start()
    {
        peer.Start();
        std::array<TSlotTexts, kSlotCount> rows;
        rows[0] = {"me@x", "bob", "pw", "127.0.0.1", std::to_string(peer.Port())};
        ASSERT_EQ(WriteAccountsFile(rows, "").Result, TWriteResult::Ok);
        windows = CreateProgramWindows();
        main().POP3->TimeOut = 10000;
        main().BalloonHint = [this](const std::string& text, const std::string&, int, int) { notices.push_back(text); };
    }
    TfrmMain& main() { return *windows.frmMain; }
    std::vector<std::string> Subjects()
    {
        std::vector<std::string> subjects;
        for (const TMessageRow& row : main().Rows())
            subjects.push_back(row.DisplaySubject);
        return subjects;
    }
    QStringList Log() { return windows.frmSummary->Memo->toPlainText().split('\n'); }
    QStringList KeptLines() { return Log().filter("of the last check kept, not refreshed; "); }

    ScriptedPeer peer;  // outlives the windows
    TProgramWindows windows;
    std::vector<std::string> notices;
};

}  // namespace

// A second Receive logs in although the delay has not passed; the server refuses, and the list
// keeps the account's rows without a notice. The timer's check then sends nothing at all.
TEST_F(LoginDelayWindow, ASecondReceiveKeepsTheRowsAndRaisesNoNotice)
{
    ScriptCheck(peer, 2);
    ScriptRefusal(peer, "-ERR [LOGIN-DELAY] Not so soon\r\n");
    Start();
    main().btnReceive->click();
    ASSERT_THAT(Subjects(), ElementsAre("message 1", "message 2"));
    EXPECT_THAT(notices, ElementsAre(StartsWith("You've got mail !")));

    main().btnReceive->click();
    EXPECT_THAT(Subjects(), ElementsAre("message 1", "message 2"));
    EXPECT_EQ(main().Rows()[1].UniqueId, "uid-2");
    EXPECT_THAT(notices, ElementsAre(StartsWith("You've got mail !")));
    EXPECT_EQ(KeptLines().size(), 1) << Log().join("|").toStdString();
    EXPECT_TRUE(
        KeptLines()[0].startsWith("me@x: 2 messages of the last check kept, not refreshed; next log-in allowed at "));
    EXPECT_TRUE(
        Log().contains("The server asks to wait before logging in again; it is tried again at the next check."));
    EXPECT_TRUE(main().Idle());
    EXPECT_EQ(peer.Connections(), 2);

    main().CheckTimerTimer();
    EXPECT_THAT(Subjects(), ElementsAre("message 1", "message 2"));
    EXPECT_THAT(notices, ElementsAre(StartsWith("You've got mail !")));
    EXPECT_EQ(KeptLines().size(), 2);
    EXPECT_EQ(peer.Connections(), 2);  // nothing sent
    EXPECT_THAT(peer.Failures(), testing::IsEmpty());
}

// Delete logs in, so the refresh right after it comes within the delay; the server refuses it
// (here: the mailbox is in use). The list keeps the other rows, less the deleted one.
TEST_F(LoginDelayWindow, TheRefreshAfterDeleteKeepsTheRowsLessTheDeletedOne)
{
    ScriptCheck(peer, 3);
    Server(peer).Connect(3, 900).Uidl(test::NumberedIds(3));
    peer.Expect("DELE 2\r\n").Reply("+OK\r\n").Expect("QUIT\r\n").Reply("+OK\r\n").Accept();
    ScriptRefusal(peer, "-ERR [IN-USE] Locked by another session\r\n");
    Start();
    main().btnReceive->click();
    ASSERT_THAT(Subjects(), ElementsAre("message 1", "message 2", "message 3"));
    main().ListModel->setData(main().ListModel->index(1, 0), Qt::Checked, Qt::CheckStateRole);
    messages.yesNoAnswers = {true};
    const QDateTime beforeDelete = QDateTime::currentDateTimeUtc().addSecs(-1);

    main().btnDelete->click();

    EXPECT_TRUE(messages.shown.empty());
    EXPECT_THAT(Subjects(), ElementsAre("message 1", "message 3"));
    EXPECT_THAT(notices, ElementsAre(StartsWith("You've got mail !")));  // the first check's only
    ASSERT_EQ(KeptLines().size(), 1) << Log().join("|").toStdString();
    EXPECT_TRUE(
        KeptLines()[0].startsWith("me@x: 2 messages of the last check kept, not refreshed; next log-in allowed at "));
    EXPECT_GE(TAccountHealthBook::Read("me@x").LastLogin, beforeDelete);
    EXPECT_TRUE(main().Idle());
    EXPECT_EQ(peer.Connections(), 3);
    EXPECT_THAT(peer.Failures(), testing::IsEmpty());
}
