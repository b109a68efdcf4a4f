// Lists and counters: the most-recently-used lists of ids, the recent paths, the shortcuts, the
// image-archive counter and the compaction thresholds.
#include "Settings.h"
#include "SettingsAccess.h"
#include "core/RecordId.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

using namespace settings;

namespace {

using RecentList = RecordText[SettingsRecord::kRecentCount];

// Comma-separated ids; an empty text or one of blanks only is the empty list. A piece beyond
// an int's ids is none.
std::vector<int> ParseList(const char* text)
{
    std::vector<int> ids;
    // ClearMostRecentList stores a single blank, so blanks must give no ids here; the loop below
    // would otherwise push one entry for them.
    if (text[std::strspn(text, " \t")] == 0)
        return ids;
    // The piece pointer starts at the text and later sits on a comma, which the increment steps
    // over. "12,7" gives 12, then 7.
    for (const char* piece = text;; ++piece) {
        ids.push_back(RecordIdAtStart(piece));
        piece = std::strchr(piece, ',');
        if (!piece)
            break;
    }
    return ids;
}

// Writes at most count ids ("%d" then ",%d"), when the text changed; a count below 1 writes
// the empty list.
void WriteList(QXRegistry& store, const char* key, const std::vector<int>& ids, const KwString& old, int count)
{
    KwString text, piece;
    // The cast keeps the comparison signed: against an unsigned index a negative count would turn
    // into a huge one and let every id through.
    for (size_t i = 0; i < ids.size() && static_cast<int>(i) < count; ++i) {
        piece.Format(i ? ",%d" : "%d", ids[i]);
        text += piece;
    }
    if (text != old)
        store.SetString("Preferences", key, text);
}

// Runs change on the stored list of key under the lock and writes the result.
template <class Change>
void ChangeList(const char* key, Change change)
{
    // The lock is held from the read of the old list to the write of the new one, so no other
    // change made under it can fall between and be lost.
    Access a;
    DatapathStore store(FieldText(a.r.ActiveDatapathPath));
    int count = 10;
    store.GetInt("Preferences", "MostRecentCount", 10, count);
    KwString old;
    store.GetString("Preferences", key, "", old);
    std::vector<int> ids = ParseList(old);
    // A change that returns false leaves the stored text untouched.
    if (!change(ids))
        return;
    WriteList(store, key, ids, old, count);
}

void Add(const char* key, int id, const int* previous)
{
    // With "5,9,3" stored, adding 9 with previous 5 drops the 5, takes out the old 9 and puts 9 in
    // front: "9,3". With no previous the result is "9,5,3".
    ChangeList(key, [&](std::vector<int>& ids) {
        // The previous id is replaced only while it is still the newest entry; further down the
        // list it stays.
        if (previous && !ids.empty() && ids.front() == *previous)
            ids.erase(ids.begin());
        // Taking out every copy of the id before the insert keeps the list free of duplicates of
        // it; negative entries go at the same time.
        std::erase_if(ids, [&](int entry) { return entry == id || entry < 0; });
        ids.insert(ids.begin(), id);
        return true;
    });
}

void AddPath(RecentList SettingsRecord::*list, const char* format, const char* path)
{
    if (!path)
        return;
    Access a;
    RecordText* entries = a.r.*list;
    // Only the newest entry is compared, and with letter case. A path already further down is
    // added again on top; GetPaths and the save skip the second copy.
    if (std::strncmp(entries[0], path, 260) == 0)
        return;
    // The ranges overlap, so this must be memmove. The oldest entry falls off the end.
    std::memmove(entries[1], entries[0], sizeof(RecordText) * (SettingsRecord::kRecentCount - 1));
    CopyText(entries[0], 260, path);
    DatapathStore store(FieldText(a.r.ActiveDatapathPath));
    // The list goes to the store at once instead of waiting for the write-back at exit. The clamp
    // keeps a large RecentItems within the array.
    SaveRecentPaths(store, format, entries, std::clamp(a.r.RecentItems, 0, SettingsRecord::kRecentCount));
}

void GetPaths(RecentList SettingsRecord::*list, CStringList& out)
{
    out.RemoveAll();
    Access a;
    RecordText* entries = a.r.*list;
    std::vector<KwString> taken;
    // The limit applies to the entries taken, not to the slots visited, so a duplicate does not
    // use up one of the RecentItems places.
    for (int i = 0; i < SettingsRecord::kRecentCount && static_cast<int>(taken.size()) < a.r.RecentItems; ++i) {
        KwString entry = FieldText(entries[i]);
        if (std::any_of(taken.begin(), taken.end(), [&](const KwString& t) { return t.CompareNoCase(entry) == 0; }))
            continue;
        taken.push_back(entry);
        out.AddTail(CString(static_cast<const char*>(entry)));
    }
}

void ClearPaths(RecentList SettingsRecord::*list, const char* format)
{
    Access a;
    // The whole array is cleared, while the loop below empties only the keys that RecentItems
    // covers, which are the ones the load reads.
    std::memset(a.r.*list, 0, sizeof(RecordText) * SettingsRecord::kRecentCount);
    DatapathStore store(FieldText(a.r.ActiveDatapathPath));
    KwString key;
    for (int i = 0; i < std::clamp(a.r.RecentItems, 0, SettingsRecord::kRecentCount); ++i) {
        key.Format(format, i);
        store.SetString("Preferences", key, "");
    }
}

KwString PathAt(RecentList SettingsRecord::*list, int index)
{
    Access a;
    // An index out of range gives the nearest slot: -1 reads the newest entry, a too large index
    // the last slot. The text is made before the lock is released.
    return FieldText((a.r.*list)[std::clamp(index, 0, SettingsRecord::kRecentCount - 1)]);
}

} // namespace

void Settings::AddToMostRecentList(KwString key, int id)
{
    Add(key, id, nullptr);
}

void Settings::AddToMostRecentListReplacing(KwString key, int id, int previous)
{
    Add(key, id, &previous);
}

void Settings::RemoveFromMostRecentList(KwString key, int id)
{
    ChangeList(key, [&](std::vector<int>& ids) {
        // When the id is not in the list the text normally comes out the same, and WriteList then
        // skips the store.
        std::erase(ids, id);
        return true;
    });
}

void Settings::GetMostRecentList(KwString key, CList<int, int>& out)
{
    out.RemoveAll();
    // The lock covers only the copy of the path. The list itself is read from the store after the
    // lock is released.
    KwString path;
    {
        Access a;
        path = FieldText(a.r.ActiveDatapathPath);
    }
    DatapathStore store(path);
    KwString text;
    store.GetString("Preferences", key, "", text);
    for (int id : ParseList(text))
        out.AddTail(id);
}

void Settings::ClearMostRecentList(KwString key)
{
    Access a;
    DatapathStore store(FieldText(a.r.ActiveDatapathPath));
    store.SetString("Preferences", key, " ");
}

// The stringised plural forms the key, so Page and Pages give "MostRecentPages". The Add methods
// below spell the same keys by hand, and the two must agree or a list is written under one key and
// read under another.
#define SETTINGS_DEFINE_MRU(one, many)                                                                             \
    void Settings::GetMostRecent##many(CList<int, int>& out) { GetMostRecentList("MostRecent" #many, out); }       \
    void Settings::RemoveMostRecent##one(int id) { RemoveFromMostRecentList("MostRecent" #many, id); }             \
    void Settings::ClearMostRecent##many() { ClearMostRecentList("MostRecent" #many); }
SETTINGS_DEFINE_MRU(Page, Pages)
SETTINGS_DEFINE_MRU(LayoutTemplate, LayoutTemplates)
SETTINGS_DEFINE_MRU(IBDir, IBDirs)
SETTINGS_DEFINE_MRU(PrjDir, PrjDirs)
SETTINGS_DEFINE_MRU(GalDir, GalDirs)
SETTINGS_DEFINE_MRU(DesignDir, DesignDirs)
#undef SETTINGS_DEFINE_MRU

void Settings::AddMostRecentPage(int id)
{
    AddToMostRecentList("MostRecentPages", id);
}

void Settings::AddMostRecentLayoutTemplate(int id)
{
    AddToMostRecentList("MostRecentLayoutTemplates", id);
}

void Settings::AddMostRecentIBDir(int id, int previous)
{
    // The directory lists pass the id being left, so a move from one directory to the next
    // replaces the front entry instead of adding one more.
    AddToMostRecentListReplacing("MostRecentIBDirs", id, previous);
}

void Settings::AddMostRecentPrjDir(int id, int previous)
{
    AddToMostRecentListReplacing("MostRecentPrjDirs", id, previous);
}

void Settings::AddMostRecentGalDir(int id, int previous)
{
    AddToMostRecentListReplacing("MostRecentGalDirs", id, previous);
}

void Settings::AddMostRecentDesignDir(int id, int previous)
{
    AddToMostRecentListReplacing("MostRecentDesignDirs", id, previous);
}

KwString Settings::GetRecentMCPath(int index)
{
    return PathAt(&SettingsRecord::RecentMCPath, index);
}

void Settings::GetRecentMCPaths(CStringList& out)
{
    GetPaths(&SettingsRecord::RecentMCPath, out);
}

void Settings::AddRecentMCPath(const char* path)
{
    AddPath(&SettingsRecord::RecentMCPath, "RecentMCPath%d", path);
}

void Settings::ClearRecentMCPaths()
{
    ClearPaths(&SettingsRecord::RecentMCPath, "RecentMCPath%d");
}

KwString Settings::GetRecentExportPath(int index)
{
    return PathAt(&SettingsRecord::RecentExportPath, index);
}

void Settings::GetRecentExportPaths(CStringList& out)
{
    GetPaths(&SettingsRecord::RecentExportPath, out);
}

void Settings::AddRecentExportPath(const char* path)
{
    AddPath(&SettingsRecord::RecentExportPath, "RecentExportPath%d", path);
}

void Settings::ClearRecentExportPaths()
{
    ClearPaths(&SettingsRecord::RecentExportPath, "RecentExportPath%d");
}

void Settings::SetShortCut(int index, KwString name, KwString program)
{
    if (index < 0 || index >= SettingsRecord::kShortCutCount)
        return;
    Access a;
    if (!name.IsEmpty() && !program.IsEmpty()) {
        // An index past the end extends the list over the slots between. With a count of 1,
        // setting index 3 gives a count of 4, and slots 1 and 2 keep whatever they held.
        a.r.ShortCutCount = std::max(a.r.ShortCutCount, index + 1);
        CopyText(a.r.ShortCutName[index], 260, name);
        CopyText(a.r.ShortCutApp[index], 260, program);
    } else if (index < a.r.ShortCutCount) {
        // An empty name or program ends the list at this index: with five shortcuts, emptying
        // index 2 leaves two, and the later ones are no longer counted.
        a.r.ShortCutCount = index;
    }
}

bool Settings::GetShortCut(int index, KwString* name, KwString* program)
{
    if (!name || !program)
        return false;
    Access a;
    // The stored count is limited to the array size before it is used as a bound.
    if (index < 0 || index >= std::min(a.r.ShortCutCount, SettingsRecord::kShortCutCount))
        return false;
    *name = FieldText(a.r.ShortCutName[index]);
    *program = FieldText(a.r.ShortCutApp[index]);
    return true;
}

int Settings::CompactShortCuts()
{
    Access a;
    int count = std::clamp(a.r.ShortCutCount, 0, SettingsRecord::kShortCutCount);
    // Complete entries slide down to the next free slot in their order. If entry 1 of four lacks a
    // text, entries 2 and 3 move to 1 and 2, the count becomes 3 and the result is 1.
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (!a.r.ShortCutName[i][0] || !a.r.ShortCutApp[i][0])
            continue;
        if (kept != i) {
            std::memcpy(a.r.ShortCutName[kept], a.r.ShortCutName[i], sizeof(RecordText));
            std::memcpy(a.r.ShortCutApp[kept], a.r.ShortCutApp[i], sizeof(RecordText));
        }
        ++kept;
    }
    a.r.ShortCutCount = kept;
    return count - kept;
}

int Settings::GetShortCutCount()
{
    Access a;
    return std::clamp(a.r.ShortCutCount, 0, SettingsRecord::kShortCutCount);
}

namespace {

// The ignore flag this process set last.
bool processIgnores = false;

} // namespace

void Settings::SetImgArchiveMaxImages(int max, int count)
{
    Access a;
    // Setting a limit ends an earlier ignore, both in the shared record and in this process.
    a.r.IgnoreImgArchiveMaxImages = false;
    processIgnores = false;
    // A maximum of 0 means no limit, and a negative one is stored as 0.
    a.r.ImgArchiveMaxImages = std::max(max, 0);
    // A negative count leaves the current count as it is.
    if (count >= 0)
        a.r.ImgArchiveImageCount = count;
}

bool Settings::GetImgArchiveMaxImages(int* max, int* count)
{
    Access a;
    if (max)
        *max = a.r.ImgArchiveMaxImages;
    if (count)
        *count = a.r.ImgArchiveImageCount;
    // The result says whether a limit is set at all; either pointer may be null.
    return a.r.ImgArchiveMaxImages > 0;
}

bool Settings::IsImgArchiveFull()
{
    Access a;
    return !a.r.IgnoreImgArchiveMaxImages && a.r.ImgArchiveMaxImages >= 1
        && a.r.ImgArchiveImageCount >= a.r.ImgArchiveMaxImages;
}

bool Settings::AddImgArchiveImage()
{
    // This flag belongs to the process. A load resets the flag in the record but not this one, so
    // the process goes on ignoring the limit.
    if (processIgnores)
        return true;
    Access a;
    if (a.r.IgnoreImgArchiveMaxImages || a.r.ImgArchiveMaxImages <= 0)
        return true;
    // The test and the increment share one access, so two callers cannot both take the last place.
    // With a maximum of 3 and a count of 3 the image is refused.
    if (a.r.ImgArchiveImageCount >= a.r.ImgArchiveMaxImages)
        return false;
    ++a.r.ImgArchiveImageCount;
    return true;
}

bool Settings::RemoveImgArchiveImage()
{
    Access a;
    // Images are not counted without a limit, so nothing is taken off either.
    if (a.r.IgnoreImgArchiveMaxImages || a.r.ImgArchiveMaxImages < 1)
        return true;
    if (a.r.ImgArchiveImageCount < 1)
        return false;
    --a.r.ImgArchiveImageCount;
    return true;
}

void Settings::IgnoreImgArchiveMaxImages(bool ignore)
{
    Access a;
    a.r.IgnoreImgArchiveMaxImages = ignore;
    processIgnores = ignore;
}

int Settings::GetCompactDBIfExeedMB()
{
    Access a;
    return a.r.CompactDBIfExeedMB;
}

void Settings::SetCompactDBIfExeedMB(int megabytes)
{
    Access a;
    // The threshold can only be raised, or set to a negative value. With 50 in force, 40 is
    // ignored while 80 and -1 are stored.
    if (megabytes >= 0 && megabytes <= a.r.CompactDBIfExeedMB)
        return;
    a.r.CompactDBIfExeedMB = megabytes;
    DatapathStore store(FieldText(a.r.ActiveDatapathPath));
    store.SetInt("Preferences", "CompactDBIfExeedMB", megabytes);
}

int Settings::GetDBNextCompactInPercent()
{
    Access a;
    return a.r.DBNextCompactInPercent;
}

namespace {

KwString WithDatabase(const char* key, int database)
{
    KwString text = key;
    // Database 0 uses the plain key; database 3 uses "CompactDBIfExeedMB3".
    if (database != 0) {
        KwString number;
        number.Format("%d", database);
        text += number;
    }
    return text;
}

} // namespace

int Settings::GetCompactDBLimits(int database, int* megabytes, int* percent)
{
    // The limits come straight from the store of this process's datapath, without the record or
    // its lock. The fallbacks equal those of the load table.
    DatapathStore store(ProcessDatapathPath());
    int mb = 50, pc = 25;
    store.GetInt("Preferences", WithDatabase("CompactDBIfExeedMB", database), 50, mb);
    store.GetInt("Preferences", WithDatabase("DBNextCompactInPercent", database), 25, pc);
    if (megabytes)
        *megabytes = mb;
    if (percent)
        *percent = pc;
    return mb;
}

void Settings::SetCompactDBLimit(int database, int megabytes)
{
    DatapathStore store(ProcessDatapathPath());
    KwString key = WithDatabase("CompactDBIfExeedMB", database);
    int current = 50;
    store.GetInt("Preferences", key, 50, current);
    // The same rule as SetCompactDBIfExeedMB, checked against the stored value of this database
    // instead of the record.
    if (current < megabytes || megabytes < 0)
        store.SetInt("Preferences", key, megabytes);
}
