// Checks after sleep and after the network's return: a fake logind on a private system bus
// (a dbus-daemon this test starts) sends PrepareForSleep(true), then (false).

#include "app/main_window.h"
#include "app/wake_watcher.h"
#include "app_fixture.h"
#include "fakes/pop3_script.h"
#include "fakes/scripted_peer.h"
#include "pop3/pop3_client.h"
#include "settings/account_health.h"
#include "settings/accounts_file.h"
#include "settings/auto_check.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

using namespace skywren;
using test::Pop3Script;
using test::ScriptedPeer;

namespace {

// The private bus and the fake logind on it, for the whole test program: the system bus
// connection is made once per process, at its first use.
class FakeLogind {
public:
    static FakeLogind& Instance()
    {
        static FakeLogind logind;
        return logind;
    }

    bool Ready() const { return ready_; }

    void PrepareForSleep(bool sleeping)
    {
        QDBusMessage signal =
            QDBusMessage::createSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
        signal << sleeping;
        QDBusConnection(kName).send(signal);
    }

private:
    static constexpr const char* kName = "fake-logind";

    FakeLogind()
    {
        daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (!daemon_.waitForStarted(10000) || !daemon_.waitForReadyRead(10000))
            return;
        const QByteArray address = daemon_.readLine().trimmed();
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(address), kName);
        ready_ = bus.isConnected() && bus.registerService("org.freedesktop.login1");
    }
    ~FakeLogind()
    {
        QDBusConnection::disconnectFromBus(kName);
        daemon_.kill();
        daemon_.waitForFinished();
    }

    QProcess daemon_;
    bool ready_ = false;
};

class WakeTest : public test::AppTest {
protected:
    void SetUp() override { ASSERT_TRUE(FakeLogind::Instance().Ready()) << "no private bus (dbus-daemon)"; }

    void WriteAccount(uint16_t port)
    {
        std::array<TSlotTexts, kSlotCount> rows;
        rows[0] = {"me@x", "bob", "pw", "127.0.0.1", std::to_string(port)};
        ASSERT_EQ(WriteAccountsFile(rows, "").Result, TWriteResult::Ok);
    }

    // Waits until the watcher hears the fake logind: the bus connection learns the owner of
    // logind's name in the background, and a signal sent before that is not delivered. The
    // priming sleeps reach the watcher's OnSleep, which is given back afterwards.
    static void Prime(TWakeWatcher& watcher)
    {
        const std::function<void()> onSleep = watcher.OnSleep;
        bool heard = false;
        watcher.OnSleep = [&heard] { heard = true; };
        for (int i = 0; i < 50 && !heard; ++i) {
            FakeLogind::Instance().PrepareForSleep(true);
            QTest::qWait(100);
        }
        watcher.OnSleep = onSleep;
        ASSERT_TRUE(heard) << "the watcher never heard the fake logind";
    }

    static void ServeEmptyMailbox(ScriptedPeer& peer)
    {
        Pop3Script(peer).CheckConnect(0, 0).Quit().Peer().ReadUntilClosed();
        peer.Start();
    }
};

}  // namespace

TEST_F(WakeTest, SleepAndWakingReachTheWatcherAndOneCheckIsAskedAfterTheDelay)
{
    TWakeWatcher watcher;
    ASSERT_TRUE(watcher.FollowsSleep());
    watcher.SetDelay(100);
    Prime(watcher);
    int sleeps = 0, wakes = 0;
    watcher.OnSleep = [&] { ++sleeps; };
    watcher.OnWake = [&] { ++wakes; };

    FakeLogind::Instance().PrepareForSleep(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sleeps == 1; }, 5000));
    EXPECT_EQ(wakes, 0);
    FakeLogind::Instance().PrepareForSleep(false);
    // The network returning at the same time asks for no second check.
    watcher.NetworkReachabilityChanged(QNetworkInformation::Reachability::Disconnected);
    watcher.NetworkReachabilityChanged(QNetworkInformation::Reachability::Online);
    ASSERT_TRUE(QTest::qWaitFor([&] { return wakes == 1; }, 5000));
    QTest::qWait(300);
    EXPECT_EQ(wakes, 1);

    // Online while already online is no return of the network.
    watcher.NetworkReachabilityChanged(QNetworkInformation::Reachability::Online);
    QTest::qWait(300);
    EXPECT_EQ(wakes, 1);
    watcher.NetworkReachabilityChanged(QNetworkInformation::Reachability::Local);
    watcher.NetworkReachabilityChanged(QNetworkInformation::Reachability::Online);
    ASSERT_TRUE(QTest::qWaitFor([&] { return wakes == 2; }, 5000));
}

TEST_F(WakeTest, TheWindowChecksAfterWakingWhenAutomaticCheckingIsOn)
{
    WriteAutoCheck(1);  // every 10 minutes: no tick during this test
    ScriptedPeer peer;
    ServeEmptyMailbox(peer);
    WriteAccount(peer.Port());
    TfrmMain main;
    main.WakeWatcher->SetDelay(100);
    Prime(*main.WakeWatcher);

    FakeLogind::Instance().PrepareForSleep(true);
    FakeLogind::Instance().PrepareForSleep(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return peer.Connections() == 1; }, 5000));
    EXPECT_TRUE(peer.WaitDone());
    EXPECT_TRUE(QTest::qWaitFor([&] { return main.Idle(); }, 5000));
}

TEST_F(WakeTest, NoCheckAfterWakingWhenAutomaticCheckingIsOff)
{
    WriteAutoCheck(0);
    ScriptedPeer peer;
    ServeEmptyMailbox(peer);
    WriteAccount(peer.Port());
    TfrmMain main;
    main.WakeWatcher->SetDelay(50);
    Prime(*main.WakeWatcher);

    FakeLogind::Instance().PrepareForSleep(true);
    FakeLogind::Instance().PrepareForSleep(false);
    QTest::qWait(500);
    EXPECT_EQ(peer.Connections(), 0);
}

// The machine sleeps in the middle of a check: that check ends with its time-out without being
// held against the account, and the check after waking follows as soon as it has ended.
TEST_F(WakeTest, ACheckRunningAcrossTheSleepEndsAndTheWakeCheckFollows)
{
    WriteAutoCheck(1);
    ScriptedPeer peer;
    peer.Accept().ReadUntilClosed();  // silent through the sleep
    Pop3Script(peer).CheckConnect(0, 0).Quit().Peer().ReadUntilClosed();
    peer.Start();
    WriteAccount(peer.Port());
    TfrmMain main;
    main.POP3->TimeOut = 1000;
    main.WakeWatcher->SetDelay(50);
    Prime(*main.WakeWatcher);

    // Sleep and wake while the check waits for the silent server (inside its wait).
    QTimer::singleShot(300, &main, [&peer] {
        EXPECT_EQ(peer.Connections(), 1);
        FakeLogind::Instance().PrepareForSleep(true);
        FakeLogind::Instance().PrepareForSleep(false);
    });
    main.btnReceiveClick();
    EXPECT_EQ(peer.Connections(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.Connections() == 2; }, 15000));
    EXPECT_TRUE(peer.WaitDone());
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.Idle(); }, 5000));
    const TAccountHealth health = TAccountHealthBook::Read("me@x");
    EXPECT_FALSE(health.LastFailure.isValid()) << health.LastError;
    EXPECT_TRUE(health.LastSuccess.isValid());
}
