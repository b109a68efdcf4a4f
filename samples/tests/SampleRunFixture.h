// Runs of the sample project through the main program's application: the project written into
// the test's home, pictures kept in a folder there, and a tour that closes the frame window once
// the first page's picture is taken.
#pragma once

#include "HostFrame.h"
#include "SampleProject.h"
#include "SampleTour.h"

#include "commonobject/CommonObjectBase.h"
#include "pages/Page.h"
#include "runtime/Project.h"

#include "backends/DisplayBackend.h"
#include "win32/Window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Counts the photograph's calculated events, which the filter worker sends.
class PhotographWatch : public CommonObjectBase {
public:
    PhotographWatch() { Request(Sample::kPhotographName); }
    bool HandleEvent(COEvent* e) override
    {
        if (e->code != Sample::kPhotographCalculated)
            return CommonObjectBase::HandleEvent(e);
        ++calculated;
        return true;
    }
    std::atomic<int> calculated{0};
};

class SampleRunFixture : public testing::Test {
protected:
    // Closes the frame window, as its close button does, once the first picture is kept.
    class ClosingTour : public SampleTour {
    public:
        ClosingTour(std::string archive, std::string folder, std::function<void(HWND)> close)
            : SampleTour(std::move(archive), std::move(folder), std::chrono::seconds(30))
            , m_close(std::move(close))
        {
        }
        BOOL OnIdle(LONG count) override
        {
            SampleTour::OnIdle(count);
            // Closes at the first idle that finds a page shown, without waiting for its picture to
            // settle: on a slow machine the first page may end before the loop idles that long. The
            // run keeps the picture of the page it closed on as it ends.
            if (closedOn.empty() && GetProject() && GetProject()->GetCurrentPage()
                && vivlet::Display().ReadFrame(vivlet::DisplaySurfaceOf(GetFrame()->GetHwnd()), shown, width, height)
                && !shown.empty()) {
                closedOn = GetProject()->GetCurrentPage()->GetPageName();
                m_close(GetFrame()->GetHwnd());
            }
            return FALSE;
        }
        std::string closedOn;
        // What the window showed when it was closed, rows top down.
        std::vector<uint32_t> shown;
        int width = 0;
        int height = 0;

    private:
        std::function<void(HWND)> m_close;
    };

    void SetUp() override
    {
        std::string home = std::getenv("VIVLET_HOME");
        folder = home + "/pictures";
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(Sample::WriteSampleProject(home));
        archive = home + "/" + Sample::kArchiveName;
    }

    std::string archive;
    std::string folder;
};
