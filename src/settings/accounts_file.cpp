#include "settings/accounts_file.h"

#include "platform/atomic_file.h"
#include "platform/convert.h"
#include "platform/exception.h"
#include "platform/text.h"

#include <QFile>
#include <algorithm>
#include <cstring>

namespace skywren {

namespace {

constexpr size_t kAddressOffset = 0;
constexpr size_t kAccountNameOffset = 31;
constexpr size_t kPasswordOffset = 72;
constexpr size_t kServerOffset = 113;
constexpr size_t kPortOffset = 156;

void PutText(TRecordBytes& record, size_t offset, size_t room, std::string_view text)
{
    const std::string cut = CutBytes(text, room);
    record[offset] = static_cast<char>(cut.size());
    std::memcpy(record.data() + offset + 1, cut.data(), cut.size());
}

std::string GetText(const TRecordBytes& record, size_t offset, size_t room)
{
    const size_t length = std::min<size_t>(static_cast<unsigned char>(record[offset]), room);
    return std::string(record.data() + offset + 1, length);
}

// Opens the accounts file for reading; false when it cannot be opened.
bool OpenForReading(QFile& file)
{
    file.setFileName(kAccountsFileName);
    return file.open(QIODevice::ReadOnly);
}

bool HoldsElevenRecords(const QFile& file)
{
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
    ReadRecord(file);  // the header record
    for (size_t slot = 1; slot <= kSlotCount; ++slot) {
        Account account = DecodeRecord(ReadRecord(file));
        if (stopAtFirstEmpty && account.Address.empty())
            break;
        account.Password = UnscramblePassword(account.Password);
        result.Accounts.push_back(std::move(account));
    }
    result.Status = TAccountsStatus::Ok;
    return result;
}

}  // namespace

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

TRecordBytes EncodeRecord(const Account& account)
{
    TRecordBytes record{};
    PutText(record, kAddressOffset, kAddressRoom, account.Address);
    PutText(record, kAccountNameOffset, kTextRoom, account.AccountName);
    // The password arrives scrambled; writers cut the plain text first, so that the cut
    // never splits a character (scrambling keeps every byte in its place).
    PutText(record, kPasswordOffset, kTextRoom, account.Password);
    PutText(record, kServerOffset, kTextRoom, account.Server);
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
    account.Port = static_cast<int32_t>(port);
    return account;
}

std::string ReadProtectionPassword()
{
    QFile file;
    if (!OpenForReading(file))
        return {};
    return DecodeRecord(ReadRecord(file)).Password;
}

std::optional<Account> LookUpAccount(const std::string& address, std::string* damage)
{
    QFile file;
    if (address.empty() || !OpenForReading(file))
        return std::nullopt;
    try {
        ReadRecord(file);  // the header record: the access password, no account
        for (size_t slot = 1; slot <= kSlotCount; ++slot) {
            Account account = DecodeRecord(ReadRecord(file));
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
    std::array<int32_t, kSlotCount> ports{};
    for (size_t slot = 0; slot < kSlotCount; ++slot) {
        if (rows[slot].Port.empty())
            rows[slot].Port.assign(1, '0');  // (not = "0": GCC 12 warns falsely, PR105651)
        if (!TryStrToInt(rows[slot].Port, ports[slot]))
            return {TWriteResult::BadPort, static_cast<int>(slot + 1)};
    }

    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(kRecordSize * kRecordCount));
    auto append = [&bytes](const Account& account) {
        const TRecordBytes record = EncodeRecord(account);
        bytes.append(record.data(), static_cast<qsizetype>(record.size()));
    };
    Account header;
    header.Password = ScramblePassword(CutBytes(accessPassword, kTextRoom));
    append(header);
    for (size_t slot = 0; slot < kSlotCount; ++slot) {
        const TSlotTexts& row = rows[slot];
        append({row.Address, row.AccountName, ScramblePassword(CutBytes(row.Password, kTextRoom)), row.Server,
                ports[slot]});
    }

    if (!WriteFileAtomically(kAccountsFileName, bytes, 0600))
        return {TWriteResult::CannotWrite, 0};
    return {};
}

}  // namespace skywren
