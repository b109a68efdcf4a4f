/*
 * Samples the animation window while the host application idles and saves one frame of each page
 * as a PNG. OnIdle notices a change of page and refreshes the frame through Grab; KeepPicture
 * writes the frame once the page has settled, or when it goes sooner. Run starts the clock that
 * the limit is measured on and saves a picture still due at the end.
 */
#include "SampleTour.h"

#include "HostFrame.h"

#include "ImageFiles.h"

#include "pages/Page.h"
#include "runtime/AniWindow.h"
#include "runtime/Project.h"

#include "backends/DisplayBackend.h"
#include "win32/Window.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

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
    std::error_code error;
    if (!m_folder.empty())
        std::filesystem::create_directories(m_folder, error);
    // Only a message is printed here; the run goes on without a usable folder.
    if (!m_folder.empty() && !std::filesystem::is_directory(m_folder))
        std::fprintf(stderr, "the picture folder %s cannot be made: %s\n", m_folder.c_str(), error.message().c_str());
    m_start = Clock::now();
    m_runResult = HostApp::Run();
    // No new frame is grabbed here: the picture is the last one OnIdle read.
    if (m_page && !m_taken)
        KeepPicture();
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
        // The old page's picture must be kept before its name and frame are replaced below.
        if (m_page && !m_taken)
            KeepPicture();
        m_page = page;
        m_pageName = page ? page->GetPageName() : "";
        m_pageSince = now;
        m_taken = false;
        m_frame.clear();
    }
    // Grab stands before the time test so that the frame is refreshed on each idle call until the
    // picture is taken. A page that goes after 900 ms thus still has a frame to keep.
    if (page && !m_taken && !m_folder.empty() && Grab() && now - m_pageSince >= kSettle)
        KeepPicture();
    if (now - m_start >= m_limit)
        DestroyWindow(GetFrame()->GetHwnd());
    return FALSE;
}

bool SampleTour::Grab()
{
    HWND hwnd = GetFrame()->GetAniWindow()->GetHwnd();
    return vivlet::Display().ReadFrame(vivlet::DisplaySurfaceOf(hwnd), m_frame, m_width, m_height);
}

void SampleTour::KeepPicture()
{
    // Set before anything can fail, so a page gets one attempt and not one on each idle call.
    m_taken = true;
    // Without a folder nothing is ever grabbed, so the call ends here.
    if (m_frame.empty())
        return;
    std::string path = m_folder + "/" + std::to_string(++m_count) + "-" + m_pageName + ".png";
    ImageFiles::Pixels image{m_width, m_height, std::vector<uint8_t>(m_frame.size() * 3)};
    for (size_t i = 0; i < m_frame.size(); ++i) {
        // The pixel 0x102030 becomes the bytes 0x30, 0x20, 0x10.
        image.bgr[i * 3] = static_cast<uint8_t>(m_frame[i]);
        image.bgr[i * 3 + 1] = static_cast<uint8_t>(m_frame[i] >> 8);
        image.bgr[i * 3 + 2] = static_cast<uint8_t>(m_frame[i] >> 16);
    }
    std::vector<uint8_t> png = ImageFiles::Png(image);
    // A file of that name that the run did not write stays as it is.
    std::FILE* out = std::fopen(path.c_str(), "wbx");
    if (!out) {
        if (errno == EEXIST)
            std::fprintf(stderr, "the picture %s is not written: a file of that name is there already\n", path.c_str());
        else
            Unwritten(path, errno);
        return;
    }
    errno = 0;
    bool written = std::fwrite(png.data(), 1, png.size(), out) == png.size();
    // Saved before fclose, which may change errno; the file is closed even after a short write.
    int error = errno;
    written = std::fclose(out) == 0 && written;
    if (!written) {
        Unwritten(path, error ? error : errno);
        std::remove(path.c_str());
        return;
    }
    // Reached only once the file is complete, so these fields always match the newest path in
    // m_pictures.
    m_lastPage = m_pageName;
    m_lastFrame = m_frame;
    m_lastWidth = m_width;
    m_lastHeight = m_height;
    m_pictures.push_back(path);
}

void SampleTour::Unwritten(const std::string& path, int error)
{
    std::string text = "the picture " + path + " cannot be written: " + (error ? std::strerror(error) : "an error of the file");
    std::fprintf(stderr, "%s\n", text.c_str());
    m_unwritten.push_back(text);
}
