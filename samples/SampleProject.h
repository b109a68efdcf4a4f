// The sample project: a presentation of four pages with sprites spinning and travelling along
// paths, node trees that start child sprites, sprite texts that the scripts fill, buttons with
// their hover and pressed faces, and a last page, of a class from the sample's page-class
// library, that returns a value to the host. It is written into a folder as "Sample.car" with its
// sprite data "sample.KWC" beside it, and its sound: a chime as each page starts, a tone looping
// from a sprite of Garden while that page lasts, a click on every button, in the wave collection "Sample.kwv", with the wave
// file "format.wav" that gives the host the output format (44.1 kHz, 16-bit, stereo).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Sample {

struct Image;

constexpr const char kArchiveName[] = "Sample.car";
constexpr const char kSpriteData[] = "sample.KWC";
constexpr const char kSpriteSet[] = "Sample";
constexpr const char kFormatWave[] = "format.wav";
constexpr const char kSoundCollection[] = "Sample.kwv";
constexpr const char kChime[] = "Chime";
constexpr const char kTone[] = "Tone";
constexpr const char kClick[] = "Click";
// The volume group of Garden's tone.
constexpr int kToneGroup = 2;
// The pages, in the order the presentation first shows them.
constexpr const char* kPages[] = {"Welcome", "Garden", "Finale", "Farewell"};
// How long each page shows itself before its script moves on.
constexpr int kPageMillis = 3500;
// How long Garden shows itself again once Finale has returned. A gosub does not hold up the
// script that gives it: the commands after it run at once. The caller's timers stand still while
// the called page runs and catch up with all that time when it returns, so a wait given right
// after the gosub counts the called page's time too.
constexpr int kBackMillis = 3000;
constexpr int kFarewellMillis = 4000;
// The values the last page returns to the host: left alone, and after its Done button.
constexpr int kLeftAloneResult = 1;
constexpr int kDoneResult = 2;
// Finale's note: a formatted text the page's script writes in RTF, with a bold word, a gold
// word, a link of its own colour and a bulleted line, laid out 300 pixels wide with its top left
// corner at (170, 200).
constexpr const char kNote[] = "Note";
constexpr uint32_t kNoteColour = 0x78DCFF, kNoteGold = 0xFFD640, kNoteLink = 0xFFFFFF;
constexpr int kNoteX = 170, kNoteY = 200, kNoteWidth = 300;

// The line under every page's title, and the shadow of a text line.
constexpr const char kCaption[] = "Caption";
inline std::string ShadowOf(const char* line)
{
    return std::string(line) + "Shadow";
}

// The photograph the last page shows through the main program's filter chain, and where: its
// centre at (x, y), in front of the page's other sprites.
constexpr const char kPhotograph[] = "photograph.bmp";
constexpr const char kPhotographName[] = "SamplePhotograph";
// What the photograph sends, to the dispatcher of its name, each time the worker has calculated it.
constexpr unsigned short kPhotographCalculated = 0x5301;
constexpr int kPhotographWidth = 200;
constexpr int kPhotographHeight = 150;
constexpr int kPhotographX = 130;
constexpr int kPhotographY = 200;
constexpr short kPhotographZ = 30;

// The fonts of the sprite texts: glyphs rendered pixelSize pixels high, named prefix + the
// character's code in hex.
struct FontLook {
    const char* name;
    const char* prefix;
    int pixelSize;
};
constexpr FontLook kFonts[] = {{"Title", "title_", 40}, {"Body", "body_", 22}};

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

// The sound files' contents.
std::vector<uint8_t> FormatWave();
std::vector<uint8_t> SoundCollection();

// Pages of width x height pixels, the presentation starting at firstPage (one of kPages); false
// when a file cannot be written.
bool WriteSampleProject(const std::string& folder, int width = 640, int height = 480,
    const char* firstPage = kPages[0]);

} // namespace Sample
