#include "mail/kept_summaries.h"

#include "platform/atomic_file.h"
#include "settings/accounts_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <bit>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace skywren {

namespace {

// The file: the magic text, the format's version, a checksum of everything after it, then the
// mailbox it belongs to, the number of rows and the rows. Numbers are little-endian; a text is
// its length (4 bytes) and its bytes. Version 2 adds to each row its sender warnings (their
// number, then each one's name and reason) and its list's unsubscribe offer (https address,
// mailto address, list name, and one byte: 1 for one-click).
constexpr char kMagic[16] = {'S', 'k', 'y', 'w', 'r', 'e', 'n', 'S', 'u', 'm', 'm', 'a', 'r', 'i', 'e', 's'};
constexpr uint32_t kVersion = 2;
constexpr size_t kHeaderSize = sizeof(kMagic) + 4 + 8;  // magic, version, checksum
// A row is at least its size, six text lengths, the number of warnings, the offer's three text
// lengths and its one-click byte.
constexpr size_t kLeastRowSize = 4 + 6 * 4 + 4 + 3 * 4 + 1;
// A warning is at least its two text lengths.
constexpr size_t kLeastWarningSize = 2 * 4;
// Larger files are not ours to read: 50,000 rows take about 10 MB.
constexpr qint64 kMostFileSize = qint64(1) << 30;

// A fast checksum that finds damage (not a defence against a forger: the file is the user's).
uint64_t Checksum(const char* data, size_t size)
{
    constexpr uint64_t kPrime = 0x9E3779B97F4A7C15ull;
    uint64_t hash = 0x243F6A8885A308D3ull ^ size;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, data + i, 8);
        hash = std::rotl(hash ^ word, 29) * kPrime;
    }
    uint64_t tail = 0;
    std::memcpy(&tail, data + i, size - i);
    hash = std::rotl(hash ^ tail, 29) * kPrime;
    hash ^= hash >> 32;
    return hash * kPrime;
}

void PutNumber(QByteArray& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void PutText(QByteArray& out, const std::string& text)
{
    PutNumber(out, text.size(), 4);
    out.append(text.data(), static_cast<qsizetype>(text.size()));
}

// Reads the file's parts in order; any read past the end makes it unsound.
class TReader {
public:
    TReader(const char* data, size_t size) : at_(data), end_(data + size) {}

    bool Sound() const { return sound_; }
    size_t Left() const { return static_cast<size_t>(end_ - at_); }

    uint64_t Number(int bytes)
    {
        if (Left() < static_cast<size_t>(bytes)) {
            sound_ = false;
            return 0;
        }
        uint64_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= static_cast<uint64_t>(static_cast<unsigned char>(at_[i])) << (8 * i);
        at_ += bytes;
        return value;
    }

    void Text(std::string& text)
    {
        const uint64_t size = Number(4);
        if (!sound_ || Left() < size) {
            sound_ = false;
            return;
        }
        text.assign(at_, static_cast<size_t>(size));
        at_ += size;
    }

    bool TextIs(const std::string& expected)
    {
        const uint64_t size = Number(4);
        if (!sound_ || size != expected.size() || Left() < size) {
            sound_ = false;
            return false;
        }
        const bool same = std::memcmp(at_, expected.data(), expected.size()) == 0;
        at_ += size;
        return same;
    }

private:
    const char* at_;
    const char* end_;
    bool sound_ = true;
};

}  // namespace

TKeptSummaries::TKeptSummaries(std::string cacheFolder) : cacheFolder_(std::move(cacheFolder)) {}

std::string TKeptSummaries::DefaultCacheFolder()
{
    // A relative XDG_CACHE_HOME is invalid and ignored, as the XDG base directory rules say.
    const QString xdg = qEnvironmentVariable("XDG_CACHE_HOME");
    const QString base = !xdg.isEmpty() && QDir::isAbsolutePath(xdg) ? xdg : QDir::homePath() + "/.cache";
    return QFile::encodeName(base + "/skywren").toStdString();
}

std::string TKeptSummaries::MailboxOf(const Account& account)
{
    // None of the three holds a line break (the log-in refuses such texts before it sends them).
    return std::string(account.Server)
        .append("\n")
        .append(std::to_string(account.Port))
        .append("\n")
        .append(account.AccountName);
}

std::string TKeptSummaries::CacheFileOf(const std::string& mailbox) const
{
    // The name is made from the mailbox, so no server or user name can steer where it goes.
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(mailbox), QCryptographicHash::Sha256).toHex().left(32);
    return cacheFolder_ + "/" + hash.toStdString() + ".summaries";
}

QByteArray TKeptSummaries::Encode(const std::string& mailbox, const std::unordered_map<std::string, TMessageRow>& rows)
{
    size_t size = kHeaderSize + 8 + mailbox.size();
    for (const auto& [id, row] : rows)
        size += kLeastRowSize + id.size() + row.From.size() + row.Subject.size() + row.DisplayFrom.size() +
                row.DisplaySubject.size() + row.MessageId.size() + row.Warnings.size() * kLeastWarningSize +
                row.Unsubscribe.Https.size() + row.Unsubscribe.Mailto.size() + row.Unsubscribe.ListName.size();
    QByteArray out;
    out.reserve(static_cast<qsizetype>(size));
    out.append(kMagic, sizeof(kMagic));
    PutNumber(out, kVersion, 4);
    PutNumber(out, 0, 8);  // the checksum, filled in below
    PutText(out, mailbox);
    PutNumber(out, rows.size(), 4);
    for (const auto& [id, row] : rows) {
        PutNumber(out, static_cast<uint32_t>(row.Bytes), 4);
        PutText(out, id);
        PutText(out, row.From);
        PutText(out, row.Subject);
        PutText(out, row.DisplayFrom);
        PutText(out, row.DisplaySubject);
        PutText(out, row.MessageId);
        PutNumber(out, row.Warnings.size(), 4);
        for (const TSenderWarning& warning : row.Warnings) {
            PutText(out, warning.Name);
            PutText(out, warning.Reason);
        }
        PutText(out, row.Unsubscribe.Https);
        PutText(out, row.Unsubscribe.Mailto);
        PutText(out, row.Unsubscribe.ListName);
        PutNumber(out, row.Unsubscribe.OneClick ? 1 : 0, 1);
    }
    const uint64_t sum = Checksum(out.constData() + kHeaderSize, static_cast<size_t>(out.size()) - kHeaderSize);
    for (int i = 0; i < 8; ++i)
        out[static_cast<qsizetype>(sizeof(kMagic) + 4 + i)] = static_cast<char>((sum >> (8 * i)) & 0xFF);
    return out;
}

bool TKeptSummaries::Decode(const QByteArray& bytes, const std::string& mailbox,
                            std::unordered_map<std::string, TMessageRow>& rows)
{
    rows.clear();
    const size_t size = static_cast<size_t>(bytes.size());
    if (size < kHeaderSize || std::memcmp(bytes.constData(), kMagic, sizeof(kMagic)) != 0)
        return false;
    TReader header(bytes.constData() + sizeof(kMagic), kHeaderSize - sizeof(kMagic));
    // Another version (a newer program's file) is not understood: it is replaced at the next save.
    if (header.Number(4) != kVersion)
        return false;
    const uint64_t sum = header.Number(8);
    if (Checksum(bytes.constData() + kHeaderSize, size - kHeaderSize) != sum)
        return false;

    TReader in(bytes.constData() + kHeaderSize, size - kHeaderSize);
    if (!in.TextIs(mailbox))
        return false;
    const uint64_t count = in.Number(4);
    if (!in.Sound() || count > in.Left() / kLeastRowSize)
        return false;
    rows.reserve(static_cast<size_t>(count));
    TMessageRow row;
    for (uint64_t i = 0; i < count; ++i) {
        row.Bytes = static_cast<int32_t>(static_cast<uint32_t>(in.Number(4)));
        in.Text(row.UniqueId);
        in.Text(row.From);
        in.Text(row.Subject);
        in.Text(row.DisplayFrom);
        in.Text(row.DisplaySubject);
        in.Text(row.MessageId);
        const uint64_t warnings = in.Number(4);
        if (!in.Sound() || warnings > in.Left() / kLeastWarningSize) {
            rows.clear();
            return false;
        }
        row.Warnings.resize(static_cast<size_t>(warnings));
        for (TSenderWarning& warning : row.Warnings) {
            in.Text(warning.Name);
            in.Text(warning.Reason);
        }
        in.Text(row.Unsubscribe.Https);
        in.Text(row.Unsubscribe.Mailto);
        in.Text(row.Unsubscribe.ListName);
        const uint64_t oneClick = in.Number(1);
        row.Unsubscribe.OneClick = oneClick == 1;
        if (!in.Sound() || oneClick > 1 || row.UniqueId.empty() || rows.contains(row.UniqueId)) {
            rows.clear();
            return false;
        }
        std::string id = row.UniqueId;
        rows.emplace(std::move(id), std::move(row));
        row = TMessageRow{};
    }
    if (in.Left() != 0) {
        rows.clear();
        return false;
    }
    return true;
}

TKeptSummaries::TMailbox& TKeptSummaries::Box(const std::string& mailbox)
{
    const auto found = mailboxes_.find(mailbox);
    if (found != mailboxes_.end())
        return found->second;
    TMailbox& box = mailboxes_[mailbox];
    if (cacheFolder_.empty())
        return box;
    QFile file(QFile::decodeName(QByteArray::fromStdString(CacheFileOf(mailbox))));
    if (!file.open(QIODevice::ReadOnly))
        return box;  // no file yet (or none readable): the mailbox starts empty and gets one
    const qint64 size = file.size();
    const QByteArray bytes = size > kMostFileSize ? QByteArray() : file.readAll();
    // An unusable file only costs the headers being asked for again; it is replaced at the save.
    if (!Decode(bytes, mailbox, box.Rows))
        box.Changed = true;
    return box;
}

const TMessageRow* TKeptSummaries::Find(const std::string& mailbox, const std::string& uniqueId)
{
    const TMailbox& box = Box(mailbox);
    const auto row = box.Rows.find(uniqueId);
    return row == box.Rows.end() ? nullptr : &row->second;
}

void TKeptSummaries::Keep(const std::string& mailbox, const TMessageRow& row)
{
    if (row.UniqueId.empty())
        return;
    TMailbox& box = Box(mailbox);
    TMessageRow& kept = box.Rows[row.UniqueId];
    const bool same = kept.UniqueId == row.UniqueId && kept.From == row.From && kept.Subject == row.Subject &&
                      kept.Bytes == row.Bytes && kept.DisplayFrom == row.DisplayFrom &&
                      kept.DisplaySubject == row.DisplaySubject && kept.MessageId == row.MessageId &&
                      kept.Warnings == row.Warnings && kept.Unsubscribe == row.Unsubscribe;
    kept = row;
    box.Changed = box.Changed || !same;
}

void TKeptSummaries::KeepOnly(const std::string& mailbox, const std::unordered_set<std::string>& listed)
{
    TMailbox& box = Box(mailbox);
    if (std::erase_if(box.Rows, [&](const auto& entry) { return !listed.contains(entry.first); }) > 0)
        box.Changed = true;
}

size_t TKeptSummaries::Count(const std::string& mailbox)
{
    return Box(mailbox).Rows.size();
}

bool TKeptSummaries::Save(const std::string& mailbox)
{
    TMailbox& box = Box(mailbox);
    if (!box.Changed || cacheFolder_.empty())
        return true;
    const QString fileName = QFile::decodeName(QByteArray::fromStdString(CacheFileOf(mailbox)));
    if (box.Rows.empty()) {
        // No ids on the server (or none at all): nothing is worth a file.
        if (QFile::exists(fileName) && !QFile::remove(fileName))
            return false;
        box.Changed = false;
        return true;
    }
    // The folder is the user's alone: the rows name senders and subjects.
    const QString folder = QFile::decodeName(QByteArray::fromStdString(cacheFolder_));
    QDir().mkpath(QFileInfo(folder).absolutePath());
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
        return false;
    if (!WriteFileAtomically(fileName, Encode(mailbox, box.Rows), 0600))
        return false;
    box.Changed = false;
    return true;
}

}  // namespace skywren
