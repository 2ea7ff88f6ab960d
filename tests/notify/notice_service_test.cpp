// Notices through the session bus to a notification service that the test itself plays (on
// a second bus connection of this process, answered by this thread's event loop): the notice
// is sent without waiting for the service, plain texts go without asking anything first, and
// an error answer or a missing service brings up the program's own balloon instead. Run on a
// session bus of its own (desktop_session.sh), where no service can be started on demand.

#include "notify/balloon_hint.h"
#include "notify/notification_icon.h"
#include "notify/tray_shell.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace skywren;

namespace {

const char* const kConnection = "skywren-test-notifications";

// org.freedesktop.Notifications as far as a notice needs it; records every call.
class FakeNotificationService : public QDBusVirtualObject {
public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        calls.push_back(message);
        if (fail) {
            connection.send(message.createErrorReply("org.freedesktop.DBus.Error.Failed", "cannot show it"));
        } else if (message.member() == "GetCapabilities") {
            connection.send(message.createReply(QVariant::fromValue(capabilities)));
        } else if (message.member() == "Notify") {
            connection.send(message.createReply(QVariant::fromValue(quint32(++lastId))));
        } else {
            connection.send(message.createErrorReply("org.freedesktop.DBus.Error.UnknownMethod", message.member()));
        }
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    QStringList Members() const
    {
        QStringList members;
        for (const QDBusMessage& call : calls)
            members << call.member();
        return members;
    }

    std::vector<QDBusMessage> calls;
    QStringList capabilities{"body"};
    bool fail = false;
    quint32 lastId = 0;
};

class NoticeServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "needs a session bus (run through desktop_session.sh)";
        if (NotificationServiceRunning())
            GTEST_SKIP() << "a notification service runs already";
        ResetNotifyShellFactory();
        icon = std::make_unique<TNotificationIcon>();
        ASSERT_TRUE(icon->Shell().HasBalloons());
    }
    void TearDown() override
    {
        icon.reset();
        TBalloonHint::CancelAll();
        if (serving) {
            QDBusConnection bus(kConnection);
            bus.unregisterObject("/org/freedesktop/Notifications");
            bus.unregisterService("org.freedesktop.Notifications");
            QDBusConnection::disconnectFromBus(kConnection);
        }
    }

    void Serve()
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnection);
        ASSERT_TRUE(bus.isConnected());
        ASSERT_TRUE(bus.registerVirtualObject("/org/freedesktop/Notifications", &service));
        ASSERT_TRUE(bus.registerService("org.freedesktop.Notifications"));
        serving = true;
    }

    // Waits until the service has answered `count` calls and the answers are back.
    void WaitForCalls(size_t count)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return service.calls.size() >= count; }, 10000)) << service.calls.size();
        QTest::qWait(200);  // the answers travel back; any own balloon would be up by now
    }

    FakeNotificationService service;
    bool serving = false;
    std::unique_ptr<TNotificationIcon> icon;
};

}  // namespace

TEST_F(NoticeServiceTest, APlainNoticeGoesStraightToTheServiceWithoutWaitingForIt)
{
    Serve();
    icon->ShowBalloonHint("You've got mail !", "Skywren", 0, 1);
    // The service answers from this thread's event loop: had the call waited for it, the
    // service would have seen the call by now.
    EXPECT_TRUE(service.calls.empty());
    WaitForCalls(1);
    ASSERT_THAT(service.Members(), testing::ElementsAre("Notify"));  // nothing asked first
    const QList<QVariant> args = service.calls[0].arguments();
    ASSERT_EQ(args.size(), 8);
    EXPECT_EQ(args[0].toString(), "Skywren");
    EXPECT_EQ(args[2].toString(), "dialog-information");
    EXPECT_EQ(args[3].toString(), "Skywren");
    EXPECT_EQ(args[4].toString(), "You've got mail !");
    EXPECT_EQ(args[7].toInt(), 1000);
    EXPECT_TRUE(TBalloonHint::Running().empty());
}

struct MarkupCase {
    const char* name;
    QStringList capabilities;
    const char* body;
};

class NoticeMarkup : public NoticeServiceTest, public testing::WithParamInterface<MarkupCase> {};

TEST_P(NoticeMarkup, ATextWithMarkupCharactersIsEscapedOnlyForAServiceThatReadsMarkup)
{
    Serve();
    service.capabilities = GetParam().capabilities;
    icon->ShowBalloonHint("<b>mail</b> & more", "Skywren", 0, 1);
    WaitForCalls(2);
    ASSERT_THAT(service.Members(), testing::ElementsAre("GetCapabilities", "Notify"));
    EXPECT_EQ(service.calls[1].arguments().value(4).toString(), GetParam().body);
    EXPECT_TRUE(TBalloonHint::Running().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Services, NoticeMarkup,
    testing::Values(MarkupCase{"Markup", {"body", "body-markup"}, "&lt;b&gt;mail&lt;/b&gt; &amp; more"},
                    MarkupCase{"Plain", {"body"}, "<b>mail</b> & more"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NoticeServiceTest, AnErrorAnswerBringsUpTheOwnBalloon)
{
    Serve();
    service.fail = true;
    icon->ShowBalloonHint("You've got mail !", "Skywren", 2, 30);
    EXPECT_TRUE(TBalloonHint::Running().empty());
    ASSERT_TRUE(QTest::qWaitFor([] { return !TBalloonHint::Running().empty(); }, 10000));
    ASSERT_EQ(TBalloonHint::Running().size(), 1u);
    const TBalloonHint* balloon = TBalloonHint::Running().front();
    EXPECT_EQ(balloon->Text, "You've got mail !");
    EXPECT_EQ(balloon->Title, "Skywren");
    EXPECT_EQ(balloon->Kind, 2);
    EXPECT_EQ(balloon->Duration, 30000);
    EXPECT_THAT(service.Members(), testing::ElementsAre("Notify"));
}

TEST_F(NoticeServiceTest, WithoutAServiceOnTheBusTheOwnBalloonComesUp)
{
    icon->ShowBalloonHint("You've got <mail> !", "Skywren", 0, 1);  // capabilities and notice both fail
    ASSERT_TRUE(QTest::qWaitFor([] { return !TBalloonHint::Running().empty(); }, 10000));
    QTest::qWait(200);
    ASSERT_EQ(TBalloonHint::Running().size(), 1u);
    EXPECT_EQ(TBalloonHint::Running().front()->Text, "You've got <mail> !");
    EXPECT_EQ(TBalloonHint::Running().front()->Duration, 10000);
}

// Notices in a row each get their own answer: two refusals, two own balloons.
TEST_F(NoticeServiceTest, EachRefusedNoticeGetsItsOwnBalloon)
{
    icon->ShowBalloonHint("first", "Skywren", 0, 1);
    icon->ShowBalloonHint("second", "Skywren", 1, 1);
    ASSERT_TRUE(QTest::qWaitFor([] { return TBalloonHint::Running().size() == 2; }, 10000));
    EXPECT_EQ(TBalloonHint::Running()[0]->Text, "first");
    EXPECT_EQ(TBalloonHint::Running()[1]->Text, "second");
    EXPECT_EQ(TBalloonHint::Running()[1]->Kind, 1);
}

// The icon that sent the notice is gone before the refusal arrives: nothing is shown.
TEST_F(NoticeServiceTest, ARefusalForAnIconThatIsGoneShowsNothing)
{
    Serve();
    service.fail = true;
    icon->ShowBalloonHint("You've got mail !", "Skywren", 0, 1);
    icon.reset();
    WaitForCalls(1);
    EXPECT_TRUE(TBalloonHint::Running().empty());
}

// Show and Open go with the notice only where the service shows actions; the one the user
// chooses reaches the program once, for that notice only, and not after the notice closed.
TEST_F(NoticeServiceTest, ActionsGoOnlyToAServiceThatShowsThemAndTheChoiceComesBack)
{
    Serve();
    std::vector<std::string> chosen;
    auto offer = [&] {
        icon->BalloonActions = {{"default", ""}, {"show", "Show"}, {"open", "Open"}};
        icon->OnBalloonAction = [&](const QString& key) { chosen.push_back(key.toStdString()); };
        icon->ShowBalloonHint("You've got mail !\nAnn: Lunch", "Skywren", 0, 1);
    };
    auto signal = [&](const char* member, quint32 id, const QVariant& value) {
        QDBusMessage message =
            QDBusMessage::createSignal("/org/freedesktop/Notifications", "org.freedesktop.Notifications", member);
        message << id << value;
        ASSERT_TRUE(QDBusConnection(kConnection).send(message));
    };

    service.capabilities = {"body"};
    offer();
    WaitForCalls(2);
    ASSERT_THAT(service.Members(), testing::ElementsAre("GetCapabilities", "Notify"));
    EXPECT_TRUE(service.calls[1].arguments()[5].toStringList().isEmpty());
    EXPECT_TRUE(icon->BalloonActions.empty());  // taken by the notice

    service.capabilities = {"actions", "body"};
    offer();
    WaitForCalls(4);
    EXPECT_EQ(service.calls[3].arguments()[5].toStringList(),
              (QStringList{"default", "", "show", "Show", "open", "Open"}));
    const quint32 id = service.lastId;
    signal("ActionInvoked", id - 1, QString("open"));  // the first notice offered none
    signal("ActionInvoked", id, QString("open"));
    signal("ActionInvoked", id, QString("show"));  // a notice is acted on once
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chosen.empty(); }, 5000));
    QTest::qWait(200);
    EXPECT_THAT(chosen, testing::ElementsAre("open"));

    offer();
    WaitForCalls(6);
    signal("NotificationClosed", service.lastId, quint32(2));
    signal("ActionInvoked", service.lastId, QString("show"));
    QTest::qWait(300);
    EXPECT_THAT(chosen, testing::ElementsAre("open"));
    EXPECT_TRUE(TBalloonHint::Running().empty());
}
