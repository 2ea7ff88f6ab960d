// Open on a real desktop stack: the window asks xdg-mime for a mail viewer and hands the
// message to xdg-open, which starts a stand-in viewer registered in a private XDG data folder;
// where the desktop portal is on the session bus (a stand-in here), the message goes to it as
// an open file descriptor instead. Run on a private X display with a session bus of its own
// (tests/notify/desktop_session.sh), against a real Dovecot.

#include "app/main_window.h"
#include "app/message_list_model.h"
#include "app/program.h"
#include "integration/dovecot_test.h"
#include "mail/mail_notice.h"
#include "platform/application.h"
#include "pop3/pop3_client.h"
#include "settings/accounts_file.h"
#include "support/recording_messages.h"
#include "support/temp_environment.h"

#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace skywren;
using skywren::test::DovecotServer;

namespace {

class OpenDesktop : public test::DovecotTest {
protected:
    void SetUp() override
    {
        DovecotTest::SetUp();
        if (IsSkipped())
            return;
        for (const char* tool : {"xdg-mime", "xdg-open"}) {
            if (QStandardPaths::findExecutable(tool).isEmpty())
                GTEST_SKIP() << tool << " is not installed";
        }
        TApplication::Instance()->ClearTerminated();
        // Only this folder's applications exist; no desktop environment is named, so xdg-open
        // goes by the MIME defaults.
        qputenv("XDG_DATA_HOME", QFile::encodeName(xdg.filePath("data")));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(xdg.filePath("data")));
        qunsetenv("XDG_CURRENT_DESKTOP");
        qunsetenv("DESKTOP_SESSION");
        ASSERT_TRUE(QDir().mkpath(xdg.filePath("data/applications")));
        ASSERT_TRUE(server.Start({{"alice", "secret"}})) << server.Error().toStdString();
        ASSERT_NO_FATAL_FAILURE(Deliver("alice", "attachment.eml"));
        ASSERT_NO_FATAL_FAILURE(WriteAccounts({Slot("alice@localhost", "alice", "secret")}));
    }

    // A viewer that copies what it is given next to it, registered as the default for mail.
    void InstallViewer()
    {
        const QString script = xdg.filePath("viewer.sh");
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\ncp \"$1\" \"" + QFile::encodeName(xdg.filePath("opened.eml")) + ".part\" && mv \"" +
                   QFile::encodeName(xdg.filePath("opened.eml")) + ".part\" \"" +
                   QFile::encodeName(xdg.filePath("opened.eml")) + "\"\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile entry(xdg.filePath("data/applications/skywren-test-viewer.desktop"));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Stand-in viewer\nExec=" + QFile::encodeName(script) +
                    " %f\nMimeType=message/rfc822;\n");
        entry.close();
        ASSERT_EQ(QProcess::execute("xdg-mime", {"default", "skywren-test-viewer.desktop", "message/rfc822"}), 0);
    }

    void Start()
    {
        windows = CreateProgramWindows();
        main().POP3->TimeOut = 20000;
        main().BalloonHint = [](const std::string&, const std::string&, int, int) {};
        main().btnReceive->click();
        ASSERT_EQ(main().ListModel->rowCount(), 1);
        main().ListView->setCurrentIndex(main().ListModel->index(0, 0));
    }
    // Open as the list's menu offers it, once the desktop has answered.
    bool OpenOffered()
    {
        return QTest::qWaitFor(
            [this] {
                main().popupmenuPopup();
                return main().mnuOpen->isVisible() && main().mnuOpen->isEnabled();
            },
            5000);
    }
    TfrmMain& main() { return *windows.frmMain; }

    // The stand-in portal, answering `response` to every OpenFile; false when it cannot run.
    bool StartPortal(int response)
    {
        const QString python = QFileInfo::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
        portal.start(python, {QStringLiteral(SKYWREN_TESTS_DIR "/integration/desktop_portal.py"),
                              xdg.filePath("portal.eml"), QString::number(response)});
        if (!portal.waitForStarted(10000) || !portal.waitForReadyRead(10000))
            return false;
        return portal.readLine().trimmed() == "ready";
    }
    ~OpenDesktop() override
    {
        portal.kill();
        portal.waitForFinished();
    }

    QTemporaryDir xdg;
    test::RecordingMessages messages;
    TProgramWindows windows;
    QProcess portal;
};

}  // namespace

TEST_F(OpenDesktop, TheDefaultMailViewerReceivesTheMessageByteForByte)
{
    InstallViewer();
    Start();
    ASSERT_TRUE(OpenOffered());
    main().mnuOpen->trigger();
    QFile opened(xdg.filePath("opened.eml"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.exists(); }, 10000)) << "the viewer was not started";
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    EXPECT_EQ(opened.readAll(), DovecotServer::Sample("attachment.eml"));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(OpenDesktop, WithoutAMailViewerOpenStaysGreyed)
{
    Start();
    EXPECT_FALSE(OpenOffered());
    main().popupmenuPopup();
    EXPECT_TRUE(main().mnuOpen->isVisible());
    EXPECT_FALSE(main().mnuOpen->isEnabled());
}

// A mail program installed while Skywren runs is offered the next time the menu opens.
TEST_F(OpenDesktop, AViewerInstalledLaterIsFoundWhenTheMenuOpens)
{
    Start();
    EXPECT_FALSE(OpenOffered());
    EXPECT_FALSE(main().mnuOpen->toolTip().isEmpty());
    InstallViewer();
    ASSERT_TRUE(OpenOffered());
    main().mnuOpen->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(xdg.filePath("opened.eml")); }, 10000));
}

// With the portal on the bus the message goes to it as an open descriptor: a viewer in a
// sandbox with a /tmp of its own reads the same bytes. No viewer is registered, so xdg-open
// could not have opened it.
TEST_F(OpenDesktop, ThePortalReadsTheMessageThroughADescriptor)
{
    if (!StartPortal(0))
        GTEST_SKIP() << "the stand-in portal cannot run: " << portal.readAll().toStdString();
    Start();
    ASSERT_TRUE(OpenOffered());  // the portal lets the user choose a program
    main().mnuOpen->trigger();
    QFile received(xdg.filePath("portal.eml"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.exists(); }, 15000)) << "the portal was not asked";
    ASSERT_TRUE(received.open(QIODevice::ReadOnly));
    EXPECT_EQ(received.readAll(), DovecotServer::Sample("attachment.eml"));
    QByteArray said;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            said += portal.readAllStandardOutput();
            return said.contains("opened ");
        },
        5000))
        << said.toStdString();
    QTest::qWait(500);  // the portal's answer (opened) arrives and says nothing
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(QFile::exists(xdg.filePath("opened.eml")));
}

TEST_F(OpenDesktop, APortalThatCannotOpenTheMessageIsReported)
{
    if (!StartPortal(2))
        GTEST_SKIP() << "the stand-in portal cannot run: " << portal.readAll().toStdString();
    Start();
    ASSERT_TRUE(OpenOffered());
    main().mnuOpen->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !messages.shown.empty(); }, 15000));
    EXPECT_EQ(messages.shown, std::vector<std::string>{"Error opening message file."});
}

// Open on the notice of new mail: the window comes up and the message the notice named opens.
TEST_F(OpenDesktop, OpenOnTheNoticeOpensTheMessageItNamed)
{
    InstallViewer();
    Start();
    ASSERT_TRUE(OpenOffered());
    main().ListView->clearSelection();
    main().hide();
    ASSERT_EQ(main().Rows().size(), 1u);
    main().NoticeAction("open", NoticeKey(main().Rows()[0]));
    EXPECT_TRUE(main().isVisible());
    QFile opened(xdg.filePath("opened.eml"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.exists(); }, 10000)) << "the viewer was not started";
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    EXPECT_EQ(opened.readAll(), DovecotServer::Sample("attachment.eml"));
    EXPECT_TRUE(messages.shown.empty());

    // A message the list no longer holds: only the window.
    opened.close();
    QFile::remove(opened.fileName());
    main().NoticeAction("open", "gone@x\nuid nothing");
    QTest::qWait(500);
    EXPECT_FALSE(opened.exists());
}
