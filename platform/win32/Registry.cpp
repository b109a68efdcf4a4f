/*
 * Answers the registry calls from hives that are loaded afresh for reading and changed through
 * RegistryStore::Update. A handle stands for a hive root and a path: Resolve turns it into these,
 * Target adds a subkey path, and the key is then searched for in the hive at hand. Pointers to
 * keys are used within one load or update and not kept, so a key deleted meanwhile shows as an
 * error code. The state kept here between calls is the handle table, shared by all threads under
 * one lock.
 */
#include "win32/Registry.h"

#include "win32/RegistryStore.h"

#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

namespace {

// What an HKEY names. A key is found again by its path at every call, as the hive file may have
// been rewritten by another process in between; a path that has gone gives ERROR_KEY_DELETED.
struct OpenKey {
    HiveRoot root = HiveRoot::Machine;
    bool usersRoot = false; // HKEY_USERS itself, whose only subkey is the calling user
    // The path below the hive's root, one name per element; empty for the root itself.
    std::vector<std::string> parts;
    // Settled when the handle is opened and tested when a value is set. Creating and deleting keys
    // ask RegistryStore::MayWrite again instead.
    bool writable = false;
};

// Guards both the table and the next number.
std::mutex handlesLock;
std::map<HKEY, OpenKey> handles;
// Counts upward and does not take back closed numbers, so a handle used after its close is not
// found instead of naming some other key.
uintptr_t nextHandle = 0x1000;

// Gives a copy, so the lock is free again before any hive is read and a close on another thread
// cannot disturb a call under way. The predefined keys have no table entry and are answered first.
std::optional<OpenKey> Resolve(HKEY key)
{
    if (key == HKEY_LOCAL_MACHINE)
        return OpenKey{HiveRoot::Machine, false, {}, RegistryStore::MayWrite(HiveRoot::Machine)};
    if (key == HKEY_CURRENT_USER)
        return OpenKey{HiveRoot::User, false, {}, true};
    if (key == HKEY_USERS)
        return OpenKey{HiveRoot::User, true, {}, false};
    std::lock_guard lock(handlesLock);
    auto it = handles.find(key);
    if (it == handles.end())
        return std::nullopt;
    return it->second;
}

HKEY AddHandle(OpenKey key)
{
    std::lock_guard lock(handlesLock);
    HKEY h = reinterpret_cast<HKEY>(nextHandle);
    nextHandle += 4;
    handles.emplace(h, std::move(key));
    return h;
}

// One of the two rights is enough. MAXIMUM_ALLOWED is not looked at here; callers test it
// separately, as it must not fail on a hive that cannot be written.
bool WantsWrite(REGSAM desired)
{
    return (desired & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) != 0;
}

// The key that subKey names below base. Below HKEY_USERS the first component must be the
// calling user's key (else ERROR_FILE_NOT_FOUND), which maps onto the user's hive.
LONG Target(HKEY key, LPCSTR subKey, OpenKey& base, OpenKey& target)
{
    auto resolved = Resolve(key);
    if (!resolved)
        return ERROR_INVALID_HANDLE;
    // The caller gets the starting key as well as the target, so that it can tell a missing subkey
    // from a starting key that has itself been deleted.
    base = *resolved;
    if (subKey && subKey[0] == '\\')
        return ERROR_BAD_PATHNAME;
    std::vector<std::string> parts;
    // A null subKey counts as an empty path, which leaves the target equal to the base.
    if (!SplitKeyPath(subKey ? subKey : "", parts))
        return ERROR_BAD_PATHNAME;
    target = base;
    if (base.usersRoot && !parts.empty()) {
        if (!EqualNoCase(parts.front(), RegistryStore::UserKeyName()))
            return ERROR_FILE_NOT_FOUND;
        // The user's name is no part of the path inside the hive: below HKEY_USERS, the user's key
        // followed by "Software" becomes just "Software" in the user's hive. With an empty path
        // this block is skipped and the target remains HKEY_USERS.
        parts.erase(parts.begin());
        target.usersRoot = false;
    }
    target.parts.insert(target.parts.end(), parts.begin(), parts.end());
    return ERROR_SUCCESS;
}

// The value's bytes as a caller receives them: texts always end with a zero.
size_t DeliveredSize(const RegistryValue& v)
{
    bool text = v.type == REG_SZ || v.type == REG_EXPAND_SZ || v.type == REG_MULTI_SZ;
    // A REG_SZ stored as the 3 bytes "abc" counts 4, one stored with its zero also 4, and an empty
    // one 1. A REG_MULTI_SZ likewise gains at most one zero. Other types count their bytes as
    // stored.
    return v.data.size() + (text && (v.data.empty() || v.data.back() != '\0') ? 1 : 0);
}

// Needs a dataSize whenever data is given; the callers check that. The type is delivered even when
// the data does not fit.
LONG Deliver(const RegistryValue& v, LPDWORD type, LPBYTE data, LPDWORD dataSize)
{
    if (type)
        *type = v.type;
    size_t needed = DeliveredSize(v);
    // Without a buffer this is a question for the size and succeeds.
    if (!data) {
        if (dataSize)
            *dataSize = static_cast<DWORD>(needed);
        return ERROR_SUCCESS;
    }
    // Nothing is copied when the buffer is too small; the caller learns the size to come back
    // with.
    if (*dataSize < needed) {
        *dataSize = static_cast<DWORD>(needed);
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, v.data.data(), v.data.size());
    // The size exceeds the stored bytes by one at most, and that one is the missing final zero.
    if (needed > v.data.size())
        data[v.data.size()] = 0;
    *dataSize = static_cast<DWORD>(needed);
    return ERROR_SUCCESS;
}

// Lets read look at the key a handle names, in a fresh load of its hive. HKEY_USERS reads as a
// key whose one subkey is the calling user's.
LONG ReadKey(HKEY key, const std::function<LONG(RegistryKey&)>& read)
{
    auto k = Resolve(key);
    if (!k)
        return ERROR_INVALID_HANDLE;
    if (k->usersRoot) {
        RegistryKey users;
        users.subkeys[RegistryStore::UserKeyName()] = std::make_unique<RegistryKey>();
        return read(users);
    }
    // The node belongs to this local hive and dies with it, so read must copy out what it needs
    // and keep no pointer.
    RegistryHive hive = RegistryStore::Load(k->root);
    RegistryKey* node = hive.Find(k->parts);
    return node ? read(*node) : ERROR_KEY_DELETED;
}

// On entry the length counts room for the final zero, on return it does not: "Run" needs 4 and
// gives 3. When the name does not fit, buffer and length stay as they were.
LONG CopyName(const std::string& name, LPSTR out, LPDWORD length)
{
    if (name.size() + 1 > *length)
        return ERROR_MORE_DATA;
    std::memcpy(out, name.c_str(), name.size() + 1);
    *length = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

} // namespace

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM desired, PHKEY result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    OpenKey base, target;
    if (LONG err = Target(key, subKey, base, target); err != ERROR_SUCCESS)
        return err;
    // HKEY_USERS itself can be opened but not for writing, even though its one subkey may be
    // writable.
    bool mayWrite = !target.usersRoot && RegistryStore::MayWrite(target.root);
    if (WantsWrite(desired) && !(desired & MAXIMUM_ALLOWED) && !mayWrite)
        return ERROR_ACCESS_DENIED;
    // Comes after the test of rights, so a refused write answers ERROR_ACCESS_DENIED whether or
    // not the key exists.
    if (!target.usersRoot && !RegistryStore::Load(target.root).Find(target.parts))
        return ERROR_FILE_NOT_FOUND;
    // The flag copied from the base can be the false of HKEY_USERS, so it is set anew for the hive
    // the target lies in.
    target.writable = mayWrite;
    *result = AddHandle(std::move(target));
    return ERROR_SUCCESS;
}

// Asking for MAXIMUM_ALLOWED lets the open succeed on a hive that cannot be written, where a plain
// request for write rights would be refused.
LONG RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result)
{
    return RegOpenKeyExA(key, subKey, 0, MAXIMUM_ALLOWED, result);
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM desired, LPSECURITY_ATTRIBUTES,
    PHKEY result, LPDWORD disposition)
{
    if (!result || !subKey)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    OpenKey base, target;
    // Target gives ERROR_FILE_NOT_FOUND just for a name under HKEY_USERS that is not the calling
    // user's; such a key cannot be created, hence the other code.
    if (LONG err = Target(key, subKey, base, target); err != ERROR_SUCCESS)
        return err == ERROR_FILE_NOT_FOUND ? ERROR_ACCESS_DENIED : err;
    if (target.usersRoot)
        return RegOpenKeyExA(HKEY_USERS, nullptr, 0, desired, result);
    bool mayWrite = RegistryStore::MayWrite(target.root);
    bool created = false;
    // Looking first without an update lets an existing key be opened even where the hive may not
    // be written.
    if (!RegistryStore::Load(target.root).Find(target.parts)) {
        if (!mayWrite)
            return ERROR_ACCESS_DENIED;
        LONG err = RegistryStore::Update(target.root, [&](RegistryHive& hive, bool& changed) -> LONG {
            // Creating the path would otherwise bring back a starting key that was deleted since
            // its handle was opened.
            if (!hive.Find(base.usersRoot ? std::vector<std::string>{} : base.parts))
                return ERROR_KEY_DELETED;
            hive.Create(target.parts, created);
            // Another process may have made the key since the look above; the flag from Create
            // decides both whether the hive counts as changed and what the disposition says.
            changed = created;
            return ERROR_SUCCESS;
        });
        if (err != ERROR_SUCCESS)
            return err;
    } else if (WantsWrite(desired) && !(desired & MAXIMUM_ALLOWED) && !mayWrite) {
        return ERROR_ACCESS_DENIED;
    }
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    target.writable = mayWrite;
    *result = AddHandle(std::move(target));
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key)
{
    // The predefined keys are not in the table, so closing them does nothing and they stay usable.
    // Any other handle can be closed once; a second close gives ERROR_INVALID_HANDLE.
    if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER || key == HKEY_USERS)
        return ERROR_SUCCESS;
    std::lock_guard lock(handlesLock);
    return handles.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// Handles still open on the deleted key stay in the table. Their calls give ERROR_KEY_DELETED
// until a key is created again at the same path, which they then name.
LONG RegDeleteKeyA(HKEY key, LPCSTR subKey)
{
    // A key cannot be deleted through its own handle with an empty name; it has to be named from a
    // key above it.
    if (!subKey || !*subKey)
        return ERROR_INVALID_PARAMETER;
    OpenKey base, target;
    if (LONG err = Target(key, subKey, base, target); err != ERROR_SUCCESS)
        return err;
    if (target.parts.empty() || !RegistryStore::MayWrite(target.root))
        return ERROR_ACCESS_DENIED; // a root, or the user's own key under HKEY_USERS
    return RegistryStore::Update(target.root, [&](RegistryHive& hive, bool& changed) -> LONG {
        RegistryKey* victim = hive.Find(target.parts);
        // When the key is missing, a second search tells whether just the subkey is absent or the
        // starting key has gone too.
        if (!victim)
            return hive.Find(base.usersRoot ? std::vector<std::string>{} : base.parts) ? ERROR_FILE_NOT_FOUND
                                                                                          : ERROR_KEY_DELETED;
        // A key that has subkeys is refused, so a tree must be deleted from its leaves upward.
        if (!victim->subkeys.empty())
            return ERROR_ACCESS_DENIED;
        changed = hive.Remove(target.parts);
        return ERROR_SUCCESS;
    });
}

LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD dataSize)
{
    // Deliver reads the buffer's size through dataSize as soon as there is a buffer.
    if (data && !dataSize)
        return ERROR_INVALID_PARAMETER;
    return ReadKey(key, [&](RegistryKey& node) -> LONG {
        // A null name means the same as an empty one, the key's unnamed value.
        RegistryValue* v = node.FindValue(name ? name : "");
        return v ? Deliver(*v, type, data, dataSize) : ERROR_FILE_NOT_FOUND;
    });
}

LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD dataSize)
{
    if (!data && dataSize > 0)
        return ERROR_INVALID_PARAMETER;
    if (name && std::strlen(name) > RegistryHive::kMaxValueName)
        return ERROR_INVALID_PARAMETER;
    auto k = Resolve(key);
    if (!k)
        return ERROR_INVALID_HANDLE;
    if (k->usersRoot || !k->writable)
        return ERROR_ACCESS_DENIED;
    // The bytes are stored as given, with no zero added to a text; Deliver supplies a missing one
    // on reading.
    std::string bytes(reinterpret_cast<const char*>(data), data ? dataSize : 0);
    return RegistryStore::Update(k->root, [&](RegistryHive& hive, bool& changed) -> LONG {
        RegistryKey* node = hive.Find(k->parts);
        if (!node)
            return ERROR_KEY_DELETED;
        // The bytes are moved into the key, so this callback can do its work once and must not be
        // run again for the same call.
        node->SetValue(name ? name : "", type, std::move(bytes));
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD, LPSTR keyClass,
    LPDWORD classLength, FILETIME* lastWrite)
{
    if (!name || !nameLength)
        return ERROR_INVALID_PARAMETER;
    // Keys have no class or write time here. These outputs are cleared before the key is looked
    // up, so they are set even when the call then fails.
    if (keyClass && classLength && *classLength > 0)
        keyClass[0] = 0;
    if (classLength)
        *classLength = 0;
    if (lastWrite)
        *lastWrite = FILETIME{};
    return ReadKey(key, [&](RegistryKey& node) -> LONG {
        if (index >= node.subkeys.size())
            return ERROR_NO_MORE_ITEMS;
        // The index counts in the fresh load, so removals shift it: with A, B and C, deleting A
        // after reading index 0 makes index 1 give C and pass over B.
        return CopyName(std::next(node.subkeys.begin(), index)->first, name, nameLength);
    });
}

LONG RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD nameSize)
{
    // The size comes by value, so the length written back lands in this copy and the caller does
    // not get it.
    DWORD length = nameSize;
    return RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
}

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD, LPDWORD type, LPBYTE data,
    LPDWORD dataSize)
{
    if (!name || !nameLength || (data && !dataSize))
        return ERROR_INVALID_PARAMETER;
    return ReadKey(key, [&](RegistryKey& node) -> LONG {
        if (index >= node.values.size())
            return ERROR_NO_MORE_ITEMS;
        const RegistryValue& v = node.values[index];
        // The name goes first: if it does not fit, type and data are left alone. If just the data
        // does not fit, nameLength has already been overwritten, so the caller must set it again
        // before another try; for "Run" it would hold 3 where 4 is needed.
        LONG err = CopyName(v.name, name, nameLength);
        return err == ERROR_SUCCESS ? Deliver(v, type, data, dataSize) : err;
    });
}

LONG RegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classLength, LPDWORD, LPDWORD subKeys,
    LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength,
    LPDWORD maxValueLength, LPDWORD securityDescriptorSize, FILETIME* lastWrite)
{
    // Gathered in locals first, so a failing call leaves the caller's outputs untouched.
    DWORD maxSub = 0, maxName = 0, maxData = 0, nSub = 0, nVal = 0;
    LONG err = ReadKey(key, [&](RegistryKey& node) -> LONG {
        nSub = static_cast<DWORD>(node.subkeys.size());
        for (const auto& [n, sub] : node.subkeys)
            maxSub = std::max(maxSub, static_cast<DWORD>(n.size()));
        nVal = static_cast<DWORD>(node.values.size());
        for (const auto& v : node.values) {
            // Name lengths leave out the final zero, so a buffer for the longest name needs one
            // more character.
            maxName = std::max(maxName, static_cast<DWORD>(v.name.size()));
            // Counts texts with the zero they are delivered with, so a buffer of this size holds
            // the largest value.
            maxData = std::max(maxData, static_cast<DWORD>(DeliveredSize(v)));
        }
        return ERROR_SUCCESS;
    });
    if (err != ERROR_SUCCESS)
        return err;
    // Has to come before the loop below, which sets the class length to 0 and so wipes the buffer
    // size tested here.
    if (keyClass && classLength && *classLength > 0)
        keyClass[0] = 0;
    for (auto [out, value] : {std::pair{classLength, DWORD{0}}, {subKeys, nSub}, {maxSubKeyLength, maxSub},
             {maxClassLength, DWORD{0}}, {values, nVal}, {maxValueNameLength, maxName}, {maxValueLength, maxData},
             {securityDescriptorSize, DWORD{0}}})
        if (out)
            *out = value;
    if (lastWrite)
        *lastWrite = FILETIME{};
    return ERROR_SUCCESS;
}
