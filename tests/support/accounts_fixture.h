#pragma once
// Builds accounts files byte by byte from the record table, independently of the writer.

#include <QByteArray>
#include <QFile>
#include <cstdint>
#include <string>

namespace skywren::test {

struct RawRecord {
    std::string address, accountName, scrambledPassword, server;
    int32_t port = 0;
};

inline QByteArray RawRecordBytes(const RawRecord& r)
{
    QByteArray rec(160, '\0');
    auto put = [&rec](int offset, const std::string& text) {
        rec[offset] = static_cast<char>(text.size());
        for (size_t i = 0; i < text.size(); ++i)
            rec[offset + 1 + static_cast<int>(i)] = text[i];
    };
    put(0, r.address);
    put(31, r.accountName);
    put(72, r.scrambledPassword);
    put(113, r.server);
    const auto port = static_cast<uint32_t>(r.port);
    for (int i = 0; i < 4; ++i)
        rec[156 + i] = static_cast<char>((port >> (8 * i)) & 0xFF);
    return rec;
}

inline void WriteFileBytes(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// A whole file: the header with the given scrambled access password, then records 1..10.
inline QByteArray RawAccountsFile(const std::string& scrambledAccess, const std::vector<RawRecord>& records)
{
    QByteArray bytes = RawRecordBytes({"", "", scrambledAccess, "", 0});
    for (size_t i = 0; i < 10; ++i)
        bytes += RawRecordBytes(i < records.size() ? records[i] : RawRecord{});
    return bytes;
}

}  // namespace skywren::test
