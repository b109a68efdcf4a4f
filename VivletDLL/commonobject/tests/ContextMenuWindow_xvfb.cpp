// A menu opened on a page with a window of its own shows in its own window on the SDL display
// (Xvfb under tools/test): the window holds the menu's lines.
// Without a display it is skipped, except under CI, where it must run.
#include "../../pages/tests/PageProject.h"

#include "commonobject/CommonObjectContext.h"
#include "commonobject/OnButtonWithClick.h"
#include "imaging/PDibPicture.h"
#include "runtime/Project.h"

#include "backends/DisplayBackend.h"
#include "win32/Window.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

bool HasDisplay()
{
    const char* ci = std::getenv("CI");
    return std::getenv("DISPLAY") || (ci && std::string(ci) == "true");
}

constexpr uint32_t kTop = 0x00FFFF, kLine = 0x0000FF, kBottom = 0xFF00FF, kIcon = 0xFFFF00;

class SdlContextMenuWindow : public PageProject {
protected:
    void SetUp() override
    {
        if (!HasDisplay())
            GTEST_SKIP() << "no display";
        setenv("VIVLET_DISPLAY", "sdl", 1);
        PageProject::SetUp();
    }

    // A picture of one colour that the project finds by name.
    void AddPicture(Project* project, const char* name, int width, int height, uint32_t colour)
    {
        auto picture = std::make_unique<PDibPicture>(24, width, height, 1, 1);
        picture->Clear((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF, 0);
        picture->SetName(name);
        project->AddPicture(picture.get());
        pictures.push_back(std::move(picture));
    }

    std::vector<std::unique_ptr<PDibPicture>> pictures;
};

TEST_F(SdlContextMenuWindow, AMenuPageWindowShowsTheMenu)
{
    ASSERT_STREQ(vivlet::Display().Name(), "sdl");
    ShowWindow(frame, SW_SHOW);
    Project* project = LoadPages(
        {PlainPage("Start", 64, 48), PlainPage("AboutPage", 338, 100), PlainPage("WinMenuPage", 40, 30)});
    ASSERT_NE(project, nullptr);
    // Caps 3 px high, lines 10 px, every row 4 px caps and a 2 px middle tile.
    const struct {
        const char* prefix;
        int height;
        uint32_t colour;
    } rows[] = {{"top", 3, kTop}, {"line", 10, kLine}, {"press", 10, 0xFF0000}, {"hi", 10, 0x00FF00},
        {"bot", 3, kBottom}};
    for (const auto& row : rows)
        for (const char* part : {"_l", "_m", "_r"})
            AddPicture(project, (std::string(row.prefix) + part).c_str(), part[1] == 'm' ? 2 : 4, row.height,
                row.colour);
    AddPicture(project, "icon", 20, 6, kIcon);

    Page* top = MakeTopPage(project, "Start");
    ASSERT_NE(top, nullptr);
    Page* about = top->ChildPage("AboutPage", "", 40, 300, 0, nullptr, project, true);
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(about->IsWinWinPage());

    auto* menu = new CommonObjectContext(about->GetEventManager(), "0", 250, 10, "top_l", "top_m", "top_r",
        "line_l", "line_m", "line_r", "press_l", "press_m", "press_r", "hi_l", "hi_m", "hi_r", "bot_l", "bot_m",
        "bot_r", 200, 400, nullptr, "");
    const std::unique_ptr<CommonObjectContext> owned(menu);
    menu->SetCloseDeadline(CommonObjectContext::kNeverClose);
    Page* menuPage = menu->GetMenuPage();
    ASSERT_NE(menuPage, nullptr);
    ASSERT_STREQ(menuPage->GetPageName(), "WinMenuPage");
    Picture* icon = project->Pic("icon", about->GetScreen(), 0);
    ASSERT_NE(icon, nullptr);
    // Lines around live buttons of the menu page, as the page menus build them.
    for (int i = 0; i < 2; ++i) {
        auto* button = new OnButtonWithClick(menuPage, nullptr, 0, 0, 0);
        menuPage->SetOnButton(button);
        ASSERT_NE(menu->AddContext(button, icon, 5, 2, nullptr, nullptr, 0, 0, 0, 5, true, -1), nullptr);
    }
    for (int i = 0; i < 5; ++i) {
        top->SetMaxWait(0);
        top->DuringRunLoop(0);
        SDL_Delay(5);
    }

    const uint32_t surface = vivlet::DisplaySurfaceOf(menuPage->GetPageWindow());
    ASSERT_NE(surface, 0u) << "a window of its own on the display";
    ASSERT_NE(surface, vivlet::DisplaySurfaceOf(about->GetPageWindow()));
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(vivlet::Display().ReadFrame(surface, pixels, width, height));
    auto count = [&](uint32_t colour) {
        int n = 0;
        for (uint32_t pixel : pixels)
            n += (pixel & 0xFFFFFF) == colour;
        return n;
    };
    // The window shows the menu's lines (less the window page's frame): their background row and
    // their pictures.
    EXPECT_GT(count(kLine), 0) << width << " x " << height;
    EXPECT_GT(count(kIcon), 0);
}

} // namespace
