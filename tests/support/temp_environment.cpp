#include "support/temp_environment.h"

#include <QDir>

namespace skywren::test {

TempEnvironment::TempEnvironment() : previousDir_(QDir::currentPath())
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root_.filePath("config")));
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
