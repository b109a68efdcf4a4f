// Datapaths: the list in the product store, the folders of the active one in the record.
#include "Settings.h"
#include "SettingsAccess.h"
#include "TraceLogStd.h"
#include "win32/FileSystem.h"
#include "win32/LastError.h"
#include "win32/PathMapping.h"
#include "win32/Profile.h"
#include "win32/RuntimeFolder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace settings;

namespace {

KwString Numbered(const char* name, int index)
{
    KwString key;
    key.Format("%s%d", name, index);
    return key;
}

KwString ProductText(const char* section, const KwString& key)
{
    ProductStore product;
    KwString value;
    product.GetString(section, key, "", value);
    return value;
}

KwString LocationOf(const char* path, const char* key)
{
    DatapathStore store(path);
    KwString value;
    store.GetString("Locations", key, "", value);
    return value;
}

// Replaces the beginning old of text by root when it begins so (letter case counts).
bool Reroot(KwString& text, const KwString& old, const KwString& root)
{
    if (old.IsEmpty() || root == old || text.Left(old.GetLength()) != old)
        return false;
    text = root + text.Mid(old.GetLength());
    return true;
}

// The folder of a path, up to and including its last separator; empty without one.
KwString FolderOf(const char* path)
{
    int cut = LastSeparator(path);
    return cut < 0 ? KwString() : KwString(path, cut + 1);
}

} // namespace

namespace settings {

int DatapathStore::SetString(const char* section, const char* key, const char* value)
{
    if (missing_ == Missing::Refused && std::strstr(path_, ".ini") && GetFileAttributesA(path_) == INVALID_FILE_ATTRIBUTES)
        return ERROR_PATH_NOT_FOUND;
    return SettingsStore::SetString(section, key, value);
}

} // namespace settings

KwString Settings::HomeDataFolder()
{
    return KwString((EnginePath(VivletHome()) + "/Data/").c_str());
}

int Settings::GetActiveDatapath(bool fromRecord)
{
    if (fromRecord) {
        Access a;
        return a.r.ActivePath;
    }
    ProductStore product;
    int next = 0;
    product.GetInt("Datapaths", "NextActivePath", 0, next);
    return next;
}

KwString Settings::GetActiveDatapathPath()
{
    return GetDatapathPath(GetActiveDatapath(true));
}

void Settings::SetActiveDatapath(int index)
{
    if (index < 0 || index >= GetNumOfDatapaths())
        return;
    ProductStore product;
    product.SetInt("Datapaths", "NextActivePath", index);
}

int Settings::GetNumOfDatapaths()
{
    ProductStore product;
    int count = 0;
    product.GetInt("Datapaths", "Path#", 0, count);
    return count;
}

KwString Settings::GetDatapathPath(int index)
{
    if (index < 0 || index >= GetNumOfDatapaths())
        return KwString();
    return ProductText("Datapaths", Numbered("Path", index));
}

KwString Settings::GetDatapathName(int index)
{
    if (index < 0 || index >= GetNumOfDatapaths())
        return KwString();
    return ProductText("Datapaths", Numbered("Name", index));
}

bool Settings::SetDatapathName(int index, KwString name)
{
    // The check and the change in one access, so that two processes never give one name twice.
    Access a;
    if (index < 0 || index >= GetNumOfDatapaths() || GetDatapathIdxByName(name) != -1)
        return false;
    ProductStore product;
    return product.SetString("Datapaths", Numbered("Name", index), name) == 0;
}

namespace {

// The first datapath whose value (of index i) equals wanted, letter case aside; -1 when none.
template <class Value>
int FirstWhere(const KwString& wanted, Value value)
{
    int count = Settings::GetNumOfDatapaths();
    for (int i = 0; i < count; ++i)
        if (value(i).CompareNoCase(wanted) == 0)
            return i;
    return -1;
}

} // namespace

int Settings::GetDatapathIdxByPath(KwString path)
{
    return FirstWhere(path, [](int i) { return ProductText("Datapaths", Numbered("Path", i)); });
}

int Settings::GetDatapathIdxByName(KwString name)
{
    return FirstWhere(name, [](int i) { return ProductText("Datapaths", Numbered("Name", i)); });
}

int Settings::GetDatapathIdxByDataroot(KwString dataRoot)
{
    return FirstWhere(dataRoot,
        [](int i) { return LocationOf(ProductText("Datapaths", Numbered("Path", i)), "DataRoot"); });
}

namespace {

// A text that would end its line in a settings file, and so leave an entry without its value.
bool BreaksLine(const KwString& text)
{
    return std::strpbrk(text, "\r\n") != nullptr;
}

// A path with a name the engine's code page cannot hold outside the home: it holds a '?' in that
// name's place, which only this process could map back, so it is not stored for the others.
bool OutsideTheCodePage(const KwString& path)
{
    return !MapsAlikeEverywhere(path);
}

// The writes of one operation on one settings file go out as one replacement of the file, or not
// at all: a write refused on the way, or a file that cannot be written, leaves it as it was.
class WholeWrite {
public:
    void Check(int result) { ok_ = ok_ && result == 0; }
    bool Commit()
    {
        if (!ok_) {
            batch_.Discard();
            return false;
        }
        return batch_.Commit();
    }

private:
    ProfileWriteBatch batch_;
    bool ok_ = true;
};

void RefuseLongPath(const char* datapath, const char* text)
{
    TraceLog(1).Format(1, "Settings: the datapath \"%s\" is not added: \"%s\" is longer than the %d characters the "
                          "settings keep",
        datapath, text, Settings::kLongestPath);
}

} // namespace

int Settings::AddDatapath(KwString path, KwString name, KwString dataRoot, KwString log, KwString lex,
    KwString galleries, KwString images, KwString cache, KwString web, KwString db, KwString imagesSTG,
    KwString iccProfiles, KwString menuScripts)
{
    for (const KwString* text :
        {&path, &name, &dataRoot, &log, &lex, &galleries, &images, &cache, &web, &db, &imagesSTG, &iccProfiles, &menuScripts})
        if (BreaksLine(*text))
            return -1;
    for (const KwString* text : {&path, &dataRoot, &log, &lex, &galleries, &images, &cache, &web, &db, &imagesSTG,
             &iccProfiles, &menuScripts})
        if (!KeptWhole(*text, 260)) {
            RefuseLongPath(path, *text);
            return -1;
        } else if (OutsideTheCodePage(*text)) {
            TraceLog(1).Format(1, "Settings: the datapath \"%s\" is not added: \"%s\" holds a name outside the "
                                  "code page, which other programs could not find",
                static_cast<const char*>(path), static_cast<const char*>(*text));
            return -1;
        }
    // Two processes adding at once must neither add one datapath twice nor take the same index:
    // the checks, the count and the new entry are one access under the settings lock. The new
    // datapath's own file is written first, then the list in one replacement of the product
    // file, so a failure leaves the list as it was.
    Access a;
    if (GetDatapathIdxByPath(path) != -1 || GetDatapathIdxByName(name) != -1
        || GetDatapathIdxByDataroot(dataRoot) != -1)
        return -1;
    int n = GetNumOfDatapaths();
    {
        WholeWrite write;
        DatapathStore store(path, DatapathStore::Missing::Made);
        KwString db3, old;
        store.GetString("Locations", "DB3", "", db3);
        store.GetString("Locations", "DataRoot", "", old);
        if (!db3.IsEmpty()) {
            if (Reroot(db3, old, dataRoot))
                write.Check(store.SetString("Locations", "DB3", db3));
        } else {
            if (db.IsEmpty())
                store.GetString("Locations", "DB", "", db);
            if (db.IsEmpty())
                db = galleries + "Gals.mdb";
            else
                Reroot(db, old, dataRoot);
            if (!KeptWhole(db, 260)) {
                RefuseLongPath(path, db);
                write.Check(-1);
            }
        }
        const struct {
            const char* key;
            const KwString& value;
        } locations[] = {{"DataRoot", dataRoot}, {"Log", log}, {"Lex", lex}, {"ICCProfiles", iccProfiles},
            {"Galleries", galleries}, {"Images", images}, {"Cache", cache}, {"Web", web}, {"DB", db},
            {"ImagesSTG", imagesSTG}, {"MenuScripts", menuScripts}};
        for (const auto& location : locations)
            write.Check(store.SetString("Locations", location.key, location.value));
        if (!write.Commit())
            return -1;
    }
    {
        WholeWrite write;
        ProductStore product;
        write.Check(product.SetInt("Datapaths", "Path#", n + 1));
        write.Check(product.SetString("Datapaths", Numbered("Path", n), path));
        write.Check(product.SetString("Datapaths", Numbered("Name", n), name));
        if (!write.Commit())
            return -1;
    }
    if (n == a.r.ActivePath) {
        CopyText(a.r.DataRoot, dataRoot);
        CopyText(a.r.Log, log);
        CopyText(a.r.Lex, lex);
        CopyText(a.r.ICCProfiles, iccProfiles);
        CopyText(a.r.Galleries, galleries);
        CopyText(a.r.Images, images);
        CopyText(a.r.Cache, cache);
        CopyText(a.r.HtmlDir, web);
        CopyText(a.r.Web, web);
        CopyText(a.r.DB, db);
        CopyText(a.r.ImagesSTG, imagesSTG);
        CopyText(a.r.MenuScripts, menuScripts);
    }
    return n;
}

void Settings::GetDatapath(int index, KwString* dataRoot, KwString* log, KwString* lex, KwString* galleries,
    KwString* images, KwString* cache, KwString* web, KwString* db, KwString* imagesSTG, KwString* iccProfiles,
    KwString* menuScripts)
{
    if (index < 0 || index >= GetNumOfDatapaths())
        return;
    DatapathStore store(GetDatapathPath(index));
    const struct {
        const char* key;
        KwString* out;
    } locations[] = {{"DataRoot", dataRoot}, {"Log", log}, {"Lex", lex}, {"Galleries", galleries},
        {"Images", images}, {"Cache", cache}, {"Web", web}, {"DB", db}, {"ImagesSTG", imagesSTG},
        {"ICCProfiles", iccProfiles}, {"MenuScripts", menuScripts}};
    for (const auto& location : locations)
        if (location.out)
            store.GetString("Locations", location.key, "", *location.out);
}

void Settings::DeleteDatapath(int index)
{
    if (index == GetActiveDatapath(true) || index == GetActiveDatapath(false))
        return;
    Access a;
    int n = GetNumOfDatapaths();
    if (index < 0 || index >= n)
        return;
    // Every change of the list is one replacement of the product file: a failure leaves it whole.
    WholeWrite write;
    ProductStore product;
    write.Check(product.SetInt("Datapaths", "Path#", n - 1));
    for (const char* name : {"Path", "Name"}) {
        KwString last;
        product.GetString("Datapaths", Numbered(name, n - 1), "", last);
        write.Check(product.SetString("Datapaths", Numbered(name, n - 1), nullptr));
        if (index != n - 1)
            write.Check(product.SetString("Datapaths", Numbered(name, index), last));
    }
    // The last datapath moved into the freed slot; the active and the next choice follow it, so
    // both stay inside the list.
    bool activeMoves = index != n - 1 && a.r.ActivePath == n - 1;
    if (index != n - 1) {
        if (activeMoves)
            write.Check(product.SetInt("Datapaths", "ActivePath", index));
        int next = 0;
        product.GetInt("Datapaths", "NextActivePath", 0, next);
        if (next == n - 1)
            write.Check(product.SetInt("Datapaths", "NextActivePath", index));
    }
    if (write.Commit() && activeMoves)
        a.r.ActivePath = index;
}

#define SETTINGS_DEFINE_FOLDER_GETTER(name, field)                                                                 \
    KwString Settings::name()                                                                                      \
    {                                                                                                              \
        Access a;                                                                                                  \
        return FieldText(a.r.field);                                                                               \
    }
SETTINGS_FOLDER_GETTERS(SETTINGS_DEFINE_FOLDER_GETTER)
#undef SETTINGS_DEFINE_FOLDER_GETTER

#define SETTINGS_DEFINE_FOLDER_SETTER(name, field)                                                                 \
    void Settings::name(KwString value)                                                                            \
    {                                                                                                              \
        Access a;                                                                                                  \
        if (KeptWhole(value, sizeof a.r.field))                                                                    \
            CopyText(a.r.field, value);                                                                            \
    }
SETTINGS_FOLDER_SETTERS(SETTINGS_DEFINE_FOLDER_SETTER)
#undef SETTINGS_DEFINE_FOLDER_SETTER

bool Settings::SetDBFileName(KwString value)
{
    Access a;
    if (!KeptWhole(value, sizeof a.r.DB))
        return false;
    CopyText(a.r.DB, value);
    // Without a load no write-back will store it; the datapath keeps it at once instead.
    if (!a.r.Loaded) {
        DatapathStore store(FieldText(a.r.ActiveDatapathPath));
        store.SetString("Locations", "DB", value);
    }
    return true;
}

void Settings::NextImagesSTGFilename()
{
    Access a;
    const char* text = a.r.ImagesSTG;
    long long number = 0;
    if (strnlen(text, sizeof a.r.ImagesSTG) > 3)
        for (const char* digit = text + 3; *digit >= '0' && *digit <= '9' && number < 100000000000LL; ++digit)
            number = number * 10 + (*digit - '0');
    char next[32];
    std::snprintf(next, sizeof next, "Img%05lld.stg", number + 1);
    CopyText(a.r.ImagesSTG, next);
}

namespace {

enum class DatabaseFolder { Cache, Images, Galleries, DataRoot };

KwString FolderOfDatabase(const KwString& dbFile, DatabaseFolder which)
{
    if (dbFile == Settings::GetDBFileName()) {
        Access a;
        switch (which) {
        case DatabaseFolder::Cache:
            return FieldText(a.r.Cache[0] ? a.r.Cache : a.r.Galleries);
        case DatabaseFolder::Images:
            return FieldText(a.r.Images[0] ? a.r.Images : a.r.Galleries);
        case DatabaseFolder::Galleries:
            return FieldText(a.r.Galleries);
        case DatabaseFolder::DataRoot:
            return FieldText(a.r.DataRoot);
        }
    }
    KwString folder = FolderOf(dbFile);
    if (which != DatabaseFolder::DataRoot)
        return folder;
    return folder.IsEmpty() ? folder : FolderOf(folder.Left(folder.GetLength() - 1));
}

} // namespace

KwString Settings::GetCacheDir(KwString dbFile)
{
    return FolderOfDatabase(dbFile, DatabaseFolder::Cache);
}

KwString Settings::GetImagesDir(KwString dbFile)
{
    return FolderOfDatabase(dbFile, DatabaseFolder::Images);
}

KwString Settings::GetGalleriesDir(KwString dbFile)
{
    return FolderOfDatabase(dbFile, DatabaseFolder::Galleries);
}

KwString Settings::GetDataRoot(KwString dbFile)
{
    return FolderOfDatabase(dbFile, DatabaseFolder::DataRoot);
}
