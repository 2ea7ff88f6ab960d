#pragma once
// A private configuration folder and working folder for one test program, removed at exit,
// so that no test reads or writes the user's own files; and a cache folder emptied before
// every test.

#include <QString>
#include <QTemporaryDir>

namespace skywren::test {

class TempEnvironment {
public:
    TempEnvironment();
    ~TempEnvironment();
    TempEnvironment(const TempEnvironment&) = delete;
    TempEnvironment& operator=(const TempEnvironment&) = delete;

private:
    QTemporaryDir root_;
    QString previousDir_;
};

// A fresh empty working folder for one test: changes into it, and back on destruction.
// Also points XDG_CONFIG_HOME at a fresh folder inside it.
class ScopedWorkDir {
public:
    ScopedWorkDir();
    ~ScopedWorkDir();
    ScopedWorkDir(const ScopedWorkDir&) = delete;
    ScopedWorkDir& operator=(const ScopedWorkDir&) = delete;

    QString Path() const { return dir_.path(); }
    QString File(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QString previousDir_;
    QByteArray previousConfig_;
};

}  // namespace skywren::test
