/*
 * Checks that exceptions raised while Qt handles events reach the user as message text, recorded
 * by RecordingMessages. One comes from a slot wrapped in Guarded, the other escapes an event()
 * override during sendEvent. The first test also checks that a failing slot does not keep the
 * click from its other receivers.
 */
#include "platform/application.h"
#include "platform/exception.h"
#include "support/recording_messages.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace skywren;

TEST(Application, AnErrorFromAGuardedHandlerIsReportedInAMessageBox)
{
    test::RecordingMessages messages;
    QPushButton button("x");
    int after = 0;
    QObject::connect(&button, &QPushButton::clicked,
                     [] { Guarded([] { throw EConvertError("'q' is not a valid integer value"); }); });
    // Connected after the throwing slot: its count of 1 shows Guarded caught the error inside the
    // first receiver.
    QObject::connect(&button, &QPushButton::clicked, [&] { ++after; });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(messages.shown, std::vector<std::string>{"'q' is not a valid integer value"});
    EXPECT_EQ(after, 1);  // the click went on to its other receivers
    EXPECT_EQ(QApplication::applicationDisplayName(), "Skywren");
}

namespace {
// An object whose event handler fails outright.
class Failing : public QObject {
public:
    bool event(QEvent* e) override
    {
        // Only QEvent::User throws. Every other event goes to QObject::event.
        if (e->type() == QEvent::User)
            throw Exception("unguarded failure");
        return QObject::event(e);
    }
};
}  // namespace

TEST(Application, AnErrorEscapingAnEventHandlerIsReportedToo)
{
    test::RecordingMessages messages;
    Failing object;
    QEvent event(QEvent::User);
    QApplication::sendEvent(&object, &event);
    EXPECT_EQ(messages.shown, std::vector<std::string>{"unguarded failure"});
}
