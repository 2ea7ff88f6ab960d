#pragma once
// The rows of messages listed before, by mailbox and unique id (UIDL), so that a later check
// takes them from here instead of asking the server for the same header again. A unique id
// names one message of one mailbox and stays with it (RFC 1939 section 7).
//
// The rows also live on disk, one file per mailbox in the cache folder, so that the next
// process (the window after a restart, the next skywren-cli check) has them too. A mailbox's
// file is read at the first use of that mailbox in a process and written by Save. A file
// that is damaged, of another mailbox or of another format is ignored and later replaced.

#include "mail/message_row.h"

#include <QByteArray>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace skywren {

struct Account;

class TKeptSummaries {
public:
    // Keeps rows in `cacheFolder` (none on disk when it is empty).
    explicit TKeptSummaries(std::string cacheFolder = DefaultCacheFolder());

    // $XDG_CACHE_HOME/skywren, or ~/.cache/skywren when that is unset or not absolute.
    static std::string DefaultCacheFolder();
    // The mailbox an account's messages live in: its server, port and user name.
    static std::string MailboxOf(const Account& account);
    // The path of the mailbox's file in the cache folder.
    std::string CacheFileOf(const std::string& mailbox) const;

    // The row kept for the message with this id in the mailbox, or null; the row stays valid
    // until the next call of Find.
    const TMessageRow* Find(const std::string& mailbox, const std::string& uniqueId);
    // Whether a row is kept for the message with this id in the mailbox.
    bool Has(const std::string& mailbox, const std::string& uniqueId);
    // Keeps a row under its unique id; a row without one is not kept.
    void Keep(const std::string& mailbox, const TMessageRow& row);
    // Forgets the mailbox's rows whose ids are not in `listed` (the ids its server lists now).
    void KeepOnly(const std::string& mailbox, const std::unordered_set<std::string_view>& listed);
    // The number of rows kept for the mailbox.
    size_t Count(const std::string& mailbox);
    // Writes the mailbox's rows to its file when they changed since it was read or written;
    // a mailbox with no rows has no file. False when the file could not be written.
    bool Save(const std::string& mailbox);

    // The bytes of a mailbox's file and back (what Save writes and the first use reads).
    // Decode leaves `rows` empty and answers false for anything but a sound file of `mailbox`.
    static QByteArray Encode(const std::string& mailbox, const std::unordered_map<std::string, TMessageRow>& rows);
    static bool Decode(const QByteArray& bytes, const std::string& mailbox,
                       std::unordered_map<std::string, TMessageRow>& rows);

private:
    // Packed rows, found by their unique ids.
    struct TId {
        std::string_view Id;
    };
    struct TIdHash {
        using is_transparent = void;
        size_t operator()(const std::string& packed) const;
        size_t operator()(TId id) const;
    };
    struct TIdEqual {
        using is_transparent = void;
        bool operator()(const std::string& a, const std::string& b) const;
        bool operator()(TId a, const std::string& b) const;
        bool operator()(const std::string& a, TId b) const;
    };
    using TPackedRows = std::unordered_set<std::string, TIdHash, TIdEqual>;
    struct TMailbox {
        TPackedRows Rows;
        bool Changed = false;  // differs from the file
    };
    TMailbox& Box(const std::string& mailbox);
    // The file's bytes as pieces: `header` (filled in here) and then the rows themselves.
    static std::vector<std::string_view> EncodePacked(const std::string& mailbox, const TPackedRows& rows,
                                                      QByteArray& header);
    static bool DecodePacked(const QByteArray& bytes, const std::string& mailbox, TPackedRows& rows);

    std::string cacheFolder_;
    std::unordered_map<std::string, TMailbox> mailboxes_;
    TMessageRow found_;  // what Find answered last
};

}  // namespace skywren
