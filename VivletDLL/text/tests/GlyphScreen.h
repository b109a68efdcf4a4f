// A project whose sprite set holds the glyphs of two fonts, its sprite data file beside it, and a
// true-colour screen showing that set. Glyph pixels carry their character in the blue byte, so a
// row of the screen reads back as the text drawn on it. The project's page "Start" shows the set too.
#pragma once

#include "PageRecords.h"
#include "ProjectRecords.h"
#include "ScreenDataFiles.h"
#include "SpriteRowEncoder.h"
#include "SpriteSetRecords.h"

#include "imaging/BitmapPicture.h"
#include "imaging/CRectWithZOrder.h"
#include "imaging/Font.h"
#include "runtime/ActiveObject.h"
#include "runtime/AnimateEntryPoints.h"
#include "runtime/BaseObject.h"
#include "runtime/LiveScreen16M.h"
#include "runtime/Project.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace glyphs {

constexpr int W = 120, H = 60;
constexpr uint8_t kGreen = 0x40;

struct Glyph {
    std::string name;
    short width, height, hotX, hotY, advance;
    uint8_t blue;
    bool transparent = false;
};

// Font "g": characters as 1-pixel columns 5 high with one pixel of gap, 'A' 3 wide, the blank
// 1 x 6 and transparent, '.' of no pixels, '\'' without advance. Font "q" (sub-pixel, advances
// in quarter pixels): 'a' in four phases and 'b', 1 wide with an advance of 1.5 pixels.
inline std::vector<Glyph> Glyphs()
{
    std::vector<Glyph> list;
    for (char c : std::string("0123456789-()ix"))
        list.push_back({std::string("g") + c, 1, 5, 0, 0, 2, static_cast<uint8_t>(c)});
    list.push_back({"gA", 3, 5, 0, 0, 4, 'A'});
    list.push_back({"g ", 1, 6, 0, 1, 3, ' ', true});
    list.push_back({"g.", 0, 0, 0, 0, 2, '.'});
    list.push_back({"g'", 1, 5, 0, 0, 0, '\''});
    list.push_back({"q200", 1, 3, 0, 0, 4, 1});
    for (int phase = 0; phase < 4; ++phase)
        list.push_back({"q61" + std::to_string(phase), 2, 3, 0, 0, 6, static_cast<uint8_t>(10 + phase)});
    list.push_back({"q620", 1, 3, 0, 0, 6, 20});
    return list;
}

class GlyphScreen : public testing::Test {
protected:
    void SetUp() override
    {
        home = std::getenv("VIVLET_HOME");
        std::vector<uint8_t> data;
        ProjectSpec spec;
        const auto list = Glyphs();
        spec.spriteSets = [&](ArchiveWriter& w) {
            BaseObjectRecord set;
            set.dataName = "glyphs";
            set.name = "Glyphs";
            for (const Glyph& g : list) {
                ObjectPictureRecord frame;
                frame.flags = 4; // true-colour rows with mask codes
                frame.width = g.width;
                frame.height = g.height;
                frame.hotX = g.hotX;
                frame.hotY = g.hotY;
                frame.name = g.name.c_str();
                frame.origWidth = g.advance;
                frame.origHeight = g.height;
                set.pictures.push_back(frame);
                for (int row = 0; row < g.height; ++row) {
                    std::vector<uint8_t> mask(size_t(g.width), g.transparent ? 255 : 0), bgr;
                    for (int x = 0; x < g.width; ++x)
                        bgr.insert(bgr.end(), {g.blue, kGreen, 0});
                    auto encoded = SpriteRowEncoder::TrueColor(mask, bgr);
                    data.insert(data.end(), encoded.codes.begin(), encoded.codes.end());
                    data.insert(data.end(), encoded.colors.begin(), encoded.colors.end());
                }
            }
            WriteBaseObject(w, set);
        };
        spec.pages = [](ArchiveWriter& w, ArchiveWriter::Ref project) {
            DynaPageSpec page;
            page.name = "Start";
            page.project = project;
            page.colorMode = 2;
            page.xSize = W;
            page.ySize = H;
            page.baseObjects = {"Glyphs"};
            WriteDynaPage(w, page);
        };
        const auto archive = WriteProjectArchive(spec);
        Write(archive, "glyphs.car");
        ScreenDataFiles::KwcRecord raw;
        raw.raw = data;
        Write(ScreenDataFiles::Kwc(static_cast<uint32_t>(data.size()), {raw}), "glyphs.KWC");
        project = _AnimateLoad(nullptr, (home + "/glyphs.car").c_str(), 1);
        ASSERT_NE(project, nullptr);
        screen = std::make_unique<LiveScreen16M>(project, W, H, nullptr);
        ASSERT_EQ(screen->Activate(&project->GetBaseObjectList(), "", nullptr), 0);
        BaseObject* set = project->GetBaseObject("Glyphs");
        font = std::make_unique<Font>(set, "Plain", "g", 0, 5, 1, 7);
        quarter = std::make_unique<Font>(set, "Quarter", "q", 0, 3, 0, 4);
    }
    void TearDown() override
    {
        screen.reset();
        font.reset();
        quarter.reset();
        ActiveObject::FlushDeferredDeletes();
        _AnimateUnload(project);
    }

    void Write(const std::vector<uint8_t>& bytes, const std::string& name)
    {
        std::ofstream(home + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    void Tick()
    {
        UpdateRectList list;
        screen->UpdateObjects(&list, screen->GetPicture(), ++time);
        CRectWithZOrder::KillAll(&list);
    }

    // The characters drawn on row y from column x0 on, one per drawn column (gaps skipped).
    std::string Row(int y, int x0 = 0, int x1 = W)
    {
        std::string text;
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = screen->GetPicture()->GetDataRow(y, x);
            if (p && p[1] == kGreen)
                text += static_cast<char>(p[0]);
        }
        return text;
    }
    // Columns of row y that show a glyph.
    std::vector<int> Columns(int y)
    {
        std::vector<int> columns;
        for (int x = 0; x < W; ++x) {
            const uint8_t* p = screen->GetPicture()->GetDataRow(y, x);
            if (p && p[1] == kGreen)
                columns.push_back(x);
        }
        return columns;
    }

    std::string home;
    Project* project = nullptr;
    std::unique_ptr<LiveScreen16M> screen;
    std::unique_ptr<Font> font;
    std::unique_ptr<Font> quarter;
    unsigned long time = 1000;
};

} // namespace glyphs
