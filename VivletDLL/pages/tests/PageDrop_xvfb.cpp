// A page in a real window on the SDL display (Xvfb under tools/test) takes files dropped from the
// desktop: the drop function of the button under the drop gets the names in Windows-1252. Real
// drags come from x_peer, another program that drags by the XDND protocol as file managers do.
// Without a display it is skipped, except under CI, where it must run.
#include "../../runtime/tests/ProjectFixture.h"

#include "ButtonRecords.h"
#include "ElementCommandRecords.h"
#include "PageFrame.h"
#include "PageRecords.h"
#include "ScriptRecords.h"
#include "XPeer.h"

#include "imaging/PDibPicture.h"
#include "pages/Page.h"

#include "backends/DisplayBackend.h"
#include "win32/DynamicLibrary.h"
#include "win32/Messages.h"
#include "win32/Input.h"
#include "win32/Window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// The page "Start" of the sample library's class, 208 x 48, with the buttons A, B and C side by
// side, each taking files dropped on it.
class SdlRealDrag : public SdlPageDrop {
protected:
    static constexpr int W = 208, H = 48;

    void SetUp() override
    {
        SdlPageDrop::SetUp();
        if (!HasDisplay())
            GTEST_SKIP() << "no display";
        setenv("VIVLET_DISPLAY", "sdl", 1);
        ASSERT_STREQ(vivlet::Display().Name(), "sdl");
        ProjectSpec spec;
        spec.firstPage = "Start";
        spec.libraryNames = {"SamplePages1.dll"};
        spec.pages = [](ArchiveWriter& w, ArchiveWriter::Ref project) {
            DynaPageSpec description;
            description.name = "Start";
            description.className = "SamplePage";
            description.project = project;
            description.colorMode = 2;
            description.xSize = W;
            description.ySize = H;
            description.buttons = [](ArchiveWriter& w) {
                for (const char* name : {"A", "B", "C"}) {
                    ButtonSpec button;
                    button.name = name;
                    button.x = 8 + 64 * (name[0] - 'A'), button.y = 8, button.z = 5;
                    button.inactive = "box";
                    button.checkFunc = "AcceptFiles";
                    button.doFunc = "TakeFiles";
                    button.doParm = name;
                    WriteDynaButton(w, button);
                }
            };
            description.initSeq = [](ArchiveWriter& w) {
                WriteDynaSeq(w, [&] {
                    for (const char* name : {"A", "B", "C"})
                        WriteDynaButtonCom(w, name);
                });
            };
            WriteDynaPage(w, description);
        };
        project = Load(Write(WriteProjectArchive(spec)));
        ASSERT_NE(project, nullptr);
        library = LoadLibrary("SamplePages1.dll");
        ASSERT_NE(library, nullptr);
        auto setScript =
            reinterpret_cast<SetScriptFunction>(reinterpret_cast<void*>(GetProcAddress(library, "SampleSetScript")));
        events = reinterpret_cast<EventsFunction>(reinterpret_cast<void*>(GetProcAddress(library, "SampleEvents")));
        ASSERT_TRUE(setScript && events);
        setScript("", "");
        box->Clear(200, 0, 0, 0);
        box->SetName("box");
        project->AddPicture(box.get());
        frame = std::make_unique<PageFrame>("SdlRealDragFrame", true);
        page = Page::CreatePage(frame->window, project, nullptr, 0, 0, 0, nullptr, nullptr, "Start", "",
            project->GetCurrentPageSlot(), nullptr, true);
        ASSERT_NE(page, nullptr);
        page->DuringRunLoop(0);
    }

    void TearDown() override
    {
        if (page)
            page->Delete();
        frame.reset();
        if (library)
            FreeLibrary(library);
        SdlPageDrop::TearDown();
    }

    // The page's ticks take the window's messages, the drop's among them; none waits.
    void TickUntil(const std::function<bool()>& done, int ticks = 2000)
    {
        for (int i = 0; i < ticks && !done(); ++i) {
            page->SetMaxWait(0);
            page->DuringRunLoop(0);
            SDL_Delay(2);
        }
    }

    // The middle of a button, on the screen.
    POINT OnScreen(const char* button)
    {
        POINT p{8 + 64 * (button[0] - 'A') + 12, H - 1 - (8 + 8)};
        ClientToScreen(page->GetPageWindow(), &p);
        return p;
    }

    // The pointer rests there until the page has seen it.
    void RestOn(const char* button)
    {
        const POINT p = OnScreen(button);
        SDL_WarpMouseGlobal(p.x, p.y);
        TickUntil([&] { return page->GetMouseOverButton() == page->GetOnButton(button); });
        ASSERT_EQ(page->GetMouseOverButton(), page->GetOnButton(button));
    }

    // x_peer drags what it is given to the button and drops it there; its exit status, once the
    // page's ticks have let the drop in (or the drag's time has run out).
    int DragTo(const char* button, const char* kind, const std::string& what, const std::function<bool()>& arrived)
    {
        const POINT p = OnScreen(button);
        XPeer peer({"drag", std::to_string(p.x), std::to_string(p.y), kind, what});
        TickUntil([&] { return peer.Ended() && arrived(); }, 5000);
        return peer.Wait();
    }

    std::string Events() { return events(); }

    Project* project = nullptr;
    HMODULE library = nullptr;
    EventsFunction events = nullptr;
    std::unique_ptr<PageFrame> frame;
    Page* page = nullptr;
};

// The names of a file manager's drop, one a line as it hands them over.
std::string UriFile(const std::string& folder, size_t count)
{
    const std::string path = folder + "/dragged.uris";
    std::ofstream out(path, std::ios::binary);
    for (size_t i = 0; i < count; ++i)
        out << "file:///tmp/dragged/" << i << ".jpg\r\n";
    return path;
}

// While another program drags, the window sees none of the pointer's moves: the drop goes to the
// button it was dropped on, whether the pointer rested on another button before the drag or had
// left the window.
TEST_F(SdlRealDrag, ADragFromAnotherProgramDropsOnTheButtonUnderTheDrop)
{
    const std::string uris = UriFile(getenv("VIVLET_HOME"), 1);
    struct Row {
        const char* restsOn;
        const char* dropOn;
    } rows[] = {{"C", "B"}, {nullptr, "B"}, {"A", "C"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("rests on ") + (row.restsOn ? row.restsOn : "nothing") + ", dropped on " + row.dropOn);
        if (row.restsOn) {
            RestOn(row.restsOn);
        } else {
            // Off the window, and the page has seen it go.
            SDL_WarpMouseGlobal(1500, 900);
            TickUntil([&] { return page->GetMouseOverButton() == nullptr; });
        }
        const std::string before = Events();
        EXPECT_EQ(DragTo(row.dropOn, "uris", uris, [&] { return Events() != before; }), 0);
        EXPECT_EQ(Events().substr(before.size()), std::string("files ") + row.dropOn + ":/tmp/dragged/0.jpg|;");
    }
}

// A page busy when the drop comes (making a page, running a script) gives the files to the button
// they were dropped on, not to the one the pointer went to meanwhile.
TEST_F(SdlRealDrag, ADropWhileThePageIsBusyReachesTheButtonItWasDroppedOn)
{
    const std::string uris = UriFile(getenv("VIVLET_HOME"), 1);
    RestOn("A");
    const POINT on = OnScreen("B"), later = OnScreen("C");
    XPeer peer({"drag", std::to_string(on.x), std::to_string(on.y), "uris", uris});
    SDL_Delay(600);
    SDL_WarpMouseGlobal(later.x, later.y);
    TickUntil([&] { return peer.Ended() && !Events().empty(); }, 5000);
    EXPECT_EQ(peer.Wait(), 0);
    EXPECT_EQ(Events(), "files B:/tmp/dragged/0.jpg|;");
}

// A file manager's drop of more names than SDL's event queue holds arrives whole, with its end.
TEST_F(SdlRealDrag, ADropOfSeventyThousandNamesReachesTheButtonWhole)
{
    constexpr size_t kNames = 70000;
    const std::string uris = UriFile(getenv("VIVLET_HOME"), kNames);
    RestOn("A");
    EXPECT_EQ(DragTo("B", "uris", uris, [&] { return !Events().empty(); }), 0);
    const std::string events = Events();
    ASSERT_EQ(events.rfind("files B:/tmp/dragged/0.jpg|", 0), 0u) << events.substr(0, 100);
    EXPECT_EQ(size_t(std::count(events.begin(), events.end(), '|')), kNames);
    EXPECT_NE(events.find("|/tmp/dragged/69999.jpg|;"), std::string::npos);
}

} // namespace
