#pragma once
// The accounts file "Ferrolin.dat": 11 records of 160 bytes. Record 0 holds the access
// password; records 1 to 10 are the ten account slots.
//
// Where it is: the file named with --accounts; otherwise "Ferrolin.dat" in the working folder
// when there is one there; otherwise $XDG_CONFIG_HOME/skywren/Ferrolin.dat (default
// ~/.config), where Settings and "skywren-cli accounts add" create it. A program fixes the
// choice once at its start (TAccountsFileChoice), so every part of it reads the same file.
//
//   offset size  field
//        0    1  Address length (0..30)      1   30  Address bytes
//       31    1  AccountName length (0..40) 32   40  AccountName bytes
//       72    1  Password length (0..40)    73   40  Password bytes, scrambled
//      113    1  Server length (0..40)     114   40  Server bytes
//      154    2  alignment (zero)          156    4  Port, signed 32-bit little-endian
//
// Every operation opens the file, does its work and closes it; nothing is cached. Every
// read-modify-write holds the file's lock (platform/file_lock.h) and reads the file again
// under it; the file is replaced atomically, so readers never see half of it.

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skywren {

struct Account {
    std::string Address;      // the account's name in the list; the key for finding it again
    std::string AccountName;  // the POP3 user name
    std::string Password;     // plain in memory
    std::string Server;       // host name or dotted address
    int32_t Port = 0;
};

inline constexpr const char* kAccountsFileName = "Ferrolin.dat";

// The accounts file this program works on, as an absolute path.
QString AccountsFileName();
// The accounts file when none is named: "Ferrolin.dat" in the working folder when one is there
// (also a dangling link: it is the user's), else the one under $XDG_CONFIG_HOME/skywren.
QString DefaultAccountsFileName();
// Fixes the file while it lives (a program's run): fileName (made absolute) or, when empty,
// the default as it is at the start. Without one, each operation looks for the default afresh.
class TAccountsFileChoice {
public:
    explicit TAccountsFileChoice(const QString& fileName = {});
    ~TAccountsFileChoice();
    TAccountsFileChoice(const TAccountsFileChoice&) = delete;
    TAccountsFileChoice& operator=(const TAccountsFileChoice&) = delete;

private:
    std::optional<QString> previous_;
};
// Whether two names lead to the same file (through links too; a missing file by its path).
bool SameAccountsFile(const QString& one, const QString& other);
// Where the accounts are kept, for the first check's message: the file, and that it is binary.
std::string AccountsFileHint();
inline constexpr size_t kRecordSize = 160;
inline constexpr size_t kRecordCount = 11;
inline constexpr size_t kSlotCount = 10;
inline constexpr size_t kAddressRoom = 30;
inline constexpr size_t kTextRoom = 40;

// What the user is told when a store is missing or damaged.
inline constexpr const char* kMsgAccountsFileCorrupt = QT_TRANSLATE_NOOP("skywren", "Accounts file corrupt.");
inline constexpr const char* kMsgErrorReadingFile =
    QT_TRANSLATE_NOOP("skywren", "Error reading from file.\r\nConfigure your mail account(s).");
inline constexpr const char* kMsgFileCorrupted = QT_TRANSLATE_NOOP("skywren", "File corrupted");
inline constexpr const char* kMsgAccountInfoError =
    QT_TRANSLATE_NOOP("skywren", "Error getting account informations from file.");
inline constexpr const char* kMsgPortError = QT_TRANSLATE_NOOP("skywren", "Error in port number at line ");
inline constexpr const char* kMsgWriteError = QT_TRANSLATE_NOOP("skywren", "I/O Error: Unable to write to disk");

// Byte i (1-based) becomes byte + 3 + i, modulo 256; no key. "abc" becomes "egi".
std::string ScramblePassword(std::string_view text);
std::string UnscramblePassword(std::string_view text);

// Why an account as typed could not work, so that no writer stores it: the field and a text
// such as "the address is longer than 30 bytes". Texts are never cut silently, since a cut
// user name, server or password could never log in; the port is 1 to 65535. An empty
// password passes unless passwordRequired.
enum class TAccountField { Address, AccountName, Password, Server, Port };
struct TAccountProblem {
    TAccountField Field;
    std::string Text;
};
std::optional<TAccountProblem> AccountProblem(const Account& account, bool passwordRequired);
inline constexpr const char* kMsgPortRange = QT_TRANSLATE_NOOP("skywren", "the port must be a number from 1 to 65535");

using TRecordBytes = std::array<char, kRecordSize>;
// One record from an account whose Password is already scrambled; texts are cut to their room.
TRecordBytes EncodeRecord(const Account& account);
// The record's fields as stored (Password still scrambled). A length byte larger than its
// field's room is read as the room, so a damaged file never reads past a field.
Account DecodeRecord(const TRecordBytes& record);

// The header's Password as stored (still scrambled); empty when the file cannot be opened.
// A file shorter than one record raises EInOutError.
std::string ReadProtectionPassword();

// The account of the first slot whose Address equals address byte for byte, its Password
// plain; nothing when the file cannot be opened, ends before such a slot, or has none. A file
// that ends early is damaged: `damage` (when given) gets the reading error's text.
std::optional<Account> LookUpAccount(const std::string& address, std::string* damage = nullptr);

enum class TAccountsStatus { Ok, CannotOpen, Corrupt };

struct TAccountsRead {
    TAccountsStatus Status = TAccountsStatus::CannotOpen;
    std::vector<Account> Accounts;  // plain passwords
};

// All ten slots, for the settings dialog (Accounts has 10 entries when Status is Ok).
TAccountsRead ReadAllSlots();
// The slots from 1 up to, not including, the first with an empty Address: the accounts to check.
TAccountsRead ReadAccountsToCheck();

// One grid row of the settings dialog, as typed.
struct TSlotTexts {
    std::string Address, AccountName, Password, Server, Port;
};

struct TWriteResult {
    enum Status { Ok, BadPort, CannotWrite } Result = Ok;
    int Slot = 0;  // with BadPort: the slot (1..10) whose port does not convert
};

// Writes the whole file: ports are checked first (an empty port becomes "0" in rows too),
// then all 11 records go to a new file that replaces the old one only when complete, so a
// failed save leaves the previous file whole. The file is readable by its owner only; its
// folder is created (for its owner only) when missing.
TWriteResult WriteAccountsFile(std::array<TSlotTexts, kSlotCount>& rows, const std::string& accessPassword);

// The whole file: the access password and the ten slots, passwords plain, every text the
// bytes stored.
struct TAccountsContents {
    std::string AccessPassword;
    std::vector<Account> Slots = std::vector<Account>(kSlotCount);
};

// Reads the whole file into contents (left as they are unless the status is Ok).
TAccountsStatus ReadAccountsFile(TAccountsContents& contents);

enum class TChangeResult { Written, Unchanged, CannotWrite };
// One read-modify-write of the accounts file under its lock: the file is read afresh once the
// lock is held (contents stay empty unless the status is Ok), change edits contents and
// returns whether to write them. Texts are cut to their room as they are written.
TChangeResult
ChangeAccountsFile(const std::function<bool(TAccountsStatus status, TAccountsContents& contents)>& change);

}  // namespace skywren
