// A page in a real window on the SDL display (Xvfb under tools/test) takes a file dropped from the
// desktop: the drop function of the button under the pointer gets the name in Windows-1252.
// Without a display it is skipped, except under CI, where it must run.
#include "../../runtime/tests/ProjectFixture.h"

#include "ButtonRecords.h"
#include "ElementCommandRecords.h"
#include "PageFrame.h"
#include "PageRecords.h"
#include "ScriptRecords.h"

#include "imaging/PDibPicture.h"
#include "pages/Page.h"

#include "backends/DisplayBackend.h"
#include "win32/DynamicLibrary.h"
#include "win32/Messages.h"
#include "win32/Input.h"
#include "win32/Window.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

using SetScriptFunction = void (*)(const char* page, const char* steps);
using EventsFunction = const char* (*)();

bool HasDisplay()
{
    const char* ci = std::getenv("CI");
    return std::getenv("DISPLAY") || (ci && std::string(ci) == "true");
}

class SdlPageDrop : public ProjectFixture {
protected:
    // The project shows it until it is unloaded.
    std::unique_ptr<PDibPicture> box = std::make_unique<PDibPicture>(24, 16, 16, 1, 1);
};

TEST_F(SdlPageDrop, AFileDroppedOnAButtonReachesItsDropFunctionInWindows1252)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no display";
    setenv("VIVLET_DISPLAY", "sdl", 1);
    ASSERT_STREQ(vivlet::Display().Name(), "sdl");

    // A page of the sample library's class, 64 x 48, showing the button "Files" at (8, 8) whose
    // drop functions come from the library.
    constexpr int H = 48;
    ProjectSpec spec;
    spec.firstPage = "Start";
    spec.libraryNames = {"SamplePages1.dll"};
    spec.pages = [](ArchiveWriter& w, ArchiveWriter::Ref project) {
        DynaPageSpec description;
        description.name = "Start";
        description.className = "SamplePage";
        description.project = project;
        description.colorMode = 2;
        description.xSize = 64;
        description.ySize = H;
        description.buttons = [](ArchiveWriter& w) {
            ButtonSpec button;
            button.name = "Files";
            button.x = 8, button.y = 8, button.z = 5;
            button.inactive = "box";
            button.checkFunc = "AcceptFiles";
            button.doFunc = "TakeFiles";
            button.doParm = "Files";
            WriteDynaButton(w, button);
        };
        description.initSeq = [](ArchiveWriter& w) { WriteDynaSeq(w, [&] { WriteDynaButtonCom(w, "Files"); }); };
        WriteDynaPage(w, description);
    };
    Project* project = Load(Write(WriteProjectArchive(spec)));
    ASSERT_NE(project, nullptr);
    HMODULE library = LoadLibrary("SamplePages1.dll");
    ASSERT_NE(library, nullptr);
    auto setScript = reinterpret_cast<SetScriptFunction>(reinterpret_cast<void*>(GetProcAddress(library, "SampleSetScript")));
    auto events = reinterpret_cast<EventsFunction>(reinterpret_cast<void*>(GetProcAddress(library, "SampleEvents")));
    ASSERT_TRUE(setScript && events);
    setScript("", "");
    box->Clear(200, 0, 0, 0);
    box->SetName("box");
    project->AddPicture(box.get());

    {
        PageFrame frame("SdlPageDropFrame", true);
        Page* page = Page::CreatePage(frame.window, project, nullptr, 0, 0, 0, nullptr, nullptr, "Start", "",
            project->GetCurrentPageSlot(), nullptr, true);
        ASSERT_NE(page, nullptr);
        const std::unique_ptr<Page, void (*)(Page*)> ends(page, [](Page* p) { p->Delete(); });
        page->DuringRunLoop(0);

        const Uint32 surface = vivlet::DisplaySurfaceOf(frame.frame);
        ASSERT_NE(surface, 0u);
        ASSERT_NE(page->GetOnButton("Files"), nullptr);
        // The pointer goes over the button: (12, 12) of the page, y upward. The page follows the
        // pointer of the display; the drop lands where the window last saw it, which other
        // programs' windows on the same display may hide from it: it is told so too.
        RECT shown{}, outer{};
        GetWindowRect(page->GetPageWindow(), &shown);
        GetWindowRect(frame.frame, &outer);
        const int x = shown.left - outer.left + 12, y = shown.top - outer.top + H - 1 - 12;
        SDL_WarpMouseInWindow(SDL_GetWindowFromID(surface), x, y);
        // The page's ticks take the window's messages, the drop's among them; none waits.
        auto tickUntil = [&](const std::function<bool()>& done) {
            for (int i = 0; i < 400 && !done(); ++i) {
                page->SetMaxWait(0);
                page->DuringRunLoop(0);
                SDL_Delay(5);
            }
        };
        tickUntil([&] { return page->GetMouseOverButton() == page->GetOnButton("Files"); });
        ASSERT_EQ(page->GetMouseOverButton(), page->GetOnButton("Files"));

        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.windowID = surface;
        motion.motion.x = x;
        motion.motion.y = y;
        SDL_PushEvent(&motion);
        SDL_Event drop{};
        drop.type = SDL_DROPFILE;
        drop.drop.windowID = surface;
        drop.drop.file = SDL_strdup("/tmp/a photo/\xC3\xA9t\xC3\xA9.png");
        SDL_PushEvent(&drop);
        tickUntil([&] { return std::string(events()).find("files") != std::string::npos; });
        EXPECT_EQ(std::string(events()), "files Files:/tmp/a photo/\xE9t\xE9.png|;");
    }
    FreeLibrary(library);
}

} // namespace
