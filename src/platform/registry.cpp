/*
 * Keeps settings in a text file laid out like an exported registry: a preamble, then "[path]"
 * sections of "name=data" lines, where data is "dword:xxxxxxxx" or a quoted string. Every read
 * loads the whole file afresh. Every write goes through Modify, which takes the file lock, loads,
 * changes the in-memory Store and saves it, so what other processes wrote is kept. TRegistry
 * itself only remembers the open key's path.
 */
#include "platform/registry.h"

#include "platform/atomic_file.h"
#include "platform/exception.h"
#include "platform/file_lock.h"
#include "platform/text.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <vector>

namespace skywren {

namespace {

std::string Trimmed(std::string_view s)
{
    return std::string(TrimBlanks(s));
}

// A line of a key: a value ("name=data") or a line kept verbatim.
struct Entry {
    std::string name;  // empty for a verbatim line
    std::string data;  // "dword:0000000a", "\"text\"", or the verbatim line
};

struct Key {
    std::string path;
    std::vector<Entry> entries;
};

struct Store {
    std::vector<std::string> preamble;
    std::vector<Key> keys;

    // Case is ignored and the first match wins. Create checks here first, so a section header
    // repeated in the file merges into the first key of that path.
    Key* Find(const std::string& path)
    {
        for (auto& key : keys)
            if (SameAsciiText(key.path, path))
                return &key;
        return nullptr;
    }

    // Example: Create("a\b\c") adds "a" and "a\b" when they are missing, then "a\b\c". The
    // reference it returns points into keys, and the next push_back invalidates it.
    Key& Create(const std::string& path)
    {
        // Parents first, so that the file reads as a tree.
        for (size_t pos = path.find('\\'); pos != std::string::npos; pos = path.find('\\', pos + 1))
            if (!Find(path.substr(0, pos)))
                keys.push_back({path.substr(0, pos), {}});
        if (Key* key = Find(path))
            return *key;
        keys.push_back({path, {}});
        return keys.back();
    }
};

bool IsBlank(const std::string& line)
{
    return TrimBlanks(line).empty();
}

// A blank line before a section line is the separator that Save writes; blank lines left
// at the end of the preamble or of a key are dropped, and a run of blank lines inside one
// counts as one. So a store reads back as it was written, and a file grown by a writer that
// added a separator on every write is compacted by the next one.
void DropTrailingBlanks(std::vector<std::string>& lines)
{
    while (!lines.empty() && IsBlank(lines.back()))
        lines.pop_back();
}

void DropTrailingBlanks(std::vector<Entry>& entries)
{
    while (!entries.empty() && entries.back().name.empty() && IsBlank(entries.back().data))
        entries.pop_back();
}

// Example: "/Software/Skywren/" becomes "Software\Skywren". Only leading and trailing separators
// are removed.
std::string Normalised(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    while (!path.empty() && path.front() == '\\')
        path.erase(path.begin());
    while (!path.empty() && path.back() == '\\')
        path.pop_back();
    return path;
}

Store Load()
{
    Store store;
    QFile file(TRegistry::StoreFileName());
    // A missing or unreadable file reads as an empty store, so the first Save writes the default
    // preamble.
    if (!file.open(QIODevice::ReadOnly))
        return store;
    Key* current = nullptr;
    while (!file.atEnd()) {
        std::string line = file.readLine().toStdString();
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        const std::string trimmed = Trimmed(line);
        // The name inside the brackets is normalised, so "[/A/B]" and "[A\B]" name one key.
        if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
            if (current)
                DropTrailingBlanks(current->entries);
            current = &store.Create(Normalised(trimmed.substr(1, trimmed.size() - 2)));
            continue;
        }
        const auto eq = line.find('=');
        // A value needs a non-blank name before the first '='. Both sides are trimmed, so "a = 1"
        // stores name "a" with data "1". "=x" and lines without '=' are kept verbatim.
        if (current && eq != std::string::npos && !Trimmed(line.substr(0, eq)).empty()) {
            current->entries.push_back({Trimmed(line.substr(0, eq)), Trimmed(line.substr(eq + 1))});
        } else if (current) {
            // Skips a blank line right after the header or after another blank, so a run of blank
            // lines collapses into one.
            if (IsBlank(line) && (current->entries.empty() ||
                                  (current->entries.back().name.empty() && IsBlank(current->entries.back().data))))
                continue;
            current->entries.push_back({{}, line});
        } else {
            if (IsBlank(line) && (store.preamble.empty() || IsBlank(store.preamble.back())))
                continue;
            store.preamble.push_back(line);
        }
    }
    DropTrailingBlanks(store.preamble);
    for (auto& key : store.keys)
        DropTrailingBlanks(key.entries);
    return store;
}

void Save(const Store& store)
{
    const QString fileName = TRegistry::StoreFileName();
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QByteArray text;
    // Only an empty preamble gets the default comment line, so a preamble found in the file is
    // written back as it was.
    if (store.preamble.empty())
        text += "; Skywren settings (the current user's part of the registry)\n";
    for (const auto& line : store.preamble)
        text += QByteArray::fromStdString(line) + '\n';
    for (const auto& key : store.keys) {
        text += "\n[" + QByteArray::fromStdString(key.path) + "]\n";
        for (const auto& entry : key.entries) {
            if (entry.name.empty())
                text += QByteArray::fromStdString(entry.data) + '\n';
            else
                text += QByteArray::fromStdString(entry.name) + '=' + QByteArray::fromStdString(entry.data) + '\n';
        }
    }
    if (!WriteFileAtomically(fileName, text, 0644))
        throw ERegistryException("Failed to write the settings store " + fileName.toStdString());
}

// One read-modify-write of the store, under its lock: the store is read afresh once the lock
// is held, so a value that another process wrote meanwhile is kept. change returns whether
// there is anything to write.
template <typename TChange>
bool Modify(TChange change)
{
    // The lock is taken before Load so that the store read is the newest, and it is held until
    // Save returns.
    const TFileLock lock(TRegistry::StoreFileName());
    Store store = Load();
    // When the change reports nothing to do, the file is not rewritten.
    if (!change(store))
        return false;
    Save(store);
    return true;
}

std::optional<Entry> FindValue(Store& store, const std::string& path, const std::string& name)
{
    Key* key = store.Find(path);
    if (!key)
        return std::nullopt;
    for (auto& entry : key->entries)
        if (!entry.name.empty() && SameAsciiText(entry.name, name))
            return entry;
    return std::nullopt;
}

}  // namespace

// Example: EscapedKeyName("My Box", "") gives "my%20box". Kept characters are lowered; every other
// byte, each byte of a multi-byte character included, becomes %XX.
std::string EscapedKeyName(std::string_view text, std::string_view alsoKept)
{
    std::string name;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '.' || c == '-' || c == '_' || alsoKept.find(c) != std::string_view::npos) {
            name += static_cast<char>(std::tolower(byte));
        } else {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", byte);
            name += escape;
        }
    }
    return name;
}

QString TRegistry::StoreFileName()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored. Example: with home /home/u the store is
    // /home/u/.config/skywren/registry.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + "/.config";
    return base + "/skywren/registry";
}

// With no key open, or with the root open, the key is a full path; otherwise it is relative to the
// open key. Example: with "Software\Skywren" open, "Accounts" resolves to
// "Software\Skywren\Accounts". A leading separator is stripped and does not make a key absolute.
std::string TRegistry::Resolve(const std::string& key) const
{
    const std::string relative = Normalised(key);
    if (!open_ || currentPath_.empty())
        return relative;
    if (relative.empty())
        return currentPath_;
    return currentPath_ + "\\" + relative;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate)
{
    const std::string path = Resolve(key);
    // The existence check reads without the lock; only creation goes through Modify.
    if (!Load().Find(path)) {
        // The root (an empty path) always opens; any other missing key fails unless canCreate is
        // set.
        if (!canCreate || path.empty())
            return path.empty();
        Modify([&path](Store& store) {
            if (store.Find(path))
                return false;  // another process made it while this one waited for the lock
            store.Create(path);
            return true;
        });
    }
    currentPath_ = path;
    open_ = true;
    return true;
}

void TRegistry::CloseKey()
{
    currentPath_.clear();
    open_ = false;
}

bool TRegistry::KeyExists(const std::string& key) const
{
    Store store = Load();
    return store.Find(Resolve(key)) != nullptr;
}

// Names are looked up in the open key, not resolved, and every call re-reads the file.
bool TRegistry::ValueExists(const std::string& name) const
{
    Store store = Load();
    return FindValue(store, currentPath_, name).has_value();
}

int32_t TRegistry::ReadInteger(const std::string& name) const
{
    Store store = Load();
    const auto entry = FindValue(store, currentPath_, name);
    const std::string prefix = "dword:";
    // The data must be exactly "dword:" plus eight hex digits, with the prefix's case ignored; a
    // missing value raises the same error.
    if (!entry || entry->data.size() != prefix.size() + 8 ||
        !SameAsciiText(entry->data.substr(0, prefix.size()), prefix))
        throw ERegistryException("Invalid data type for '" + name + "'");
    uint32_t bits = 0;
    for (char c : entry->data.substr(prefix.size())) {
        // Example: "dword:0000000a" gives 10, and "dword:ffffffff" gives bits 0xFFFFFFFF, which
        // the cast below turns into -1.
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : std::isxdigit(static_cast<unsigned char>(c))
                              ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                              : -1;
        if (digit < 0)
            throw ERegistryException("Invalid data type for '" + name + "'");
        bits = bits * 16 + static_cast<uint32_t>(digit);
    }
    return static_cast<int32_t>(bits);
}

void TRegistry::WriteInteger(const std::string& name, int32_t value)
{
    WriteValues({{name, value}});
}

namespace {

std::string Quoted(const std::string& value)
{
    std::string data = "\"";
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            data += '\\';
            data += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            data += escape;
        } else {
            data += c;
        }
    }
    return data + '"';
}

std::optional<std::string> Unquoted(const std::string& data)
{
    if (data.size() < 2 || data.front() != '"' || data.back() != '"')
        return std::nullopt;
    std::string value;
    for (size_t i = 1; i + 1 < data.size(); ++i) {
        if (data[i] != '\\') {
            value += data[i];
            continue;
        }
        // A backslash just before the closing quote would escape that quote, so such data is
        // refused.
        if (i + 2 >= data.size())
            return std::nullopt;
        // "\x41" gives the byte 0x41. An "\x" without two hex digits before the closing quote
        // falls through to the branch below and gives a plain 'x'.
        if (data[i + 1] == 'x' && i + 4 < data.size() && std::isxdigit(static_cast<unsigned char>(data[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(data[i + 3]))) {
            value += static_cast<char>(std::stoi(data.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            value += data[++i];
        }
    }
    return value;
}

}  // namespace

// A dword value is not converted to text; it raises the same error as a missing value.
std::string TRegistry::ReadString(const std::string& name) const
{
    Store store = Load();
    const auto entry = FindValue(store, currentPath_, name);
    const auto value = entry ? Unquoted(entry->data) : std::nullopt;
    if (!value)
        throw ERegistryException("Invalid data type for '" + name + "'");
    return *value;
}

void TRegistry::WriteString(const std::string& name, const std::string& value)
{
    WriteValues({{name, value}});
}

// All values share one lock and one save. The open key and its parents are created when missing. A
// name already present, with case ignored, keeps its place and spelling and gets the new data; new
// names are appended.
void TRegistry::WriteValues(const std::vector<std::pair<std::string, TValue>>& values)
{
    Modify([this, &values](Store& store) {
        Key& key = store.Create(currentPath_);
        for (const auto& named : values) {
            const std::string& name = named.first;
            const TValue& value = named.second;
            std::string data;
            if (const auto* number = std::get_if<int32_t>(&value)) {
                char dword[16];
                // Negative numbers are stored in two's complement, so -1 becomes dword:ffffffff.
                std::snprintf(dword, sizeof dword, "dword:%08x", static_cast<uint32_t>(*number));
                data = dword;
            } else {
                data = Quoted(std::get<std::string>(value));
            }
            const auto existing = std::find_if(key.entries.begin(), key.entries.end(), [&name](const Entry& entry) {
                return !entry.name.empty() && SameAsciiText(entry.name, name);
            });
            if (existing != key.entries.end())
                existing->data = std::move(data);
            else
                key.entries.push_back({name, std::move(data)});
        }
        return true;
    });
}

bool TRegistry::DeleteKey(const std::string& key)
{
    const std::string path = Resolve(key);
    if (path.empty())
        return false;
    return Modify([&path](Store& store) {
        if (!store.Find(path))
            return false;
        // Removes the key and every key below it, but no sibling that shares the prefix: deleting
        // "A\B" removes "A\B\C" yet keeps "A\BC", since the character after the prefix must be a
        // separator.
        std::erase_if(store.keys, [&](const Key& k) {
            return SameAsciiText(k.path, path) ||
                   (k.path.size() > path.size() && k.path[path.size()] == '\\' &&
                    SameAsciiText(std::string_view(k.path).substr(0, path.size()), path));
        });
        return true;
    });
}

}  // namespace skywren
