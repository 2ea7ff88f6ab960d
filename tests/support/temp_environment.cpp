#include "support/temp_environment.h"

#include <QDir>
#include <gtest/gtest.h>

#include <memory>

namespace skywren::test {

namespace {

// Gives every test a cache folder of its own (XDG_CACHE_HOME), so that rows one test keeps on
// disk never reach another test that happens to get the same server port.
class TFreshCachePerTest : public testing::EmptyTestEventListener {
public:
    explicit TFreshCachePerTest(QString root) : root_(std::move(root)) {}

    void OnTestStart(const testing::TestInfo&) override
    {
        QDir(root_).removeRecursively();
        QDir().mkpath(root_);
        qputenv("XDG_CACHE_HOME", QFile::encodeName(root_));
    }

private:
    QString root_;
};

}  // namespace

TempEnvironment::TempEnvironment() : previousDir_(QDir::currentPath())
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root_.filePath("config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root_.filePath("cache")));
    testing::UnitTest::GetInstance()->listeners().Append(new TFreshCachePerTest(root_.filePath("cache")));
    QDir().mkpath(root_.filePath("work"));
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // Qt wants a private runtime folder; give it one instead of a warning per test.
        QDir().mkpath(root_.filePath("runtime"));
        QFile::setPermissions(root_.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root_.filePath("runtime")));
    }
    QDir::setCurrent(root_.filePath("work"));
}

TempEnvironment::~TempEnvironment()
{
    QDir::setCurrent(previousDir_);
}

ScopedWorkDir::ScopedWorkDir() : previousDir_(QDir::currentPath()), previousConfig_(qgetenv("XDG_CONFIG_HOME"))
{
    QDir::setCurrent(dir_.path());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.filePath("config")));
}

ScopedWorkDir::~ScopedWorkDir()
{
    QDir::setCurrent(previousDir_);
    qputenv("XDG_CONFIG_HOME", previousConfig_);
}

}  // namespace skywren::test
