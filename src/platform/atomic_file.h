#pragma once
// Replaces a file whole or not at all: the bytes go to a new file beside it, which is
// flushed to disk and then renamed over the old one. On any failure the old file stays
// as it was and no temporary file is left behind.
//
// (QSaveFile is not used: it reports success when a write stops short, as on a full disk
// or past a file size limit, and would then replace a good file with a truncated one.)

#include <QByteArray>
#include <QString>
#include <string_view>
#include <vector>

namespace skywren {

// mode: the new file's permission bits (e.g. 0600). False when anything failed.
bool WriteFileAtomically(const QString& fileName, const QByteArray& bytes, unsigned mode);
// The same with the bytes given as pieces, written one after the other (so that a large file
// need not be put together in memory first).
bool WriteFileAtomically(const QString& fileName, const std::vector<std::string_view>& pieces, unsigned mode);

}  // namespace skywren
