// Many programs writing Skywren's files at once: twenty skywren-cli check processes, each
// recording its account's health in the settings store, while the window's Settings dialog
// saves the accounts file and the automatic-check choice again and again. Every writer holds
// the file's lock and reads it afresh, so nothing any of them wrote is lost.

#include "fakes/pop3_script.h"
#include "fakes/scripted_peer.h"
#include "settings/account_health.h"
#include "settings/accounts_file.h"
#include "settings/auto_check.h"
#include "settings/settings_dialog.h"
#include "support/accounts_fixture.h"
#include "support/recording_messages.h"
#include "support/temp_environment.h"

#include <QApplication>
#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace skywren::test {
namespace {

// One log-in of bob to an empty mailbox.
void ServeEmpty(ScriptedPeer& peer)
{
    Pop3Script(peer, std::nullopt).Connect(0, 0).Peer().Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
}

TEST(ConcurrentWriters, ChecksInManyProcessesAndSettingsSavesKeepEveryValue)
{
    ScopedWorkDir dir;
    RecordingMessages messages;
    constexpr int kChecks = 20;
    ScriptedPeer peer;
    for (int k = 0; k < kChecks; ++k)
        ServeEmpty(peer);
    peer.Start();

    std::vector<std::unique_ptr<QProcess>> checks;
    for (int k = 0; k < kChecks; ++k) {
        const QString file = dir.File(QString("accounts%1.dat").arg(k));
        WriteFileBytes(file, RawAccountsFile("", {{"user" + std::to_string(k) + "@x", "bob", ScramblePassword("pw"),
                                                   "127.0.0.1", peer.Port()}}));
        auto process = std::make_unique<QProcess>();
        process->start(QStringLiteral(SKYWREN_CLI_PATH), {"--accounts", file, "check", "-q", "--timeout", "60"});
        checks.push_back(std::move(process));
    }

    // The window's Settings, saved again and again while the checks run.
    int saves = 0;
    int lastChoice = 0;
    const auto running = [&] {
        for (const auto& process : checks)
            if (process->state() != QProcess::NotRunning)
                return true;
        return false;
    };
    do {
        TfrmSettings dialog;
        dialog.show();
        lastChoice = 1 + saves % 10;
        dialog.ComboAutoCheck->setCurrentIndex(lastChoice);
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        ++saves;
        QApplication::processEvents();
    } while (running() || saves < 5);

    for (auto& process : checks) {
        ASSERT_TRUE(process->state() == QProcess::NotRunning || process->waitForFinished(60000));
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
    }
    int recorded = 0;
    for (int k = 0; k < kChecks; ++k)
        if (TAccountHealthBook::Read("user" + std::to_string(k) + "@x").LastSuccess.isValid())
            ++recorded;
    EXPECT_EQ(recorded, kChecks) << "of " << kChecks << " checks' health records, " << saves << " saves";
    EXPECT_EQ(ReadAutoCheck(), lastChoice);
    EXPECT_EQ(ReadAllSlots().Status, TAccountsStatus::Ok);
    EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace skywren::test
