#include "platform/file_lock.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace skywren {

QString TFileLock::LockFileName(const QString& fileName)
{
    const QFileInfo info(fileName);
    return info.absolutePath() + "/." + info.fileName() + ".lock";
}

TFileLock::TFileLock(const QString& fileName)
{
    const QString lockName = LockFileName(fileName);
    const QString folder = QFileInfo(lockName).absolutePath();
    if (!QFileInfo::exists(folder)) {
        // A missing folder is made for its owner only, as the accounts file's folder is.
        QDir().mkpath(QFileInfo(folder).absolutePath());
        QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const int fd = ::open(QFile::encodeName(lockName).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    int locked = -1;
    do
        locked = ::flock(fd, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

TFileLock::~TFileLock()
{
    if (fd_ >= 0)
        ::close(fd_);  // closing the last descriptor of the open file releases the lock
}

}  // namespace skywren
