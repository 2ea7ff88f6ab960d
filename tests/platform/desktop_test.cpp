// The desktop's default-application question, asked in the background of the real tool
// (a stand-in "xdg-mime" first on PATH), and the test hook that replaces it.

#include "platform/desktop.h"
#include "support/fake_xdg_mime.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace skywren;
using test::FakeXdgMime;

namespace {

class DesktopQuery : public testing::Test {
protected:
    DesktopQuery() { ResetDesktop(); }
    ~DesktopQuery() override { ResetDesktop(); }

    // The desktop tool's processes that are still around.
    static qsizetype Processes()
    {
        return QCoreApplication::instance()->findChildren<QProcess*>(Qt::FindDirectChildrenOnly).size();
    }

    // Asks for the mail type; answers land in `answers`.
    void Ask(QObject* context)
    {
        AskMailViewer(context, [this](bool value) { answers.push_back(value); });
    }

    QObject context;
    std::vector<bool> answers;
};

struct ToolCase {
    const char* name;
    QByteArray output;
    int status;
    bool answer;
};

class DesktopToolAnswers : public DesktopQuery, public testing::WithParamInterface<ToolCase> {};

}  // namespace

TEST_P(DesktopToolAnswers, OnlyANamedApplicationWithSuccessMeansYes)
{
    FakeXdgMime tool(GetParam().output, GetParam().status);
    Ask(&context);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.empty(); }, 10000));
    EXPECT_EQ(answers, std::vector<bool>{GetParam().answer});
    EXPECT_EQ(tool.Asked(), QStringList{"query default message/rfc822"});
    QTest::qWait(50);
    EXPECT_EQ(answers.size(), 1u);  // once only
    EXPECT_EQ(Processes(), 0);      // the finished process is gone
}

INSTANTIATE_TEST_SUITE_P(Answers, DesktopToolAnswers,
                         testing::Values(ToolCase{"Named", "thunderbird.desktop\n", 0, true},
                                         ToolCase{"Empty", "", 0, false}, ToolCase{"OnlyBlanks", " \n\n", 0, false},
                                         ToolCase{"Failed", "thunderbird.desktop\n", 3, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The question never waits for the tool: the answer comes when the tool has answered.
TEST_F(DesktopQuery, TheCallerGoesOnWhileTheToolThinks)
{
    FakeXdgMime tool("mail.desktop\n", 0, /*waitForRelease=*/true);
    Ask(&context);
    QTest::qWait(100);
    EXPECT_TRUE(answers.empty());
    tool.Release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.empty(); }, 10000));
    EXPECT_EQ(answers, std::vector<bool>{true});
}

// A tool that never answers is a no after the time-out, and is ended.
TEST_F(DesktopQuery, AToolThatHangsIsANoAfterTheTimeOut)
{
    FakeXdgMime tool("mail.desktop\n", 0, /*waitForRelease=*/true);
    Ask(&context);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.empty(); }, kDesktopQueryTimeoutMs + 5000));
    EXPECT_EQ(answers, std::vector<bool>{false});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Processes() == 0; }, 5000));  // killed and freed
    tool.Release();
    QTest::qWait(100);
    EXPECT_EQ(answers.size(), 1u);
}

TEST_F(DesktopQuery, NoToolOnThePathIsANo)
{
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", "/nonexistent");
    Ask(&context);
    qputenv("PATH", path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.empty(); }, 5000));
    EXPECT_EQ(answers, std::vector<bool>{false});
}

// A caller that is gone before the answer hears nothing, and its process goes with it.
TEST_F(DesktopQuery, NoAnswerReachesACallerThatIsGone)
{
    FakeXdgMime tool("mail.desktop\n", 0, /*waitForRelease=*/true);
    auto caller = std::make_unique<QObject>();
    Ask(caller.get());
    QTest::qWait(50);
    caller.reset();
    EXPECT_EQ(Processes(), 0);
    tool.Release();
    QTest::qWait(300);
    EXPECT_TRUE(answers.empty());
}

// A window deletes its children before it counts as gone: the answer must not reach it then.
TEST_F(DesktopQuery, AWindowClosedBeforeTheAnswerHearsNothing)
{
    FakeXdgMime tool("mail.desktop\n", 0, /*waitForRelease=*/true);
    auto window = std::make_unique<QWidget>();
    auto* action = new QObject(window.get());
    AskMailViewer(window.get(), [this, action](bool value) {
        action->setObjectName("answered");
        answers.push_back(value);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tool.Asked().isEmpty(); }, 10000));  // the tool runs
    window.reset();
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(Processes(), 0);  // ended with the window
    tool.Release();
    QTest::qWait(300);
    EXPECT_TRUE(answers.empty());
}

// A test's own hook answers at once, and the desktop's tool is not run.
TEST_F(DesktopQuery, AHookSetByATestAnswersAtOnce)
{
    FakeXdgMime tool("mail.desktop\n", 0);
    QString asked;
    Desktop().HasDefaultApplication = [&](const QString& mime) {
        asked = mime;
        return false;
    };
    Ask(&context);
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_EQ(asked, "message/rfc822");
    EXPECT_EQ(Processes(), 0);
    EXPECT_TRUE(tool.Asked().isEmpty());
}
