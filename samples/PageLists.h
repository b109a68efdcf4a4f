// Projects of pages that navigate, written from a page list, for whole runs on the sample's page
// library and files: one page a line, "NAME: STEP; STEP", "NAME (F): ..." for a page of the
// class of the sample's last page (which adds the photograph and has the call "Finish"), or
// "NAME (W): ..." for one of the class of its first page (which has the call "OpenPanel"); the
// first line's page is the first page. Each page's start runs its steps: "gosub PAGE",
// "goto PAGE", "return", "finish N" (the last page's class's call that returns N), "panel PAGE"
// (the first page's class's call that opens PAGE as a child page drawn in its window), "wait MS"
// (-1 waits for the page's posted message), "posts N" (N rounds of a wait of 0 and a wait for the
// page's posted message, which keep such messages queued for its window), "show" (shows the
// photograph under its name, where a page of the last page's class added it), "sound" (starts the
// sample's chime and waits for its end) and "button PAGE" (shows a button of its own whose start
// waits a moment and gosubs PAGE).
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace Sample {

// The archive of the list; empty when a line cannot be read.
std::vector<uint8_t> PageListArchive(const std::vector<std::string>& lines);

// The page a line of the list is for (name), and the pages its start surely asks for: the panels it
// opens before its first wait (where its class has panels), and the page of its first gosub or
// goto among those steps, unless a return of its class comes before. Empty for a line that
// cannot be read.
std::vector<std::string> PagesCalledAtStart(const std::string& line, std::string& name);

// The pages a line's start asks for through its waits, for a page nothing holds (the first page):
// those PagesCalledAtStart names, and past its waits the panels it opens and the page of its first
// gosub or goto, up to its first wait after a navigation; and the page of the only button it
// shows where it never navigates. waitedMs is the time its waits take before the last of them (two
// rounds of "posts" taken at a millisecond, five times what they take).
std::vector<std::string> PagesCalledThroughWaits(const std::string& line, std::string& name, long& waitedMs);

// A list of a few pages, plain, of the sample's classes or of the window table, whose steps mix
// gosubs, returns, gotos, finishes, panels, waits, shows, sounds and buttons at random. One list in
// four opens with a first page that opens a panel, queues its posted messages ("posts") and then
// goes to or calls a page, while the panel waits a moment and calls a page, mostly one of the
// window table, or calls it at once and returns.
std::vector<std::string> RandomPageList(std::mt19937& random);

} // namespace Sample
