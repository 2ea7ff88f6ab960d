/*
 * Reads and writes the fixed-layout accounts file. EncodeRecord and DecodeRecord build and parse
 * one record byte by byte, Encode lays out the header and the ten slots, and the readers walk the
 * file record by record through ReadRecord, unscrambling passwords as they go. The file in use
 * comes from AccountsFileName, which a TAccountsFileChoice can pin for its lifetime through one
 * process-wide value. Writers take the file lock, build all 1760 bytes in memory and replace the
 * file atomically; ChangeAccountsFile reads and writes under one lock, so concurrent edits are not
 * lost.
 */
#include "settings/accounts_file.h"

#include "platform/atomic_file.h"
#include "platform/convert.h"
#include "platform/exception.h"
#include "platform/file_lock.h"
#include "platform/text.h"
#include "platform/translations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <optional>

namespace skywren {

namespace {

constexpr size_t kAddressOffset = 0;
constexpr size_t kAccountNameOffset = 31;
constexpr size_t kPasswordOffset = 72;
constexpr size_t kServerOffset = 113;
constexpr size_t kPortOffset = 156;

void PutText(TRecordBytes& record, size_t offset, size_t room, std::string_view text)
{
    // The text is cut to the field's room, so the length byte is at most 40 and fits in one byte;
    // bytes after the text stay zero from the record's initialisation.
    const std::string cut = CutBytes(text, room);
    record[offset] = static_cast<char>(cut.size());
    std::memcpy(record.data() + offset + 1, cut.data(), cut.size());
}

std::string GetText(const TRecordBytes& record, size_t offset, size_t room)
{
    // The length is clamped so that a damaged length byte, which can be up to 255, never reads
    // into the next field.
    const size_t length = std::min<size_t>(static_cast<unsigned char>(record[offset]), room);
    return std::string(record.data() + offset + 1, length);
}

std::optional<QString>& ChosenFileName()
{
    // Holds nothing until a TAccountsFileChoice is made; while empty, AccountsFileName looks for
    // the default on every call.
    static std::optional<QString> chosen;
    return chosen;
}

// Opens the accounts file for reading; false when it cannot be opened.
bool OpenForReading(QFile& file)
{
    file.setFileName(AccountsFileName());
    return file.open(QIODevice::ReadOnly);
}

// All 11 records, the passwords scrambled and cut as Account texts hold them.
QByteArray Encode(const TAccountsContents& contents)
{
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(kRecordSize * kRecordCount));
    auto append = [&bytes](const Account& account) {
        const TRecordBytes record = EncodeRecord(account);
        bytes.append(record.data(), static_cast<qsizetype>(record.size()));
    };
    // The header is an Account with only Password set, so its texts are empty and its port is
    // zero.
    Account header;
    header.Password = ScramblePassword(CutBytes(contents.AccessPassword, kTextRoom));
    append(header);
    for (size_t slot = 0; slot < kSlotCount; ++slot) {
        // Slots beyond a shorter vector are written as empty records and extra ones are dropped,
        // so the output is always 11 records.
        Account account = slot < contents.Slots.size() ? contents.Slots[slot] : Account{};
        // The cut is made on the plain text, before scrambling.
        account.Password = ScramblePassword(CutBytes(account.Password, kTextRoom));
        append(account);
    }
    return bytes;
}

// Replaces the file whole; its folder is made (for its owner only) when missing.
bool WriteWhole(const QString& fileName, const QByteArray& bytes)
{
    const QFileInfo info(fileName);
    if (!info.absoluteDir().exists()) {
        // mkpath makes the folders above the last one with default permissions; mkdir then makes
        // only the last one, owner-only: for ~/.config/skywren, ~/.config as usual, then skywren
        // at 0700.
        QDir().mkpath(QFileInfo(info.absolutePath()).absolutePath());
        QDir().mkdir(info.absolutePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return WriteFileAtomically(fileName, bytes, 0600);
}

bool HoldsElevenRecords(const QFile& file)
{
    // Integer division, so any size from 1760 to 1919 bytes passes and bytes after the eleventh
    // record are ignored.
    return static_cast<size_t>(file.size()) / kRecordSize == kRecordCount;
}

// Reads the next record; a short read is the classic "read beyond end of file" I/O error.
TRecordBytes ReadRecord(QFile& file)
{
    TRecordBytes record{};
    if (file.read(record.data(), kRecordSize) != static_cast<qint64>(kRecordSize))
        throw EInOutError::ReadBeyondEnd();
    return record;
}

TAccountsRead ReadSlots(bool stopAtFirstEmpty)
{
    TAccountsRead result;
    QFile file;
    if (!OpenForReading(file))
        return result;
    if (!HoldsElevenRecords(file)) {
        result.Status = TAccountsStatus::Corrupt;
        return result;
    }
    // Its value is discarded; reading it only moves on to the first slot.
    ReadRecord(file);  // the header record
    for (size_t slot = 1; slot <= kSlotCount; ++slot) {
        Account account = DecodeRecord(ReadRecord(file));
        // The empty slot is not returned, and the slots after it are not read even when they are
        // filled.
        if (stopAtFirstEmpty && account.Address.empty())
            break;
        account.Password = UnscramblePassword(account.Password);
        result.Accounts.push_back(std::move(account));
    }
    result.Status = TAccountsStatus::Ok;
    return result;
}

}  // namespace

QString DefaultAccountsFileName()
{
    const QFileInfo here(QDir::current().absoluteFilePath(kAccountsFileName));
    // isSymLink is needed because exists() is false for a link whose target is missing, and such a
    // link still counts as the user's file.
    if (here.exists() || here.isSymLink())
        return here.absoluteFilePath();
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules require.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + "/.config";
    return QDir::cleanPath(base + "/skywren/" + kAccountsFileName);
}

QString AccountsFileName()
{
    const std::optional<QString>& chosen = ChosenFileName();
    return chosen ? *chosen : DefaultAccountsFileName();
}

// The earlier choice is saved and the destructor restores it, so choices nest; an empty name pins
// the default as it resolves now, not at each later call.
TAccountsFileChoice::TAccountsFileChoice(const QString& fileName) : previous_(ChosenFileName())
{
    ChosenFileName() = fileName.isEmpty() ? DefaultAccountsFileName() : QFileInfo(fileName).absoluteFilePath();
}

TAccountsFileChoice::~TAccountsFileChoice()
{
    ChosenFileName() = previous_;
}

bool SameAccountsFile(const QString& one, const QString& other)
{
    // An empty name never matches, not even another empty one.
    if (one.isEmpty() || other.isEmpty())
        return false;
    auto key = [](const QString& name) {
        const QFileInfo info(name);
        const QString canonical = info.canonicalFilePath();
        // canonicalFilePath is empty for a file that does not exist, so such a file compares by
        // its cleaned absolute path.
        return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
    };
    return key(one) == key(other);
}

std::string AccountsFileHint()
{
    return TrFilled("accounts",
                    QT_TRANSLATE_NOOP("accounts", "Skywren keeps the accounts in %1, a binary file: enter them under "
                                                  "Settings or with \"skywren-cli accounts add\", not in an editor."),
                    {AccountsFileName().toLocal8Bit().toStdString()});
}

std::string ScramblePassword(std::string_view text)
{
    std::string out(text);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(static_cast<unsigned char>(out[i]) + 3 + (i + 1));
    return out;
}

std::string UnscramblePassword(std::string_view text)
{
    std::string out(text);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(static_cast<unsigned char>(out[i]) - 3 - (i + 1));
    return out;
}

namespace {

bool HasControlCharacter(std::string_view text)
{
    // Only ASCII controls and DEL count: bytes from 0x80 up pass, so UTF-8 text is allowed, while
    // a tab is refused.
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return true;
    return false;
}

// What is wrong with one text field, each in a sentence of its own (the user's language
// needs the field's name in it).
struct TFieldProblems {
    const char* Empty;
    const char* TooLong;  // %1: the room in bytes
    const char* Control;
};

constexpr TFieldProblems kAddressProblems = {QT_TRANSLATE_NOOP("accounts", "the address is empty"),
                                             QT_TRANSLATE_NOOP("accounts", "the address is longer than %1 bytes"),
                                             QT_TRANSLATE_NOOP("accounts", "the address holds a control character")};
constexpr TFieldProblems kUserProblems = {QT_TRANSLATE_NOOP("accounts", "the user name is empty"),
                                          QT_TRANSLATE_NOOP("accounts", "the user name is longer than %1 bytes"),
                                          QT_TRANSLATE_NOOP("accounts", "the user name holds a control character")};
constexpr TFieldProblems kServerProblems = {QT_TRANSLATE_NOOP("accounts", "the server is empty"),
                                            QT_TRANSLATE_NOOP("accounts", "the server is longer than %1 bytes"),
                                            QT_TRANSLATE_NOOP("accounts", "the server holds a control character")};

std::optional<std::string> TextProblem(const TFieldProblems& problems, const std::string& text, size_t room)
{
    // Only the first problem found is reported, in the order empty, too long, control character.
    if (text.empty())
        return TrMarked("accounts", problems.Empty);
    if (text.size() > room)
        return TrFilled("accounts", problems.TooLong, {std::to_string(room)});
    if (HasControlCharacter(text))
        return TrMarked("accounts", problems.Control);
    return std::nullopt;
}

}  // namespace

std::optional<TAccountProblem> AccountProblem(const Account& account, bool passwordRequired)
{
    using F = TAccountField;
    // The fields are checked in a fixed order and the first problem wins, so the caller is pointed
    // at one field at a time.
    if (auto why = TextProblem(kAddressProblems, account.Address, kAddressRoom))
        return TAccountProblem{F::Address, *why};
    if (auto why = TextProblem(kUserProblems, account.AccountName, kTextRoom))
        return TAccountProblem{F::AccountName, *why};
    if (auto why = TextProblem(kServerProblems, account.Server, kTextRoom))
        return TAccountProblem{F::Server, *why};
    if (account.Server.find(' ') != std::string::npos)
        return TAccountProblem{F::Server, TrText("accounts", "the server holds a space")};
    // The port's range is checked here; WriteAccountsFile only checks that the port text converts.
    if (account.Port < 1 || account.Port > 65535)
        return TAccountProblem{F::Port, TrMarked("skywren", kMsgPortRange)};
    // A password is sent as it is; only a line end or a NUL could not be sent in PASS.
    if (account.Password.empty() && passwordRequired)
        return TAccountProblem{F::Password, TrText("accounts", "the password is empty")};
    if (account.Password.size() > kTextRoom)
        return TAccountProblem{
            F::Password, TrFilled("accounts", QT_TRANSLATE_NOOP("accounts", "the password is longer than %1 bytes"),
                                  {std::to_string(kTextRoom)})};
    // The set is built with an explicit length of 3 so the NUL belongs to it; from the literal
    // alone the string would end at the NUL.
    if (account.Password.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        return TAccountProblem{F::Password, TrText("accounts", "the password holds a line end or a NUL byte")};
    return std::nullopt;
}

TRecordBytes EncodeRecord(const Account& account)
{
    TRecordBytes record{};
    PutText(record, kAddressOffset, kAddressRoom, account.Address);
    PutText(record, kAccountNameOffset, kTextRoom, account.AccountName);
    // The password arrives scrambled; writers cut the plain text first, so that the cut
    // never splits a character (scrambling keeps every byte in its place).
    PutText(record, kPasswordOffset, kTextRoom, account.Password);
    PutText(record, kServerOffset, kTextRoom, account.Server);
    // Stored little-endian whatever the host: port 443 (0x01BB) becomes the bytes BB 01 00 00.
    // Bytes 154 and 155 are never written and stay zero.
    const auto port = static_cast<uint32_t>(account.Port);
    for (size_t i = 0; i < 4; ++i)
        record[kPortOffset + i] = static_cast<char>((port >> (8 * i)) & 0xFF);
    return record;
}

Account DecodeRecord(const TRecordBytes& record)
{
    Account account;
    account.Address = GetText(record, kAddressOffset, kAddressRoom);
    account.AccountName = GetText(record, kAccountNameOffset, kTextRoom);
    account.Password = GetText(record, kPasswordOffset, kTextRoom);
    account.Server = GetText(record, kServerOffset, kTextRoom);
    uint32_t port = 0;
    for (size_t i = 0; i < 4; ++i)
        port |= static_cast<uint32_t>(static_cast<unsigned char>(record[kPortOffset + i])) << (8 * i);
    // A stored 0xFFFFFFFF reads back as -1, which AccountProblem would reject.
    account.Port = static_cast<int32_t>(port);
    return account;
}

std::string ReadProtectionPassword()
{
    QFile file;
    if (!OpenForReading(file))
        return {};
    // The file's size is not checked here, so a file shorter than one record throws from
    // ReadRecord.
    return DecodeRecord(ReadRecord(file)).Password;
}

std::optional<Account> LookUpAccount(const std::string& address, std::string* damage)
{
    QFile file;
    // An empty address is refused because every empty slot has an empty Address and would match
    // it.
    if (address.empty() || !OpenForReading(file))
        return std::nullopt;
    try {
        ReadRecord(file);  // the header record: the access password, no account
        for (size_t slot = 1; slot <= kSlotCount; ++slot) {
            // The file's size is not checked first, so a match that lies before the point where a
            // short file ends is still returned.
            Account account = DecodeRecord(ReadRecord(file));
            // The first matching slot wins; any later slot with the same address is never seen.
            if (account.Address == address) {
                account.Password = UnscramblePassword(account.Password);
                return account;
            }
        }
    } catch (const EInOutError& error) {
        // The file ends before the account: it is damaged, and holds none that can be trusted.
        if (damage)
            *damage = error.what();
    }
    return std::nullopt;
}

TAccountsRead ReadAllSlots()
{
    return ReadSlots(false);
}

TAccountsRead ReadAccountsToCheck()
{
    return ReadSlots(true);
}

TWriteResult WriteAccountsFile(std::array<TSlotTexts, kSlotCount>& rows, const std::string& accessPassword)
{
    // All ten ports are converted before anything is written, so a bad port in any slot leaves the
    // file untouched.
    std::array<int32_t, kSlotCount> ports{};
    for (size_t slot = 0; slot < kSlotCount; ++slot) {
        if (rows[slot].Port.empty())
            rows[slot].Port.assign(1, '0');  // (not = "0": GCC 12 warns falsely, PR105651)
        if (!TryStrToInt(rows[slot].Port, ports[slot]))
            return {TWriteResult::BadPort, static_cast<int>(slot + 1)};
    }

    TAccountsContents contents;
    contents.AccessPassword = accessPassword;
    for (size_t slot = 0; slot < kSlotCount; ++slot) {
        const TSlotTexts& row = rows[slot];
        // The passwords go in plain here; Encode cuts and scrambles them.
        contents.Slots[slot] = {row.Address, row.AccountName, row.Password, row.Server, ports[slot]};
    }
    const QString fileName = AccountsFileName();
    // The lock is held until the function returns, across the atomic replace.
    const TFileLock lock(fileName);
    if (!WriteWhole(fileName, Encode(contents)))
        return {TWriteResult::CannotWrite, 0};
    return {};
}

TAccountsStatus ReadAccountsFile(TAccountsContents& contents)
{
    QFile file;
    if (!OpenForReading(file))
        return TAccountsStatus::CannotOpen;
    if (!HoldsElevenRecords(file))
        return TAccountsStatus::Corrupt;
    TAccountsContents read;
    // The size check above guarantees at least 1760 bytes, so none of these eleven reads runs
    // short.
    read.AccessPassword = UnscramblePassword(DecodeRecord(ReadRecord(file)).Password);
    for (Account& account : read.Slots) {
        account = DecodeRecord(ReadRecord(file));
        account.Password = UnscramblePassword(account.Password);
    }
    contents = std::move(read);
    return TAccountsStatus::Ok;
}

TChangeResult ChangeAccountsFile(const std::function<bool(TAccountsStatus status, TAccountsContents& contents)>& change)
{
    const QString fileName = AccountsFileName();
    const TFileLock lock(fileName);
    TAccountsContents contents;
    // change is called on every status. With CannotOpen or Corrupt it gets ten empty slots and an
    // empty access password, and it may still return true to write a fresh file.
    const TAccountsStatus status = ReadAccountsFile(contents);
    if (!change(status, contents))
        return TChangeResult::Unchanged;
    return WriteWhole(fileName, Encode(contents)) ? TChangeResult::Written : TChangeResult::CannotWrite;
}

}  // namespace skywren
