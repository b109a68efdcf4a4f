// Registered window messages and clipboard formats: one table of names per user, shared by all
// of the user's processes, so one name has one number in every process. A process keeps the
// numbers it learnt, as a registered name is never removed.
#include "win32/AtomTable.h"
#include "win32/LastError.h"
#include "win32/NoCase.h"
#include "win32/RuntimeFolder.h"
#include "win32/WindowObject.h"

#include <map>
#include <mutex>
#include <string>

namespace vivlet {

namespace {

std::string UpperName(LPCSTR name)
{
    std::string upper;
    for (const char* p = name; *p; ++p)
        upper += static_cast<char>(Upper1252(static_cast<unsigned char>(*p)));
    return upper;
}

// Without a usable runtime folder the process numbers names on its own, from a hash of the name.
UINT ProcessOwnNumber(const std::string& upper)
{
    static auto* byNumber = new std::map<UINT, std::string>;
    for (const auto& [number, name] : *byNumber) {
        if (name == upper)
            return number;
    }
    if (byNumber->size() >= 0x4000) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    uint32_t hash = 2166136261u;
    for (unsigned char c : upper) {
        hash ^= c;
        hash *= 16777619u;
    }
    UINT number = 0xC000 + (hash % 0x4000);
    while (byNumber->count(number))
        number = number == 0xFFFF ? 0xC000 : number + 1;
    (*byNumber)[number] = upper;
    return number;
}

} // namespace

UINT RegisteredNameNumber(LPCSTR name)
{
    if (!name || !*name || std::char_traits<char>::length(name) > 255) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    static std::mutex mutex;
    static auto* known = new std::map<std::string, UINT>;
    static auto* table = new SharedAtomTable("messages", false);
    std::string upper = UpperName(name);
    std::string folder = RuntimeFolder();
    std::lock_guard lock(mutex);
    if (folder.empty())
        return ProcessOwnNumber(upper);
    std::string key = folder + '\n' + upper;
    if (auto it = known->find(key); it != known->end())
        return it->second;
    UINT number = table->Add(name);
    if (number)
        (*known)[key] = number;
    return number;
}

} // namespace vivlet
