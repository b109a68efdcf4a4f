// The record's layout and what the load puts into it, read as raw bytes by a second process.
#include "SettingsHome.h"
#include "win32/FileMapping.h"
#include "win32/Input.h"
#include "win32/KernelObject.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// The fields with a key and a fixed default: offset, kind (i int32, b bool, s text, d double,
// x colour), key, default.
struct Expected {
    // Counted from the start of the record, which lies 12 bytes into the shared block.
    size_t offset;
    char kind;
    // Names the row in failure messages; no value is looked up by it.
    const char* key;
    // The value as Show() prints it for the kind: a colour as eight hex digits, a double by %g, a
    // bool as its byte's number.
    const char* value;
};

// The offsets pin the layout that processes share, so adding, resizing or moving a field can shift
// the rows behind it. Lists appear with only some entries: RecentMCPath0 at 7132 and
// RecentExportPath0 at 33132 lie 26000 bytes apart, room for 100 paths of 260 bytes. ProcessCount
// expects 1 because the helper is the one process attached during the check.
const Expected kDefaults[] = {
    {2424, 's', "Docs", ""}, {3204, 's', "Base", ""}, {3464, 's', "Data", ""}, {3724, 's', "Imports", ""},
    {4244, 's', "DaysUsed", ""}, {5268, 's', "DayRepaired", ""}, {5300, 's', "ImagesSTG", "images.stg"},
    {5560, 's', "Src", "\\"}, {6144, 'i', "FTPMaxErr", "3"}, {6148, 'i', "PhotoCDMaxResolution", "0"},
    {6172, 'i', "DefaultProxyQuality", "75"}, {6168, 'i', "ImageBankProxyQuality", "75"},
    {6176, 'i', "ImageBankMaxPrev[0]", "200"}, {6180, 'i', "ImageBankMaxPrev[1]", "200"},
    {6184, 'i', "ImageBankMaxPrev[2]", "200"}, {6188, 'i', "ImageBankMaxPrev[3]", "200"},
    {6192, 'i', "ImageBankMaxPrev[4]", "400"}, {6196, 'i', "DefaultMaxPrev", "200"},
    {6200, 'i', "DefaultMaxPrevLightbox", "400"}, {6204, 'i', "ImageBankSpacingX[0]", "-1"},
    {6208, 'i', "ImageBankSpacingFilteredX", "30"}, {6212, 'i', "ImageBankSpacingTimelineX", "30"},
    {6216, 'i', "ImageBankSpacingTagsX", "30"}, {6220, 'i', "ImageBankSpacingY[0]", "-1"},
    {6232, 'i', "ImageBankSpacingTagsY", "30"}, {6236, 'i', "DefaultSpacingX", "30"},
    {6240, 'i', "DefaultSpacingY", "30"}, {6244, 'b', "CloseFlatOnChangeDir", "1"},
    {6245, 'b', "CloseFlatOnChangeDirFiltered", "1"}, {6246, 's', "FlatSortDescriptor", "Name"},
    {6373, 's', "FlatSortDescriptorFiltered", "Name"}, {6500, 'b', "FlatSortAscending", "1"},
    {6501, 'b', "FlatSortAscendingFiltered", "1"}, {6502, 'b', "ShowImagesInTimeLineMonth", "0"},
    {6503, 'b', "ShowImagesInTimeLineYear", "0"}, {6504, 'b', "SelectImagesOnDropDescriptors", "1"},
    {6505, 'b', "ApplyExifBeforeEditOriginal", "1"}, {6508, 'i', "ImageJPEGQuality", "80"},
    {6512, 'i', "TextJPEGQuality", "90"}, {6516, 's', "Descriptors", ""},
    {6643, 's', "RAW", "red=1.0, green=1.0, blue=1.0, auto=0, camera=1, bright=1.0, gamma=0.6, moiree=0"},
    {6770, 'b', "BorderShowLeft", "0"}, {6775, 'b', "BorderShowBottom", "0"}, {6776, 'i', "BorderScreenSize", "780"},
    {6780, 'b', "BorderOnTop", "0"}, {6784, 'i', "ShowStatusAndMarker", "8"}, {6788, 'i', "HiddenToolbars", "0"},
    {6792, 'i', "HiddenBars", "1"}, {6796, 'i', "ShowPhWizInImageArchive", "2"},
    {6800, 'i', "ShowPhWizInPhotoPage", "2"}, {6804, 'b', "WindowMaximized", "1"},
    {6805, 'b', "HideDivBeforePosition", "1"}, {6808, 'i', "ShowGeneratorMetaTag", "2"},
    {6812, 'i', "StandardDesignsetID", "-1"}, {6816, 'b', "UseOuterWidthInHtml", "1"},
    {6817, 'b', "GenerateHtml3", "0"}, {6820, 'i', "ProtoTypeImageID", "-1"}, {6825, 'b', "IgnoreCappedWords", "0"},
    {6829, 'b', "IgnoreDomainNames", "0"}, {6830, 'b', "CaseSensitive", "1"}, {6831, 'b', "AutoSpellCheck", "0"},
    {6832, 's', "IBTooltipVar", "Name"}, {7092, 'i', "LogLevel", "6"}, {7096, 'b', "ShowRuler", "1"},
    {7097, 'b', "IBShowExplorer", "1"}, {7098, 'b', "PEShowExplorer", "1"}, {7099, 'b', "IBShowImageToolBar", "1"},
    {7100, 'b', "PEShowImageToolBar", "0"}, {7101, 'b', "IABkgroundLines", "0"},
    {7104, 'x', "IABkgroundInactive", "00ebebeb"}, {7108, 'x', "IABkgroundActive", "00ffffff"},
    {7112, 'd', "IAZoom", "100"}, {7120, 'i', "MaxFolderSizeOnInsert", "300"},
    {7124, 'i', "MaxFolderSizeOnInsertHWM", "315"}, {7128, 'i', "RecentItems", "10"},
    {7132, 's', "RecentMCPath0", ""}, {33132, 's', "RecentExportPath0", ""}, {59132, 'i', "LastProject", "0"},
    {59136, 'b', "AllowModLayoutObjects", "1"}, {59140, 'i', "DBNextCompactInPercent", "25"},
    {59144, 'i', "CompactDBIfExeedMB", "50"}, {59148, 'b', "ShareImagesWithAutoLink", "1"},
    {59149, 'b', "ShareTextImages", "1"}, {59150, 'b', "AskLockQuestionAgain", "1"},
    {59151, 'b', "AllowMoveLockedObjectsByKeboard", "1"}, {59152, 'b', "IgnoreFontNameSizeOnPaste", "1"},
    {59156, 'i', "DefaultTextWidth", "300"}, {59160, 'i', "ShortCut#", "0"},
    {69564, 'i', "ImgArchiveImageCount", "0"}, {69568, 'i', "ImgArchiveMaxImages", "0"},
    {69572, 'b', "IgnoreImgArchiveMaxImages", "0"}, {69576, 'i', "RecycleBinMaxImages", "300"},
    {69580, 's', "TextFilterDefaultValue", "\xA9 %%COPYRIGHT%%"}, {69840, 'b', "TextFilterDefaultReadOnly", "0"},
    {69844, 'i', "WhiteBalanceFilterColorPicker", "3"}, {69848, 'b', "Loaded", "1"}, {69852, 'i', "LastFolder", "-1"},
    {69856, 'i', "IALeftPaneCount", "-1"}, {69860, 'i', "CdRecorderTest", "0"}, {69864, 's', "ImportFailed", ""},
    {70120, 'i', "ExportValue", "0"}, {70124, 's', "DateForBrowsing", "FD"}, {70380, 'i', "Stamp", "70680"},
    {70384, 'i', "UsePVdll", "1"}, {70388, 'b', "LoadAssistantAuto", "1"}, {70389, 's', "Tag", "QXSE"},
    {70396, 'i', "WindowLastX", "-1"}, {70400, 'i', "WindowLastY", "-1"}, {70404, 'i', "WindowLastXSize", "-1"},
    {70408, 'i', "WindowLastYSize", "-1"}, {70412, 'i', "ImageArchiveQualityOptimization", "0"},
    {70416, 'i', "ExplorerQualityOptimization", "0"}, {70420, 's', "FileWatching", ""},
    {0, 'i', "ProcessCount", "1"}, {4, 'i', "ActivePath", "0"},
};

// Prints a field by its kind, so that one string comparison serves all kinds. Numbers are copied
// out with memcpy because the 12 bytes ahead of the record leave doubles off their 8-byte
// alignment: IAZoom lies at 12 + 7112 = 7124, no multiple of 8.
std::string Show(const unsigned char* record, const Expected& e)
{
    const unsigned char* at = record + e.offset;
    char text[64];
    switch (e.kind) {
    case 'i': {
        int32_t value;
        std::memcpy(&value, at, 4);
        return std::to_string(value);
    }
    case 'b':
        // Prints the byte itself, so a bool stored as anything but 0 or 1 shows up as a
        // difference.
        return std::to_string(at[0]);
    case 'x': {
        uint32_t value;
        std::memcpy(&value, at, 4);
        std::snprintf(text, sizeof text, "%08x", value);
        return text;
    }
    case 'd': {
        double value;
        std::memcpy(&value, at, 8);
        std::snprintf(text, sizeof text, "%g", value);
        return text;
    }
    default:
        // Ends at the first zero byte or after 260 bytes, which bounds the read when a field has
        // no terminator. A kind letter not listed above is read as text too.
        return std::string(reinterpret_cast<const char*>(at), strnlen(reinterpret_cast<const char*>(at), 260));
    }
}

// Runs a helper that attaches (and so loads) and holds on while check reads its record.
template <class Check>
void WithLoadedRecord(const std::string& dir, Check check)
{
    // dir is a plain prefix of the file names, so the caller supplies any slash. The helper
    // creates "up" once it has loaded, then waits for "go", which keeps the record alive during
    // the check.
    pid_t helper = StartHelper({"touch", dir + "up", "wait", dir + "go"});
    WaitForFile(dir + "up");
    // Opening, unlike creating, fails when no such mapping exists, so the record read here is not
    // one made by this call.
    HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "FerrovantaSettingsData70680-76_1");
    ASSERT_TRUE(mapping);
    auto* block = static_cast<unsigned char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    check(block + 12);
    UnmapViewOfFile(block);
    CloseHandle(mapping);
    // Only now may the helper end: it keeps the record in being, and check had to finish first.
    std::ofstream(dir + "go").put('1');
    EXPECT_EQ(WaitHelper(helper), 0);
}

} // namespace

TEST(SettingsRecordLoad, AnEmptyDatapathLoadsEveryDefaultAtItsOffset)
{
    SettingsHome home;
    // Set before the helper starts, because it inherits the environment. LC_ALL and LC_MESSAGES
    // take precedence over LANG and would hide it.
    setenv("LANG", "de_DE.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    WithLoadedRecord(home.home + "/", [&](const unsigned char* record) {
        for (const Expected& e : kDefaults)
            EXPECT_EQ(Show(record, e), e.value) << e.key << " at " << e.offset;
        const std::string folder = home.data;
        // Kept apart from kDefaults because these defaults begin with the datapath's folder, known
        // only at run time.
        const Expected derived[] = {{344, 's', "MenuScripts", "Galleries\\Scripts\\"}, {604, 's', "HtmlDir", "Web\\"},
            {1124, 's', "Web", "Web\\"}, {1384, 's', "DB", "Galleries\\Gals.mdb"}, {1644, 's', "Cache", "Cache\\"},
            {1904, 's', "Images", "Images\\"}, {2164, 's', "Galleries", "Galleries\\"}, {2684, 's', "Log", "Log\\"},
            {2944, 's', "Lex", "Lex\\"}, {3984, 's', "DataRoot", ""}, {5884, 's', "ICCProfiles", "ICC\\"}};
        for (const Expected& e : derived)
            EXPECT_EQ(Show(record, e), folder + e.value) << e.key;
        EXPECT_EQ(Show(record, {8, 's', "ActiveDatapathPath", ""}), home.datapath);
        EXPECT_EQ(Show(record, {864, 's', "ImageDir", ""}), "");
        EXPECT_EQ(record[6824], 'G') << "the language follows the user's locale";
        int width = GetSystemMetrics(SM_CXSCREEN);
        // The default follows the screen width in steps, each the pixels of a 4:3 screen in
        // millions: up to 1024 wide gives 1024 * 768 = 0.786432, up to 1280 gives 1280 * 960 =
        // 1.2288, and anything wider 1600 * 1200 = 1.92.
        double expected = width <= 800 ? 0.48 : width <= 1024 ? 0.786432 : width <= 1280 ? 1.2288 : 1.92;
        double megapixels;
        std::memcpy(&megapixels, record + 6160, 8);
        EXPECT_EQ(megapixels, expected);
        std::memcpy(&megapixels, record + 6152, 8);
        EXPECT_EQ(megapixels, expected);
    });
}

TEST(SettingsRecordLoad, ClampsAndDerivationsOfStoredValues)
{
    SettingsHome home;
    struct Row {
        // 'P' puts the text into the product file, any other letter into the datapath's.
        char store;
        const char* section;
        const char* key;
        const char* stored;
        // A load brings values into range where the setter would refuse them: a stored
        // ImageJPEGQuality of 140 becomes 100. The language letter is read as text, which works
        // because the byte behind it, IgnoreCappedWords at 6825, is 0.
        Expected expected;
    } rows[] = {
        {'D', "Preferences", "RecentItems", "150", {7128, 'i', "RecentItems", "100"}},
        {'D', "Preferences", "ImageJPEGQuality", "140", {6508, 'i', "", "100"}},
        {'D', "Preferences", "TextJPEGQuality", "-5", {6512, 'i', "", "0"}},
        {'P', "Preferences", "ShortCut#", "25", {59160, 'i', "", "20"}},
        {'D', "Preferences", "GenerateHtml3", "7", {6817, 'b', "", "1"}},
        {'D', "Preferences", "MaxFolderSizeOnInsert", "-4", {7120, 'i', "", "0"}},
        {'D', "Preferences", "MaxFolderSizeOnInsertHWM", "-9", {7124, 'i', "", "0"}},
        {'D', "Preferences", "ImageBankMaxPrevWidth", "150", {6176, 'i', "", "310"}},
        {'D', "Preferences", "ImageBankMaxPrevHeight", "310", {6176, 'i', "", "310"}},
        {'D', "Preferences", "IABkgroundActive", "00102030", {7108, 'x', "", "00102030"}},
        {'D', "Preferences", "IBTooltipVar", "vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv", {6832, 's', "", ""}},
        {'D', "Locations", "Cache", "D:\\Zelko\\Cache\\", {1644, 's', "", ""}},
        {'D', "Locations", "Web", "W:\\Web\\", {604, 's', "", "W:\\Web\\"}},
        {'P', "Registration", "Language", "F", {6824, 's', "", "F"}},
    };
    // All rows go into the store before the one load, so they act together: ImageBankMaxPrevWidth
    // 150 and ImageBankMaxPrevHeight 310 feed the same field at 6176, and both rows expect 310.
    for (const Row& row : rows) {
        if (row.store == 'P')
            home.SetProduct(row.section, row.key, row.stored);
        else
            home.SetData(row.section, row.key, row.stored);
    }
    WithLoadedRecord(home.home + "/", [&](const unsigned char* record) {
        for (const Row& row : rows) {
            std::string want = row.expected.value;
            // The text is cut to 31 characters, although the next field begins only at 7092, 260
            // bytes on.
            if (!std::strcmp(row.key, "IBTooltipVar"))
                want = std::string(31, 'v');
            // The stored Cache path is not taken: the field holds the default below the datapath's
            // folder. The stored Web path is taken, and is looked for in the HtmlDir field at 604.
            if (!std::strcmp(row.key, "Cache"))
                want = home.data + "Cache\\";
            EXPECT_EQ(Show(record, row.expected), want) << row.key << "=" << row.stored;
        }
    });
}

TEST(SettingsRecordLoad, LanguageFromTheLocaleWhenNoneIsStored)
{
    SettingsHome home;
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    // The Russian and the plain C locale have no letter here and give a blank.
    for (auto row : {std::pair{"fr_FR.UTF-8", 'F'}, {"ru_RU.UTF-8", ' '}, {"C", ' '}}) {
        const char* locale = row.first;
        char letter = row.second;
        setenv("LANG", locale, 1);
        // Each locale has its own prefix, as in "fr_FR.UTF-8up": with a shared one, the "up" and
        // "go" left by the first round would satisfy the next round's waits at once.
        const std::string dir = home.home + "/" + locale;
        WithLoadedRecord(dir, [&](const unsigned char* record) { EXPECT_EQ(record[6824], letter) << locale; });
        // Blanks the stored language, so that a letter left by this round, such as F, cannot
        // decide the next one.
        home.SetProduct("Registration", "Language", " ");
    }
}

TEST(SettingsRecordLoad, RecentListsOfTheStoreLoadBack)
{
    SettingsHome home;
    // -3 loads as a list length of 0, and with that the stored RecentMCPath0 is not read.
    home.SetData("Preferences", "RecentItems", "-3");
    home.SetData("Preferences", "RecentMCPath0", "C:\\A");
    home.SetData("Preferences", "NeverShowAgain0", "true");
    home.SetData("Preferences", "NeverShowAgain75", "true");
    WithLoadedRecord(home.home + "/", [&](const unsigned char* record) {
        EXPECT_EQ(Show(record, {7128, 'i', "", ""}), "0");
        EXPECT_EQ(Show(record, {7132, 's', "", ""}), "") << "no recent entry is read";
        EXPECT_EQ(record[268], 1) << "entry 0 loads back";
        // The flags take one byte each from 268 on; 75 is the last, at 343, since MenuScripts
        // begins at 344.
        EXPECT_EQ(record[268 + 75], 1);
    });
}
