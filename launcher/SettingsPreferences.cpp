// Preference accessors: getters under the lock, setters that write their key through when the
// value changed, and those with rules of their own.
#include "Settings.h"
#include "SettingsAccess.h"
#include "mfc/CWinApp.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace settings;

namespace {

// The static type of the value picks the overload, and with it the store call: a bool goes through
// SetBool, while the same flag passed as 1 or 0 goes through SetInt. Changing an argument's type
// at a call therefore changes how the key is written.
void Put(QXRegistry& store, const char* key, int value)
{
    store.SetInt("Preferences", key, value);
}
void Put(QXRegistry& store, const char* key, bool value)
{
    store.SetBool("Preferences", key, value);
}
void Put(QXRegistry& store, const char* key, double value)
{
    store.SetDouble("Preferences", key, value);
}

// Stores value in the field and writes key to the datapath store, both under the lock, unless
// the field holds the value already.
template <class T, class V>
void WriteThrough(T SettingsRecord::*field, const char* key, V value)
{
    Access a;
    // The comparison is made in the field's type T, but Put below gets the value as V, so the
    // caller's argument type and not the field's decides between SetInt, SetBool and SetDouble.
    if (a.r.*field == static_cast<T>(value))
        return;
    a.r.*field = static_cast<T>(value);
    // The store's path is itself a field of the shared record, so it must be read while Access is
    // still alive.
    DatapathStore store(FieldText(a.r.ActiveDatapathPath));
    Put(store, key, value);
}

// Stores both values and writes both keys when either differs from its field.
template <class T>
void WriteBothThrough(T SettingsRecord::*first, const char* firstKey, T firstValue, T SettingsRecord::*second,
    const char* secondKey, T secondValue)
{
    Access a;
    // One changed value is enough to write both keys, so the stored pair always comes from the
    // same call. With fields 5 and 9, setting 5 and 10 writes 5 again along with 10.
    if (a.r.*first == firstValue && a.r.*second == secondValue)
        return;
    a.r.*first = firstValue;
    a.r.*second = secondValue;
    DatapathStore store(FieldText(a.r.ActiveDatapathPath));
    Put(store, firstKey, firstValue);
    Put(store, secondKey, secondValue);
}

// Text version of WriteThrough. N is deduced from the field's array, so the comparison follows the
// field's size without the caller passing it. The value must not be null, since strncmp reads it
// at once.
template <size_t N>
void WriteTextThrough(char (SettingsRecord::*field)[N], const char* key, const char* value)
{
    Access a;
    char* text = a.r.*field;
    // Only N - 1 characters are compared, as the last place is for the terminator. The strnlen
    // test keeps a value of N or more characters from counting as unchanged just because its
    // beginning matches the field.
    if (std::strncmp(text, value, N - 1) == 0 && strnlen(value, N) <= N - 1)
        return;
    CopyText(a.r.*field, value);
    DatapathStore store(FieldText(a.r.ActiveDatapathPath));
    // The key is written from the field after the copy, not from value, so the store receives the
    // text as the record holds it.
    store.SetString("Preferences", key, FieldText(a.r.*field));
}

// The result is copied out before Access ends, so the caller gets a value and never a reference
// into the shared record. A setter that depends on the old value must hold its own Access across
// both steps, as SetCdRecorderTest does.
template <class T>
T Read(T SettingsRecord::*field)
{
    Access a;
    return a.r.*field;
}

// A RecordDouble field is not a plain double and has to be unpacked with Get, so Read would hand
// back the wrapper instead of the number.
double ReadDouble(RecordDouble SettingsRecord::*field)
{
    Access a;
    return (a.r.*field).Get();
}


// The number right after name in text, when text holds name.
template <class T>
bool NumberAfter(const char* text, const char* name, T& value)
{
    // The first match counts, wherever it stands in the text, so no name may also occur as the
    // tail of another name placed before it.
    const char* at = std::strstr(text, name);
    if (!at)
        return false;
    // atoi stops at the first character that is no digit, so with "width=800, height=600" and the
    // name "width=" the result is 800. A name with no number after it yields 0, while a missing
    // name leaves value untouched.
    at += std::strlen(name);
    if constexpr (std::is_same_v<T, double>)
        value = std::strtod(at, nullptr);
    else
        value = static_cast<T>(std::atoi(at));
    return true;
}

} // namespace

// The key serves as method suffix, record field and, through #key, as the name in the store.
// Renaming a field in these lists therefore also renames its stored key, and a value saved under
// the old name is no longer the one written.
#define SETTINGS_DEFINE_PAIR(key, T)                                                                               \
    T Settings::Get##key() { return Read(&SettingsRecord::key); }                                                  \
    void Settings::Set##key(T value) { WriteThrough(&SettingsRecord::key, #key, value); }
#define SETTINGS_DEFINE_BOOL_PAIR(key) SETTINGS_DEFINE_PAIR(key, bool)
#define SETTINGS_DEFINE_INT_PAIR(key) SETTINGS_DEFINE_PAIR(key, int)
// The lists come from a header and apply the macro they are given to each of their keys. The
// helper macros are undefined afterwards, so they exist just for these expansions.
SETTINGS_BOOL_PAIRS(SETTINGS_DEFINE_BOOL_PAIR)
SETTINGS_INT_PAIRS(SETTINGS_DEFINE_INT_PAIR)
#define SETTINGS_DEFINE_BOOL_GETTER(key) bool Settings::Get##key() { return Read(&SettingsRecord::key); }
#define SETTINGS_DEFINE_INT_GETTER(key) int Settings::Get##key() { return Read(&SettingsRecord::key); }
SETTINGS_BOOL_GETTERS(SETTINGS_DEFINE_BOOL_GETTER)
SETTINGS_INT_GETTERS(SETTINGS_DEFINE_INT_GETTER)
#undef SETTINGS_DEFINE_PAIR
#undef SETTINGS_DEFINE_BOOL_PAIR
#undef SETTINGS_DEFINE_INT_PAIR
#undef SETTINGS_DEFINE_BOOL_GETTER
#undef SETTINGS_DEFINE_INT_GETTER

int Settings::GetDefaultDesignset()
{
    return Read(&SettingsRecord::StandardDesignsetID);
}

// Method name and key differ here, so the pair macros, which build both from one word, cannot
// produce this setter and its getter.
void Settings::SetDefaultDesignset(int value)
{
    WriteThrough(&SettingsRecord::StandardDesignsetID, "StandardDesignsetID", value);
}

KwString Settings::GetIBTooltipVar()
{
    Access a;
    return FieldText(a.r.IBTooltipVar);
}

int Settings::GetFTPMaxErr()
{
    return Read(&SettingsRecord::FTPMaxErr);
}

// This changes the shared record alone; no key is written to a store.
void Settings::SetFTPMaxErr(int value)
{
    Access a;
    a.r.FTPMaxErr = value;
}

// Each value is handled on its own, and one that is zero or negative means leave it as it is.
// Passing 0 for megapixels and 80 for quality changes the quality alone.
void Settings::SetImageBankProxy(double megapixels, int quality)
{
    Access a;
    DatapathStore store(FieldText(a.r.ActiveDatapathPath));
    if (megapixels > 0 && megapixels != a.r.ImageBankProxyMegapixels.Get()) {
        a.r.ImageBankProxyMegapixels.Set(megapixels);
        // The record keeps the number as given while the store gets at least 0.1. For 0.05 the
        // field holds 0.05 and the key 0.1; GetImageBankProxy applies the same floor, so callers
        // see 0.1 either way.
        Put(store, "ImageBankProxyMegapixels", std::max(megapixels, 0.1));
    }
    if (quality > 0 && quality != a.r.ImageBankProxyQuality) {
        a.r.ImageBankProxyQuality = quality;
        Put(store, "ImageBankProxyQuality", quality);
    }
}

void Settings::GetImageBankProxy(double* megapixels, int* quality)
{
    Access a;
    if (megapixels)
        *megapixels = std::max(a.r.ImageBankProxyMegapixels.Get(), 0.1);
    if (quality)
        *quality = a.r.ImageBankProxyQuality;
}

// Unlike GetImageBankProxy, which fills whichever output it is given, this one needs both pointers
// and writes nothing when either is null.
void Settings::GetImageBankProxyDefaults(double* megapixels, int* quality)
{
    if (!megapixels || !quality)
        return;
    Access a;
    *megapixels = a.r.DefaultProxyMegapixels.Get();
    *quality = a.r.DefaultProxyQuality;
}

int Settings::GetImageBankMaxPrevLimit()
{
    return 800;
}

// Valid views are 0 to 4, and the check must come first because view indexes both the record's
// array and kMaxPrevKeys.
void Settings::SetImageBankMaxPrev(int view, int size)
{
    if (view < 0 || view > 4)
        return;
    // The floor of 32 also means that a size set here is never 0, the value that the getters take
    // as not set. A size of 10 is stored as 32.
    size = std::max(size, 32);
    Access a;
    if (a.r.ImageBankMaxPrev[view] == size)
        return;
    a.r.ImageBankMaxPrev[view] = size;
    DatapathStore store(FieldText(a.r.ActiveDatapathPath));
    Put(store, kMaxPrevKeys[view], size);
    // View 0 has a second key that carries the same size, so both must be written together.
    if (view == 0)
        Put(store, "ImageBankMaxPrevHeight", size);
}

// Falls back to a default when the view is out of range or its size is not positive. View 4 has a
// default of its own, which is the one GetImageBankMaxPrevDefault returns for the lightbox.
int Settings::GetImageBankMaxPrev(int view)
{
    Access a;
    if (view >= 0 && view <= 4 && a.r.ImageBankMaxPrev[view] > 0)
        return a.r.ImageBankMaxPrev[view];
    return view == 4 ? a.r.DefaultMaxPrevLightbox : a.r.DefaultMaxPrev;
}

int Settings::GetImageBankMaxPrevDefault(bool lightbox)
{
    Access a;
    return lightbox ? a.r.DefaultMaxPrevLightbox : a.r.DefaultMaxPrev;
}

// Only views 1 to 3 have a spacing of their own. View 4 is refused here because reading it yields
// the pair of view 3. Negative spacings become 0, and each axis is written only if it changed.
void Settings::SetImageBankSpacing(int view, int x, int y)
{
    if (view < 1 || view > 3)
        return;
    x = std::max(x, 0);
    y = std::max(y, 0);
    Access a;
    DatapathStore store(FieldText(a.r.ActiveDatapathPath));
    if (a.r.ImageBankSpacingX[view] != x) {
        a.r.ImageBankSpacingX[view] = x;
        Put(store, kSpacingKeys[view][0], x);
    }
    if (a.r.ImageBankSpacingY[view] != y) {
        a.r.ImageBankSpacingY[view] = y;
        Put(store, kSpacingKeys[view][1], y);
    }
}

// For view 0 no pair is read, so *x and *y keep what the caller put there unless the defaults
// below replace it. Callers must therefore set both before the call.
void Settings::GetImageBankSpacing(int view, int* x, int* y)
{
    Access a;
    // View 4 borrows the spacing of view 3, but the test for defaults further down still looks at
    // the size of view 4 itself.
    int pair = view == 4 ? 3 : view;
    if (pair >= 1 && pair <= 3) {
        if (x)
            *x = a.r.ImageBankSpacingX[pair];
        if (y)
            *y = a.r.ImageBankSpacingY[pair];
    }
    // Views outside the record's five take the defaults.
    if (view < 0 || view > 4 || a.r.ImageBankMaxPrev[view] == 0) {
        // For a view without a size of its own, a default replaces just a spacing that is not
        // positive: with stored values 0 and 12, x takes the default and y stays 12. Once the view
        // has a size, a stored 0 is returned as 0.
        if (x && (*x <= 0 || view < 0 || view > 4))
            *x = a.r.DefaultSpacingX;
        if (y && (*y <= 0 || view < 0 || view > 4))
            *y = a.r.DefaultSpacingY;
    }
}

void Settings::GetImageBankSpacingDefault(int* x, int* y)
{
    Access a;
    if (x)
        *x = a.r.DefaultSpacingX;
    if (y)
        *y = a.r.DefaultSpacingY;
}

// Selector 0 is the plain flag and 1 the filtered one. Other selectors are ignored here, and the
// getter answers false for them.
void Settings::SetCloseFlatOnChangeDir(int which, bool close)
{
    if (which == 0)
        WriteThrough(&SettingsRecord::CloseFlatOnChangeDir, "CloseFlatOnChangeDir", close);
    else if (which == 1)
        WriteThrough(&SettingsRecord::CloseFlatOnChangeDirFiltered, "CloseFlatOnChangeDirFiltered", close);
}

bool Settings::GetCloseFlatOnChangeDir(int which)
{
    if (which == 0)
        return Read(&SettingsRecord::CloseFlatOnChangeDir);
    if (which == 1)
        return Read(&SettingsRecord::CloseFlatOnChangeDirFiltered);
    return false;
}

// A null descriptor or ascending leaves that half unchanged. The two halves are written by
// separate calls, each with its own Access.
void Settings::SetFlatSort(int which, const char* descriptor, const bool* ascending)
{
    if (which != 0 && which != 1)
        return;
    if (descriptor)
        WriteTextThrough(which == 0 ? &SettingsRecord::FlatSortDescriptor : &SettingsRecord::FlatSortDescriptorFiltered,
            which == 0 ? "FlatSortDescriptor" : "FlatSortDescriptorFiltered", descriptor);
    if (ascending)
        WriteThrough(which == 0 ? &SettingsRecord::FlatSortAscending : &SettingsRecord::FlatSortAscendingFiltered,
            which == 0 ? "FlatSortAscending" : "FlatSortAscendingFiltered", *ascending);
}

// For a selector other than 0 or 1 the result is an empty string and *ascending is not written, so
// the caller should give it a value first.
KwString Settings::GetFlatSort(int which, bool* ascending)
{
    if (which != 0 && which != 1)
        return KwString();
    Access a;
    if (ascending)
        *ascending = which == 0 ? a.r.FlatSortAscending : a.r.FlatSortAscendingFiltered;
    return which == 0 ? FieldText(a.r.FlatSortDescriptor) : FieldText(a.r.FlatSortDescriptorFiltered);
}

int Settings::GetImageJPEGQuality()
{
    return Read(&SettingsRecord::ImageJPEGQuality);
}

// Qualities outside 0 to 100 are dropped, not clamped: 101 leaves the old value in place.
void Settings::SetImageJPEGQuality(int quality)
{
    if (quality >= 0 && quality <= 100)
        WriteThrough(&SettingsRecord::ImageJPEGQuality, "ImageJPEGQuality", quality);
}

int Settings::GetTextJPEGQuality()
{
    return Read(&SettingsRecord::TextJPEGQuality);
}

void Settings::SetTextJPEGQuality(int quality)
{
    if (quality >= 0 && quality <= 100)
        WriteThrough(&SettingsRecord::TextJPEGQuality, "TextJPEGQuality", quality);
}

// Width and height travel as one text, such as "width=800, height=600". GetDescriptorsSize
// searches for these exact names, so the format and the parser must change together.
void Settings::SetDescriptorsSize(int width, int height)
{
    char text[64];
    std::snprintf(text, sizeof text, "width=%d, height=%d", width, height);
    WriteTextThrough(&SettingsRecord::Descriptors, "Descriptors", text);
}

void Settings::GetDescriptorsSize(int* width, int* height)
{
    KwString text;
    {
        // The text is copied under the lock and parsed after it is given back, which keeps the
        // lock time short.
        Access a;
        text = FieldText(a.r.Descriptors);
    }
    // These are the sizes returned for a name the text lacks; NumberAfter overwrites them only
    // when it finds its name.
    int w = 650, h = 300;
    NumberAfter(text, "width=", w);
    NumberAfter(text, "height=", h);
    if (width)
        *width = w;
    if (height)
        *height = h;
}

void Settings::SetRAWSettings(bool autoLevels, bool cameraBalance, double red, double green, double blue,
    double bright, double gamma, bool moire)
{
    char text[512];
    std::snprintf(text, sizeof text,
        "red=%.3lf, green=%.3lf, blue=%.3lf, auto=%d, camera=%d, bright=%.3lf, gamma=%.3lf, moiree=%d", red, green,
        blue, autoLevels ? 1 : 0, cameraBalance ? 1 : 0, bright, gamma, moire ? 1 : 0);
    WriteTextThrough(&SettingsRecord::RAW, "RAW", text);
}

void Settings::GetRAWSettings(bool* autoLevels, bool* cameraBalance, double* red, double* green, double* blue,
    double* bright, double* gamma, bool* moire)
{
    // All eight outputs are required; with one null pointer nothing is written at all.
    if (!autoLevels || !cameraBalance || !red || !green || !blue || !bright || !gamma || !moire)
        return;
    KwString text;
    {
        Access a;
        text = FieldText(a.r.RAW);
    }
    // Each name the text holds sets its output: the number after it, else the fallback.
    auto read = [&](const char* name, double fallback, double& out) {
        const char* at = std::strstr(text, name);
        if (!at)
            return false;
        at += std::strlen(name);
        char* end = nullptr;
        double number = std::strtod(at, &end);
        // strtod leaves end at the start when it finds no number, which tells an empty entry from
        // a real 0: "gamma=" alone gives 0.6, "gamma=0" gives 0.
        out = end == at ? fallback : number;
        return true;
    };
    double number;
    // read returns true only after it has set number, so number is never used uninitialised. A
    // name missing from the text leaves the caller's output as it was; the fallback does not apply
    // to it.
    if (read("auto=", 0, number))
        *autoLevels = number != 0;
    if (read("camera=", 1, number))
        *cameraBalance = number != 0;
    read("red=", 1.0, *red);
    read("green=", 1.0, *green);
    read("blue=", 1.0, *blue);
    read("bright=", 1.0, *bright);
    read("gamma=", 0.6, *gamma);
    if (read("moiree=", 1, number))
        *moire = number != 0;
}

KwString Settings::GetRAWText()
{
    Access a;
    return a.r.RAW[0] ? FieldText(a.r.RAW) : KwString("RAW");
}

// Values of 2 and above are reported as 1, though the record and the store keep the number that
// was set.
int Settings::GetUsePVdll()
{
    int value = Read(&SettingsRecord::UsePVdll);
    return value >= 2 ? 1 : value;
}

void Settings::SetUsePVdll(int value)
{
    WriteThrough(&SettingsRecord::UsePVdll, "UsePVdll", value);
}

bool Settings::GetGenerateHtml3()
{
    return Read(&SettingsRecord::GenerateHtml3);
}

void Settings::SetGenerateHtml3(bool value)
{
    Access a;
    if (a.r.GenerateHtml3 == value)
        return;
    a.r.GenerateHtml3 = value;
    DatapathStore store(FieldText(a.r.ActiveDatapathPath));
    // The flag is stored as the integer 1 or 0. WriteThrough with a bool would pick SetBool
    // instead, which is why this setter has its own body.
    Put(store, "GenerateHtml3", value ? 1 : 0);
}

char Settings::GetLanguage()
{
    return Read(&SettingsRecord::Language);
}

void Settings::SetLanguage(char language)
{
    Access a;
    if (a.r.Language == language)
        return;
    a.r.Language = language;
    // The '$' value lives in the record alone: the stored language stays as it was.
    if (language == '$')
        return;
    char text[2] = {language, 0};
    ProductStore product;
    product.SetString("Registration", "Language", text);
}

void Settings::ShowRuler()
{
    WriteThrough(&SettingsRecord::ShowRuler, "ShowRuler", true);
}

void Settings::HideRuler()
{
    WriteThrough(&SettingsRecord::ShowRuler, "ShowRuler", false);
}

bool Settings::GetShowRuler()
{
    return Read(&SettingsRecord::ShowRuler);
}

void Settings::SetImageArchiveBackground(int inactive, int active, bool lines)
{
    {
        // The inner scope ends Access before the application profile is written, so other users of
        // the record do not wait for those writes.
        Access a;
        a.r.IABkgroundInactive = static_cast<uint32_t>(inactive);
        a.r.IABkgroundActive = static_cast<uint32_t>(active);
        a.r.IABkgroundLines = lines;
    }
    if (CWinApp* app = AfxGetApp()) {
        app->WriteProfileInt("ImageArchive", "IABkgroundLines", lines ? 1 : 0);
        app->WriteProfileInt("ImageArchive", "IABkgroundInactive", inactive);
        app->WriteProfileInt("ImageArchive", "IABkgroundActive", active);
    }
}

void Settings::GetImageArchiveBackground(int* inactive, int* active, bool* lines)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    int in = static_cast<int>(app->GetProfileInt("ImageArchive", "IABkgroundInactive", 16777215));
    int ac = static_cast<int>(app->GetProfileInt("ImageArchive", "IABkgroundActive", 16777215));
    // The -1 marks a missing entry, since the setter writes only 1 or 0. It decides for all three
    // values: without IABkgroundLines in the profile, the two backgrounds are taken from the
    // record as well.
    int li = static_cast<int>(app->GetProfileInt("ImageArchive", "IABkgroundLines", -1));
    if (li == -1) {
        Access a;
        in = static_cast<int>(a.r.IABkgroundInactive);
        ac = static_cast<int>(a.r.IABkgroundActive);
        li = a.r.IABkgroundLines ? 1 : 0;
    }
    if (inactive)
        *inactive = in;
    if (active)
        *active = ac;
    if (lines)
        *lines = li != 0;
}

void Settings::SetIAZoom(double zoom)
{
    {
        Access a;
        // An unchanged zoom returns before the profile is touched. A NaN equals nothing, itself
        // included, so it always passes this test.
        if (a.r.IAZoom.Get() == zoom)
            return;
        a.r.IAZoom.Set(zoom);
    }
    // Converting a NaN or a number beyond the range of int is undefined in C++, hence the
    // self-comparison and the clamp. The profile gets a whole number, so 1.75 is written as 1,
    // while the record keeps the full value that GetIAZoom returns.
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileInt("ImageArchive", "IAZoom", zoom == zoom ? static_cast<int>(std::clamp(zoom, -2e9, 2e9)) : 0);
}

double Settings::GetIAZoom()
{
    return ReadDouble(&SettingsRecord::IAZoom);
}

// Keeps the high-water mark at or above the size: 500 with a mark of 200 is stored as 500 and 500.
// A size of zero or less sets both to 0.
void Settings::SetMaxFolderSizeOnInsert(int size, int highWater)
{
    if (size <= 0)
        size = highWater = 0;
    else
        highWater = std::max(highWater, size);
    WriteBothThrough(&SettingsRecord::MaxFolderSizeOnInsert, "MaxFolderSizeOnInsert", static_cast<int32_t>(size),
        &SettingsRecord::MaxFolderSizeOnInsertHWM, "MaxFolderSizeOnInsertHWM", static_cast<int32_t>(highWater));
}

int Settings::GetMaxFolderSizeOnInsert()
{
    return Read(&SettingsRecord::MaxFolderSizeOnInsert);
}

int Settings::GetMaxFolderSizeOnInsertHWM()
{
    return Read(&SettingsRecord::MaxFolderSizeOnInsertHWM);
}

// A set bit means hidden. With HiddenToolbars at 1, hiding mask 4 gives 5, and showing mask 4
// again gives 1. The read and the change share one Access, so a concurrent change to another bit
// is not lost.
void Settings::ShowToolbar(int mask, bool show)
{
    Access a;
    if (show)
        a.r.HiddenToolbars &= ~mask;
    else
        a.r.HiddenToolbars |= mask;
    DatapathStore store(FieldText(a.r.ActiveDatapathPath));
    Put(store, "HiddenToolbars", a.r.HiddenToolbars);
}

// With several bits in mask, the answer is true only if none of those toolbars is hidden.
bool Settings::IsToolbarShown(int mask)
{
    return (Read(&SettingsRecord::HiddenToolbars) & mask) == 0;
}

// This is the plain complement, so bits that stand for no toolbar are set too. Callers should test
// single bits and not compare the whole number.
int Settings::GetShownToolbars()
{
    return ~Read(&SettingsRecord::HiddenToolbars);
}

// Bars are kept in the application profile under their number, not in the shared record, so
// without an application object the call has no effect and IsBarHidden returns its default.
void Settings::SetBarHidden(int bar, bool hidden)
{
    if (CWinApp* app = AfxGetApp()) {
        char entry[16];
        std::snprintf(entry, sizeof entry, "%d", bar);
        app->WriteProfileInt("HiddenBars", entry, hidden ? 1 : 0);
    }
}

bool Settings::IsBarHidden(int bar, bool defaultHidden)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return defaultHidden;
    char entry[16];
    std::snprintf(entry, sizeof entry, "%d", bar);
    return app->GetProfileInt("HiddenBars", entry, defaultHidden ? 1 : 0) != 0;
}

void Settings::SetWindowPlacement(int x, int y, int width, int height)
{
    Access a;
    // The four values are one placement: a change in any of them rewrites all four keys.
    if (a.r.WindowLastX == x && a.r.WindowLastY == y && a.r.WindowLastXSize == width && a.r.WindowLastYSize == height)
        return;
    a.r.WindowLastX = x;
    a.r.WindowLastY = y;
    a.r.WindowLastXSize = width;
    a.r.WindowLastYSize = height;
    DatapathStore store(FieldText(a.r.ActiveDatapathPath));
    Put(store, "WindowLastX", x);
    Put(store, "WindowLastY", y);
    Put(store, "WindowLastXSize", width);
    Put(store, "WindowLastYSize", height);
}

bool Settings::GetWindowPlacement(int* x, int* y, int* width, int* height)
{
    if (!x || !y || !width || !height)
        return false;
    Access a;
    *x = a.r.WindowLastX;
    *y = a.r.WindowLastY;
    *width = a.r.WindowLastXSize;
    *height = a.r.WindowLastYSize;
    // The outputs are filled even when the result is false. A negative x is accepted, while a
    // negative y, width or height marks the placement as unusable.
    return *y >= 0 && *width >= 0 && *height >= 0;
}

void Settings::SetNeverShowAgain(int index, bool never)
{
    if (index < 0 || index >= SettingsRecord::kNeverShowAgainCount)
        return;
    Access a;
    if (a.r.NeverShowAgain[index] == never)
        return;
    a.r.NeverShowAgain[index] = never;
    char key[32];
    // Each index has its own key, so index 7 is written as "NeverShowAgain7". The range check
    // above protects the array access as well as the key names.
    std::snprintf(key, sizeof key, "NeverShowAgain%d", index);
    DatapathStore store(FieldText(a.r.ActiveDatapathPath));
    Put(store, key, never);
}

bool Settings::GetNeverShowAgain(int index)
{
    if (index < 0 || index >= SettingsRecord::kNeverShowAgainCount)
        return false;
    Access a;
    return a.r.NeverShowAgain[index];
}

bool Settings::GetLockOptions(bool* askAgain)
{
    Access a;
    if (askAgain)
        *askAgain = a.r.AskLockQuestionAgain;
    return a.r.AllowMoveLockedObjectsByKeboard;
}

void Settings::SetLockOptions(bool askAgain, bool allowMove)
{
    WriteBothThrough(&SettingsRecord::AskLockQuestionAgain, "AskLockQuestionAgain", askAgain,
        &SettingsRecord::AllowMoveLockedObjectsByKeboard, "AllowMoveLockedObjectsByKeboard", allowMove);
}

int Settings::GetCdRecorderTest()
{
    return Read(&SettingsRecord::CdRecorderTest);
}

// Sets or clears just the bits in mask: 1 with mask 2 on becomes 3. Unlike most setters here, it
// writes to the product store and not to the datapath store.
void Settings::SetCdRecorderTest(int mask, bool on)
{
    Access a;
    int value = on ? (a.r.CdRecorderTest | mask) : (a.r.CdRecorderTest & ~mask);
    if (value == a.r.CdRecorderTest)
        return;
    a.r.CdRecorderTest = value;
    ProductStore product;
    Put(product, "CdRecorderTest", value);
}

bool Settings::GetImportFailed(KwString* text)
{
    Access a;
    if (text)
        *text = FieldText(a.r.ImportFailed);
    // An empty text is the sign that no import failed; there is no separate flag.
    return a.r.ImportFailed[0] != 0;
}

void Settings::ClearImportFailed()
{
    Access a;
    if (!a.r.ImportFailed[0])
        return;
    // Record and product store are both emptied, as each holds its own copy of the text.
    a.r.ImportFailed[0] = 0;
    ProductStore product;
    product.SetString("Setup", "ImportFailed", "");
}

bool Settings::GetExportValue(int* value)
{
    Access a;
    if (value)
        *value = a.r.ExportValue;
    return a.r.ExportValue != 0;
}

bool Settings::SetTextFilterDefaultValue(KwString value)
{
    Access a;
    // A read-only default is refused with false, and the record stays unchanged. A successful call
    // changes only the record.
    if (a.r.TextFilterDefaultReadOnly)
        return false;
    CopyText(a.r.TextFilterDefaultValue, value);
    return true;
}

KwString Settings::GetTextFilterDefaultValue()
{
    Access a;
    return FieldText(a.r.TextFilterDefaultValue);
}

KwString Settings::GetDateForBrowsing()
{
    Access a;
    return FieldText(a.r.DateForBrowsing);
}

void Settings::SetDateForBrowsing(const char* value)
{
    // Text of 256 characters or more is refused whole instead of being cut, so 255 is the longest
    // accepted. Null is ignored, and the value goes to the record only.
    if (!value || std::strlen(value) >= 256)
        return;
    Access a;
    CopyText(a.r.DateForBrowsing, value);
}

KwString Settings::GetFileWatching()
{
    Access a;
    return FieldText(a.r.FileWatching);
}

void Settings::SetFileWatching(const char* value)
{
    if (!value || std::strlen(value) >= 256)
        return;
    Access a;
    CopyText(a.r.FileWatching, value);
}

namespace {

CString& FontSettings()
{
    // Created at the first call and deliberately never deleted, so the string stays usable while
    // other static objects are destroyed at exit.
    static CString* cached = new CString;
    return *cached;
}

} // namespace

CString Settings::GetFontSettings()
{
    CString& cached = FontSettings();
    // An empty cache means not read yet. Whatever is found below is kept, the built-in text
    // included, so later calls do not ask the profile again.
    if (!cached.IsEmpty())
        return cached;
    if (CWinApp* app = AfxGetApp())
        cached = app->GetProfileString("ImageArchive", "FontSettings",
            "Font=\"Arial\";\r\nSize=90;\r\nColor=0;\r\nShowTitles=1;\r\n");
    else
        cached = "Font=\"Arial\";\r\nSize=90;\r\nColor=0;\r\nShowTitles=1\r\n";
    return cached;
}

void Settings::SetFontSettings(const char* value)
{
    // Null and "" both empty the cache, which makes the next GetFontSettings read the profile
    // again.
    FontSettings() = value ? value : "";
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileString("ImageArchive", "FontSettings", value);
}
