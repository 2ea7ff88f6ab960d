#pragma once
// A fresh working folder, settings store and message recorder for one start of the program,
// with the desktop's mail-viewer answer under the test's control.

#include "platform/application.h"
#include "platform/desktop.h"
#include "support/recording_messages.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

namespace skywren::test {

class AppTest : public testing::Test {
protected:
    AppTest()
    {
        TApplication::Instance()->ClearTerminated();
        Desktop().HasDefaultApplication = [this](const QString& mime) {
            askedMime = mime;
            return hasMailViewer;
        };
        Desktop().OpenUrl = [this](const QUrl& url) {
            openedUrls.push_back(url);
            return true;
        };
    }
    ~AppTest() override
    {
        ResetDesktop();
        TApplication::Instance()->ClearTerminated();
    }

    bool Terminated() const { return TApplication::Instance()->Terminated(); }

    ScopedWorkDir dir;
    RecordingMessages messages;
    bool hasMailViewer = true;
    QString askedMime;
    std::vector<QUrl> openedUrls;
};

}  // namespace skywren::test
