// Preference accessors on this process's record loaded from a test home.
#include "Settings.h"
#include "SettingsHome.h"
#include "mfc/CWinApp.h"

#include <gtest/gtest.h>

namespace {

struct Preferences : testing::Test {
    SettingsHome home;
    void SetUp() override { Settings::InitTheSettings(); }
};

} // namespace

TEST_F(Preferences, WriteThroughSettersWriteOnlyChangedValues)
{
    Settings::SetImageJPEGQuality(80);
    EXPECT_EQ(home.Data("Preferences", "ImageJPEGQuality"), "<none>") << "unchanged: nothing written";
    // Values outside 0 to 100 are refused, not clamped: 101 and -1 leave 80. The order matters,
    // since 100 comes last and is the text expected in the store below.
    for (auto [value, stored] : {std::pair{101, 80}, {-1, 80}, {0, 0}, {100, 100}}) {
        Settings::SetImageJPEGQuality(value);
        EXPECT_EQ(Settings::GetImageJPEGQuality(), stored) << value;
    }
    EXPECT_EQ(home.Data("Preferences", "ImageJPEGQuality"), "100");
    Settings::SetBorderOnTop(true);
    EXPECT_EQ(home.Data("Preferences", "BorderOnTop"), "true");
    Settings::SetDefaultDesignset(12);
    EXPECT_EQ(home.Data("Preferences", "StandardDesignsetID"), "12");
    Settings::ShowToolbar(4, true);
    EXPECT_EQ(home.Data("Preferences", "HiddenToolbars"), "0") << "always written";
    // 6 is 4 + 2, so toolbars 2 and 4 are hidden together; the shown mask is the complement of the
    // hidden one.
    Settings::ShowToolbar(6, false);
    EXPECT_FALSE(Settings::IsToolbarShown(2));
    EXPECT_EQ(Settings::GetShownToolbars(), ~6);
}

// The default design set and the prototype image are ids: a stored value no id can be (beyond an
// int, negative, not a number) is none, not cut to another record's id.
TEST_F(Preferences, StoredIdsNoIntHoldsAreNone)
{
    struct {
        // 4294967308 is 2^32 + 12: cut to 32 bits it would pass for id 12. Blanks around the
        // digits are accepted, letters after them are not.
        const char* stored;
        int id;
    } rows[] = {{"12", 12}, {" 7 ", 7}, {"2147483647", 2147483647}, {"2147483648", -1}, {"4294967308", -1},
        {"99999999999999999999", -1}, {"-5", -1}, {"abc", -1}, {"12abc", -1}, {"", -1}};
    for (const auto& row : rows) {
        home.SetData("Preferences", "StandardDesignsetID", row.stored);
        home.SetData("Preferences", "ProtoTypeImageID", row.stored);
        Settings::InitTheSettings();
        EXPECT_EQ(Settings::GetDefaultDesignset(), row.id) << row.stored;
        EXPECT_EQ(Settings::GetProtoTypeImageID(), row.id) << row.stored;
    }
}

TEST_F(Preferences, ImageBankViews)
{
    // 10 is raised to the least size, 32. The view number picks the key: 2 the Timeline one, 0 the
    // Height one.
    Settings::SetImageBankMaxPrev(2, 10);
    EXPECT_EQ(Settings::GetImageBankMaxPrev(2), 32);
    EXPECT_EQ(home.Data("Preferences", "ImageBankMaxPrevTimeline"), "32");
    Settings::SetImageBankMaxPrev(0, 500);
    EXPECT_EQ(home.Data("Preferences", "ImageBankMaxPrevHeight"), "500");
    EXPECT_EQ(Settings::GetImageBankMaxPrev(9), 200) << "views outside give the default";
    EXPECT_EQ(Settings::GetImageBankMaxPrev(-1), 200);

    // A negative spacing becomes 0. Views 3 and 4 share one pair, so what is set for 3 is read
    // through 4.
    Settings::SetImageBankSpacing(3, -4, 12);
    int x = 7, y = 7;
    Settings::GetImageBankSpacing(4, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 12) << "view 4 gives the Tags spacing";
    Settings::GetImageBankSpacing(7, &x, &y);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 30);

    // 0.05 is raised to the least value, 0.1. The quality -3 is not taken: 75, the loaded default,
    // is read back.
    Settings::SetImageBankProxy(0.05, -3);
    double megapixels = 0;
    int quality = 0;
    Settings::GetImageBankProxy(&megapixels, &quality);
    EXPECT_DOUBLE_EQ(megapixels, 0.1);
    EXPECT_EQ(quality, 75);
    EXPECT_EQ(home.Data("Preferences", "ImageBankProxyMegapixels"), "0.100000");
}

TEST_F(Preferences, TextsWithRulesOfTheirOwn)
{
    int width = 0, height = 0;
    Settings::GetDescriptorsSize(&width, &height);
    EXPECT_EQ(width, 650);
    EXPECT_EQ(height, 300);
    // Each part falls back alone: the width comes from the text, the missing height stays at 300.
    home.SetData("Preferences", "Descriptors", "width=800");
    Settings::InitTheSettings();
    Settings::GetDescriptorsSize(&width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 300);
    Settings::SetDescriptorsSize(1, 2);
    EXPECT_EQ(home.Data("Preferences", "Descriptors"), "width=1, height=2");

    Settings::SetRAWSettings(true, false, 1.5, 1, 1, 1, 0.5, true);
    EXPECT_EQ(home.Data("Preferences", "RAW"),
        "red=1.500, green=1.000, blue=1.000, auto=1, camera=0, bright=1.000, gamma=0.500, moiree=1");
    home.SetData("Preferences", "RAW", "gamma=");
    Settings::InitTheSettings();
    // The outputs start at values unlike the defaults. A part missing from the text leaves its
    // output alone (red stays 9), while a part named without a number gives its default (gamma
    // becomes 0.6).
    bool autoLevels = true, camera = false, moire = false;
    double red = 9, green = 9, blue = 9, bright = 9, gamma = 9;
    Settings::GetRAWSettings(&autoLevels, &camera, &red, &green, &blue, &bright, &gamma, &moire);
    EXPECT_DOUBLE_EQ(gamma, 0.6);
    EXPECT_DOUBLE_EQ(red, 9);
    EXPECT_TRUE(autoLevels);
    EXPECT_EQ(std::string(Settings::GetRAWText()), "gamma=");

    bool ascending = false;
    // A null direction keeps the present one, ascending by default.
    Settings::SetFlatSort(1, "Date", nullptr);
    EXPECT_EQ(std::string(Settings::GetFlatSort(1, &ascending)), "Date");
    EXPECT_TRUE(ascending);
    EXPECT_TRUE(Settings::GetFlatSort(2, &ascending).IsEmpty());
    EXPECT_EQ(std::string(Settings::GetTextFilterDefaultValue()), "\xA9 %%COPYRIGHT%%");
}

TEST_F(Preferences, LanguagePlacementSizesAndCounters)
{
    home.SetProduct("Registration", "Language", "E");
    // '$' holds for this process only and the product file keeps E; F is written through.
    Settings::SetLanguage('$');
    EXPECT_EQ(Settings::GetLanguage(), '$');
    EXPECT_EQ(home.Product("Registration", "Language"), "E");
    Settings::SetLanguage('F');
    EXPECT_EQ(home.Product("Registration", "Language"), "F");

    int x, y, w, h;
    EXPECT_FALSE(Settings::GetWindowPlacement(&x, &y, &w, &h)) << "nothing stored";
    // A negative x is a valid position, so -1200 counts as stored.
    Settings::SetWindowPlacement(-1200, 5, 640, 480);
    EXPECT_TRUE(Settings::GetWindowPlacement(&x, &y, &w, &h));
    EXPECT_FALSE(Settings::GetWindowPlacement(&x, nullptr, &w, &h));

    // The HWM value is raised to the size when it is below it: 200 becomes 300. A negative size
    // becomes 0 and takes the HWM value to 0 with it, though 400 was passed.
    Settings::SetMaxFolderSizeOnInsert(300, 200);
    EXPECT_EQ(Settings::GetMaxFolderSizeOnInsertHWM(), 300);
    Settings::SetMaxFolderSizeOnInsert(-5, 400);
    EXPECT_EQ(Settings::GetMaxFolderSizeOnInsert(), 0);
    EXPECT_EQ(Settings::GetMaxFolderSizeOnInsertHWM(), 0);
    EXPECT_EQ(home.Data("Preferences", "MaxFolderSizeOnInsertHWM"), "0");

    for (auto [stored, got] : {std::pair{7, 1}, {-3, -3}, {1, 1}}) {
        Settings::SetUsePVdll(stored);
        EXPECT_EQ(Settings::GetUsePVdll(), got);
    }
    // The number is a bit mask: setting 5 gives 4 + 1, clearing 1 leaves 4.
    Settings::SetCdRecorderTest(5, true);
    Settings::SetCdRecorderTest(1, false);
    EXPECT_EQ(home.Product("Preferences", "CdRecorderTest"), "4");
    Settings::SetNeverShowAgain(0, true);
    EXPECT_EQ(home.Data("Preferences", "NeverShowAgain0"), "true");
    EXPECT_FALSE(Settings::GetNeverShowAgain(76));
}

TEST_F(Preferences, ProfileValuesNeedAnApplicationObject)
{
    Settings::SetBarHidden(3, true);
    EXPECT_FALSE(Settings::IsBarHidden(3, false)) << "without an application nothing is kept";
    EXPECT_EQ(std::string(Settings::GetFontSettings()), "Font=\"Arial\";\r\nSize=90;\r\nColor=0;\r\nShowTitles=1\r\n");
    int inactive = 1, active = 1;
    bool lines = true;
    Settings::GetImageArchiveBackground(&inactive, &active, &lines);
    EXPECT_EQ(inactive, 1) << "nothing without an application";

    // The CWinApp constructor makes the object the current application, so it must exist before
    // the profile calls below. The bar is hidden again because the earlier call was dropped.
    CWinApp app("Gallery");
    app.SetRegistryKey("Tavrin");
    Settings::SetBarHidden(3, true);
    EXPECT_TRUE(Settings::IsBarHidden(3, false));
    EXPECT_EQ(app.GetProfileInt("HiddenBars", "3", 0), 1u);
    Settings::GetImageArchiveBackground(&inactive, &active, &lines);
    EXPECT_EQ(inactive, 0x00ebebeb) << "no profile value: the record's";
    EXPECT_FALSE(lines);
    Settings::SetImageArchiveBackground(5, 6, true);
    EXPECT_EQ(app.GetProfileInt("ImageArchive", "IABkgroundInactive", 0), 5u);
    // The profile takes whole numbers and gets 150, yet the getter gives 150.7, so it does not
    // read the zoom from there.
    Settings::SetIAZoom(150.7);
    EXPECT_EQ(app.GetProfileInt("ImageArchive", "IAZoom", 0), 150u);
    EXPECT_DOUBLE_EQ(Settings::GetIAZoom(), 150.7);
    Settings::SetFontSettings("Font=\"Courier\";");
    EXPECT_EQ(std::string(app.GetProfileString("ImageArchive", "FontSettings")), "Font=\"Courier\";");
}
