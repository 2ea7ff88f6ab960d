#include "mail/kept_summaries.h"

#include "mail/row_list.h"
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
// mailbox it belongs to, the number of rows and the rows, packed (row_list.h). Numbers are
// little-endian; a text is its length (4 bytes) and its bytes. Version 2 added to each row its
// sender warnings and its list's unsubscribe offer.
constexpr char kMagic[16] = {'S', 'k', 'y', 'w', 'r', 'e', 'n', 'S', 'u', 'm', 'm', 'a', 'r', 'i', 'e', 's'};
constexpr uint32_t kVersion = 2;
constexpr size_t kHeaderSize = sizeof(kMagic) + 4 + 8;  // magic, version, checksum
// A row is at least its size, six text lengths, the number of warnings, the offer's three text
// lengths and its one-click byte.
constexpr size_t kLeastRowSize = 4 + 6 * 4 + 4 + 3 * 4 + 1;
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

// Checksum of bytes that come in pieces: the same as Checksum over them put together.
class TChecksum {
public:
    explicit TChecksum(size_t size) : hash_(0x243F6A8885A308D3ull ^ size) {}
    void Add(std::string_view bytes)
    {
        // Whole words straight from the bytes once the one begun before is full.
        while (filled_ != 0 && !bytes.empty()) {
            word_[filled_++] = bytes.front();
            bytes.remove_prefix(1);
            if (filled_ == 8) {
                Mix();
                filled_ = 0;
            }
        }
        for (; bytes.size() >= 8; bytes.remove_prefix(8)) {
            std::memcpy(word_, bytes.data(), 8);
            Mix();
        }
        if (!bytes.empty())
            std::memcpy(word_, bytes.data(), bytes.size());
        filled_ = bytes.size();
    }
    uint64_t Sum()
    {
        std::memset(word_ + filled_, 0, 8 - filled_);
        Mix();
        hash_ ^= hash_ >> 32;
        return hash_ * kPrime;
    }

private:
    static constexpr uint64_t kPrime = 0x9E3779B97F4A7C15ull;
    void Mix()
    {
        uint64_t word;
        std::memcpy(&word, word_, 8);
        hash_ = std::rotl(hash_ ^ word, 29) * kPrime;
    }
    uint64_t hash_;
    char word_[8] = {};
    size_t filled_ = 0;
};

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

    std::string_view Rest() const { return {at_, Left()}; }
    void Skip(size_t size) { at_ += size; }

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

size_t TKeptSummaries::TIdHash::operator()(const std::string& packed) const
{
    return std::hash<std::string_view>()(PackedRowId(packed));
}

size_t TKeptSummaries::TIdHash::operator()(TId id) const
{
    return std::hash<std::string_view>()(id.Id);
}

bool TKeptSummaries::TIdEqual::operator()(const std::string& a, const std::string& b) const
{
    return PackedRowId(a) == PackedRowId(b);
}

bool TKeptSummaries::TIdEqual::operator()(TId a, const std::string& b) const
{
    return a.Id == PackedRowId(b);
}

bool TKeptSummaries::TIdEqual::operator()(const std::string& a, TId b) const
{
    return PackedRowId(a) == b.Id;
}

std::vector<std::string_view> TKeptSummaries::EncodePacked(const std::string& mailbox, const TPackedRows& rows,
                                                           QByteArray& header)
{
    header.clear();
    header.append(kMagic, sizeof(kMagic));
    PutNumber(header, kVersion, 4);
    PutNumber(header, 0, 8);  // the checksum, filled in below
    PutText(header, mailbox);
    PutNumber(header, rows.size(), 4);
    const std::string_view afterChecksum(header.constData() + kHeaderSize,
                                         static_cast<size_t>(header.size()) - kHeaderSize);
    size_t size = afterChecksum.size();
    for (const std::string& row : rows)
        size += row.size();
    TChecksum sum(size);
    sum.Add(afterChecksum);
    std::vector<std::string_view> pieces;
    pieces.reserve(rows.size() + 1);
    pieces.emplace_back();  // the header, below
    for (const std::string& row : rows) {
        sum.Add(row);
        pieces.emplace_back(row);
    }
    const uint64_t checksum = sum.Sum();
    for (int i = 0; i < 8; ++i)
        header[static_cast<qsizetype>(sizeof(kMagic) + 4 + i)] = static_cast<char>((checksum >> (8 * i)) & 0xFF);
    pieces.front() = std::string_view(header.constData(), static_cast<size_t>(header.size()));
    return pieces;
}

bool TKeptSummaries::DecodePacked(const QByteArray& bytes, const std::string& mailbox, TPackedRows& rows)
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
    for (uint64_t i = 0; i < count; ++i) {
        const std::string_view rest = in.Rest();
        const size_t rowSize = PackedRowSize(rest);
        // Two rows of one id cannot both be the message that id names.
        if (rowSize == 0 || !rows.emplace(rest.substr(0, rowSize)).second) {
            rows.clear();
            return false;
        }
        in.Skip(rowSize);
    }
    if (in.Left() != 0) {
        rows.clear();
        return false;
    }
    return true;
}

QByteArray TKeptSummaries::Encode(const std::string& mailbox, const std::unordered_map<std::string, TMessageRow>& rows)
{
    TPackedRows packed;
    for (const auto& [id, row] : rows) {
        TMessageRow keyed = row;
        keyed.UniqueId = id;
        std::string bytes;
        AppendPackedRow(bytes, keyed);
        packed.insert(std::move(bytes));
    }
    QByteArray out;
    for (const std::string_view piece : EncodePacked(mailbox, packed, out))
        if (piece.data() != out.constData())
            out.append(piece.data(), static_cast<qsizetype>(piece.size()));
    return out;
}

bool TKeptSummaries::Decode(const QByteArray& bytes, const std::string& mailbox,
                            std::unordered_map<std::string, TMessageRow>& rows)
{
    rows.clear();
    TPackedRows packed;
    if (!DecodePacked(bytes, mailbox, packed))
        return false;
    for (const std::string& bytesOfRow : packed) {
        TMessageRow row;
        UnpackRow(bytesOfRow, row);
        std::string id = row.UniqueId;
        rows.emplace(std::move(id), std::move(row));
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
    if (!DecodePacked(bytes, mailbox, box.Rows))
        box.Changed = true;
    return box;
}

const TMessageRow* TKeptSummaries::Find(const std::string& mailbox, const std::string& uniqueId)
{
    const TMailbox& box = Box(mailbox);
    const auto row = box.Rows.find(TId{uniqueId});
    if (row == box.Rows.end())
        return nullptr;
    found_ = TMessageRow{};
    UnpackRow(*row, found_);
    return &found_;
}

bool TKeptSummaries::Has(const std::string& mailbox, const std::string& uniqueId)
{
    return Box(mailbox).Rows.contains(TId{uniqueId});
}

void TKeptSummaries::Keep(const std::string& mailbox, const TMessageRow& row)
{
    if (row.UniqueId.empty())
        return;
    TMailbox& box = Box(mailbox);
    std::string packed;
    packed.reserve(PackedSizeOf(row));
    AppendPackedRow(packed, row);
    const auto kept = box.Rows.find(TId{row.UniqueId});
    if (kept != box.Rows.end()) {
        if (*kept == packed)
            return;
        box.Rows.erase(kept);
    }
    box.Rows.insert(std::move(packed));
    box.Changed = true;
}

void TKeptSummaries::KeepOnly(const std::string& mailbox, const std::unordered_set<std::string_view>& listed)
{
    TMailbox& box = Box(mailbox);
    if (std::erase_if(box.Rows, [&](const std::string& row) { return !listed.contains(PackedRowId(row)); }) > 0)
        box.Changed = true;
    box.Rows.reserve(listed.size());  // room for a row of each listed message: no rehash as they come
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
    QByteArray header;
    if (!WriteFileAtomically(fileName, EncodePacked(mailbox, box.Rows, header), 0600))
        return false;
    box.Changed = false;
    return true;
}

}  // namespace skywren
