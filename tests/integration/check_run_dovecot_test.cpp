// The whole check run from the main window, offscreen, against a real Dovecot.

#include "app/main_window.h"
#include "app/message_list_model.h"
#include "app/program.h"
#include "app/summary_window.h"
#include "fakes/scripted_peer.h"
#include "integration/dovecot_test.h"
#include "mail/list_texts.h"
#include "platform/application.h"
#include "pop3/pop3_client.h"
#include "settings/accounts_file.h"
#include "support/recording_messages.h"
#include "support/temp_environment.h"

#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace skywren;
using skywren::test::DovecotServer;

namespace {

struct Notice {
    std::string text, title;
    int kind, timeout;
};

class CheckRunDovecot : public test::DovecotTest {
protected:
    void SetUp() override
    {
        DovecotTest::SetUp();
        if (IsSkipped())
            return;
        // The shared TApplication instance has its terminated state cleared before every test,
        // before any window is created.
        TApplication::Instance()->ClearTerminated();
        // Both users exist in every test, so a test only delivers messages and writes the accounts
        // it needs. If the start fails, the assertion ends SetUp with the server's own error text.
        ASSERT_TRUE(server.Start({{"alice", "secret"}, {"bob", "hunter2"}})) << server.Error().toStdString();
    }

    void CreateWindows()
    {
        // Windows are built only after the test has written its accounts file. Every test body
        // therefore calls WriteAccounts (or leaves the file missing) before CreateWindows.
        windows = CreateProgramWindows();
        main().POP3->TimeOut = 20000;
        // Replacing BalloonHint records each notice instead of showing it, so a test can count
        // notices across runs and read their text.
        main().BalloonHint = [this](const std::string& text, const std::string& title, int kind, int timeout) {
            notices.push_back({text, title, kind, timeout});
        };
    }

    // This is valid only after CreateWindows has filled windows.
    TfrmMain& main() { return *windows.frmMain; }

    // Reads the five displayed column texts of row i. The tests below use them as account, number,
    // sender, subject and size.
    QStringList Row(int i)
    {
        QStringList texts;
        for (int c = 0; c < 5; ++c)
            texts << main().ListModel->index(i, c).data().toString();
        return texts;
    }

    // Splitting on '\n' keeps empty lines as empty entries. That is why the blank line between two
    // accounts can be checked as log[7] == "".
    QStringList Log() { return windows.frmSummary->Memo->toPlainText().split('\n'); }

    test::RecordingMessages messages;
    TProgramWindows windows;
    std::vector<Notice> notices;
};

}  // namespace

TEST_F(CheckRunDovecot, TwoAccountsWithThreeAndNoMessages)
{
    Deliver("alice", "plain.eml");
    Deliver("alice", "encoded-words.eml");
    Deliver("alice", "folded.eml");
    WriteAccounts({Slot("alice@localhost", "alice", "secret"), Slot("bob@localhost", "bob", "hunter2")});
    CreateWindows();

    bool summaryShownDuringRun = false;
    main().POP3->OnRetrieveStart = [&](QObject*) { summaryShownDuringRun = windows.frmSummary->isVisible(); };
    main().btnReceive->click();

    // Alice's three messages are listed in delivery order, numbered 1 to 3. Bob contributes no
    // row.
    ASSERT_EQ(main().ListModel->rowCount(), 3);
    EXPECT_EQ(Row(0), (QStringList{"alice@localhost", "1", "Martha Keane <martha.keane@example.org>",
                                   "Minutes of Monday's meeting",
                                   QString::fromStdString(SizeText(DovecotServer::Sample("plain.eml").size()))}));
    // Senders and subjects as a person reads them: encoded words decoded, folded lines joined.
    EXPECT_EQ(Row(1)[1], "2");
    EXPECT_EQ(Row(1)[2], "Jürgen Müller <juergen.mueller@example.de>");
    EXPECT_EQ(Row(1)[3], "Grüße aus München – 2025 ✈");
    EXPECT_EQ(Row(2)[1], "3");
    EXPECT_EQ(Row(2)[2],
              "\"Ramirez, Alejandro (Accounts Payable Department)\" <alejandro.ramirez@accounts.example.com>");
    EXPECT_EQ(Row(2)[3],
              "Re: Quarterly report for the regional offices: the numbers for April, May and June are attached");
    // A freshly listed row starts unchecked, so a later Delete touches nothing until the user
    // ticks it.
    EXPECT_EQ(main().ListModel->index(0, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    EXPECT_TRUE(summaryShownDuringRun);
    EXPECT_FALSE(windows.frmSummary->isVisible());
    EXPECT_TRUE(main().Idle());
    // One notice covers the whole run, not one per message.
    ASSERT_EQ(notices.size(), 1u);
    // Who wrote what, decoded, each line at most 80 characters.
    EXPECT_EQ(notices[0].text, "You've got mail !\n"
                               "Martha Keane: Minutes of Monday's meeting\n"
                               "Jürgen Müller: Grüße aus München – 2025 ✈\n"
                               "Ramirez, Alejandro (Accounts Payable Department): Re: Quarterly report for the…");
    EXPECT_EQ(notices[0].title, "Skywren");
    EXPECT_EQ(notices[0].kind, 0);
    EXPECT_EQ(notices[0].timeout, 1);

    const QStringList log = Log();
    // At least 12 entries are needed because log[11] is read below. On failure, joining with "|"
    // prints the whole log on one line.
    ASSERT_GE(log.size(), 12) << log.join("|").toStdString();
    EXPECT_EQ(log[0], "@@@ - alice@localhost - @@@");
    // Only the end of the line is compared, because a time stamp comes before it.
    EXPECT_TRUE(log[1].endsWith(" Connecting to: 127.0.0.1")) << log[1].toStdString();
    // This Dovecot offers no STLS: the password goes out in plain text, and the log says so.
    EXPECT_EQ(log[2], "Warning: password sent unencrypted to 127.0.0.1");
    EXPECT_EQ(log[3], "Receiving message 1 of 3 ...");
    // Alice's block is: header, connect line, warning, one line per message (log[3] to log[5]),
    // the Finished line, then a blank line. Bob's block starts at log[8]; with connect and warning
    // at 9 and 10, his "No Messages." lands at 11.
    EXPECT_EQ(log[5], "Receiving message 3 of 3 ...");
    EXPECT_TRUE(log[6].endsWith(" Finished."));
    EXPECT_EQ(log[7], "");
    EXPECT_EQ(log[8], "@@@ - bob@localhost - @@@");
    EXPECT_EQ(log[11], "No Messages.");

    // The same messages again: no notice. A fourth one: the notice again.
    main().btnReceive->click();
    // A second run over unchanged mailboxes lists the same three rows and raises no notice. A
    // notice is only given when a run finds something not seen before.
    EXPECT_EQ(main().ListModel->rowCount(), 3);
    EXPECT_EQ(notices.size(), 1u);
    Deliver("bob", "attachment.eml");
    main().btnReceive->click();
    EXPECT_EQ(main().ListModel->rowCount(), 4);
    // Bob's message is appended after alice's rows and numbered 1, because numbers count within
    // each account.
    EXPECT_EQ(Row(3)[0], "bob@localhost");
    EXPECT_EQ(Row(3)[1], "1");
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1].text, "You've got mail !\nOliver Grant: Invoice figures attached");  // only the new one
    // None of the three runs brought up a message box.
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(CheckRunDovecot, LowerCaseFieldNamesAreListed)
{
    // The header field names of this sample are in lower case. The sender and subject must still
    // reach columns 2 and 3.
    Deliver("alice", "lowercase-subject.eml");
    WriteAccounts({Slot("alice@localhost", "alice", "secret")});
    CreateWindows();
    main().btnReceive->click();
    ASSERT_EQ(main().ListModel->rowCount(), 1);
    EXPECT_EQ(Row(0)[2], "cron daemon <root@build01.example.com>");
    EXPECT_EQ(Row(0)[3], "nightly build finished");
}

TEST_F(CheckRunDovecot, FailingAccountsAreLoggedAndTheRunGoesOn)
{
    Deliver("alice", "plain.eml");
    Deliver("bob", "plain.eml");
    // The three accounts are: a wrong password, a host under the reserved .invalid domain (it
    // never resolves), and a working account. The run must reach the last one despite the first
    // two.
    WriteAccounts({Slot("wrong@localhost", "alice", "not-the-password"),
                   Slot("nohost@localhost", "alice", "secret", "no-such-host.invalid"),
                   Slot("bob@localhost", "bob", "hunter2")});
    CreateWindows();
    main().btnReceive->click();

    ASSERT_EQ(main().ListModel->rowCount(), 1);
    EXPECT_EQ(Row(0)[0], "bob@localhost");
    const QStringList log = Log();
    // indexOf returns -1 when a header is absent. The assertions below stop the test before that
    // value is used as an offset.
    const int wrong = static_cast<int>(log.indexOf("@@@ - wrong@localhost - @@@"));
    const int nohost = static_cast<int>(log.indexOf("@@@ - nohost@localhost - @@@"));
    ASSERT_GE(wrong, 0);
    ASSERT_GT(nohost, wrong);
    // Two lines (connect and plain-text warning) sit between the header and the authentication
    // failure, as in the first test.
    EXPECT_EQ(log[wrong + 3], "Authentification failed, Check you password.");
    EXPECT_EQ(log[wrong + 4], "Error Connecting to wrong@localhost");
    // The server's own refusal.
    EXPECT_TRUE(log[wrong + 5].startsWith("Reason: -ERR ")) << log[wrong + 5].toStdString();
    // For the unresolvable host, the failure comes directly after the connect line, since no
    // password was sent and no warning was written.
    EXPECT_TRUE(log[nohost + 2].endsWith(" Invalid Host.")) << log[nohost + 2].toStdString();
    EXPECT_EQ(log[nohost + 3], "Error Connecting to nohost@localhost");
    EXPECT_EQ(log[nohost + 4], "Reason: Null Remote Address");
    // A failed account is followed by no blank line: the next account's header comes straight
    // after its Reason line.
    EXPECT_EQ(log[nohost + 5], "@@@ - bob@localhost - @@@");
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(main().Idle());
    // Only bob's message was found, which gives exactly one notice.
    EXPECT_EQ(notices.size(), 1u);
}

TEST_F(CheckRunDovecot, TenAccountsAreAllChecked)
{
    Deliver("alice", "plain.eml");
    std::vector<TSlotTexts> accounts;
    for (int i = 1; i <= 10; ++i)
        accounts.push_back(Slot(std::string("a").append(std::to_string(i)).append("@localhost"), "alice", "secret"));
    WriteAccounts(accounts);
    CreateWindows();
    main().btnReceive->click();
    EXPECT_EQ(main().ListModel->rowCount(), 10);
    // "a10" is the tenth row (index 9), not the second. Rows follow the order of the accounts
    // file, not string order, where "a10" would sort before "a2".
    EXPECT_EQ(Row(9)[0], "a10@localhost");
    EXPECT_TRUE(Log().contains("@@@ - a10@localhost - @@@"));
}

TEST_F(CheckRunDovecot, AMissingOrDamagedAccountsFileIsReportedAndNothingIsListed)
{
    CreateWindows();
    main().btnReceive->click();
    // With no accounts file at all, the run shows exactly one message and lists nothing.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], "Error reading from file.\r\nConfigure your mail account(s).\r\n\r\nSkywren keeps the "
                                 "accounts in " +
                                     AccountsFileName().toStdString() +
                                     ", a binary file: enter them under Settings or with \"skywren-cli accounts "
                                     "add\", not in an editor.");
    EXPECT_TRUE(main().Idle());
    EXPECT_TRUE(main().btnSettings->isEnabled());

    QFile file(kAccountsFileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A file of 1600 zero bytes takes the other path: the file is read but rejected as corrupted.
    file.write(QByteArray(1600, '\0'));
    file.close();
    main().btnReceive->click();
    EXPECT_TRUE(QString::fromStdString(messages.shown.back()).startsWith("File corrupted\r\n\r\nSkywren keeps"));
    EXPECT_EQ(main().ListModel->rowCount(), 0);
    EXPECT_TRUE(main().Idle());
    // Neither failed run raised a notice.
    EXPECT_TRUE(notices.empty());
}

TEST_F(CheckRunDovecot, ATimerTickDuringARunStartsNoSecondRun)
{
    Deliver("alice", "plain.eml");
    Deliver("alice", "folded.eml");
    WriteAccounts({Slot("alice@localhost", "alice", "secret")});
    CreateWindows();
    int runsStarted = 0;
    int ticksDuringRun = 0;
    // OnRetrieveStart fires for each of the two messages. The ticksDuringRun guard makes only the
    // first one inject a timer tick.
    main().POP3->OnRetrieveStart = [&](QObject*) {
        if (ticksDuringRun == 0) {
            ++ticksDuringRun;
            main().CheckTimerTimer();  // a tick arrives while the run waits for the server
        }
    };
    // With a single account there is one connect per run, so runsStarted counts runs.
    main().POP3->OnConnect = [&](QObject*) { ++runsStarted; };
    main().btnReceive->click();
    EXPECT_EQ(runsStarted, 1);
    EXPECT_EQ(main().ListModel->rowCount(), 2);
    EXPECT_FALSE(Log().contains("Refreshing mail list."));

    // A tick while idle runs the check without showing the summary window.
    main().CheckTimerTimer();
    EXPECT_EQ(runsStarted, 2);
    EXPECT_TRUE(Log().contains("Refreshing mail list."));
    EXPECT_FALSE(windows.frmSummary->isVisible());
    EXPECT_TRUE(main().Idle());
}

TEST_F(CheckRunDovecot, AServerOnIPv6IsListedAndItsMessagesDeleted)
{
    if (!test::HasIPv6Loopback())
        GTEST_SKIP() << "this machine has no IPv6 loopback";
    server.Stop();
    ASSERT_TRUE(server.StartOnIPv6({{"alice", "secret"}, {"bob", "hunter2"}})) << server.Error().toStdString();
    ASSERT_EQ(server.ListenAddress(), "::1");
    Deliver("alice", "plain.eml");
    Deliver("alice", "folded.eml");
    Deliver("bob", "encoded-words.eml");
    // The address as written in a URL and bare: both reach the server; 127.0.0.1 does not.
    WriteAccounts({Slot("alice@localhost", "alice", "secret", "[::1]"), Slot("bob@localhost", "bob", "hunter2", "::1"),
                   Slot("carol@localhost", "alice", "secret", "127.0.0.1")});
    CreateWindows();
    main().btnReceive->click();

    // Three rows: alice's two messages and bob's one; carol adds nothing.
    ASSERT_EQ(main().ListModel->rowCount(), 3);
    EXPECT_EQ(Row(0)[0], "alice@localhost");
    EXPECT_EQ(Row(0)[3], "Minutes of Monday's meeting");
    EXPECT_EQ(Row(1)[0], "alice@localhost");
    EXPECT_EQ(Row(2)[0], "bob@localhost");
    EXPECT_EQ(Row(2)[3], "Grüße aus München – 2025 ✈");
    const QStringList log = Log();
    EXPECT_TRUE(log.contains("Error Connecting to carol@localhost")) << log.join("|").toStdString();
    EXPECT_FALSE(log.contains("Error Connecting to alice@localhost")) << log.join("|").toStdString();
    EXPECT_FALSE(log.contains("Error Connecting to bob@localhost")) << log.join("|").toStdString();

    // Delete goes over IPv6 as well, and the refresh lists what is left.
    main().ListModel->setData(main().ListModel->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    messages.yesNoAnswers.push_back(true);
    main().btnDelete->click();
    // front() is evaluated only when the expectation fails, which is exactly when shown is not
    // empty.
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front();
    EXPECT_EQ(server.MessageCount("alice"), 1);
    ASSERT_EQ(main().ListModel->rowCount(), 2);
    EXPECT_EQ(Row(0)[0], "alice@localhost");
    // After the refresh, alice's remaining message is renumbered from 2 to 1.
    EXPECT_EQ(Row(0)[1], "1");
    EXPECT_TRUE(main().Idle());
}
