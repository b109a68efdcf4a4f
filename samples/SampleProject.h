// The sample project: a presentation of three pages with sprites spinning and travelling along
// paths, node trees that start child sprites, and buttons with their hover and pressed faces.
// It is written into a folder as "Sample.car" with its sprite data "sample.KWC" beside it.
#pragma once

#include <string>
#include <vector>

namespace Sample {

struct Image;

constexpr const char kArchiveName[] = "Sample.car";
constexpr const char kSpriteData[] = "sample.KWC";
constexpr const char kSpriteSet[] = "Sample";
// The pages in the order the presentation shows them.
constexpr const char* kPages[] = {"Welcome", "Garden", "Finale"};

// A sprite a page shows from its start: a picture or a node tree of the sprite set.
struct PageObject {
    const char* name;
    const char* shows;
    int x, y;
    short z;
    // Milliseconds after the page starts before the sprite appears.
    int delay = 0;
};
// The sprites of a page of width x height pixels, backmost first.
std::vector<PageObject> PageObjects(const std::string& page, int width, int height);

// Every picture of the sprite set, for pages of width x height pixels.
std::vector<Image> Pictures(int width, int height);

// Pages of width x height pixels; false when a file cannot be written.
bool WriteSampleProject(const std::string& folder, int width = 640, int height = 480);

} // namespace Sample
