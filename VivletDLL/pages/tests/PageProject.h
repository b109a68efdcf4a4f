// Projects of plain pages written in code; their top pages run in an animation window inside a
// frame window.
#pragma once

#include "../../runtime/tests/ProjectFixture.h"

#include "PageRecords.h"

#include "pages/Page.h"
#include "runtime/AniWindow.h"

#include "win32/Input.h"
#include "win32/Window.h"

#include <vector>

class PageProject : public ProjectFixture {
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        WNDCLASS wc{};
        wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            return DefWindowProc(hwnd, message, wParam, lParam);
        };
        wc.lpszClassName = kFrameClass;
        RegisterClass(&wc);
        frame = CreateWindowEx(0, kFrameClass, "frame", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr, nullptr,
            nullptr, nullptr);
        window = new AniWindow(frame, WS_CHILD, nullptr, nullptr, 0, true);
    }

    void TearDown() override
    {
        for (Project* project : loaded)
            if (Page* page = project->GetCurrentPage())
                page->Delete();
        ProjectFixture::TearDown();
        delete window;
        DestroyWindow(frame);
        UnregisterClass(kFrameClass, nullptr);
    }

    // The pages as given, each with the project set and true colour; the first is the first page.
    Project* LoadPages(std::vector<DynaPageSpec> pages)
    {
        ProjectSpec spec;
        spec.firstPage = pages.front().name;
        spec.pages = [pages](ArchiveWriter& w, ArchiveWriter::Ref project) {
            for (DynaPageSpec page : pages) {
                page.project = project;
                page.colorMode = 2;
                WriteDynaPage(w, page);
            }
        };
        return Load(Write(WriteProjectArchive(spec)));
    }

    // The named page as the project's current page, in the fixture's window.
    Page* MakeTopPage(Project* project, const char* name)
    {
        return Page::CreatePage(window, project, nullptr, 0, 0, 0, nullptr, nullptr, name, "",
            project->GetCurrentPageSlot(), nullptr, true);
    }

    static constexpr const char kFrameClass[] = "PageProjectFrame";
    HWND frame = nullptr;
    AniWindow* window = nullptr;
};
