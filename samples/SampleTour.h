// A run of a project without anyone watching: the host application runs it as usual, keeps a
// picture of every page it shows, and closes its window when the time given is up.
#pragma once

#include "HostApp.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class Page;

// The log line of an unattended run whose sound went to a WAV track: when the track's first frame
// played, on the log's clock (milliseconds since midnight, local time).
constexpr const char kTrackOriginLine[] = "Sound track: the first frame played at %ld ms after midnight";

class SampleTour : public HostApp {
public:
    // Pictures go to folder (made when missing) as "<n>-<page>.png", each taken once the page has
    // run for a while; a page that goes sooner keeps the last frame it showed. A file of that name
    // already there is kept and the picture not written (standard error says so). Without a
    // folder no pictures are taken.
    SampleTour(std::string archive, std::string folder, std::chrono::milliseconds limit);

    BOOL OnIdle(LONG count) override;

    // The pictures written, in the order the pages came (those not written left out).
    const std::vector<std::string>& GetPictures() const { return m_pictures; }
    // Why pictures could not be written (a full disk, a folder without write access), one
    // sentence each; a picture kept because a file of its name was there is none of them.
    const std::vector<std::string>& GetUnwritten() const { return m_unwritten; }
    // The page of the last picture kept and its frame (0xRRGGBB pixels, rows from the top), which
    // a watcher reads once the picture count grows: by then another page may be showing.
    const std::string& GetLastPicturePage() const { return m_lastPage; }
    const std::vector<uint32_t>& GetLastPictureFrame() const { return m_lastFrame; }
    int GetLastPictureWidth() const { return m_lastWidth; }
    int GetLastPictureHeight() const { return m_lastHeight; }
    int GetResult() const { return m_runResult; }
    int Run() override;

private:
    using Clock = std::chrono::steady_clock;

    // What the animation window shows; false when it cannot be read.
    bool Grab();
    // Keeps the frame last grabbed as the picture of the page shown.
    void KeepPicture();
    // Notes and says why the picture could not be written (errno).
    void Unwritten(const std::string& path, int error);

    std::string m_folder;
    std::chrono::milliseconds m_limit;
    Clock::time_point m_start;
    Page* m_page = nullptr;
    std::string m_pageName;
    Clock::time_point m_pageSince;
    bool m_taken = false;
    std::vector<uint32_t> m_frame;
    int m_width = 0;
    int m_height = 0;
    int m_count = 0;
    std::vector<std::string> m_pictures;
    std::vector<std::string> m_unwritten;
    std::string m_lastPage;
    std::vector<uint32_t> m_lastFrame;
    int m_lastWidth = 0;
    int m_lastHeight = 0;
    int m_runResult = 0;
};
