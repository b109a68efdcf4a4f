// The FreeType backend's answers from fontconfig: each family and style is matched once, whatever
// the sizes asked for, and a matched file that went before its first use gives way to the next
// match, which is kept.
#include "backends/FontBackend.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(FreetypeFonts, AFamilyAndStyleAreMatchedOnceWhateverTheSizesAndHowOftenTheyComeBack)
{
    auto fonts = vivlet::MakeFreetypeFonts();
    auto open = [&](int height, int weight, bool italic) {
        vivlet::FontSpec spec;
        spec.face = "Times New Roman";
        spec.height = -height;
        spec.weight = weight;
        spec.italic = italic;
        auto face = fonts->Open(spec);
        return face ? face->Advance('x') : -1;
    };
    const int first = open(10, 400, false);
    EXPECT_GT(first, 0);
    // More sizes than the backend keeps faces of, in three styles, then the first again.
    for (int height = 11; height < 400; ++height) {
        EXPECT_GT(open(height, 400, false), 0);
        EXPECT_GT(open(height, 700, false), 0);
        EXPECT_GT(open(height, 400, true), 0);
    }
    EXPECT_EQ(open(10, 400, false), first);
    EXPECT_EQ(fonts->FontMatches(), 3u) << "one match of each style";
    EXPECT_GT(fonts->FacesOpened(), 3u * 389) << "every size was a request of its own";
}

// Faces not installed end at the fallback fontconfig gives them: a document that names thousands
// of them asks fontconfig for a match once per style, and every one answers as the first did.
TEST(FreetypeFonts, FacesNotInstalledShareOneMatchOfEachStyle)
{
    auto fonts = vivlet::MakeFreetypeFonts();
    auto open = [&](const std::string& name, int weight) {
        vivlet::FontSpec spec;
        spec.face = name;
        spec.height = -16;
        spec.weight = weight;
        return fonts->Open(spec);
    };
    const auto first = open("Nowhere Face 0", 400);
    ASSERT_NE(first, nullptr);
    for (int i = 1; i < 2000; ++i) {
        const auto face = open("Nowhere Face " + std::to_string(i), i % 2 ? 700 : 400);
        ASSERT_NE(face, nullptr) << i;
        if (i % 2 == 0) {
            EXPECT_EQ(face->Metrics().family, first->Metrics().family) << i;
            EXPECT_EQ(face->Advance('x'), first->Advance('x')) << i;
        }
    }
    EXPECT_EQ(fonts->FontMatches(), 2u) << "one match of each style";
    // A family the configuration gives an alias of its own still gets that alias's face.
    const auto mono = open("monospace", 400);
    ASSERT_NE(mono, nullptr);
    EXPECT_TRUE(mono->Metrics().fixedPitch);
    EXPECT_FALSE(first->Metrics().fixedPitch);
}

// fontconfig of the test's own: two fonts copied into the test's home, the first of them removed
// before anything opened it, as a font uninstalled while the program runs.
class GoneFontFile : public testing::Test {
protected:
    void SetUp() override
    {
        const char* home = std::getenv("VIVLET_HOME");
        ASSERT_NE(home, nullptr);
        dir = fs::path(home) / "fonts";
        fs::create_directories(dir);
        const fs::path sans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
        const fs::path serif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
        ASSERT_TRUE(fs::exists(sans) && fs::exists(serif)) << "fonts-liberation2 and DejaVu are installed";
        fs::copy_file(sans, dir / "gone.ttf", fs::copy_options::overwrite_existing);
        fs::copy_file(serif, dir / "stays.ttf", fs::copy_options::overwrite_existing);
        FcInit();
        previous = FcConfigReference(nullptr);
        FcConfig* config = FcConfigCreate();
        ASSERT_TRUE(FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>((dir / "gone.ttf").c_str())));
        ASSERT_TRUE(FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>((dir / "stays.ttf").c_str())));
        ASSERT_TRUE(FcConfigSetCurrent(config));
        FcConfigDestroy(config); // the current configuration holds it
        fs::remove(dir / "gone.ttf");
    }
    void TearDown() override
    {
        if (previous) {
            FcConfigSetCurrent(previous);
            FcConfigDestroy(previous);
        }
        fs::remove_all(dir);
    }

    fs::path dir;
    FcConfig* previous = nullptr;
};

TEST_F(GoneFontFile, IsServedByTheNextMatchAndTheAnswerIsKept)
{
    auto fonts = vivlet::MakeFreetypeFonts();
    vivlet::FontSpec spec;
    spec.face = "Liberation Sans";
    spec.height = -20;
    auto face = fonts->Open(spec);
    ASSERT_NE(face, nullptr) << "the next match serves the request";
    EXPECT_GT(face->Advance('x'), 0) << "the text has width";
    EXPECT_GT(face->Glyph('x').width, 0);
    const uint64_t asked = fonts->FontMatches();
    EXPECT_EQ(asked, 1u);
    for (int height = 8; height < 40; ++height) {
        spec.height = -height;
        auto other = fonts->Open(spec);
        ASSERT_NE(other, nullptr);
        EXPECT_GT(other->Advance('x'), 0);
    }
    EXPECT_EQ(fonts->FontMatches(), asked) << "the answer is kept";
}

} // namespace
