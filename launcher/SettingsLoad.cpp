// The load of the record from the registry and the two INI files, and its write-back at exit.
#include "Settings.h"
#include "SettingsAccess.h"
#include "TraceLogStd.h"
#include "core/RecordId.h"
#include "win32/File.h"
#include "win32/FileSystem.h"
#include "win32/KernelObject.h"
#include "win32/Input.h"
#include "win32/Locale.h"
#include "win32/Profile.h"
#include "win32/Registry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

namespace settings {
namespace {

// Selects the C++ type that the field at a row's offset is accessed as: int32_t, bool,
// RecordDouble, a char array or uint32_t. A row whose type does not fit its field would read and
// write the neighbouring bytes.
enum class Type { Int, Bool, Double, Text, Hex };
// Selects which of the two open stores a row is read from and written to.
enum class Store { Product, Datapath };

// One value of the record with a key of its own, loaded and saved the same way.
struct Row {
    const char* key;
    size_t offset;
    Type type;
    Store store;
    const char* section;
    // Serves Bool rows too, where any value but 0 means true.
    int intDefault;
    double doubleDefault;
    const char* textDefault;
    // The size of the text field in bytes with its terminator. It is given by hand in the table
    // and must match the array in the record, because the load writes a terminator at capacity -
    // 1.
    int capacity;
    // The buffer size passed to the text read. It may be smaller than the field, as with
    // IBTooltipVar, which reads into 32 of its 260 bytes.
    int readSize;
    // The two bounds are applied to Int rows at load; the other types carry zeros that are not
    // looked at.
    int minimum;
    int maximum;
    // WriteBack passes over such a row, so a change made to the field in memory is not kept in the
    // files.
    bool loadOnly;
    bool id = false; // the id of a record: a value no id can be is none
};

// Used with both signs, this lets every int through except the lowest one, which becomes
// -0x7fffffff.
constexpr int kNoClamp = 0x7fffffff;

constexpr Row IntRow(const char* key, size_t offset, int def, bool loadOnly = false, Store store = Store::Datapath)
{
    return {key, offset, Type::Int, store, "Preferences", def, 0, nullptr, 0, 0, -kNoClamp, kNoClamp, loadOnly};
}
// An id takes the route through text in LoadRow, so that a value which is no id can be told from a
// plain number.
constexpr Row IdRow(const char* key, size_t offset)
{
    Row row = IntRow(key, offset, kNoRecordId);
    row.id = true;
    return row;
}
constexpr Row ClampRow(const char* key, size_t offset, int def, int minimum, int maximum)
{
    return {key, offset, Type::Int, Store::Datapath, "Preferences", def, 0, nullptr, 0, 0, minimum, maximum, false};
}
constexpr Row BoolRow(const char* key, size_t offset, bool def, bool loadOnly = false)
{
    return {key, offset, Type::Bool, Store::Datapath, "Preferences", def, 0, nullptr, 0, 0, 0, 0, loadOnly};
}
// Without a read size the row reads capacity - 1 bytes, so a field of 260 is read with a size of
// 259.
constexpr Row TextRow(const char* key, size_t offset, int capacity, const char* def, int readSize = 0,
    Store store = Store::Datapath, const char* section = "Preferences", bool loadOnly = false)
{
    return {key, offset, Type::Text, store, section, 0, 0, def, capacity, readSize ? readSize : capacity - 1, 0, 0,
        loadOnly};
}
// Hex rows are load-only by construction; SaveRow has nothing to write for them.
constexpr Row HexRow(const char* key, size_t offset, const char* def)
{
    return {key, offset, Type::Hex, Store::Datapath, "Preferences", 0, 0, def, 4, 10, 0, 0, true};
}
constexpr Row DoubleRow(const char* key, size_t offset, double def)
{
    return {key, offset, Type::Double, Store::Datapath, "Preferences", 0, def, nullptr, 0, 0, 0, 0, true};
}

#define AT(field) offsetof(SettingsRecord, field)
// SetTableDefaults, ReadValues and WriteBack all walk this table, so one new row gives a field its
// default, its load and its save. The defaults are set without the clamp and must therefore lie
// within the row's own bounds.
const Row kRows[] = {
    TextRow("Docs", AT(Docs), 260, "", 0, Store::Product, "Locations"),
    TextRow("Base", AT(Base), 260, "", 0, Store::Product, "Locations"),
    TextRow("Data", AT(Data), 260, "", 0, Store::Product, "Locations"),
    TextRow("Imports", AT(Imports), 260, "", 0, Store::Product, "Locations"),
    TextRow("Src", AT(Src), 260, "\\", 0, Store::Product, "Locations", true),
    TextRow("ImportFailed", AT(ImportFailed), 256, "", 0, Store::Product, "Setup"),
    IntRow("CdRecorderTest", AT(CdRecorderTest), 0, false, Store::Product),
    IntRow("ExportValue", AT(ExportValue), 0, true, Store::Product),
    IntRow("LogLevel", AT(LogLevel), 6, true, Store::Product),
    TextRow("DaysUsed", AT(DaysUsed), 1024, "", 0, Store::Datapath, "Locations"),
    TextRow("DayRepaired", AT(DayRepaired), 32, "", 0, Store::Datapath, "Locations"),
    TextRow("ImagesSTG", AT(ImagesSTG), 260, "images.stg", 0, Store::Datapath, "Locations"),
    IntRow("FTPMaxErr", AT(FTPMaxErr), 3),
    IntRow("PhotoCDMaxResolution", AT(PhotoCDMaxResolution), 0),
    BoolRow("CloseFlatOnChangeDir", AT(CloseFlatOnChangeDir), true),
    BoolRow("CloseFlatOnChangeDirFiltered", AT(CloseFlatOnChangeDirFiltered), true),
    TextRow("FlatSortDescriptor", AT(FlatSortDescriptor), 127, "Name"),
    TextRow("FlatSortDescriptorFiltered", AT(FlatSortDescriptorFiltered), 127, "Name"),
    BoolRow("FlatSortAscending", AT(FlatSortAscending), true),
    BoolRow("FlatSortAscendingFiltered", AT(FlatSortAscendingFiltered), true),
    BoolRow("ShowImagesInTimeLineMonth", AT(ShowImagesInTimeLineMonth), false),
    BoolRow("ShowImagesInTimeLineYear", AT(ShowImagesInTimeLineYear), false),
    BoolRow("SelectImagesOnDropDescriptors", AT(SelectImagesOnDropDescriptors), true),
    BoolRow("ApplyExifBeforeEditOriginal", AT(ApplyExifBeforeEditOriginal), true),
    ClampRow("ImageJPEGQuality", AT(ImageJPEGQuality), 80, 0, 100),
    ClampRow("TextJPEGQuality", AT(TextJPEGQuality), 90, 0, 100),
    TextRow("Descriptors", AT(Descriptors), 127, ""),
    TextRow("RAW", AT(RAW), 127,
        "red=1.0, green=1.0, blue=1.0, auto=0, camera=1, bright=1.0, gamma=0.6, moiree=0"),
    BoolRow("BorderShowLeft", AT(BorderShowLeft), false),
    BoolRow("BorderShowCenter", AT(BorderShowCenter), false),
    BoolRow("BorderShowRight", AT(BorderShowRight), false),
    BoolRow("BorderShowTop", AT(BorderShowTop), false),
    BoolRow("BorderShowMiddle", AT(BorderShowMiddle), false),
    BoolRow("BorderShowBottom", AT(BorderShowBottom), false),
    IntRow("BorderScreenSize", AT(BorderScreenSize), 780),
    BoolRow("BorderOnTop", AT(BorderOnTop), false),
    IntRow("ShowStatusAndMarker", AT(ShowStatusAndMarker), 8),
    IntRow("HiddenToolbars", AT(HiddenToolbars), 0),
    IntRow("HiddenBars", AT(HiddenBars), 1),
    IntRow("ShowPhWizInImageArchive", AT(ShowPhWizInImageArchive), 2),
    IntRow("ShowPhWizInPhotoPage", AT(ShowPhWizInPhotoPage), 2),
    BoolRow("WindowMaximized", AT(WindowMaximized), true),
    BoolRow("HideDivBeforePosition", AT(HideDivBeforePosition), true),
    IntRow("ShowGeneratorMetaTag", AT(ShowGeneratorMetaTag), 2),
    IdRow("StandardDesignsetID", AT(StandardDesignsetID)),
    BoolRow("UseOuterWidthInHtml", AT(UseOuterWidthInHtml), true),
    IdRow("ProtoTypeImageID", AT(ProtoTypeImageID)),
    BoolRow("IgnoreCappedWords", AT(IgnoreCappedWords), false),
    BoolRow("IgnoreAllCapsWords", AT(IgnoreAllCapsWords), false),
    BoolRow("IgnoreMixedDigits", AT(IgnoreMixedDigits), false),
    BoolRow("IgnoreMixedCase", AT(IgnoreMixedCase), false),
    BoolRow("IgnoreDomainNames", AT(IgnoreDomainNames), false),
    BoolRow("CaseSensitive", AT(CaseSensitive), true),
    BoolRow("AutoSpellCheck", AT(AutoSpellCheck), false),
    TextRow("IBTooltipVar", AT(IBTooltipVar), 260, "Name", 32),
    BoolRow("ShowRuler", AT(ShowRuler), true),
    BoolRow("IBShowExplorer", AT(IBShowExplorer), true),
    BoolRow("PEShowExplorer", AT(PEShowExplorer), true),
    BoolRow("IBShowImageToolBar", AT(IBShowImageToolBar), true),
    BoolRow("PEShowImageToolBar", AT(PEShowImageToolBar), false),
    BoolRow("IABkgroundLines", AT(IABkgroundLines), false, true),
    HexRow("IABkgroundInactive", AT(IABkgroundInactive), "00ebebeb"),
    HexRow("IABkgroundActive", AT(IABkgroundActive), "00ffffff"),
    DoubleRow("IAZoom", AT(IAZoom), 100.0),
    ClampRow("RecentItems", AT(RecentItems), 10, 0, 100),
    IntRow("LastProject", AT(LastProject), 0),
    BoolRow("AllowModLayoutObjects", AT(AllowModLayoutObjects), true),
    IntRow("DBNextCompactInPercent", AT(DBNextCompactInPercent), 25),
    IntRow("CompactDBIfExeedMB", AT(CompactDBIfExeedMB), 50),
    BoolRow("ShareImagesWithAutoLink", AT(ShareImagesWithAutoLink), true),
    BoolRow("ShareTextImages", AT(ShareTextImages), true),
    BoolRow("AskLockQuestionAgain", AT(AskLockQuestionAgain), true),
    BoolRow("AllowMoveLockedObjectsByKeboard", AT(AllowMoveLockedObjectsByKeboard), true),
    BoolRow("IgnoreFontNameSizeOnPaste", AT(IgnoreFontNameSizeOnPaste), true),
    IntRow("DefaultTextWidth", AT(DefaultTextWidth), 300),
    IntRow("RecycleBinMaxImages", AT(RecycleBinMaxImages), 300),
    TextRow("TextFilterDefaultValue", AT(TextFilterDefaultValue), 260, "\xA9 %%COPYRIGHT%%", 260),
    BoolRow("TextFilterDefaultReadOnly", AT(TextFilterDefaultReadOnly), false, true),
    IntRow("WhiteBalanceFilterColorPicker", AT(WhiteBalanceFilterColorPicker), 3, true),
    IntRow("LastFolder", AT(LastFolder), -1),
    IntRow("IALeftPaneCount", AT(IALeftPaneCount), -1),
    TextRow("DateForBrowsing", AT(DateForBrowsing), 256, "FD", 256),
    IntRow("UsePVdll", AT(UsePVdll), 1),
    BoolRow("LoadAssistantAuto", AT(LoadAssistantAuto), true),
    IntRow("WindowLastX", AT(WindowLastX), -1),
    IntRow("WindowLastY", AT(WindowLastY), -1),
    IntRow("WindowLastXSize", AT(WindowLastXSize), -1),
    IntRow("WindowLastYSize", AT(WindowLastYSize), -1),
    IntRow("ImageArchiveQualityOptimization", AT(ImageArchiveQualityOptimization), 0),
    IntRow("ExplorerQualityOptimization", AT(ExplorerQualityOptimization), 0),
    TextRow("FileWatching", AT(FileWatching), 256, "", 256),
};

// The folders of the datapath, in the order the load reads them, each with the suffix its
// derivation appends to the INI file's folder.
struct Folder {
    size_t offset;
    // The INI key in kFolders, but only the name shown in the log in kRemapped, which is why DB
    // appears there as "DB3".
    const char* key;
    // Not used by the re-mapping, whose table leaves it null.
    const char* suffix;
};
// For an INI file in "D:\Site\", Cache derives to "D:\Site\Cache\" and DataRoot, with its empty
// suffix, to "D:\Site\" itself.
const Folder kFolders[] = {
    {AT(Cache), "Cache", "Cache\\"},
    {AT(Images), "Images", "Images\\"},
    {AT(Galleries), "Galleries", "Galleries\\"},
    {AT(DataRoot), "DataRoot", ""},
    {AT(DB), "DB", "Galleries\\Gals.mdb"},
    {AT(Log), "Log", "Log\\"},
    {AT(Lex), "Lex", "Lex\\"},
    {AT(ICCProfiles), "ICCProfiles", "ICC\\"},
    {AT(Web), "Web", "Web\\"},
    {AT(MenuScripts), "MenuScripts", "Galleries\\Scripts\\"},
};

// The folders the re-mapping moves, in its order, with their log names.
const Folder kRemapped[] = {
    {AT(Log), "Log", nullptr},
    {AT(Lex), "Lex", nullptr},
    {AT(Galleries), "Galleries", nullptr},
    {AT(Images), "Images", nullptr},
    {AT(Cache), "Cache", nullptr},
    {AT(Web), "Web", nullptr},
    {AT(MenuScripts), "MenuScripts", nullptr},
    {AT(DB), "DB3", nullptr},
    {AT(ICCProfiles), "ICC", nullptr},
};

#undef AT

template <class T>
T& FieldAt(SettingsRecord& r, size_t offset)
{
    // The caller vouches for the type. The offsets come from offsetof in the tables above.
    return *reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(&r) + offset);
}
char* TextAt(SettingsRecord& r, size_t offset)
{
    return reinterpret_cast<char*>(&r) + offset;
}
KwString TextOf(const char* field, int capacity)
{
    // The length is bounded by the capacity, so a field filled to its last byte without a
    // terminator is not read past its end.
    return KwString(field, static_cast<int>(strnlen(field, capacity)));
}

void DefaultRow(SettingsRecord& r, const Row& row)
{
    switch (row.type) {
    case Type::Int:
        FieldAt<int32_t>(r, row.offset) = row.intDefault;
        break;
    case Type::Bool:
        FieldAt<bool>(r, row.offset) = row.intDefault != 0;
        break;
    case Type::Double:
        reinterpret_cast<RecordDouble*>(TextAt(r, row.offset))->Set(row.doubleDefault);
        break;
    case Type::Text:
        CopyText(TextAt(r, row.offset), row.capacity, row.textDefault);
        break;
    case Type::Hex: {
        unsigned value = 0;
        // The default is kept as text so that it can be handed to the store as it is; here
        // "00ebebeb" becomes 0xebebeb.
        std::sscanf(row.textDefault, "%x", &value);
        FieldAt<uint32_t>(r, row.offset) = value;
        break;
    }
    }
}

void LoadRow(SettingsRecord& r, const Row& row, QXRegistry& store)
{
    switch (row.type) {
    case Type::Int: {
        int value = row.intDefault;
        // The id is read as text first. A missing or empty value keeps kNoRecordId, and any other
        // text is left to RecordIdOfText.
        if (row.id) {
            KwString text;
            store.GetString(row.section, row.key, "", text);
            if (!text.IsEmpty())
                value = RecordIdOfText(text);
        } else {
            store.GetInt(row.section, row.key, row.intDefault, value);
        }
        // A stored ImageJPEGQuality of 150 becomes 100 and one of -5 becomes 0.
        FieldAt<int32_t>(r, row.offset) = std::clamp(value, row.minimum, row.maximum);
        break;
    }
    case Type::Bool: {
        bool value = row.intDefault != 0;
        store.GetBool(row.section, row.key, value, value);
        FieldAt<bool>(r, row.offset) = value;
        break;
    }
    case Type::Double: {
        double value = row.doubleDefault;
        store.GetDouble(row.section, row.key, value, value);
        reinterpret_cast<RecordDouble*>(TextAt(r, row.offset))->Set(value);
        break;
    }
    case Type::Text: {
        char* field = TextAt(r, row.offset);
        // The smaller of the two sizes wins, so a read size larger than the field cannot make the
        // store write beyond it.
        store.GetString(row.section, row.key, row.textDefault, field, std::min(row.readSize, row.capacity));
        // The last byte is always a terminator, however much the store has filled in.
        field[row.capacity - 1] = 0;
        break;
    }
    case Type::Hex: {
        char text[10];
        store.GetString(row.section, row.key, row.textDefault, text, sizeof text);
        // A stored text with no hex digits at its start leaves 0 here, not the default of the row.
        unsigned value = 0;
        std::sscanf(text, "%x", &value);
        FieldAt<uint32_t>(r, row.offset) = value;
        break;
    }
    }
}

// The counterpart of LoadRow. It writes without asking whether the value changed; WriteBack
// decides that with SameRow.
void SaveRow(SettingsRecord& r, const Row& row, QXRegistry& store)
{
    switch (row.type) {
    case Type::Int:
        store.SetInt(row.section, row.key, FieldAt<int32_t>(r, row.offset));
        break;
    case Type::Bool:
        store.SetBool(row.section, row.key, FieldAt<bool>(r, row.offset));
        break;
    case Type::Double:
        store.SetDouble(row.section, row.key, reinterpret_cast<RecordDouble*>(TextAt(r, row.offset))->Get());
        break;
    case Type::Text:
        store.SetString(row.section, row.key, TextOf(TextAt(r, row.offset), row.capacity));
        break;
    case Type::Hex:
        break;
    }
}

// The product's INI file as the registry names it; empty when the value is missing.
KwString ProductIniFile(QXRegistry& product)
{
    char folder[256] = {};
    // A status other than 0 and an empty text are treated alike: there is no product INI file.
    if (product.GetRegValue(HKEY_LOCAL_MACHINE, "IniFilePath", folder, sizeof folder) != 0 || !folder[0])
        return KwString();
    return KwString(folder) + "\\plaxen.ini";
}

bool Readable(const char* path)
{
    // Opening for reading tests existence and access in one step. The share flags let the open
    // succeed while other processes hold the file for reading or writing, if they share it too.
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

// The INI file's folder, up to and including its last separator, when the path names an INI file.
KwString IniFolder(const char* path)
{
    int cut = LastSeparator(path);
    // A path without ".ini" gives an empty folder, and LoadFolders then derives nothing from it.
    if (!std::strstr(path, ".ini") || cut < 0)
        return KwString();
    // The separator stays in the result so that a suffix can be appended directly:
    // "D:\Site\site.ini" gives "D:\Site\".
    return KwString(path, cut + 1);
}

void LoadFolders(SettingsRecord& r, QXRegistry& data, const char* path)
{
    KwString folder = IniFolder(path);
    for (const Folder& f : kFolders) {
        char* field = TextAt(r, f.offset);
        KwString value;
        data.GetString("Locations", f.key, "", value);
        // This one stored value counts as missing, and for Cache only, so that the cache folder is
        // derived from the INI file's folder like any absent one.
        if (value == "D:\\Zelko\\Cache\\" && f.offset == offsetof(SettingsRecord, Cache))
            value.Empty();
        // A stored folder takes precedence over the derived one. With neither, the field ends up
        // empty.
        if (value.IsEmpty() && !folder.IsEmpty())
            value = folder + f.suffix;
        // A folder that the field would cut names another folder: it stays empty.
        if (!KeptWhole(value, 260)) {
            TraceLog(1).Format(0, "Settings: \"%s\" is longer than the %d characters the settings keep: \"%s\" "
                "stays empty", static_cast<const char*>(value), Settings::kLongestPath, f.key);
            value.Empty();
        }
        CopyText(field, 260, value);
        // HtmlDir starts as a copy of Web. WriteBack saves HtmlDir under the "Web" key, so the two
        // must agree after a load.
        if (f.offset == offsetof(SettingsRecord, Web))
            CopyText(r.HtmlDir, r.Web);
    }
}

void LoadImageBank(SettingsRecord& r, QXRegistry& data)
{
    int width = GetSystemMetrics(SM_CXSCREEN);
    // The default size grows with the screen width in steps: a screen 1152 wide is over 1024 but
    // not over 1280 and gets 1.2288.
    r.DefaultProxyMegapixels.Set(width <= 800 ? 0.48 : width <= 1024 ? 0.786432 : width <= 1280 ? 1.2288 : 1.92);
    r.DefaultProxyQuality = 75;
    double megapixels = r.DefaultProxyMegapixels.Get();
    data.GetDouble("Preferences", "ImageBankProxyMegapixels", megapixels, megapixels);
    r.ImageBankProxyMegapixels.Set(megapixels);
    data.GetInt("Preferences", "ImageBankProxyQuality", r.DefaultProxyQuality, r.ImageBankProxyQuality);
    // The defaults are set before the reads below, which use them as fallbacks for missing keys.
    r.DefaultMaxPrev = 200;
    r.DefaultMaxPrevLightbox = 400;
    r.DefaultSpacingX = r.DefaultSpacingY = 30;
    int width0 = r.DefaultMaxPrev, height0 = r.DefaultMaxPrev;
    data.GetInt("Preferences", "ImageBankMaxPrevWidth", r.DefaultMaxPrev, width0);
    data.GetInt("Preferences", "ImageBankMaxPrevHeight", r.DefaultMaxPrev, height0);
    // View 0 keeps one size for both directions, the larger one: a stored width of 200 and height
    // of 320 give 320.
    r.ImageBankMaxPrev[0] = std::max(width0, height0);
    // Views 1 to 4 have one key each, and only view 4 falls back to the lightbox size of 400.
    for (int view = 1; view < 5; ++view)
        data.GetInt("Preferences", kMaxPrevKeys[view], view == 4 ? r.DefaultMaxPrevLightbox : r.DefaultMaxPrev,
            r.ImageBankMaxPrev[view]);
    // View 0 has no spacing of its own and holds -1; the loops here and in WriteBack start at view
    // 1 for that reason.
    r.ImageBankSpacingX[0] = r.ImageBankSpacingY[0] = -1;
    for (int view = 1; view < 4; ++view) {
        data.GetInt("Preferences", kSpacingKeys[view][0], r.DefaultSpacingX, r.ImageBankSpacingX[view]);
        data.GetInt("Preferences", kSpacingKeys[view][1], r.DefaultSpacingY, r.ImageBankSpacingY[view]);
    }
}

char LanguageLetter(LANGID id)
{
    // Only the primary language counts, so German of any country gives 'G': 0x0C07 for Austria has
    // the primary part 7.
    switch (PRIMARYLANGID(id)) {
    case 7: return 'G';
    case 9: return 'E';
    case 10: return 'S';
    case 12: return 'F';
    case 16: return 'I';
    case 19: return 'D';
    case 22: return 'P';
    default: return ' ';
    }
}

void LoadLanguage(SettingsRecord& r, QXRegistry& product)
{
    // Room for one letter and the terminator; a blank stands for no stored language.
    char text[2] = " ";
    product.GetString("Registration", "Language", " ", text, sizeof text);
    if (!std::strcmp(text, " ")) {
        LANGID id = GetUserDefaultLangID();
        // The system's language is asked only when the user's gives no id.
        if (id == 0)
            id = GetSystemDefaultLangID();
        text[0] = LanguageLetter(id);
    }
    r.Language = text[0];
}

void LoadLists(SettingsRecord& r, QXRegistry& data)
{
    KwString key;
    // RecentItems must be loaded before this runs, which is why ReadValues calls LoadLists after
    // the table rows.
    for (int i = 0; i < r.RecentItems; ++i) {
        key.Format("RecentMCPath%d", i);
        data.GetString("Preferences", key, "", r.RecentMCPath[i], 260);
        key.Format("RecentExportPath%d", i);
        data.GetString("Preferences", key, "", r.RecentExportPath[i], 260);
    }
    for (int i = 0; i < SettingsRecord::kNeverShowAgainCount; ++i) {
        key.Format("NeverShowAgain%d", i);
        data.GetBool("Preferences", key, false, r.NeverShowAgain[i]);
    }
}

void LogRemap(const char* format, const char* a, const char* b = nullptr)
{
    // A failure while logging must not break off the re-mapping halfway, with some folders moved
    // and DataRoot not yet updated.
    try {
        TraceLog(1).Format(-1, format, a, b);
    } catch (...) {
        TraceLog(1).Format(0, "Exception in logging %d,%s", __LINE__, __FILE__);
    }
}

bool StartsWithNoCase(const char* text, const char* prefix, size_t n)
{
    return std::strlen(text) >= n && strncasecmp(text, prefix, n) == 0;
}

void RemapFolders(SettingsRecord& r)
{
    // Handles a datapath whose INI file now lies elsewhere. With DataRoot "C:\Old\" and the INI
    // file in "E:\New\", the images folder "C:\Old\Images\" becomes "E:\New\Images\", provided
    // that folder can be used.
    const char* path = r.ActiveDatapathPath;
    size_t length = std::strlen(path);
    // Unlike IniFolder, this asks for the extension at the very end of the path, in lower case.
    if (length < 4 || std::strcmp(path + length - 4, ".ini") != 0)
        return;
    // A DataRoot that starts with two separators is a network path and is left alone.
    if (IsSeparator(r.DataRoot[0]) && IsSeparator(r.DataRoot[1]))
        return;
    int cut = LastSeparator(path);
    if (cut < 0)
        return;
    KwString root(path, cut + 1);
    // A difference in letter case alone is no move.
    if (root.CompareNoCase(r.DataRoot) == 0)
        return;
    KwString old = r.DataRoot;
    LogRemap("Re-mapping folders - DataRoot changed from \"%s\" to \"%s\"", old, root);
    size_t n = old.GetLength();
    for (const Folder& f : kRemapped) {
        char* field = TextAt(r, f.offset);
        // A folder outside the old root was set on its own and keeps its place.
        if (!StartsWithNoCase(field, old, n))
            continue;
        KwString candidate = root + (field + n);
        // Mode 6 asks for reading and writing. A candidate that is missing, not writable or too
        // long leaves the old folder in force.
        if (!KeptWhole(candidate, 260) || _access(candidate, 6) != 0)
            continue;
        CopyText(field, 260, candidate);
        KwString format;
        // The doubled percent sign survives this first formatting as "%s", which LogRemap then
        // fills with the new path.
        format.Format("                   - %s: %%s", f.key);
        if (f.offset == offsetof(SettingsRecord, Web)) {
            CopyText(r.HtmlDir, r.Web);
            LogRemap(format, r.HtmlDir);
        } else {
            LogRemap(format, field);
        }
    }
    // DataRoot changes even if some folders stayed where they were; the loop compares against the
    // copy in old.
    CopyText(r.DataRoot, root);
}

} // namespace

void SetTableDefaults(SettingsRecord& r)
{
    for (const Row& row : kRows)
        DefaultRow(r, row);
    // No datapath is chosen yet.
    r.ActivePath = -1;
    // Load returns early with this path in place when the product's settings cannot be used.
    CopyText(r.ActiveDatapathPath, kApplication);
    // The smallest step of the screen-dependent sizes is used here; LoadImageBank replaces it
    // according to the real screen width.
    r.DefaultProxyMegapixels.Set(0.48);
    r.ImageBankProxyMegapixels.Set(0.48);
    r.DefaultProxyQuality = r.ImageBankProxyQuality = 75;
    r.DefaultMaxPrev = 200;
    r.DefaultMaxPrevLightbox = 400;
    // The values match the fallbacks of LoadImageBank, so a record that keeps its defaults still
    // holds usable sizes.
    for (int view = 0; view < 5; ++view)
        r.ImageBankMaxPrev[view] = view == 4 ? 400 : 200;
    r.DefaultSpacingX = r.DefaultSpacingY = 30;
    for (int view = 0; view < 4; ++view) {
        r.ImageBankSpacingX[view] = view == 0 ? -1 : 30;
        r.ImageBankSpacingY[view] = view == 0 ? -1 : 30;
    }
    r.GenerateHtml3 = false;
    r.Language = ' ';
    r.MaxFolderSizeOnInsert = 300;
    r.MaxFolderSizeOnInsertHWM = 315;
    r.ShortCutCount = 0;
}

namespace {
// Declared ahead because Load calls it before its definition further down.
void ReadValues(SettingsRecord& r, QXRegistry& product, QXRegistry& data);
} // namespace

void Load(SettingsRecord& r)
{
    // A record no load ran to its end (the product's settings were not there yet) is loaded as
    // the first process loads it, whoever attaches: it has no active datapath to keep.
    const bool loadedBefore = r.Loaded;
    // A report from an earlier load must not outlive the reload.
    SetLoadDamage(KwString());
    // The defaults come first so that each early return below leaves a complete record behind.
    SetTableDefaults(r);
    ProductStore product;
    // Stays false on every early return; only the last line of a full load can set it.
    r.Loaded = false;
    // The archive limit and its count are not read from the files. Each load starts them at no
    // limit, and SetImgArchiveMaxImages has to supply them again.
    r.IgnoreImgArchiveMaxImages = false;
    r.ImgArchiveImageCount = 0;
    r.ImgArchiveMaxImages = 0;
    int setup = 0;
    product.GetInt("Setup", "Setup", 0, setup);

    KwString ini = ProductIniFile(product);
    // The call with nulls only makes Windows drop its cached copy of the file. The comma runs it
    // before Readable, so that the reads that follow see the present contents.
    if (ini.IsEmpty() || !(WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini), Readable(ini))) {
        TraceLog(1).Format(1, "Settings: %s; the settings keep their defaults",
            ini.IsEmpty() ? "the product has no \"IniFilePath\"" : "the product INI file cannot be read");
        // The process needs a datapath path on this exit too; it is the default one from
        // SetTableDefaults.
        SetProcessDatapathPath(r.ActiveDatapathPath);
        return;
    }
    // A file read only in part is kept as it is: the record takes what could be read and is
    // never written back, or the rest of the file would be lost.
    std::string damage;
    bool damaged = !ProfileReadWhole(ini, &damage);

    // A process that joins others takes the datapath already active, while the first one switches
    // to the next one. With NextActivePath 2 and ActivePath 1, the first process uses 2 and stores
    // it as ActivePath, where the later ones find it.
    if (r.ProcessCount > 1 && loadedBefore) {
        product.GetInt("Datapaths", "ActivePath", -1, r.ActivePath);
    } else {
        product.GetInt("Datapaths", "NextActivePath", 0, r.ActivePath);
        int active = -1;
        product.GetInt("Datapaths", "ActivePath", -1, active);
        // A non-zero "Setup" value holds back this write, and further down keeps Loaded false.
        if (active != r.ActivePath && setup == 0)
            product.SetInt("Datapaths", "ActivePath", r.ActivePath);
    }
    KwString key, path;
    key.Format("Path%d", r.ActivePath);
    // A missing PathN key gives kApplication, the same path as the default.
    product.GetString("Datapaths", key, kApplication, path);
    if (!KeptWhole(path, sizeof r.ActiveDatapathPath)) {
        // Cut, it would name another file: the settings keep their defaults instead.
        TraceLog(1).Format(0, "Settings: the datapath file \"%s\" is longer than the %d characters the settings keep; "
            "the settings keep their defaults", static_cast<const char*>(path), Settings::kLongestPath);
        SetProcessDatapathPath(r.ActiveDatapathPath);
        return;
    }
    CopyText(r.ActiveDatapathPath, path);
    // Set before the store is read, so that code working through ProcessDatapathPath, such as
    // GetCompactDBLimits, uses the same datapath as the record.
    SetProcessDatapathPath(r.ActiveDatapathPath);
    DatapathStore data(r.ActiveDatapathPath);
    std::string datapathDamage;
    // Only a datapath that is an INI file is checked this way. If both files are damaged, the
    // message names this one, since it overwrites the product file's name and damage.
    if (std::strstr(r.ActiveDatapathPath, ".ini") && !ProfileReadWhole(r.ActiveDatapathPath, &datapathDamage)) {
        damaged = true;
        ini = r.ActiveDatapathPath;
        damage = datapathDamage;
    }
    // The re-mapping compares and rewrites the folders, so they must be loaded first.
    ReadValues(r, product, data);
    RemapFolders(r);
    if (damaged) {
        KwString told;
        told.Format("the settings file %s %s: it is kept as it is and nothing is written to it", (const char*)ini,
            damage.c_str());
        SetLoadDamage(told);
        TraceLog(1).Format(0, "Settings: %s; nothing is written back to the settings files at exit", (const char*)told);
    }
    r.Loaded = setup == 0 && !damaged;
}

namespace {

// Reads every keyed value of the record from the two stores, with the defaults, clamps and
// derivations of the load; the active datapath's path is in the record already.
void ReadValues(SettingsRecord& r, QXRegistry& product, QXRegistry& data)
{
    KwString key;
    product.GetInt("Preferences", "ShortCut#", 0, r.ShortCutCount);
    // The count limits the loop that fills fixed arrays, so a stored value out of range is cut
    // before it is used.
    r.ShortCutCount = std::clamp(r.ShortCutCount, 0, SettingsRecord::kShortCutCount);
    for (int i = 0; i < r.ShortCutCount; ++i) {
        key.Format("ShortCutName%d", i);
        product.GetString("Preferences", key, "", r.ShortCutName[i], 259);
        key.Format("ShortCutApp%d", i);
        product.GetString("Preferences", key, "", r.ShortCutApp[i], 259);
    }
    LoadFolders(r, data, r.ActiveDatapathPath);
    LoadImageBank(r, data);
    LoadLanguage(r, product);
    for (const Row& row : kRows)
        LoadRow(r, row, row.store == Store::Product ? static_cast<QXRegistry&>(product) : data);
    // Stored as a number, not a Bool, and WriteBack writes it as 1 or 0.
    int html3 = 0;
    data.GetInt("Preferences", "GenerateHtml3", 0, html3);
    r.GenerateHtml3 = html3 != 0;
    data.GetInt("Preferences", "MaxFolderSizeOnInsert", 300, r.MaxFolderSizeOnInsert);
    // Raised to 0 before the next value is measured against it.
    r.MaxFolderSizeOnInsert = std::max(r.MaxFolderSizeOnInsert, 0);
    data.GetInt("Preferences", "MaxFolderSizeOnInsertHWM", 315, r.MaxFolderSizeOnInsertHWM);
    // The second limit is never below the first: a stored 500 with 315 gives 500 for both.
    r.MaxFolderSizeOnInsertHWM = std::max(r.MaxFolderSizeOnInsertHWM, r.MaxFolderSizeOnInsert);
    // Last, because the number of recent paths comes from the RecentItems row.
    LoadLists(r, data);
}

// The entries of one recent-path list as the save writes them, in order: without empty entries
// and without an entry twice (letter case aside), at most items.
std::vector<KwString> RecentPaths(const RecordText* entries, int items)
{
    std::vector<KwString> paths;
    // The limit counts the paths kept, so empty slots and duplicates do not shorten the saved
    // list.
    for (int i = 0; i < SettingsRecord::kRecentCount && static_cast<int>(paths.size()) < items; ++i) {
        KwString entry = FieldText(entries[i]);
        if (entry.IsEmpty())
            continue;
        bool seen = false;
        // Compares with all earlier slots, letter case aside, so the first and newest spelling is
        // the one kept: "C:\a", "", "c:\A", "C:\b" gives "C:\a" and "C:\b".
        for (int j = 0; j < i && !seen; ++j)
            seen = strncasecmp(entries[j], entry, 260) == 0;
        if (!seen)
            paths.push_back(entry);
    }
    return paths;
}

// Writes a recent-path list under numbered keys; the keys after the last one written, up to
// items, are deleted so that removed entries stay removed.
void WriteRecentPaths(QXRegistry& data, const char* format, const std::vector<KwString>& paths, int items)
{
    KwString key;
    int written = 0;
    for (const KwString& path : paths) {
        key.Format(format, written++);
        data.SetString("Preferences", key, path);
    }
    // With three paths and ten items, keys 0 to 2 are written and 3 to 9 deleted; a null value
    // removes a key, where an empty text would leave it in the file.
    for (; written < items; ++written) {
        key.Format(format, written);
        data.SetString("Preferences", key, nullptr);
    }
}

bool SameRow(SettingsRecord& a, SettingsRecord& b, const Row& row)
{
    switch (row.type) {
    case Type::Int:
        return FieldAt<int32_t>(a, row.offset) == FieldAt<int32_t>(b, row.offset);
    case Type::Bool:
        return FieldAt<bool>(a, row.offset) == FieldAt<bool>(b, row.offset);
    case Type::Double:
        return reinterpret_cast<RecordDouble*>(TextAt(a, row.offset))->Get()
            == reinterpret_cast<RecordDouble*>(TextAt(b, row.offset))->Get();
    case Type::Text:
        // The texts are compared up to their terminators, so bytes left over from a longer earlier
        // text do not count as a change.
        return TextOf(TextAt(a, row.offset), row.capacity) == TextOf(TextAt(b, row.offset), row.capacity);
    case Type::Hex:
        return FieldAt<uint32_t>(a, row.offset) == FieldAt<uint32_t>(b, row.offset);
    }
    return true;
}

} // namespace

void SaveRecentPaths(QXRegistry& data, const char* format, const RecordText* entries, int items)
{
    // Also used by the recent-path lists to save at once when a path is added, so both ways of
    // saving drop empty and double entries alike.
    WriteRecentPaths(data, format, RecentPaths(entries, items), items);
}

bool WriteBack(SettingsRecord& r, std::string& failedFile)
{
    ProductStore product;
    DatapathStore data(FieldText(r.ActiveDatapathPath));
    // What the files give now, read as a load reads them: a value is written only where the
    // record differs, so a key that a file lacks never receives the default the load put in its
    // place, and values no one changed are not written again.
    auto now = std::make_unique<SettingsRecord>();
    SetTableDefaults(*now);
    // ReadValues takes the active path from the record to derive missing folders. Without it the
    // derived folders would look changed and be written.
    CopyText(now->ActiveDatapathPath, FieldText(r.ActiveDatapathPath));
    // RemapFolders is deliberately not part of this read, so folders the load has moved differ
    // from the files and their new places are saved.
    ReadValues(*now, product, data);
    // Each file is written once, with all its changes.
    ProfileWriteBatch batch;
    for (const Row& row : kRows)
        if (!row.loadOnly && !SameRow(r, *now, row))
            SaveRow(r, row, row.store == Store::Product ? static_cast<QXRegistry&>(product) : data);
    for (const Folder& f : kFolders) {
        // The "Web" key is saved from HtmlDir, so a change to that field reaches the file.
        size_t offset = f.offset == offsetof(SettingsRecord, Web) ? offsetof(SettingsRecord, HtmlDir) : f.offset;
        KwString value = TextOf(TextAt(r, offset), 260);
        if (value != TextOf(TextAt(*now, offset), 260))
            data.SetString("Locations", f.key, value);
    }
    if (r.ImageBankProxyMegapixels.Get() != now->ImageBankProxyMegapixels.Get())
        data.SetDouble("Preferences", "ImageBankProxyMegapixels", r.ImageBankProxyMegapixels.Get());
    if (r.ImageBankProxyQuality != now->ImageBankProxyQuality)
        data.SetInt("Preferences", "ImageBankProxyQuality", r.ImageBankProxyQuality);
    // The size of view 0 is written here and again under its own key in the loop below. The load
    // takes the larger of width and height, so an old 320 left in one of them would override a new
    // 200 in the other.
    if (r.ImageBankMaxPrev[0] != now->ImageBankMaxPrev[0])
        data.SetInt("Preferences", "ImageBankMaxPrevHeight", r.ImageBankMaxPrev[0]);
    for (int view = 0; view < 5; ++view)
        if (r.ImageBankMaxPrev[view] != now->ImageBankMaxPrev[view])
            data.SetInt("Preferences", kMaxPrevKeys[view], r.ImageBankMaxPrev[view]);
    for (int view = 1; view < 4; ++view) {
        if (r.ImageBankSpacingX[view] != now->ImageBankSpacingX[view])
            data.SetInt("Preferences", kSpacingKeys[view][0], r.ImageBankSpacingX[view]);
        if (r.ImageBankSpacingY[view] != now->ImageBankSpacingY[view])
            data.SetInt("Preferences", kSpacingKeys[view][1], r.ImageBankSpacingY[view]);
    }
    if (r.GenerateHtml3 != now->GenerateHtml3)
        data.SetInt("Preferences", "GenerateHtml3", r.GenerateHtml3 ? 1 : 0);
    if (r.MaxFolderSizeOnInsert != now->MaxFolderSizeOnInsert)
        data.SetInt("Preferences", "MaxFolderSizeOnInsert", r.MaxFolderSizeOnInsert);
    if (r.MaxFolderSizeOnInsertHWM != now->MaxFolderSizeOnInsertHWM)
        data.SetInt("Preferences", "MaxFolderSizeOnInsertHWM", r.MaxFolderSizeOnInsertHWM);
    // The '$' letter is never stored; the file then keeps the language it has.
    if (r.Language != '$' && r.Language != now->Language) {
        char language[2] = {r.Language, 0};
        product.SetString("Registration", "Language", language);
    }
    // The record may have been changed since the load, so the count is limited again before it
    // indexes the arrays.
    int count = std::clamp(r.ShortCutCount, 0, SettingsRecord::kShortCutCount);
    bool shortCutsChanged = count != now->ShortCutCount;
    for (int i = 0; i < count && !shortCutsChanged; ++i)
        shortCutsChanged = FieldText(r.ShortCutName[i]) != FieldText(now->ShortCutName[i])
            || FieldText(r.ShortCutApp[i]) != FieldText(now->ShortCutApp[i]);
    KwString key;
    // One difference rewrites the count and all pairs. Keys beyond a smaller count may stay in the
    // file, but the load stops at the count.
    if (shortCutsChanged) {
        product.SetInt("Preferences", "ShortCut#", count);
        for (int i = 0; i < count; ++i) {
            key.Format("ShortCutName%d", i);
            product.SetString("Preferences", key, FieldText(r.ShortCutName[i]));
            key.Format("ShortCutApp%d", i);
            product.SetString("Preferences", key, FieldText(r.ShortCutApp[i]));
        }
    }
    // Each flag has a key of its own and is compared singly.
    for (int i = 0; i < SettingsRecord::kNeverShowAgainCount; ++i) {
        if (r.NeverShowAgain[i] == now->NeverShowAgain[i])
            continue;
        key.Format("NeverShowAgain%d", i);
        data.SetBool("Preferences", key, r.NeverShowAgain[i]);
    }
    // RecentItems may be larger than the arrays, while the lists are bounded by both.
    int items = std::clamp(r.RecentItems, 0, SettingsRecord::kRecentCount);
    const struct {
        const char* format;
        const RecordText* record;
        const RecordText* stored;
    } lists[] = {{"RecentMCPath%d", r.RecentMCPath, now->RecentMCPath},
        {"RecentExportPath%d", r.RecentExportPath, now->RecentExportPath}};
    for (const auto& list : lists) {
        std::vector<KwString> paths = RecentPaths(list.record, items);
        // Both sides are compared after the same filtering, so an empty or double entry alone
        // causes no write. A changed number of items rewrites the list even if the paths agree.
        if (items != now->RecentItems || paths != RecentPaths(list.stored, now->RecentItems))
            WriteRecentPaths(data, list.format, paths, items);
    }
    // The changes collected since the batch was opened go to the files here, and the result tells
    // the caller whether that worked.
    bool written = batch.Commit();
    failedFile = batch.FailedFile();
    KwString ini = ProductIniFile(product);
    // Makes Windows drop its cached copy of the product file once the changes are in. Its outcome
    // does not affect the result.
    if (!ini.IsEmpty())
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini);
    return written;
}

} // namespace settings
