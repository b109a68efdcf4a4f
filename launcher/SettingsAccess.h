// What the Settings sources share: the record this process works on under its lock, the stores,
// and copies of texts into fixed fields.
#pragma once

#include "SettingsLock.h"
#include "SettingsRecord.h"
#include "core/KwString.h"
#include "core/QXRegistry.h"

#include <cstring>
#include <string>

namespace settings {

constexpr const char* kApplication = "VURuzided";

// The keys of the image bank's views in the datapath's "Preferences", by view: view 0's preview
// size goes under "ImageBankMaxPrevHeight" as well; view 0 has no spacing of its own.
inline constexpr const char* kMaxPrevKeys[5] = {"ImageBankMaxPrevWidth", "ImageBankMaxPrevFiltered",
    "ImageBankMaxPrevTimeline", "ImageBankMaxPrevTags", "ImageBankMaxPrevTagsLightbox"};
inline constexpr const char* kSpacingKeys[4][2] = {{nullptr, nullptr},
    {"ImageBankSpacingFilteredX", "ImageBankSpacingFilteredY"}, {"ImageBankSpacingTimelineX", "ImageBankSpacingTimelineY"},
    {"ImageBankSpacingTagsX", "ImageBankSpacingTagsY"}};

// The shared record when attached, else this process's record of defaults (set up on first use,
// its reason logged once).
SettingsRecord& Record();
SettingsLock& Lock();

// The record under the settings lock for a scope.
class Access {
public:
    Access() : hold_(Lock()), r(Record()) {}
    Access(const Access&) = delete;
    Access& operator=(const Access&) = delete;

private:
    SettingsLockHold hold_;

public:
    SettingsRecord& r;
};

// This process's copy of the active datapath's path, set by every load.
KwString ProcessDatapathPath();
void SetProcessDatapathPath(const char* path);
// Why this process's last load left the record not loaded for a damaged settings file: the
// file and what is wrong with it; empty when no file was damaged. Set by every load.
KwString LoadDamage();
void SetLoadDamage(const KwString& damage);

// False while the process works on a record of its own because its attach to the shared one
// failed: that record's values are defaults, not the user's, and stay in the process.
bool WritesThrough();

// The stores of the settings, which write only while WritesThrough holds.
class SettingsStore : public QXRegistry {
public:
    using QXRegistry::QXRegistry;
    int SetString(const char* section, const char* key, const char* value) override
    {
        return WritesThrough() ? QXRegistry::SetString(section, key, value) : -7;
    }
};
// The product store and the datapath store on an INI path (or section prefix).
class ProductStore : public SettingsStore {
public:
    ProductStore() : SettingsStore(kApplication, nullptr) {}
};
// A datapath's file is made with the datapath (Setup's provisioning, AddDatapath): one the
// settings name that is missing is out of reach (a drive unplugged, its mount point left), and a
// write to it is refused with ERROR_PATH_NOT_FOUND, as for a missing folder, rather than making a
// new file there.
class DatapathStore : public SettingsStore {
public:
    enum class Missing { Refused, Made };
    explicit DatapathStore(const char* path, Missing missing = Missing::Refused)
        : SettingsStore(kApplication, path), path_(path), missing_(missing)
    {
    }
    int SetString(const char* section, const char* key, const char* value) override;

private:
    KwString path_;
    Missing missing_;
};

// Whether a text goes into a field of that capacity and comes back whole from its store, which
// reads it through a buffer one byte smaller than the field.
inline bool KeptWhole(const char* text, size_t capacity)
{
    return std::strlen(text) + 2 <= capacity;
}

// Copies at most capacity - 1 characters and terminates.
inline void CopyText(char* field, size_t capacity, const char* text)
{
    size_t n = text ? strnlen(text, capacity - 1) : 0;
    std::memcpy(field, text, n);
    field[n] = 0;
}
template <size_t N>
void CopyText(char (&field)[N], const char* text)
{
    CopyText(field, N, text);
}
// The text of a fixed field, which a damaged record may have left unterminated.
template <size_t N>
KwString FieldText(const char (&field)[N])
{
    return KwString(field, static_cast<int>(strnlen(field, N)));
}

// Wherever a separator is looked for, '/' counts as '\'.
inline int LastSeparator(const char* text)
{
    const char* back = std::strrchr(text, '\\');
    const char* slash = std::strrchr(text, '/');
    const char* last = back > slash ? back : slash;
    return last ? static_cast<int>(last - text) : -1;
}
inline bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Load and write-back of the record (the caller holds the lock). The write-back is false when a
// settings file could not be written (the last error tells why, failedFile names it).
void Load(SettingsRecord& r);
bool WriteBack(SettingsRecord& r, std::string& failedFile);
void SetTableDefaults(SettingsRecord& r);

} // namespace settings

namespace settings {
void SaveRecentPaths(QXRegistry& data, const char* format, const RecordText* entries, int items);
}
