// A running page of a project archive for the scrolling widgets: named button descriptions the
// widgets take over, and coloured pictures the project knows by name. Mouse and keyboard input
// arrive through the headless display as SDL would deliver them; the clock is fixed and moved by
// the tests.
#pragma once

#include "../../runtime/tests/ProjectFixture.h"

#include "ButtonRecords.h"
#include "DisplayInput.h"
#include "FakeCommonObjects.h"
#include "PageFrame.h"
#include "PageRecords.h"

#include "imaging/BitmapPicture.h"
#include "imaging/PDibPicture.h"
#include "pages/Page.h"
#include "runtime/ActiveObject.h"
#include "runtime/AnimTime.h"
#include "runtime/LiveScreen.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
}

class WidgetPage : public ProjectFixture {
public:
    using Legend = std::vector<std::pair<char, Rgb>>;

protected:
    static constexpr int W = 200, H = 150;

    // The buttons the page describes, each at (x, y) showing the picture "knob".
    struct ButtonAt {
        const char* name;
        int x, y;
    };
    virtual std::vector<ButtonAt> Buttons()
    {
        return {{"Thumb", 150, 100}, {"Thumb2", 170, 100}, {"Track", 150, 20}, {"Up", 180, 130},
                {"Down", 180, 10},   {"Multi", 10, 10},    {"Multi2", 10, 40}};
    }
    virtual void Describe(DynaPageSpec&) {}
    virtual void DescribeProject(ProjectSpec&) {}
    // Once the project is loaded, before the page is made.
    virtual void BeforePage() {}

    void SetUp() override
    {
        ProjectFixture::SetUp();
        animSetTime(100000);
        window = std::make_unique<PageFrame>("WidgetPageFrame", true);
        ASSERT_NE(Start(), nullptr);
        manager = page->GetEventManager();
        Tick();
    }
    void TearDown() override
    {
        for (auto it = widgets.rbegin(); it != widgets.rend(); ++it)
            delete *it;
        widgets.clear();
        if (page) {
            Tick();
            page->Delete();
        }
        ActiveObject::FlushDeferredDeletes();
        ProjectFixture::TearDown();
        window.reset();
        animSetTime(0);
    }

    Page* Start()
    {
        ProjectSpec spec;
        spec.firstPage = "Start";
        const std::vector<ButtonAt> buttons = Buttons();
        spec.pages = [&](ArchiveWriter& w, ArchiveWriter::Ref project) {
            DynaPageSpec description;
            description.name = "Start";
            description.project = project;
            description.colorMode = 2;
            description.xSize = W;
            description.ySize = H;
            description.buttons = [&](ArchiveWriter& w) {
                for (const ButtonAt& at : buttons) {
                    ButtonSpec button;
                    button.name = at.name;
                    button.x = at.x, button.y = at.y, button.z = 5;
                    button.inactive = "knob";
                    WriteDynaButton(w, button);
                }
            };
            Describe(description);
            WriteDynaPage(w, description);
        };
        DescribeProject(spec);
        Project* project = Load(Write(WriteProjectArchive(spec)));
        if (!project)
            return nullptr;
        AddPicture("knob", 4, 4, {1, 1, 1});
        BeforePage();
        page = Page::CreatePage(window->window, project, nullptr, 0, 0, 0, nullptr, nullptr, "Start", "",
                                project->GetCurrentPageSlot(), nullptr, true);
        return page;
    }

    // A picture of one colour that the project finds by name.
    PDibPicture* AddPicture(const char* name, int width, int height, Rgb colour)
    {
        auto picture = std::make_unique<PDibPicture>(24, width, height, 1, 1);
        picture->Clear(colour.r, colour.g, colour.b, 0);
        picture->SetName(name);
        PDibPicture* made = picture.get();
        ProjectOf()->AddPicture(made);
        pictures.push_back(std::move(picture));
        return made;
    }
    Project* ProjectOf() { return loaded.back(); }

    template <class T> T* Keep(T* widget)
    {
        widgets.push_back(widget);
        return widget;
    }
    void Tick()
    {
        page->DuringRunLoop(0);
        page->FlushKilledButtons();
    }
    void Advance(unsigned long ms)
    {
        animSetTime(animTimeGetTime() + ms);
        Tick();
    }
    // Screen coordinates (y upward) to the window's client area.
    void Press(int x, int y, bool down)
    {
        vivlet::test::PressMouse(page->GetPageWindow(), x, H - 1 - y, SDL_BUTTON_LEFT, down);
        Tick();
    }
    void Move(int x, int y)
    {
        vivlet::test::MoveMouse(page->GetPageWindow(), x, H - 1 - y);
        Tick();
    }
    void Drag(int fromX, int fromY, int toX, int toY)
    {
        Move(fromX, fromY);
        Press(fromX, fromY, true);
        Move(toX, toY);
        // The page steps a held button's drag only once the button has been held for a while.
        // Then a tick moves it, the next draws it there and the one after delivers the news.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        for (int i = 0; i < 3; ++i)
            Tick();
        Press(toX, toY, false);
    }
    Rgb Pixel(int x, int y)
    {
        const uint8_t* p = page->GetScreen()->GetPicture()->GetDataRow(y, x);
        return p ? Rgb{p[2], p[1], p[0]} : Rgb{0, 0, 0};
    }
    // The colours of the pixels from (x0, y0) on, `count` steps of (dx, dy), a letter per pixel
    // through the legend ('.' for any other colour).
    std::string Letters(int x0, int y0, int dx, int dy, int count, const Legend& legend)
    {
        std::string text;
        for (int i = 0; i < count; ++i) {
            char shown = '.';
            for (auto& [letter, colour] : legend)
                if (Pixel(x0 + i * dx, y0 + i * dy) == colour)
                    shown = letter;
            text += shown;
        }
        return text;
    }
    std::string Column(int x, int y0, int y1, const Legend& legend) { return Letters(x, y0, 0, 1, y1 - y0 + 1, legend); }
    std::string Row(int y, int x0, int x1, const Legend& legend) { return Letters(x0, y, 1, 0, x1 - x0 + 1, legend); }

    std::unique_ptr<PageFrame> window;
    Page* page = nullptr;
    CommonObjectEventManager* manager = nullptr;
    std::vector<std::unique_ptr<PDibPicture>> pictures;
    std::vector<CommonObjectBase*> widgets;
};
