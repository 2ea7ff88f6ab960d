// Open on a real desktop stack: the window asks xdg-mime for a mail viewer and hands the
// message to xdg-open, which starts a stand-in viewer registered in a private XDG data folder.
// Run on a private X display (tests/notify/desktop_session.sh), against a real Dovecot.

#include "app/main_window.h"
#include "app/message_list_model.h"
#include "app/program.h"
#include "integration/dovecot_server.h"
#include "platform/application.h"
#include "pop3/pop3_client.h"
#include "settings/accounts_file.h"
#include "support/recording_messages.h"
#include "support/temp_environment.h"

#include <QFile>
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

class OpenDesktop : public testing::Test {
protected:
    void SetUp() override
    {
        if (const QString why = DovecotServer::MissingReason(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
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
        ASSERT_TRUE(server.AddMessage("alice", DovecotServer::Sample("attachment.eml")));
        std::array<TSlotTexts, kSlotCount> rows;
        rows[0] = {"alice@localhost", "alice", "secret", "127.0.0.1", std::to_string(server.Port())};
        ASSERT_EQ(WriteAccountsFile(rows, "").Result, TWriteResult::Ok);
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

    QTemporaryDir xdg;
    test::ScopedWorkDir dir;
    test::RecordingMessages messages;
    DovecotServer server;
    TProgramWindows windows;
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
