/*
 * Paints the sample's pictures, describes its pages, sprites and sounds as specs, and writes the
 * resulting archive with its companion files into a folder. WriteSample drives it all: it fills a
 * project spec with callbacks, and the archive writer runs them to emit pages, texts and the
 * sprite set. The callbacks share the picture list, the fonts and the list of page fonts by
 * reference, so these must outlive the archive's writing. Sprites, node trees, buttons and labels
 * find each other by name. The sprite data is built last, because it follows the order of the
 * frames and glyphs already written.
 */
#include "SampleProject.h"
#include "SampleMarks.h"

#include "SamplePanel.h"
#include "SamplePictures.h"
#include "SampleTexts.h"

#include "ButtonRecords.h"
#include "CursorDialogRadioRecords.h"
#include "ElementCommandRecords.h"
#include "NodeRecords.h"
#include "PageElementRecords.h"
#include "PageRecords.h"
#include "PathRecords.h"
#include "ProjectRecords.h"
#include "ScriptRecords.h"
#include "SpriteSetRecords.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Sample {

namespace {

// Shared by the balls and the bubbles, in painting them and in cycling them. Cycle looks up
// "ball0" to "ball7", so both places must use the same count.
constexpr int kBallFrames = 8;
constexpr int kStarFrames = 8;
// FrameCtrls defines the trees Bubble0 to Bubble4 from this count, while PageObjects spells those
// names out. A smaller count would leave pages naming trees that are not defined.
constexpr int kBubbleColumns = 5;
constexpr const char kPageLibrary[] = "SamplePages.dll";
constexpr const char kFarewellClass[] = "SampleFarewellPage";

// The picture names of a button's three faces and the colour they are painted in. Pictures paints
// the faces under these names and Button refers to them by the same names.
struct ButtonLook {
    const char* name;
    const char* over;
    const char* down;
    uint32_t rgb;
};
// Button takes an index into this table: 0 next, 1 back, 2 visit, 3 done. Changing the order
// changes the look of the buttons on the pages.
constexpr ButtonLook kButtons[] = {{"next", "next_over", "next_down", 0x2E9E5B},
    {"back", "back_over", "back_down", 0x3C6FD1}, {"visit", "visit_over", "visit_down", 0xC7612B},
    {"done", "done_over", "done_down", 0x9C3FC4}};

} // namespace

// The order matters: FrameCtrls pairs each image with the reference at the same index, and the
// sprite data repeats the order. Names must be unique, since a later duplicate would replace the
// earlier one in the lookup by name.
std::vector<Image> Pictures(int width, int height)
{
    std::vector<Image> images;
    images.push_back(Gradient("sky_welcome", width, height, 0x1B2A6B, 0xF2A65A));
    images.push_back(Gradient("sky_garden", width, height, 0x0F4D3A, 0xB8E986));
    images.push_back(Gradient("sky_finale", width, height, 0x2B0F3D, 0xE05A8A));
    images.push_back(Gradient("sky_farewell", width, height, 0x0B1D3A, 0x3FB8AF));
    // The phase runs 0, 0.125 and so on to 0.875. It stops short of 1, which would repeat the
    // first frame and make the loop stutter.
    for (int i = 0; i < kBallFrames; ++i)
        images.push_back(Ball(("ball" + std::to_string(i)).c_str(), 56, 0xFF7A1A, double(i) / kBallFrames));
    for (int i = 0; i < kBallFrames; ++i)
        images.push_back(Ball(("bubble" + std::to_string(i)).c_str(), 28, 0x39B6FF, double(i) / kBallFrames));
    // A five-pointed star looks the same after 72 degrees, so eight steps of 9 degrees, 0 to 63,
    // are enough for an endless turn.
    for (int i = 0; i < kStarFrames; ++i)
        images.push_back(Star(("star" + std::to_string(i)).c_str(), 44, 0xFFC21A, i * 72.0 / kStarFrames));
    images.push_back(Gradient("panel_back", kPanelWidth, kPanelHeight, 0x24324F, 0x4F6FA8));
    images.push_back(ButtonFace("speech", kBubbleWidth, kBubbleHeight, 0x2B3A67, 0));
    // The three faces of a look have the same size, so the button keeps its outline when the face
    // changes.
    for (const ButtonLook& look : kButtons) {
        images.push_back(ButtonFace(look.name, 168, 44, look.rgb, 0));
        images.push_back(ButtonFace(look.over, 168, 44, look.rgb, 1));
        images.push_back(ButtonFace(look.down, 168, 44, look.rgb, 2));
    }
    return images;
}

namespace {

// Returns a writer that runs later, when the node is written, so the name's pointer and the stops
// are captured by value. The name must therefore be a string that still exists then; the callers
// pass literals. No start is set here, only the stops.
FieldWriter Route(const char* name, std::vector<PositionSpec> stops, int speed)
{
    return [=](NodeWriter& n) {
        IPathSpec spec;
        spec.name = name;
        spec.destinations = stops;
        spec.speed = ConstantValue(speed);
        WriteIPath(n.W(), spec);
    };
}

// A path with a start and no destinations: it only gives an offset. The parade uses it to place
// each child star relative to its leader.
FieldWriter Beside(int dx, int dy)
{
    return [=](NodeWriter& n) {
        IPathSpec spec;
        spec.className = "ImmedIPath";
        spec.name = "beside";
        spec.start = At(dx, dy, 2, 2);
        WriteIPath(n.W(), spec);
    };
}

// Start and only destination are the same point, so the sprite is put there without travelling.
// The bubbles use it to return below the page before each rise.
FieldWriter Jump(int x, int y)
{
    return [=](NodeWriter& n) {
        IPathSpec spec;
        spec.className = "ImmedIPath";
        spec.name = "jump";
        spec.start = At(x, y);
        spec.destinations = {At(x, y)};
        WriteIPath(n.W(), spec);
    };
}

// The frames of one animation, each shown for ms.
std::vector<NodeRecord> Cycle(const std::map<std::string, ArchiveWriter::Ref>& pics, const char* stem, int frames, int ms)
{
    // The lookup throws std::out_of_range when a frame's picture was not painted, so a wrong stem
    // or count stops the writing instead of yielding an empty reference.
    std::vector<NodeRecord> nodes;
    for (int i = 0; i < frames; ++i)
        nodes.push_back(PicNodeRecord(pics.at(stem + std::to_string(i)), ConstValue(ms)));
    return nodes;
}

// Not endless but a million rounds. For the spinner, 8 frames of 70 ms make 560 ms a round, which
// is about six and a half days.
NodeRecord Forever(std::vector<NodeRecord> body)
{
    return RepNodeRecord(CountCondition(ConstValue(1000000)), std::move(body));
}

// Node trees: a spinning ball, a ball that tours the page and spins on the way, twinkling stars,
// bubbles that rise in columns again and again, and a parade whose leader starts stars beside itself.
void FrameCtrls(ArchiveWriter& w, const std::vector<ArchiveWriter::Ref>& written, const std::vector<Image>& images,
    int width, int height)
{
    // Maps picture names to the references they were written under. The written list must begin
    // with the images in their own order; further entries are ignored.
    std::map<std::string, ArchiveWriter::Ref> pics;
    for (size_t i = 0; i < images.size(); ++i)
        pics[images[i].name] = written[i];
    auto one = [](NodeRecord tree) { return FrameCtrlRecord{6, 0, {std::move(tree)}, {}}; };

    NodeWriter n(w);
    n.Define("Spinner", one(Forever(Cycle(pics, "ball", kBallFrames, 70))));
    n.Define("Twinkle", one(Forever(Cycle(pics, "star", kStarFrames, 90))));

    // PageObjects starts the tourist at width / 8, height / 5, which is the last corner of the
    // tour, so the first leg runs along an edge. Change both together.
    const int mx = width / 8, my = height / 5;
    std::vector<NodeRecord> tour;
    // On a 640 x 480 page the corners are (560, 96), (560, 384), (80, 384) and (80, 96), with y
    // counted upwards.
    const PositionSpec corners[] = {At(width - mx, my), At(width - mx, height - my), At(mx, height - my), At(mx, my)};
    for (const PositionSpec& corner : corners) {
        // The path comes first and the spinning repeats under the path's condition, so the ball
        // turns while it travels and the next leg follows when this one is done.
        tour.push_back(PathNodeRecord(Route("leg", {corner}, 160)));
        tour.push_back(RepNodeRecord(PathCondition(), Cycle(pics, "ball", kBallFrames, 50)));
    }
    // Goes back to the tree's own name, so the text must match the name in the Define below.
    tour.push_back(GotoNodeRecord("Tour"));
    n.Define("Tour", one(SeqNodeRecord(std::move(tour))));

    for (int i = 0; i < kBubbleColumns; ++i) {
        std::string name = "Bubble" + std::to_string(i);
        // The middle of each of five equal columns: on a page 640 wide, 64, 192, 320, 448 and 576.
        // Multiplying before dividing keeps the rounding small.
        int x = width * (2 * i + 1) / (2 * kBubbleColumns);
        // Each bubble starts 30 pixels below the page and ends 30 above it, more than its 28 pixel
        // diameter, so the jump back is out of sight. Even columns drift 40 pixels left and odd
        // ones right, at speeds 50, 62, 74, 86 and 98, so they do not rise in step.
        std::vector<NodeRecord> rise{PathNodeRecord(Jump(x, -30)),
            PathNodeRecord(Route("rise", {At(x + (i % 2 ? 40 : -40), height + 30)}, 50 + 12 * i)),
            RepNodeRecord(PathCondition(), Cycle(pics, "bubble", kBallFrames, 60)), GotoNodeRecord(name)};
        n.Define(name, one(SeqNodeRecord(std::move(rise))));
    }

    // Garden's background tone, looped by the sprite that twinkles beside the page's edge: it goes
    // with the sprite, and so with the page.
    n.Define("Hum", one(SeqNodeRecord({SoundVolNodeRecord("StartSoundNode", kTone, kToneGroup),
                        Forever(Cycle(pics, "star", kStarFrames, 120))})));

    // Two stars flank the leader at 70 pixels and one stands 60 above it. The route ends at width
    // / 8 on the middle line, where PageObjects puts the leader, so a new round begins without a
    // leap.
    std::vector<NodeRecord> parade{StartNodeRecord(Beside(-70, 0), "Twinkle", 0),
        StartNodeRecord(Beside(70, 0), "Twinkle", 0), StartNodeRecord(Beside(0, 60), "Twinkle", 0),
        PathNodeRecord(Route("parade", {At(width - mx, height / 2), At(mx, height / 2)}, 90)),
        RepNodeRecord(PathCondition(), Cycle(pics, "ball", kBallFrames, 80)), GotoNodeRecord("Parade")};
    n.Define("Parade", one(SeqNodeRecord(std::move(parade))));
    n.AllFrameCtrls();
}

// A button showing its look, lighter under the mouse and darker while pressed, with its label
// on it; a click runs the commands given.
struct SampleButton {
    // The label is kept apart from the spec because it is a text line of its own: Page writes the
    // line, and the page's script fills it.
    ButtonSpec spec;
    const char* label;
};

// The look is an index into kButtons and is not checked. Without click commands the button gets no
// click sequence at all, and so no click sound either.
SampleButton Button(int look, int x, int y, const char* label, std::function<void(ArchiveWriter&)> click = {})
{
    ButtonSpec b;
    b.name = kButtons[look].name;
    b.x = x;
    b.y = y;
    // Below the 60 of the labels and above the 20 of the title lines, so a label stays readable on
    // its button.
    b.z = 50;
    b.inactive = kButtons[look].name;
    b.focus = kButtons[look].over;
    b.active = kButtons[look].down;
    if (click)
        b.sequences["ClickSeq"] = [click](ArchiveWriter& w) {
            // The sound comes before the commands given, since those may leave the page.
            WriteDynaSeq(w, [&] {
                WriteDynaStartSound(w, kClick);
                click(w);
            });
        };
    return {b, label};
}

// The name comes from the look, for instance "nextLabel". Two buttons of one look on the same page
// would share a label name.
std::string LabelOf(const ButtonSpec& button)
{
    return std::string(button.name) + "Label";
}

// Indexes into kFonts and into the font list WriteSample builds from it, so they must follow that
// table's order.
constexpr int kTitleFont = 0, kBodyFont = 1;

// The page's script: it chimes (but for the panel), shows the page's sprites, buttons and their labels, then runs the
// steps given. Every page has a title and a caption line, which the steps fill.
DynaPageSpec Page(const char* name, ArchiveWriter::Ref project, int width, int height, std::vector<SampleButton> buttons,
    std::vector<SampleFont>& fonts, std::function<void(ArchiveWriter&)> steps)
{
    // Nothing is written yet: the spec holds callbacks that run when the page is written. They
    // copy what they need, except the fonts, which they hold by reference because writing a text
    // changes the shared fonts. The fonts must outlive the spec.
    DynaPageSpec page;
    page.name = name;
    page.project = project;
    page.baseObjects = {kSpriteSet};
    // The cast narrows, so page sizes must fit in a short, at most 32767.
    page.xSize = static_cast<short>(width);
    page.ySize = static_cast<short>(height);
    page.colorMode = 2;
    page.objects = [objects = PageObjects(name, width, height)](ArchiveWriter& w) {
        for (const PageObject& o : objects) {
            DynaObjectSpec object;
            object.name = o.name;
            object.seqName = o.shows;
            object.x = o.x;
            object.y = o.y;
            object.zOrder = o.z;
            object.delay = o.delay;
            WriteDynaObject(w, object);
        }
    };
    page.buttons = [buttons](ArchiveWriter& w) {
        for (const SampleButton& b : buttons)
            WriteDynaButton(w, b.spec);
    };
    page.texts = [buttons, &fonts, width, height](ArchiveWriter& w) {
        WriteTextLine(w, fonts, {"Title", kTitleFont, width / 2, height - 70, 20, 0xFFFFFF});
        WriteTextLine(w, fonts, {kCaption, kBodyFont, width / 2, height - 108, 20, 0xFFE9A8});
        // Each label sits 8 pixels below its button's position and takes its name from LabelOf, as
        // the script does when it fills it.
        for (const SampleButton& b : buttons)
            WriteTextLine(w, fonts, {LabelOf(b.spec).c_str(), kBodyFont, b.spec.x, b.spec.y - 8, 60, 0xFFFFFF});
    };
    std::vector<std::string> shown;
    for (const PageObject& o : PageObjects(name, width, height))
        shown.push_back(o.name);
    // The panel opens with Welcome, whose chime stands for both.
    const bool chimes = std::strcmp(name, kPanel) != 0;
    // The steps come last because they may wait or jump to another page; whatever stood after them
    // would show late.
    page.initSeq = [shown, buttons, steps, chimes](ArchiveWriter& w) {
        WriteDynaSeq(w, [&] {
            if (chimes)
                WriteDynaStartSound(w, kChime);
            for (const std::string& object : shown)
                WriteSourceNameCommand(w, "DynaObjectCom", object.c_str(), 3, 2);
            for (const SampleButton& b : buttons) {
                WriteDynaButtonCom(w, b.spec.name);
                Say(w, LabelOf(b.spec).c_str(), b.label);
            }
            steps(w);
        });
    };
    return page;
}

// The RTF of Finale's note, its colours from the sample's constants.
std::string NoteText()
{
    // Splits 0xRRGGBB into an RTF colour entry: 0xFFD640 gives red 255, green 214, blue 64. The
    // red part is not masked, so the top byte must be zero.
    auto colour = [](uint32_t rgb) {
        return "\\red" + std::to_string(rgb >> 16) + "\\green" + std::to_string((rgb >> 8) & 0xFF) + "\\blue"
            + std::to_string(rgb & 0xFF) + ";";
    };
    // The colour table opens with an empty entry, number 0, the default colour. The note's colour,
    // the gold and the link are therefore numbers 1, 2 and 3, as the text uses them.
    return "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\ftech Symbol;}}{\\colortbl;" + colour(kNoteColour)
        + colour(kNoteGold) + colour(kNoteLink) + "}\\f0\\fs32\\cf1 The finale in {\\b bold}, in {\\cf2 gold}, with a "
        + "{\\field{\\*\\fldinst HYPERLINK \"https://example.org/\"}{\\fldrslt\\cf3 link}}.\\par"
        + "\\pard\\fi-360\\li360{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}{\\pntext\\'b7\\tab}and a line with a bullet}";
}

// Replaces an existing file but does not create the folder. The flush brings out write errors that
// buffering would hide until the stream closes; a failed opening also ends in false.
bool Save(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

} // namespace

// What a sprite shows must be the name of a picture from Pictures or of a tree defined in
// FrameCtrls. Page calls this twice, to define the sprites and to show them.
std::vector<PageObject> PageObjects(const std::string& page, int width, int height)
{
    const int cx = width / 2, cy = height / 2;
    // Bubbles are given position 0, 0 because their trees begin with a jump to their own column.
    if (page == "Welcome")
        return {{"Sky", "sky_welcome", cx, cy, 0}, {"Bubbles0", "Bubble0", 0, 0, 2}, {"Bubbles2", "Bubble2", 0, 0, 2},
            {"Bubbles4", "Bubble4", 0, 0, 2}, {"Spinner", "Spinner", cx, cy + 40, 5},
            {"Tourist", "Tour", width / 8, height / 5, 10}};
    if (page == "Garden")
        return {{"Sky", "sky_garden", cx, cy, 0}, {"Bubbles0", "Bubble0", 0, 0, 2}, {"Bubbles1", "Bubble1", 0, 0, 2},
            {"Bubbles2", "Bubble2", 0, 0, 2}, {"Bubbles3", "Bubble3", 0, 0, 2}, {"Bubbles4", "Bubble4", 0, 0, 2},
            {"Leader", "Parade", width / 8, cy, 10, 800}, {"Tourist", "Tour", width / 8, height / 5, 12},
            {"Hum", "Hum", width - 40, cy + 100, 4}};
    // The delays of 1200 and 2400 ms bring both stars out within the 3500 ms the page lasts when
    // left alone.
    if (page == "Finale")
        return {{"Sky", "sky_finale", cx, cy, 0}, {"Bubbles1", "Bubble1", 0, 0, 2}, {"Bubbles3", "Bubble3", 0, 0, 2},
            {"StarLeft", "Twinkle", cx - 150, cy + 60, 4, 1200}, {"StarRight", "Twinkle", cx + 150, cy + 60, 4, 2400},
            {"Spinner", "Spinner", cx, cy + 40, 5}};
    if (page == kPanel)
        return {{"PanelBack", "panel_back", kPanelWidth / 2, kPanelHeight / 2, 0}};
    if (page == "Farewell")
        return {{"Sky", "sky_farewell", cx, cy, 0}, {"Bubbles0", "Bubble0", 0, 0, 2}, {"Bubbles2", "Bubble2", 0, 0, 2},
            {"Bubbles4", "Bubble4", 0, 0, 2}, {"StarLeft", "Twinkle", cx - 200, cy, 4},
            {"StarRight", "Twinkle", cx + 200, cy, 4, 600}, {"Spinner", "Spinner", cx, cy, 5}};
    // An unknown page name gives no sprites and no error.
    return {};
}

namespace {

// The marks may be null. The result is false as soon as one file cannot be saved.
bool WriteSample(const std::string& folder, int width, int height, std::vector<ArchiveWriter::Mark>* marks,
    const char* firstPage = kPages[0])
{
    // Painted once and used three times: for the frame records, for the node trees and for the
    // sprite data. The list must not change in between, or frames and data would no longer match.
    std::vector<Image> images = Pictures(width, height);
    std::vector<SampleFont> fonts;
    for (const FontLook& look : kFonts)
        fonts.emplace_back(look);

    ProjectSpec spec;
    spec.name = "Sample";
    spec.marks = marks;
    spec.firstPage = firstPage;
    spec.libraryNames = {kPageLibrary};
    // Welcome's bubble: the speech picture with two centred lines in the body font. The bubbles
    // come first in the archive, so the font and its glyphs are written in the first line, and the
    // pages' texts, the sprite set and the font list refer back to them.
    spec.bubbles = {BubbleSpec{"Speech", "speech", "", 0, {{0, kBubbleLineY[0], 1, 0}, {0, kBubbleLineY[1], 1, 0}}}};
    spec.bubbleFont = nullptr;
    spec.bubbleLineFont = [&](ArchiveWriter& w) { fonts[kBodyFont].Write(w); };
    spec.locStrings.clear();
    spec.textFields.clear();
    spec.fonts.clear();
    std::vector<ArchiveWriter::Ref> pageFonts;
    // Still empty here. The pages callback fills it after the last page, once the texts have
    // written their fonts.
    spec.pageFonts = &pageFonts;
    const int right = width - 110, bottom = 40;
    spec.pages = [&](ArchiveWriter& w, ArchiveWriter::Ref project) {
        // The closure copies only the two pointers, so both arguments must outlive it; string
        // literals do.
        auto go = [](const char* className, const char* page) {
            return [=](ArchiveWriter& aw) { WriteDynaJump(aw, className, page); };
        };
        auto back = [](ArchiveWriter& aw) { WriteDynaReturn(aw); };
        // The closure owns the number's text, so the pointer it passes on is valid whenever the
        // command is written.
        auto finish = [](int value) {
            return [text = std::to_string(value)](ArchiveWriter& aw) { WriteDynaCall(aw, "Finish", text.c_str()); };
        };
        DynaPageSpec welcome = Page("Welcome", project, width, height,
            {Button(0, right, bottom, "Next", go("DynaGoto", "Garden"))}, fonts, [&](ArchiveWriter& aw) {
                WriteDynaCall(aw, "OpenPanel", kPanel);
                // One entry for each of the two lines the bubble was given in the spec.
                WriteDynaBubbleCom(aw, kBubble, {{kBubbleLines[0], 0, 0}, {kBubbleLines[1], 0, 0}});
                Say(aw, "Title", "Welcome");
                Say(aw, kCaption, "Sprites spin, roll and rise along their paths");
                WriteDynaWait(aw, kPageMillis / 2);
                Say(aw, kCaption, "Next comes the garden");
                // The remainder rather than a second half, so the two waits add up to kPageMillis
                // even when it is odd: 3501 would give 1750 and 1751.
                WriteDynaWait(aw, kPageMillis - kPageMillis / 2);
                // The helper returns a writer, which is called at once. The page thus moves on to
                // the same place as its Next button.
                go("DynaGoto", "Garden")(aw);
            });
        welcome.className = kWelcomeClass;
        welcome.bubbles = [](ArchiveWriter& aw) {
            WriteDynaBubble(aw, DynaBubbleSpec{7, kBubble, "Speech", nullptr, false, kBubbleX, kBubbleY, 30});
        };
        WriteDynaPage(w, welcome);
        // The panel that Welcome opens: its button writes on the panel's title line.
        WriteDynaPage(w, Page(kPanel, project, kPanelWidth, kPanelHeight,
            {Button(2, kPingX, kPingY, "Ping", [](ArchiveWriter& aw) { Say(aw, "Title", "Pressed"); })}, fonts,
            [](ArchiveWriter& aw) { Say(aw, "Title", "Panel"); }));
        WriteDynaPage(w, Page("Garden", project, width, height,
            {Button(1, 110, bottom, "Back", go("DynaGoto", "Welcome")),
                Button(2, width / 2, bottom, "Finale", go("DynaGosub", "Finale")),
                Button(0, right, bottom, "Next", go("DynaGoto", "Farewell"))},
            fonts, [&](ArchiveWriter& aw) {
                Say(aw, "Title", "Garden");
                Say(aw, kCaption, "Stars follow their leader");
                WriteDynaWait(aw, kPageMillis);
                go("DynaGosub", "Finale")(aw);
                // Runs at once, and shows when Finale returns.
                Say(aw, kCaption, "Back from the finale");
                // The wait also counts the time Finale runs: of 6500 ms, Finale left alone uses
                // 3500 and Garden keeps 3000. If Done ends Finale after 1000 ms, Garden stays for
                // 5500.
                WriteDynaWait(aw, kPageMillis + kBackMillis);
                go("DynaGoto", "Farewell")(aw);
            }));
        DynaPageSpec finale = Page("Finale", project, width, height, {Button(3, width / 2, bottom, "Done", back)}, fonts,
            [&](ArchiveWriter& aw) {
                Say(aw, "Title", "Finale");
                Say(aw, kCaption, "Two stars come out, then back to the garden");
                // Fills the formatted text defined below under the same name; the two must agree.
                WriteDynaTextCom(aw, kNote, NoteText().c_str());
                WriteDynaWait(aw, kPageMillis);
                WriteDynaReturn(aw);
            });
        finale.formattedTexts = [](ArchiveWriter& aw) {
            DynaFormattedTextSpec note;
            note.name = kNote;
            note.fontName = "Arial";
            note.x = kNoteX;
            note.y = kNoteY;
            note.maxwidth = kNoteWidth;
            // In front of the title and caption at 20, behind the buttons at 50.
            note.zOrder = 30;
            note.rtf = 1;
            WriteDynaFormattedText(aw, note);
        };
        WriteDynaPage(w, finale);
        DynaPageSpec farewell = Page("Farewell", project, width, height,
            {Button(3, right, bottom, "Done", finish(kDoneResult))}, fonts, [&](ArchiveWriter& aw) {
                Say(aw, "Title", "Thank you");
                // Held in a variable so that the text outlives the pointer handed to Say.
                std::string values = "Left alone, this page returns " + std::to_string(kLeftAloneResult) + "; Done returns "
                    + std::to_string(kDoneResult);
                Say(aw, kCaption, values.c_str());
            });
        // The page's time counts from its first frame with the photograph in place: the wait
        // runs after the page has drawn itself and made its photograph ready, however long that
        // took.
        farewell.postInitSeq = [&](ArchiveWriter& aw) {
            // Left alone, the page ends with result 1, while its Done button ends it with 2, so
            // the host can tell the two apart.
            WriteDynaSeq(aw, [&] {
                WriteDynaWait(aw, kFarewellMillis);
                finish(kLeftAloneResult)(aw);
            });
        };
        farewell.className = kFarewellClass;
        WriteDynaPage(w, farewell);
        // The project's font list refers back to the fonts the texts wrote.
        for (const SampleFont& font : fonts)
            if (font.IsWritten())
                pageFonts.push_back(font.GetRef());
    };
    // Needs the pages written first: the glyph references exist only once texts have used the
    // fonts. Pictures go before glyphs, the order the sprite data repeats below.
    spec.spriteSets = [&](ArchiveWriter& w) {
        BaseObjectRecord set;
        set.name = kSpriteSet;
        set.dataName = "sample";
        for (const Image& image : images)
            set.pictures.push_back(FrameOf(image));
        for (const SampleFont& font : fonts)
            set.pictureRefs.insert(set.pictureRefs.end(), font.GetGlyphRefs().begin(), font.GetGlyphRefs().end());
        set.frameCtrls = [&](ArchiveWriter& aw, const std::vector<ArchiveWriter::Ref>& written) {
            FrameCtrls(aw, written, images, width, height);
        };
        WriteBaseObject(w, set);
    };
    // The callbacks above hold references to locals of this function, so the archive must be built
    // before it returns.
    std::vector<uint8_t> archive = WriteProjectArchive(spec);

    // The sprite data in the order of the set's frames: the pictures, then the glyphs the texts
    // wrote.
    uint32_t storeBytes = 0;
    std::vector<ScreenDataFiles::KwcRecord> records;
    for (const Image& image : images)
        records.push_back(KwcOf(image, storeBytes));
    // Counts the references written, not the glyphs available, and pairs them by index. A font
    // without references adds no records.
    for (const SampleFont& font : fonts)
        for (size_t i = 0; i < font.GetGlyphRefs().size(); ++i)
            records.push_back(KwcOf(font.GetGlyphs()[i], storeBytes));
    // Stops at the first failure and leaves the files already saved. The archive goes last, so it
    // is written only after the files that belong with it.
    return Save(folder + "/" + kSpriteData, ScreenDataFiles::Kwc(storeBytes, records))
        && Save(folder + "/" + kFormatWave, FormatWave()) && Save(folder + "/" + kSoundCollection, SoundCollection())
        && Save(folder + "/" + kPhotograph, ImageFiles::Bmp24(Photograph(kPhotographWidth, kPhotographHeight)))
        && Save(folder + "/" + kArchiveName, archive);
}

} // namespace

bool WriteSampleProject(const std::string& folder, int width, int height, const char* firstPage)
{
    return WriteSample(folder, width, height, nullptr, firstPage);
}

// Always uses 640 x 480 and starts at the first page; the marks go to the archive writer through
// the spec.
bool WriteSampleProject(const std::string& folder, std::vector<ArchiveWriter::Mark>& marks)
{
    return WriteSample(folder, 640, 480, &marks);
}

} // namespace Sample
