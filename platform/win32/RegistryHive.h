// One registry root in memory, and its text form on disk.
//
// The text form, line by line:
//   vivlet-registry 1
//   [Software\Company\Product]        a key, by its full path (its parents exist implicitly)
//   =1:C:%5CData                       the key's default value: type number, colon, data
//   Name=4:%01%00%00%00                a named value
// Names and data keep printable ASCII as it is and write every other byte, and the characters
// % = [ ] \ (in names), as %XX. Values belong to the key line above them.
#pragma once

#include "win32/NoCase.h"
#include "win32/WinTypes.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct RegistryValue {
    std::string name;
    DWORD type = 0;
    std::string data;
};

class RegistryKey {
public:
    std::map<std::string, std::unique_ptr<RegistryKey>, NoCaseLess> subkeys;
    std::vector<RegistryValue> values; // in the order they were first set

    RegistryValue* FindValue(std::string_view name);
    void SetValue(std::string_view name, DWORD type, std::string data);
};

// A key path split at its backslashes; false for a path that names no key (a leading or doubled
// backslash, a component longer than a key name may be, too deep).
bool SplitKeyPath(std::string_view path, std::vector<std::string>& parts);

class RegistryHive {
public:
    static constexpr size_t kMaxKeyName = 255;
    static constexpr size_t kMaxValueName = 16383;
    static constexpr size_t kMaxDepth = 512;

    RegistryKey root;

    RegistryKey* Find(const std::vector<std::string>& parts);
    RegistryKey* Create(const std::vector<std::string>& parts, bool& created);
    // Removes the key at the path, which must have no subkeys.
    bool Remove(const std::vector<std::string>& parts);

    std::string Serialize() const;
    // Reads as much of the text as is sound; the first fault stops reading and is described in
    // `fault` (empty when the whole text was read).
    static RegistryHive Parse(std::string_view text, std::string& fault);

private:
    static const char* ReadLine(std::string_view line, RegistryHive& hive, RegistryKey*& current);
};
