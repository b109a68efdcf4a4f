/*
 * Parses text files of "key = value" lines into a list that keeps file order and repeated keys.
 * Read loads a file and hands its text to Parse; the getters then search the list without regard
 * to letter case. Use the entries only after a true result, since a failure can leave old or
 * partial ones.
 */
#include "ImportFile.h"

#include "SqlDatabase.h"

#include "win32/File.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace {

std::string Trimmed(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

} // namespace

bool ImportFile::Read(const char* enginePath)
{
    std::string native = NativePathOf(enginePath);
    FILE* file = native.empty() ? nullptr : ReadRegularFile(native.c_str());
    if (!file)
        return false;
    std::string text;
    char buffer[4096];
    size_t got;
    // Stops at most one buffer past the limit, enough for the size test below to refuse the file
    // without loading all of it.
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() <= kMaxBytes)
        text.append(buffer, got);
    bool failed = std::ferror(file);
    std::fclose(file);
    return !failed && text.size() <= kMaxBytes && Parse(text);
}

bool ImportFile::Parse(const std::string& text)
{
    m_entries.clear();
    // The getters compare C strings, which a zero byte would cut short.
    if (text.size() > kMaxBytes || text.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        line = Trimmed(line);
        if (line.empty() || line[0] == '#')
            continue;
        // The first equals sign splits the line, so "a = b=c" gives the value "b=c".
        size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0)
            return false;
        std::string key = Trimmed(line.substr(0, equals)), value = Trimmed(line.substr(equals + 1));
        if (key.empty() || value.size() > kMaxValue)
            return false;
        m_entries.emplace_back(key, value);
    }
    return true;
}

const std::string* ImportFile::Get(const char* key) const
{
    for (const auto& entry : m_entries)
        if (strcasecmp(entry.first.c_str(), key) == 0)
            return &entry.second;
    return nullptr;
}

std::vector<std::string> ImportFile::GetAll(const char* key) const
{
    std::vector<std::string> values;
    for (const auto& entry : m_entries)
        if (strcasecmp(entry.first.c_str(), key) == 0)
            values.push_back(entry.second);
    return values;
}

bool ImportFile::Is(const char* key, const char* value) const
{
    const std::string* found = Get(key);
    return found && strcasecmp(found->c_str(), value) == 0;
}

int ImportFile::GetInt(const char* key, int fallback) const
{
    const std::string* found = Get(key);
    if (!found || found->empty())
        return fallback;
    // strtol sets errno only on an error, so an old value must be cleared first.
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(found->c_str(), &end, 10);
    // Trailing text and numbers beyond 32 bits give the fallback: "12px" and "3000000000" both do.
    if (errno || *end || value < -2147483647L - 1 || value > 2147483647L)
        return fallback;
    return static_cast<int>(value);
}
