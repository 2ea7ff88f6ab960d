#include "platform/application.h"
#include "platform/exception.h"
#include "support/recording_messages.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace skywren;

TEST(Application, AnErrorEscapingAHandlerIsReportedInAMessageBox)
{
    test::RecordingMessages messages;
    QPushButton button("x");
    QObject::connect(&button, &QPushButton::clicked, [] { throw EConvertError("'q' is not a valid integer value"); });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], "'q' is not a valid integer value");
    EXPECT_EQ(QApplication::applicationDisplayName(), "Skywren");
}
