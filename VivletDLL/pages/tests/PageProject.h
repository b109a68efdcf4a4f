// Projects of plain pages written in code; their top pages run in an animation window inside a
// frame window.
#pragma once

#include "../../runtime/tests/ProjectFixture.h"

#include "PageFrame.h"
#include "PageRecords.h"

#include "pages/Page.h"
#include "runtime/AniWindow.h"

#include "win32/Input.h"

#include <memory>
#include <vector>

class PageProject : public ProjectFixture {
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        pageFrame = std::make_unique<PageFrame>("PageProjectFrame", false);
        frame = pageFrame->frame;
        window = pageFrame->window;
    }

    void TearDown() override
    {
        for (Project* project : loaded)
            if (Page* page = project->GetCurrentPage())
                page->Delete();
        ProjectFixture::TearDown();
        pageFrame.reset();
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

    // A plain page description of that name and size.
    static DynaPageSpec PlainPage(const char* name, short width, short height)
    {
        DynaPageSpec page;
        page.name = name;
        page.xSize = width;
        page.ySize = height;
        return page;
    }

    // The named page as the project's current page, in the fixture's window.
    Page* MakeTopPage(Project* project, const char* name)
    {
        return Page::CreatePage(window, project, nullptr, 0, 0, 0, nullptr, nullptr, name, "",
            project->GetCurrentPageSlot(), nullptr, true);
    }

    std::unique_ptr<PageFrame> pageFrame;
    HWND frame = nullptr;
    AniWindow* window = nullptr;
};
