// Feeds arbitrary bytes to the accounts file reader, as "Ferrolin.dat" in a scratch folder.
// When the first byte is odd the rest is cut or padded to the file's exact size (11 records),
// so that the record decoding is reached more often than the size check. The sanitizers catch
// reads out of bounds; the checks below catch fields beyond their room and records that would
// not come back the same once written.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <QDir>
#include <QFile>
#include <unistd.h>

#include "platform/exception.h"
#include "settings/accounts_file.h"

using namespace skywren;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckRoom(const Account& account, bool scrambled)
{
    Check(account.Address.size() <= kAddressRoom);
    Check(account.AccountName.size() <= kTextRoom);
    Check(account.Password.size() <= kTextRoom);
    Check(account.Server.size() <= kTextRoom);
    if (!scrambled)
        return;
    // What the reader gives is what a writer stores again.
    Account again = DecodeRecord(EncodeRecord(account));
    Check(again.Address == account.Address && again.AccountName == account.AccountName &&
          again.Password == account.Password && again.Server == account.Server && again.Port == account.Port);
    Check(ScramblePassword(UnscramblePassword(account.Password)) == account.Password);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every run works in a folder of its own.
    char folder[] = "/tmp/skywren-accounts-fuzz-XXXXXX";
    Check(mkdtemp(folder) != nullptr);
    Check(chdir(folder) == 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (size > 0 && (data[0] & 1)) {
        bytes = bytes.mid(1);
        bytes.resize(static_cast<qsizetype>(kRecordSize * kRecordCount), '\0');
    }
    if (bytes.size() >= static_cast<qsizetype>(kRecordSize)) {
        TRecordBytes record;
        std::memcpy(record.data(), bytes.constData(), kRecordSize);
        CheckRoom(DecodeRecord(record), true);
    }
    {
        QFile file(kAccountsFileName);
        Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        Check(file.write(bytes) == bytes.size());
    }

    const TAccountsRead all = ReadAllSlots();
    const bool exact = bytes.size() / static_cast<qsizetype>(kRecordSize) == static_cast<qsizetype>(kRecordCount);
    Check(all.Status == (exact ? TAccountsStatus::Ok : TAccountsStatus::Corrupt));
    Check(all.Accounts.size() == (exact ? kSlotCount : 0u));
    for (const Account& account : all.Accounts)
        CheckRoom(account, false);

    const TAccountsRead toCheck = ReadAccountsToCheck();
    Check(toCheck.Status == all.Status && toCheck.Accounts.size() <= all.Accounts.size());
    for (size_t i = 0; i < toCheck.Accounts.size(); ++i) {
        Check(!toCheck.Accounts[i].Address.empty());
        Check(toCheck.Accounts[i].Address == all.Accounts[i].Address);
    }

    try {
        Check(ReadProtectionPassword().size() <= kTextRoom);
    } catch (const EInOutError&) {
        Check(bytes.size() < static_cast<qsizetype>(kRecordSize));  // shorter than one record
    }

    const std::string wanted = all.Accounts.empty() ? std::string("x") : all.Accounts.back().Address;
    if (const std::optional<Account> found = LookUpAccount(wanted)) {
        Check(found->Address == wanted);
        Check(found->AccountName.size() <= kTextRoom && found->Password.size() <= kTextRoom &&
              found->Server.size() <= kTextRoom);
    }
    return 0;
}
