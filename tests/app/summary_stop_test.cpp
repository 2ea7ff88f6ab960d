// The summary window's Stop with the real windows, during a check run against scripted peers:
// the waiting account ends with its error line, the run goes on with the next account, and
// the commands and the window come back to rest when the run ends.

#include "app/main_window.h"
#include "app/message_list_model.h"
#include "app/program.h"
#include "app/summary_window.h"
#include "app_fixture.h"
#include "fakes/pop3_script.h"
#include "fakes/scripted_peer.h"
#include "pop3/pop3_client.h"
#include "settings/accounts_file.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

using namespace skywren;
using test::Pop3Script;
using test::ScriptedPeer;

namespace {

class SummaryStop : public test::AppTest {
protected:
    void WriteAccounts(const std::vector<TSlotTexts>& accounts)
    {
        std::array<TSlotTexts, kSlotCount> rows;
        for (size_t i = 0; i < accounts.size(); ++i)
            rows[i] = accounts[i];
        ASSERT_EQ(WriteAccountsFile(rows, "").Result, TWriteResult::Ok);
    }

    static TSlotTexts Slot(const std::string& address, const std::string& user, uint16_t port)
    {
        return {address, user, "pw", "127.0.0.1", std::to_string(port)};
    }

    // A whole session with one message for user bob.
    static void ScriptOneMessage(ScriptedPeer& peer)
    {
        Pop3Script(peer).CheckConnect(1, 50);
        peer.Expect("UIDL\r\n").Reply("-ERR\r\n").Expect("TOP 1 0\r\n");
        peer.Reply("+OK\r\nFrom: Bob <b@x>\r\nSubject: Hi\r\n\r\n.\r\n").Expect("LIST 1\r\n").Reply("+OK 1 50\r\n");
        peer.Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
        peer.Start();
    }

    void CreateWindows()
    {
        windows = CreateProgramWindows();
        main().POP3->TimeOut = 10000;  // far beyond the Stop: only Stop can end the waits here
        main().BalloonHint = [this](const std::string& text, const std::string&, int, int) { notices.push_back(text); };
        stop = windows.frmSummary->findChild<QPushButton*>("btnCancel");
        ASSERT_NE(stop, nullptr);
    }

    TfrmMain& main() { return *windows.frmMain; }
    QStringList Log() { return windows.frmSummary->Memo->toPlainText().split('\n'); }

    // Presses Stop from a timer, inside whatever wait runs by then; records the state after it.
    void StopAfter(int ms)
    {
        QTimer::singleShot(ms, &main(), [this] {
            stopShown = windows.frmSummary->isVisible();
            stopClock.start();
            stop->click();
            stopped = true;
            shownAfterStop = windows.frmSummary->isVisible();
            idleAfterStop = main().Idle();
        });
    }

    ScriptedPeer silent;  // the peers outlive the windows
    ScriptedPeer second;
    TProgramWindows windows;
    QPushButton* stop = nullptr;
    std::vector<std::string> notices;
    QElapsedTimer stopClock;
    bool stopped = false, stopShown = false, shownAfterStop = false, idleAfterStop = false;
};

}  // namespace

// Stop while the run waits for the TOP reply: the connection closes without QUIT (nothing was
// deleted), no error box appears, the window hides at once, and the waiting read finds no
// connection, so that account fails and the run goes on with the next one.
TEST_F(SummaryStop, StopDuringAnExchangeEndsThatAccountQuietlyAndTheRunGoesOn)
{
    Pop3Script(silent).Greet().LogIn("alice").Stat(2, 300).AnswerCapa();
    silent.Expect("UIDL\r\n").Reply("-ERR no\r\n");
    silent.Expect("TOP 1 0\r\n").ReadUntilClosed();
    silent.Start();
    ScriptOneMessage(second);
    WriteAccounts({Slot("a1@x", "alice", silent.Port()), Slot("a2@x", "bob", second.Port())});
    CreateWindows();
    int retrievals = 0;
    main().POP3->OnRetrieveStart = [&](QObject*) {
        if (++retrievals == 1)
            StopAfter(200);
    };

    main().btnReceive->click();

    ASSERT_TRUE(stopped);
    EXPECT_TRUE(stopShown);
    EXPECT_FALSE(shownAfterStop);
    EXPECT_FALSE(idleAfterStop);  // the run still works through its accounts
    EXPECT_TRUE(messages.shown.empty());

    const QStringList log = Log();
    const int first = static_cast<int>(log.indexOf("@@@ - a1@x - @@@"));
    ASSERT_GE(first, 0) << log.join("|").toStdString();
    ASSERT_LT(first + 6, log.size()) << log.join("|").toStdString();
    EXPECT_EQ(log[first + 2], "Warning: password sent unencrypted to 127.0.0.1");
    EXPECT_EQ(log[first + 3], "Receiving message 1 of 2 ...");
    EXPECT_EQ(log[first + 4], "Error Connecting to a1@x");
    EXPECT_TRUE(log[first + 5].startsWith("Reason: ")) << log[first + 5].toStdString();
    EXPECT_EQ(log[first + 6], "@@@ - a2@x - @@@");
    EXPECT_FALSE(log.contains("Receiving message 2 of 2 ..."));

    ASSERT_EQ(main().ListModel->rowCount(), 1);
    EXPECT_EQ(main().ListModel->index(0, 0).data().toString(), "a2@x");
    EXPECT_EQ(main().ListModel->index(0, 3).data().toString(), "Hi");  // the subject as read: outer blanks trimmed
    EXPECT_EQ(notices, std::vector<std::string>{"You've got mail !\nBob: Hi"});
    EXPECT_FALSE(windows.frmSummary->isVisible());
    EXPECT_TRUE(main().Idle());
    EXPECT_FALSE(main().POP3->Connected());

    ASSERT_TRUE(silent.WaitDone());
    EXPECT_EQ(silent.Received(), "CAPA\r\nUSER alice\r\nPASS pw\r\nSTAT\r\nCAPA\r\nUIDL\r\nTOP 1 0\r\n");  // no QUIT
    ASSERT_TRUE(second.WaitDone());
    EXPECT_EQ(second.Failures(), std::vector<std::string>{});
}

// Stop while the connect waits: nothing to disconnect, so Stop completes and hides the window,
// but the commands stay disabled while the run goes on with the next account.
TEST_F(SummaryStop, StopDuringAConnectHidesTheWindowAndKeepsTheCommandsOffUntilTheRunEnds)
{
    test::UnansweredListener unanswered;
    ScriptOneMessage(second);
    WriteAccounts({Slot("a1@x", "alice", unanswered.Port()), Slot("a2@x", "bob", second.Port())});
    CreateWindows();
    bool idleDuringNextAccount = true;
    qint64 sinceStop = -1;
    main().POP3->OnConnect = [&](QObject*) {
        idleDuringNextAccount = main().Idle();
        sinceStop = stopClock.elapsed();
    };
    StopAfter(300);

    main().btnReceive->click();

    ASSERT_TRUE(stopped);
    EXPECT_TRUE(stopShown);
    EXPECT_FALSE(shownAfterStop);
    EXPECT_FALSE(idleAfterStop);
    EXPECT_FALSE(idleDuringNextAccount);
    // Stop, not the 10-second time-out, ended the connect.
    EXPECT_GE(sinceStop, 0);
    EXPECT_LT(sinceStop, 5000);
    EXPECT_TRUE(messages.shown.empty());

    const QStringList log = Log();
    const int first = static_cast<int>(log.indexOf("@@@ - a1@x - @@@"));
    ASSERT_GE(first, 0) << log.join("|").toStdString();
    ASSERT_LT(first + 6, log.size()) << log.join("|").toStdString();
    EXPECT_TRUE(log[first + 2].endsWith(" Connection Failed.")) << log[first + 2].toStdString();
    EXPECT_EQ(log[first + 3], "Error Connecting to a1@x");
    EXPECT_TRUE(log[first + 4].startsWith("Reason: ")) << log[first + 4].toStdString();
    EXPECT_EQ(log[first + 5], "@@@ - a2@x - @@@");
    EXPECT_EQ(main().ListModel->rowCount(), 1);
    EXPECT_FALSE(windows.frmSummary->isVisible());
    EXPECT_TRUE(main().Idle());
    ASSERT_TRUE(second.WaitDone());
    EXPECT_EQ(second.Failures(), std::vector<std::string>{});
}

// Stop with nothing running hides the window and enables the commands; the cancel it leaves
// behind does not spoil the next run.
TEST_F(SummaryStop, StopWhileIdleHidesAndTheNextRunWorks)
{
    ScriptOneMessage(second);
    WriteAccounts({Slot("a2@x", "bob", second.Port())});
    CreateWindows();
    windows.frmSummary->show();
    stop->click();
    EXPECT_FALSE(windows.frmSummary->isVisible());
    EXPECT_TRUE(main().Idle());
    EXPECT_TRUE(messages.shown.empty());

    main().btnReceive->click();
    EXPECT_EQ(main().ListModel->rowCount(), 1);
    EXPECT_TRUE(main().Idle());
    ASSERT_TRUE(second.WaitDone());
    EXPECT_EQ(second.Failures(), std::vector<std::string>{});
}

// Stop in the middle of a batch of summaries whose commands went out ahead (the server lists
// PIPELINING and sends every reply at once, so that reads rarely wait): the window's events are
// handled between messages, Stop ends that account at the message it was on, without QUIT, and
// the run goes on with the next account.
TEST_F(SummaryStop, StopInTheMiddleOfAPipelinedBatchEndsThatAccountAndTheRunGoesOn)
{
    const int count = 300;
    std::string replies;
    for (int n = 1; n <= count; ++n)
        replies +=
            "+OK\r\nFrom: a@x\r\nSubject: " + std::to_string(n) + "\r\n\r\n.\r\n+OK " + std::to_string(n) + " 100\r\n";
    Pop3Script(silent, std::vector<std::string>{"PIPELINING", "UIDL"})
        .Greet()
        .LogIn("alice")
        .Stat(300, 30000)
        .AnswerCapa();
    silent.Expect("UIDL\r\n").Reply("-ERR no\r\n");
    silent.Send(replies).ReadUntilClosed();
    silent.Start();
    Pop3Script(second, std::nullopt).CheckConnect(1, 50);
    second.Expect("UIDL\r\n").Reply("-ERR\r\n").Expect("TOP 1 0\r\n");
    second.Reply("+OK\r\nFrom: Bob <b@x>\r\nSubject: Hi\r\n\r\n.\r\n").Expect("LIST 1\r\n").Reply("+OK 1 50\r\n");
    second.Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
    second.Start();
    WriteAccounts({Slot("a1@x", "alice", silent.Port()), Slot("a2@x", "bob", second.Port())});
    CreateWindows();
    int retrievals = 0;
    main().POP3->OnRetrieveStart = [&](QObject*) {
        if (++retrievals == 1)
            StopAfter(0);
    };

    main().btnReceive->click();

    ASSERT_TRUE(stopped);
    EXPECT_TRUE(messages.shown.empty());
    const QStringList log = Log();
    const int error = static_cast<int>(log.indexOf("Error Connecting to a1@x"));
    ASSERT_GE(error, 1) << log.join("|").toStdString();
    const int listed = main().ListModel->rowCount() - 1;  // the last row is a2's
    EXPECT_LT(listed, count);
    EXPECT_EQ(log[error - 1], QString("Receiving message %1 of 300 ...").arg(listed + 1));
    EXPECT_EQ(log[error + 1], "Reason: Socket readln aborted");
    EXPECT_EQ(log[error + 2], "@@@ - a2@x - @@@");
    ASSERT_GE(listed + 1, 1);
    EXPECT_EQ(main().ListModel->index(listed, 0).data().toString(), "a2@x");
    EXPECT_TRUE(main().Idle());
    EXPECT_FALSE(main().POP3->Connected());
    ASSERT_TRUE(silent.WaitDone());
    EXPECT_EQ(silent.Received().find("QUIT"), std::string::npos);
    ASSERT_TRUE(second.WaitDone());
    EXPECT_EQ(second.Failures(), std::vector<std::string>{});
}
