#pragma once
// An exclusive lock for one read-modify-write of a file that several processes change (the
// settings store, the accounts file): flock(2) on a lock file beside it, ".NAME.lock" in the
// same folder. The lock file itself is never replaced, so every writer locks the same inode;
// the data file is still replaced atomically, so readers need no lock.
//
// Whoever holds the lock re-reads the file before changing it: what another writer wrote
// while this one waited is then kept. The lock ends with the object (or with the process).

#include <QString>

namespace skywren {

class TFileLock {
public:
    // Waits for the lock on fileName's lock file, creating the lock file, and the folder (for
    // its owner only), when missing. Locked() tells whether that worked: a folder that cannot be written has no
    // lock file, and then its data file cannot be replaced either, so the caller's write
    // fails on its own.
    explicit TFileLock(const QString& fileName);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    bool Locked() const { return fd_ >= 0; }

    // Where the lock file for fileName lives.
    static QString LockFileName(const QString& fileName);

private:
    int fd_ = -1;
};

}  // namespace skywren
