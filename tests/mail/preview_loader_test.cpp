// The window's previews in the background: a selection that stays gets one preview, a newer
// one cuts the running preview off, a mail operation pauses them, and a kept preview asks no
// server.

#include "fakes/pop3_script.h"
#include "fakes/scripted_peer.h"
#include "mail/preview_loader.h"

#include <QTest>
#include <QTimer>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace skywren;
using test::Pop3Script;
using test::ScriptedPeer;
using namespace std::chrono_literals;

namespace {

std::string Message(const std::string& text)
{
    return "+OK\r\nFrom: a@b.example\r\nContent-Type: text/plain\r\n\r\n" + text + "\r\n.\r\n";
}

// Greeting, log-in, and a mailbox of two messages with the ids u1 and u2.
ScriptedPeer& LogIn(ScriptedPeer& peer)
{
    peer.Accept();
    return Pop3Script(peer).Connect(2, 100).Uidl({"u1", "u2"}).Peer();
}

class PreviewLoader : public testing::Test {
protected:
    PreviewLoader()
    {
        loader.Delay = 20;
        loader.TimeOut = 5000;
        loader.FindAccountOf = [this](const std::string& address) -> std::optional<Account> {
            if (address != "me@x")
                return std::nullopt;
            Account account;
            account.Address = address;
            account.AccountName = "bob";
            account.Password = "pw";
            account.Server = "127.0.0.1";
            account.Port = peer.Port();
            return account;
        };
        loader.OnPreview = [this](const TMessageRow& key, const std::string& text) {
            shown.push_back(key.UniqueId + ": " + text);
        };
    }

    static TMessageRow Key(const std::string& uid, int number)
    {
        TMessageRow key;
        key.Account = "me@x";
        key.Number = number;
        key.UniqueId = uid;
        return key;
    }

    bool WaitShown(std::size_t count)
    {
        return QTest::qWaitFor([&] { return shown.size() >= count; }, 10000);
    }

    // Runs `action` from the event loop as soon as the server has the command: a preview waits
    // for its server inside the event loop, so that is where the window's selections arrive.
    void WhenSent(const std::string& command, std::function<void()> action)
    {
        auto* poll = new QTimer(&loader);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, command, action] {
            if (peer.Received().find(command) == std::string::npos)
                return;
            poll->stop();
            poll->deleteLater();
            action();
        });
        poll->start(5);
    }

    ScriptedPeer peer;
    TPreviewLoader loader;
    std::vector<std::string> shown;
};

}  // namespace

TEST_F(PreviewLoader, OnlyTheSelectionThatStaysIsPreviewedAndKept)
{
    LogIn(peer).Expect("TOP 2 40\r\n").Reply(Message("second")).Expect("QUIT\r\n").Reply("+OK\r\n").CloseNow();
    peer.Start();
    loader.Delay = 200;
    loader.Request(Key("u1", 1));
    loader.Request(Key("u2", 2));  // within the delay: the first is never asked for
    ASSERT_TRUE(WaitShown(1));
    EXPECT_THAT(shown, testing::ElementsAre("u2: second"));
    EXPECT_TRUE(peer.WaitDone());
    EXPECT_THAT(peer.Failures(), testing::IsEmpty());
    // Back to it: the kept text comes at once, and no server is asked.
    loader.Request(Key("u1", 1));
    loader.Request(Key("u2", 2));
    EXPECT_THAT(shown, testing::ElementsAre("u2: second", "u2: second"));
    EXPECT_EQ(peer.Connections(), 1);
}

TEST_F(PreviewLoader, ANewerSelectionCutsTheRunningPreviewOff)
{
    // The first preview's server is slow with its TOP; the second selection closes that
    // connection and is previewed on a new one.
    LogIn(peer).Expect("TOP 1 40\r\n").ReadUntilClosed();
    LogIn(peer).Expect("TOP 2 40\r\n").Reply(Message("second")).Expect("QUIT\r\n").Reply("+OK\r\n").CloseNow();
    peer.Start();
    WhenSent("TOP 1 40", [this] { loader.Request(Key("u2", 2)); });
    loader.Request(Key("u1", 1));
    ASSERT_TRUE(WaitShown(1));
    EXPECT_THAT(shown, testing::ElementsAre("u2: second"));
    EXPECT_TRUE(peer.WaitDone());
    EXPECT_THAT(peer.Failures(), testing::IsEmpty());
}

TEST_F(PreviewLoader, AMailOperationPausesThePreviewAndItComesAfter)
{
    LogIn(peer).Expect("TOP 1 40\r\n").ReadUntilClosed();
    LogIn(peer).Expect("TOP 1 40\r\n").Reply(Message("first")).Expect("QUIT\r\n").Reply("+OK\r\n").CloseNow();
    peer.Start();
    bool paused = false;
    WhenSent("TOP 1 40", [&] {
        loader.SetPaused(true);  // the connection is closed at once, nothing is shown
        paused = true;
    });
    loader.Request(Key("u1", 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return paused && !loader.Running(); }, 5000));
    QTest::qWait(100);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(peer.Connections(), 1);
    loader.SetPaused(false);
    ASSERT_TRUE(WaitShown(1));
    EXPECT_THAT(shown, testing::ElementsAre("u1: first"));
    EXPECT_TRUE(peer.WaitDone());
}

TEST_F(PreviewLoader, FailuresAreShownAndNotKept)
{
    LogIn(peer).Expect("TOP 1 40\r\n").Reply("-ERR no TOP here\r\n").Expect("QUIT\r\n").Reply("+OK\r\n").CloseNow();
    peer.Start();
    loader.Request(Key("u1", 1));
    ASSERT_TRUE(WaitShown(1));
    EXPECT_THAT(shown, testing::ElementsAre("u1: No preview: -ERR no TOP here"));
    EXPECT_EQ(loader.KeptCount(), 0u);
    TMessageRow elsewhere = Key("u9", 1);
    elsewhere.Account = "other@x";
    loader.Request(elsewhere);
    ASSERT_TRUE(WaitShown(2));
    EXPECT_EQ(shown[1], "u9: No preview: the account other@x is not in the accounts file");
}

TEST_F(PreviewLoader, CancelledNothingIsShown)
{
    peer.Accept().ReadUntilClosed();
    peer.Start();
    loader.Delay = 50;
    loader.Request(Key("u1", 1));
    loader.Cancel();
    QTest::qWait(200);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(peer.Connections(), 0);
}
