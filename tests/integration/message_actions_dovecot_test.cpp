// Delete and Open from the main window, offscreen, against a real Dovecot: the confirmation,
// one conversation per account, the rebuilt list, and messages found again after the mailbox
// was renumbered behind the list's back.

#include "app/main_window.h"
#include "app/message_list_model.h"
#include "app/program.h"
#include "app/summary_window.h"
#include "integration/dovecot_test.h"
#include "platform/application.h"
#include "platform/desktop.h"
#include "pop3/pop3_client.h"
#include "settings/accounts_file.h"
#include "support/recording_messages.h"
#include "support/temp_environment.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace skywren;
using skywren::test::DovecotServer;

namespace {

// Runs Delete and Open against one Dovecot that holds alice and bob; each test fills the
// mailboxes, writes the accounts file, lists through Start and then drives the window, while
// `messages` records every question and notice the window shows.
class MessageActionsDovecot : public test::DovecotTest {
protected:
    void SetUp() override
    {
        DovecotTest::SetUp();
        // When the base fixture skipped the test, nothing may touch the application, the desktop
        // or the server.
        if (IsSkipped())
            return;
        TApplication::Instance()->ClearTerminated();
        // Open is offered whatever mail viewer this machine has, so the tests do not depend on the
        // desktop.
        Desktop().HasDefaultApplication = [](const QString&) { return true; };
        ASSERT_TRUE(server.Start({{"alice", "secret"}, {"bob", "hunter2"}})) << server.Error().toStdString();
    }
    void TearDown() override { ResetDesktop(); }

    // Passing false rewrites the file with alice only, which the test of a vanished account uses
    // after the list was built.
    void WriteAliceAndBob(bool withBob = true)
    {
        std::vector<TSlotTexts> accounts = {Slot("alice@localhost", "alice", "secret")};
        if (withBob)
            accounts.push_back(Slot("bob@localhost", "bob", "hunter2"));
        WriteAccounts(accounts);
    }
    // The Receive click runs a full check, so the list is filled before any test looks at it; the
    // no-op BalloonHint keeps a new-mail notice from being shown.
    void Start()
    {
        windows = CreateProgramWindows();
        main().POP3->TimeOut = 20000;
        main().BalloonHint = [](const std::string&, const std::string&, int, int) {};
        main().btnReceive->click();
    }
    TfrmMain& main() { return *windows.frmMain; }
    // Sets the row's check box through the model, as a click on it would.
    void Check(int row) { main().ListModel->setData(main().ListModel->index(row, 0), Qt::Checked, Qt::CheckStateRole); }
    // Each row reads as column 0 and column 3 joined by "|"; the tests expect "alice@localhost|…",
    // so column 0 holds the account's address.
    QStringList Subjects()
    {
        QStringList subjects;
        for (int i = 0; i < main().ListModel->rowCount(); ++i)
            subjects << main().ListModel->index(i, 0).data().toString() + "|" +
                            main().ListModel->index(i, 3).data().toString();
        return subjects;
    }
    QStringList Log() { return windows.frmSummary->Memo->toPlainText().split('\n'); }

    test::RecordingMessages messages;
    TProgramWindows windows;
};

}  // namespace

// Five rows, four of alice and one of bob; checking rows 0, 2, 3 and 4 leaves row 1, so two
// log-ins, four deletions and one refresh are expected.
TEST_F(MessageActionsDovecot, ThreeOfOneAccountAndOneOfAnotherInOneConversationEach)
{
    for (const char* sample : {"plain.eml", "encoded-words.eml", "folded.eml", "attachment.eml"})
        Deliver("alice", sample);
    Deliver("bob", "plain.eml");
    WriteAliceAndBob();
    Start();
    ASSERT_EQ(main().ListModel->rowCount(), 5);
    const QString kept = main().ListModel->index(1, 3).data().toString();
    for (int row : {0, 2, 3, 4})
        Check(row);
    // One Yes answers the single confirmation the four deletions need.
    messages.yesNoAnswers = {true};

    main().btnDelete->click();

    EXPECT_EQ(messages.questions, std::vector<std::string>{"4 message(s) selected.\r\nConfirm deletion ?"});
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(server.MessageCount("alice"), 1);
    EXPECT_EQ(server.MessageCount("bob"), 0);
    EXPECT_EQ(Subjects(), QStringList{"alice@localhost|" + kept});
    EXPECT_TRUE(main().Idle());
    const QStringList log = Log();
    EXPECT_EQ(log.filter("Connecting to server: ").size(), 2) << log.join("|").toStdString();
    EXPECT_EQ(log.filter("Deleting message ").size(), 4);
    EXPECT_TRUE(log.contains("Refreshing..."));
}

TEST_F(MessageActionsDovecot, NothingCheckedAndTheAnswerNoLeaveEverything)
{
    Deliver("alice", "plain.eml");
    Deliver("alice", "folded.eml");
    WriteAliceAndBob();
    Start();

    // With no row checked, the notice comes and nothing connects: the log's last line is still the
    // one the receive left.
    main().btnDelete->click();
    EXPECT_EQ(messages.shown, std::vector<std::string>{"No message selected."});
    EXPECT_TRUE(Log().last().endsWith(" Connecting...")) << Log().join("|").toStdString();

    Check(0);
    Check(1);
    main().btnDelete->click();  // the empty answer queue says No
    EXPECT_EQ(messages.questions.size(), 1u);
    // The No leaves the server, the rows and their check marks as they were.
    EXPECT_EQ(server.MessageCount("alice"), 2);
    EXPECT_EQ(main().ListModel->rowCount(), 2);
    EXPECT_EQ(main().ListModel->index(1, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    EXPECT_TRUE(main().Idle());
}

// Bob's account leaves the file after listing: alice's row is still deleted, then bob's row stops
// the run with the error, and the list is not rebuilt.
TEST_F(MessageActionsDovecot, ARowWhoseAccountLeftTheFileStopsThereWithoutARefresh)
{
    Deliver("alice", "plain.eml");
    Deliver("bob", "plain.eml");
    WriteAliceAndBob();
    Start();
    Check(0);
    Check(1);
    WriteAliceAndBob(false);
    messages.yesNoAnswers = {true};

    main().btnDelete->click();

    EXPECT_EQ(messages.shown, std::vector<std::string>{"Error getting account informations from file."});
    EXPECT_EQ(server.MessageCount("alice"), 0);
    EXPECT_EQ(server.MessageCount("bob"), 1);
    EXPECT_EQ(main().ListModel->rowCount(), 2);  // not rebuilt
    EXPECT_TRUE(main().Idle());
}

// Three messages listed as 1, 2 and 3; once another client deletes number 1, the checked second
// row is message 1 on the server, and the log's "Deleting message 1" shows it was found again
// rather than taken by its old number.
TEST_F(MessageActionsDovecot, AfterRenumberingExactlyTheListedMessageIsDeleted)
{
    for (const char* sample : {"plain.eml", "encoded-words.eml", "folded.eml"})
        Deliver("alice", sample);
    WriteAliceAndBob();
    Start();
    const QString second = main().ListModel->index(1, 3).data().toString();
    const QString third = main().ListModel->index(2, 3).data().toString();

    // Another client deletes message 1: the listed second message is now number 1.
    TNMPOP3 other;
    LogInElsewhere(other, "alice", "secret");
    other.DeleteMessage(1);
    other.Disconnect();

    Check(1);
    messages.yesNoAnswers = {true};
    main().btnDelete->click();

    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(Subjects(), QStringList{"alice@localhost|" + third});
    EXPECT_TRUE(Log().contains("Deleting message 1 from account: alice@localhost"));
    EXPECT_NE(second, third);
}

TEST_F(MessageActionsDovecot, OpenHandsOverTheMessageByteForByteAndTheNextOpenReplacesIt)
{
    Deliver("alice", "plain.eml");
    Deliver("alice", "attachment.eml");
    WriteAliceAndBob();
    std::vector<QByteArray> handed;
    std::vector<QString> paths;
    // Records each path handed over and reads its bytes at once, before the next Open can
    // overwrite the file.
    Desktop().OpenUrl = [&](const QUrl& url) {
        paths.push_back(url.toLocalFile());
        QFile file(url.toLocalFile());
        handed.push_back(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        return true;
    };
    Start();

    // Each round selects the row, lets the menu update its entries, then triggers Open.
    for (int row : {0, 1}) {
        main().ListView->setCurrentIndex(main().ListModel->index(row, 0));
        main().popupmenuPopup();
        main().mnuOpen->trigger();
    }

    EXPECT_TRUE(messages.shown.empty());
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[0], DovecotServer::Sample("plain.eml"));
    EXPECT_EQ(handed[1], DovecotServer::Sample("attachment.eml"));
    EXPECT_TRUE(paths[0].endsWith("/tmpmsg.eml"));
    EXPECT_EQ(paths[0], paths[1]);
    EXPECT_FALSE(windows.frmSummary->isVisible());
    EXPECT_TRUE(main().Idle());
    EXPECT_TRUE(Log().contains("Opening Mail message..."));

    // The desktop cannot show it.
    Desktop().OpenUrl = [](const QUrl&) { return false; };
    // The current row is still the last one selected; the refused hand-over must end in the error
    // notice.
    main().popupmenuPopup();
    main().mnuOpen->trigger();
    EXPECT_EQ(messages.shown, std::vector<std::string>{"Error opening message file."});
}

TEST_F(MessageActionsDovecot, OpenShowsTheShareOfALargeMessageAsItArrivesInOneLine)
{
    QByteArray big = "From: Big <big@example.org>\r\nSubject: Scans\r\n\r\n";
    const QByteArray line = QByteArray(76, 'Q') + "\r\n";
    // Lines of 78 bytes are added until the message is at least 3 MiB (3,145,728 bytes), about
    // 40,300 lines, so the download runs through many progress steps.
    while (big.size() < 3 * 1024 * 1024)
        big += line;
    ASSERT_TRUE(server.AddMessage("alice", big));
    WriteAliceAndBob(false);
    Desktop().OpenUrl = [](const QUrl&) { return true; };
    Start();
    ASSERT_EQ(main().ListModel->rowCount(), 1);

    // Every state of the log's last line while Open runs.
    QStringList lastLines;
    // Keeps each new state of the last line once, dropping repeats that text changes elsewhere
    // cause.
    QObject::connect(windows.frmSummary->Memo, &QPlainTextEdit::textChanged, [&] {
        const QString last = windows.frmSummary->Memo->document()->lastBlock().text();
        if (lastLines.isEmpty() || lastLines.back() != last)
            lastLines << last;
    });
    main().ListView->setCurrentIndex(main().ListModel->index(0, 0));
    main().popupmenuPopup();
    main().mnuOpen->trigger();
    EXPECT_TRUE(messages.shown.empty());

    QStringList progress = lastLines.filter(QRegularExpression("^Receiving message \\.\\.\\. \\d+%$"));
    // At least 50 distinct steps must be seen, and at most 101, one per whole percent from 0 to
    // 100.
    ASSERT_GE(progress.size(), 50) << lastLines.join("|").toStdString();
    EXPECT_LE(progress.size(), 101);
    int before = -1;
    for (const QString& text : progress) {
        // Words 0 to 3 of "Receiving message ... 42%" end in "42%"; dropping the sign gives 42,
        // which must rise at each step.
        const int percent = text.section(' ', 3, 3).chopped(1).toInt();
        EXPECT_GT(percent, before) << text.toStdString();
        before = percent;
    }
    EXPECT_EQ(progress.back(), "Receiving message ... 100%");
    // In the log it is one line, in the place of "Receiving message ...".
    const QStringList log = Log();
    const int at = log.indexOf("Receiving message ... 100%");
    ASSERT_GE(at, 0) << log.join("|").toStdString();
    EXPECT_EQ(log.value(at + 1), "Opening Mail message...");
    EXPECT_FALSE(log.contains("Receiving message ..."));
    // Exactly one progress line is left, so each update replaced the line rather than adding one.
    EXPECT_EQ(log.filter(QRegularExpression("^Receiving message \\.\\.\\. \\d+%$")).size(), 1);
}
