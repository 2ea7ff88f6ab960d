// Delete and Open from the main window against scripted servers, for what a real server
// rarely does: a deletion it refuses, a message whose parts cannot be found. Also which files
// Open leaves in the private folder.

#include "app/main_window.h"
#include "app/message_list_model.h"
#include "app/program.h"
#include "app/summary_window.h"
#include "app_fixture.h"
#include "fakes/pop3_script.h"
#include "fakes/scripted_peer.h"
#include "pop3/pop3_client.h"
#include "settings/accounts_file.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>

#include <unistd.h>

using namespace skywren;
using test::Pop3Script;
using test::ScriptedPeer;

namespace {

std::string Message(int n)
{
    return "From: Ann <ann@x>\r\nSubject: message " + std::to_string(n) + "\r\n";
}

// Delete's and Open's log-in: greeting, log-in, STAT and the unique ids "uid-1" ... of count
// messages.
ScriptedPeer& LogIn(ScriptedPeer& peer, int count)
{
    return Pop3Script(peer).Connect(count, 900).Uidl(test::NumberedIds(count)).Peer();
}

// The check of count messages, then the next connection is awaited.
void ScriptCheck(ScriptedPeer& peer, int count)
{
    Pop3Script(peer).CheckConnect(count, 900).Uidl(test::NumberedIds(count));
    for (int n = 1; n <= count; ++n) {
        const std::string number = std::to_string(n);
        peer.Expect("TOP " + number + " 0\r\n").Reply("+OK\r\n" + Message(n) + "\r\n.\r\n");
        peer.Expect("LIST " + number + "\r\n").Reply("+OK " + number + " 300\r\n");
    }
    peer.Expect("QUIT\r\n").Reply("+OK\r\n").Accept();
}

class MessageActionsWindow : public test::AppTest {
protected:
    MessageActionsWindow()
    {
        oldTmpdir_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    }
    ~MessageActionsWindow() override
    {
        if (oldTmpdir_.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTmpdir_);
    }

    void Start()
    {
        peer.Start();
        std::array<TSlotTexts, kSlotCount> rows;
        rows[0] = {"me@x", "bob", "pw", "127.0.0.1", std::to_string(peer.Port())};
        ASSERT_EQ(WriteAccountsFile(rows, "").Result, TWriteResult::Ok);
        windows = CreateProgramWindows();
        main().POP3->TimeOut = 10000;
        main().BalloonHint = [](const std::string&, const std::string&, int, int) {};
        main().btnReceive->click();
    }
    TfrmMain& main() { return *windows.frmMain; }
    // The list's row of message n (its subject), or an invalid index.
    QModelIndex Row(int n)
    {
        TMessageListModel& list = *main().ListModel;
        for (int i = 0; i < list.rowCount(); ++i)
            if (list.index(i, 3).data().toString() == QString("message %1").arg(n))
                return list.index(i, 0);
        return {};
    }
    void Check(int n) { main().ListModel->setData(Row(n), Qt::Checked, Qt::CheckStateRole); }
    void Open(int n)
    {
        main().ListView->setCurrentIndex(Row(n));
        main().popupmenuPopup();
        main().mnuOpen->trigger();
    }
    QStringList Log() { return windows.frmSummary->Memo->toPlainText().split('\n'); }
    QString PrivateFolder() const { return tmp.filePath(QString("skywren-%1").arg(::geteuid())); }
    QStringList PrivateFiles() const
    {
        QStringList files = QDir(PrivateFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        files.sort();
        return files;
    }

    QTemporaryDir tmp;
    ScriptedPeer peer;  // outlives the windows
    TProgramWindows windows;

private:
    QByteArray oldTmpdir_;
};

}  // namespace

// Any answer but "+OK" to DELE is a refusal: the error box names the message, the commands
// are usable again, and the conversation ends without QUIT, so the server deletes nothing of
// it (the one accepted before included); the list is not rebuilt.
TEST_F(MessageActionsWindow, ARefusedDeleShowsAnErrorAndDeletesNothingOfThatConversation)
{
    ScriptCheck(peer, 2);
    LogIn(peer, 2).Expect("DELE 1\r\n").Reply("+OK\r\n").Expect("DELE 2\r\n").Reply("-ERR\r\n").ReadUntilClosed();
    Start();
    ASSERT_EQ(main().ListModel->rowCount(), 2);
    Check(1);
    Check(2);
    messages.yesNoAnswers = {true};

    main().btnDelete->click();

    EXPECT_EQ(messages.shown, std::vector<std::string>{"Message 2 of me@x could not be deleted: -ERR"});
    EXPECT_TRUE(main().Idle());
    EXPECT_TRUE(main().btnReceive->isEnabled());
    EXPECT_TRUE(main().btnDelete->isEnabled());
    EXPECT_FALSE(main().POP3->Connected());
    EXPECT_EQ(main().ListModel->rowCount(), 2);
    EXPECT_FALSE(Log().contains("Refreshing..."));
    ASSERT_TRUE(peer.WaitDone());
    EXPECT_EQ(peer.Failures(), std::vector<std::string>{});
    const std::string sent = peer.Received();
    EXPECT_EQ(sent.substr(sent.rfind("UIDL")), "UIDL\r\nDELE 1\r\nDELE 2\r\n");  // no QUIT after them
}

// A message whose attachments cannot be extracted opens all the same, with one log line and
// no error box. Each Open leaves only its own files in the private folder, and the last
// Open's go with the program.
TEST_F(MessageActionsWindow, EveryMessageOpensAndOnlyTheLastOpensFilesStay)
{
    const std::string withAttachment = Message(1) +
                                       "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\ntext\r\n--b\r\n"
                                       "Content-Disposition: attachment; filename=\"a.txt\"\r\n\r\nfile\r\n--b--\r\n";
    const std::string broken = Message(2) + "Content-Type: multipart/mixed; boundary=gone\r\n\r\nonly text\r\n";
    ScriptCheck(peer, 2);
    LogIn(peer, 2).Expect("RETR 1\r\n").Reply("+OK\r\n" + withAttachment + ".\r\n");
    peer.Expect("QUIT\r\n").Reply("+OK\r\n").Accept();
    LogIn(peer, 2).Expect("RETR 2\r\n").Reply("+OK\r\n" + broken + ".\r\n");
    peer.Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
    Start();

    Open(1);
    EXPECT_EQ(PrivateFiles(), (QStringList{"a.txt", "tmpmsg.eml"}));
    Open(2);

    EXPECT_TRUE(messages.shown.empty());
    ASSERT_EQ(openedUrls.size(), 2u);
    EXPECT_EQ(openedUrls[1].toLocalFile(), PrivateFolder() + "/tmpmsg.eml");
    QFile mailFile(PrivateFolder() + "/tmpmsg.eml");
    ASSERT_TRUE(mailFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(mailFile.readAll().toStdString(), broken);
    EXPECT_EQ(PrivateFiles(), QStringList{"tmpmsg.eml"});
    const QStringList log = Log();
    EXPECT_EQ(log.filter("attachments could not be extracted").size(), 1) << log.join("|").toStdString();
    EXPECT_TRUE(
        log.contains("attachments could not be extracted: no line of the message is the boundary its header names"));
    EXPECT_TRUE(main().Idle());
    ASSERT_TRUE(peer.WaitDone());
    EXPECT_EQ(peer.Failures(), std::vector<std::string>{});

    windows = {};  // the program ends
    EXPECT_EQ(PrivateFiles(), QStringList{});
}
