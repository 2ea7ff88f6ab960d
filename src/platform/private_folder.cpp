/*
 * Finds or makes the user's private temporary folder and checks it before handing out its path.
 * The path is TMPDIR (or /tmp), made absolute, with "skywren-" and the effective user id appended.
 * mkdir tolerates EEXIST; lstat checks follow, so a link, a non-folder, another user's folder or
 * one open to group or others raises an Exception.
 */
#include "platform/private_folder.h"

#include "platform/exception.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>

namespace skywren {

namespace {

std::string Refused(const std::string& folder, const std::string& why)
{
    return "The private temporary folder " + folder + " cannot be used: " + why;
}

}  // namespace

std::string PrivateTempFolder()
{
    const char* tmpdir = std::getenv("TMPDIR");
    std::string base = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
    // A relative TMPDIR is taken from the working folder, once, so that every path handed
    // out is a full one.
    base = QDir::cleanPath(QDir::current().absoluteFilePath(QString::fromLocal8Bit(base))).toLocal8Bit().toStdString();
    const uid_t uid = ::geteuid();
    // Example: with TMPDIR unset and uid 1000 the path is "/tmp/skywren-1000"; a base of "/" gives
    // "/skywren-1000" instead of "//skywren-1000".
    const std::string folder = (base == "/" ? std::string() : base) + "/skywren-" + std::to_string(uid);

    bool created = false;
    if (::mkdir(folder.c_str(), 0700) == 0) {
        created = true;
    } else if (errno != EEXIST) {
        throw Exception(Refused(folder, std::strerror(errno)));
    }

    // lstat, not stat, so a symbolic link is seen as itself and is not followed.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0)
        throw Exception(Refused(folder, std::strerror(errno)));
    if (S_ISLNK(st.st_mode))
        throw Exception(Refused(folder, "it is a symbolic link"));
    if (!S_ISDIR(st.st_mode))
        throw Exception(Refused(folder, "it is not a folder"));
    if (st.st_uid != uid)
        throw Exception(Refused(folder, "it belongs to another user"));
    if (created && (st.st_mode & 0777) != 0700) {
        // The creation mask may have taken away the user's own rights.
        if (::chmod(folder.c_str(), 0700) != 0)
            throw Exception(Refused(folder, std::strerror(errno)));
        // Records the mode that chmod set, so that the check below passes.
        st.st_mode = (st.st_mode & ~07777u) | 0700;
    }
    if ((st.st_mode & 077) != 0)
        throw Exception(Refused(folder, "group or others have access to it"));
    return folder;
}

}  // namespace skywren
