// A run of a project without anyone watching: the host application runs it as usual, keeps a
// picture of every page it shows, and closes its window when the time given is up.
#pragma once

#include "HostApp.h"

#include <chrono>
#include <string>
#include <vector>

class Page;

class SampleTour : public HostApp {
public:
    // Pictures go to folder as "<n>-<page>.png", each taken once the page has run for a while.
    SampleTour(std::string archive, std::string folder, std::chrono::milliseconds limit);

    BOOL OnIdle(LONG count) override;

    // The pictures written, in the order the pages came.
    const std::vector<std::string>& GetPictures() const { return m_pictures; }
    int GetResult() const { return m_runResult; }
    int Run() override;

    // Writes what the frame window shows as a PNG file; false when it cannot.
    bool Snapshot(const std::string& path);

private:
    using Clock = std::chrono::steady_clock;

    std::string m_folder;
    std::chrono::milliseconds m_limit;
    Clock::time_point m_start;
    Page* m_page = nullptr;
    Clock::time_point m_pageSince;
    bool m_taken = false;
    std::vector<std::string> m_pictures;
    int m_runResult = 0;
};
