// The import files of the "Imports" folder: design sets (".qxd"), images (".qxi") and sites
// (".qxs"), all in one text format, described in ImportFiles.md beside this file.
#pragma once

#include <string>
#include <utility>
#include <vector>

class ImportFile {
public:
    static constexpr size_t kMaxBytes = 64 * 1024;
    static constexpr size_t kMaxValue = 1024;

    // False when the file is missing, too large or not in the format.
    bool Read(const char* enginePath);
    bool Parse(const std::string& text);

    // The first value of a key (keys ignore letter case); null when absent.
    const std::string* Get(const char* key) const;
    std::vector<std::string> GetAll(const char* key) const;
    bool Is(const char* key, const char* value) const;
    // The decimal value, or the fallback when absent or no number.
    int GetInt(const char* key, int fallback) const;
    const std::vector<std::pair<std::string, std::string>>& Entries() const { return m_entries; }

private:
    std::vector<std::pair<std::string, std::string>> m_entries;
};
