#pragma once
// A stand-in for the desktop's "xdg-mime" tool, first on PATH while it lives. It records its
// arguments, waits until the test lets it answer (Release) when told to, then prints the
// given text and exits with the given status. A waiting tool also ends when the stand-in goes.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace skywren::test {

class FakeXdgMime {
public:
    // waitForRelease: the tool answers only after Release(), or never without it.
    FakeXdgMime(const QByteArray& output, int status, bool waitForRelease = false) : previousPath_(qgetenv("PATH"))
    {
        const QString dir = dir_.path();
        QFile script(dir + "/xdg-mime");
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        QByteArray text = "#!/bin/sh\n"
                          "here=$(dirname \"$0\")\n"
                          "echo \"$*\" >>\"$here/asked\"\n";
        if (waitForRelease)
            text += "while [ -d \"$here\" ] && [ ! -e \"$here/go\" ]; do sleep 0.05; done\n";
        text += "printf '%s' '" + output + "'\nexit " + QByteArray::number(status) + "\n";
        script.write(text);
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(dir) + ":/usr/bin:/bin");
    }
    ~FakeXdgMime()
    {
        Release();  // a tool still waiting ends by itself
        qputenv("PATH", previousPath_);
    }
    FakeXdgMime(const FakeXdgMime&) = delete;
    FakeXdgMime& operator=(const FakeXdgMime&) = delete;

    void Release()
    {
        QFile go(dir_.path() + "/go");
        if (!go.exists() && go.open(QIODevice::WriteOnly))
            go.close();
    }

    // The argument lines of every run so far.
    QStringList Asked() const
    {
        QFile asked(dir_.path() + "/asked");
        if (!asked.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(asked.readAll()).split('\n', Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir dir_;
    QByteArray previousPath_;
};

}  // namespace skywren::test
