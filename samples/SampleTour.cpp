#include "SampleTour.h"

#include "HostFrame.h"

#include "ImageFiles.h"

#include "pages/Page.h"
#include "runtime/AniWindow.h"
#include "runtime/Project.h"

#include "backends/DisplayBackend.h"
#include "win32/Window.h"

#include <fstream>

namespace {

// How long a page runs before its picture is taken: long enough for its sprites to be under way.
constexpr std::chrono::milliseconds kSettle{1500};

} // namespace

SampleTour::SampleTour(std::string archive, std::string folder, std::chrono::milliseconds limit)
    : HostApp(std::move(archive))
    , m_folder(std::move(folder))
    , m_limit(limit)
{
}

int SampleTour::Run()
{
    m_start = Clock::now();
    m_runResult = HostApp::Run();
    return m_runResult;
}

BOOL SampleTour::OnIdle(LONG)
{
    Project* project = GetProject();
    if (!project || !GetFrame())
        return FALSE;
    Clock::time_point now = Clock::now();
    Page* page = project->GetCurrentPage();
    if (page != m_page) {
        m_page = page;
        m_pageSince = now;
        m_taken = false;
    }
    if (page && !m_taken && now - m_pageSince >= kSettle) {
        m_taken = true;
        std::string path = m_folder + "/" + std::to_string(m_pictures.size() + 1) + "-" + page->GetPageName() + ".png";
        if (Snapshot(path))
            m_pictures.push_back(path);
    }
    if (now - m_start >= m_limit)
        DestroyWindow(GetFrame()->GetHwnd());
    return FALSE;
}

bool SampleTour::Snapshot(const std::string& path)
{
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    HWND hwnd = GetFrame()->GetAniWindow()->GetHwnd();
    if (!vivlet::Display().ReadFrame(vivlet::DisplaySurfaceOf(hwnd), pixels, width, height))
        return false;
    ImageFiles::Pixels image{width, height, std::vector<uint8_t>(pixels.size() * 3)};
    for (size_t i = 0; i < pixels.size(); ++i) {
        image.bgr[i * 3] = static_cast<uint8_t>(pixels[i]);
        image.bgr[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        image.bgr[i * 3 + 2] = static_cast<uint8_t>(pixels[i] >> 16);
    }
    std::vector<uint8_t> png = ImageFiles::Png(image);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(out.flush());
}
