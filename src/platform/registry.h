#pragma once
// The settings store that stands in for the current user's registry hive.
//
// One human-readable text file, "$XDG_CONFIG_HOME/skywren/registry" (default ~/.config):
//
//   [Software\Skywren]
//   AutoCheck=dword:00000005
//
// Key paths use "\" and compare without regard to letter case, as registry keys do.
// Values keep their type (dword, or a quoted string); reading a value of another type as an
// integer fails. Every operation reads the file afresh. A write holds the store's lock
// (platform/file_lock.h) while it reads the file again, changes it and replaces it
// atomically, so writers in other processes never lose each other's values and readers never
// see half a file. A write keeps everything else as it read it: lines the store does not
// understand stay as they stand, and one blank line separates the keys.

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace skywren {

// text as one key name: letters in lower case, digits, '.', '-', '_' and the characters of
// alsoKept as they are, every other byte as %XX, so that no text reaches another key (no '\\')
// or breaks a section line (no ']' or line end).
std::string EscapedKeyName(std::string_view text, std::string_view alsoKept = {});

class TRegistry {
public:
    // Opens a key below the root; with canCreate the key (and its parents) is created.
    bool OpenKey(const std::string& key, bool canCreate);
    void CloseKey();
    bool KeyExists(const std::string& key) const;

    bool ValueExists(const std::string& name) const;
    // Raises ERegistryException "Invalid data type for '<name>'" unless the value is a dword.
    int32_t ReadInteger(const std::string& name) const;
    void WriteInteger(const std::string& name, int32_t value);
    // Raises ERegistryException "Invalid data type for '<name>'" unless the value is a string.
    std::string ReadString(const std::string& name) const;
    // Stored quoted, with '\\', '"' and control characters escaped.
    void WriteString(const std::string& name, const std::string& value);
    // Several values of the open key in one write of the store: a dword or a string each.
    using TValue = std::variant<int32_t, std::string>;
    void WriteValues(const std::vector<std::pair<std::string, TValue>>& values);

    // Deletes a subkey of the open key (or of the root when none is open) with everything beneath it.
    bool DeleteKey(const std::string& key);

    const std::string& CurrentPath() const { return currentPath_; }

    // Where the store lives.
    static QString StoreFileName();

private:
    std::string Resolve(const std::string& key) const;
    std::string currentPath_;
    bool open_ = false;
};

}  // namespace skywren
