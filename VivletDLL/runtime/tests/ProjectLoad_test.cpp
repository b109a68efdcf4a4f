/*
 * Builds project archives in code from a ProjectSpec, loads them through _AnimateLoad and checks
 * what the project answers and what is left after unloading. A project taken through Load is
 * unloaded at teardown, so a test that unloads one earlier also has to take it out of the loaded
 * list. Tests that call _AnimateLoad directly unload the project themselves, which lets them check
 * at once for leftover pool blocks and a leftover current project. Those checks look at state of
 * the whole process, so they only hold while no other project is loaded.
 */
#include "ProjectFixture.h"
#include "SpriteRecords.h"
#include "SpriteSetRecords.h"

#include "core/CObString.h"
#include "core/FilePath.h"
#include "core/LocString.h"
#include "core/MemoryPool.h"
#include "core/QXRegistry.h"
#include "imaging/Font.h"
#include "imaging/ObjectPicture.h"
#include "runtime/BaseObject.h"
#include "runtime/Bubble.h"
#include "runtime/ProjectLoadLock.h"
#include "text/TextField.h"

#include "win32/Input.h"
#include "win32/Window.h"

#include <filesystem>
#include <unistd.h>

namespace {

// Copies the strings out in list order, so a whole list can be compared in one check. The items
// must be CObString, as the cast is unchecked; an empty list has a null head position and gives an
// empty vector.
std::vector<std::string> Texts(CObList& list)
{
    std::vector<std::string> texts;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        texts.push_back(static_cast<const char*>(*static_cast<CObString*>(list.GetNext(pos))));
    return texts;
}

// Names both sample page libraries, SamplePages1.dll first, an order that the test of lookup
// precedence relies on. The dropped item gets the same text as the second library.
ProjectSpec WithLibraries(short version)
{
    ProjectSpec spec;
    spec.version = version;
    spec.dropped = "SamplePages2.dll";
    spec.libraryNames = {"SamplePages1.dll", "SamplePages2.dll"};
    return spec;
}

// Works in another folder for the length of a test.
class CurrentFolder {
public:
    // The member is initialised before the body runs, so the old folder is recorded before the
    // switch.
    explicit CurrentFolder(const std::string& folder) : m_old(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    // Being a destructor, this also restores the folder when a failed ASSERT returns early from
    // the test.
    ~CurrentFolder() { std::filesystem::current_path(m_old); }

private:
    std::filesystem::path m_old;
};

} // namespace

// Runs all five versions in one process, so each pass also depends on the pass before having
// cleaned up. The items are the same throughout; what differs is list B, which has content of its
// own only in version 20, and the object picture list, present only below 18.
TEST_F(ProjectFixture, EveryVersionReadsItsItemsAndUnloadsToNothing)
{
    for (short version = 16; version <= 20; ++version) {
        SCOPED_TRACE(version);
        // Bypasses Load because the project is unloaded at the end of this pass and teardown must
        // not unload it again. The last argument, colour mode 1, is what GetDefaultColorMode has
        // to return below.
        Project* p = _AnimateLoad(nullptr, Write(WriteProjectArchive(WithLibraries(version))).c_str(), 1);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Project::GetCurrentProject(), p);
        EXPECT_TRUE(p->IsCAS());
        EXPECT_STREQ(p->GetName(), "Sample");
        EXPECT_STREQ(p->GetFirstPageName(), "Start");
        EXPECT_EQ(p->GetDefaultColorMode(), 1);
        EXPECT_EQ(p->GetStringPool(), nullptr) << "the pool of the load is gone";
        EXPECT_EQ(Texts(p->GetStringListC()), std::vector<std::string>{"ListC"});
        EXPECT_EQ(Texts(p->GetLibraryNames()), (std::vector<std::string>{"SamplePages1.dll", "SamplePages2.dll"}));
        // Versions 16 to 19 answer with the same texts as the library names, here the two sample
        // libraries; version 20 answers with its single "ListB".
        EXPECT_EQ(Texts(p->GetLibraryListB()), version == 20 ? std::vector<std::string>{"ListB"}
                                                              : Texts(p->GetLibraryNames()));
        // Versions 16 and 17 give a list and 18 to 20 give null, so the head is only taken for the
        // older two. For the others oldFrame stays null, which is then also the picture expected
        // of the text field entry further down.
        ASSERT_EQ(p->GetObjectPictureList() != nullptr, version < 18);
        auto* oldFrame = version < 18 ? static_cast<ObjectPicture*>(p->GetObjectPictureList()->GetHead()) : nullptr;
        if (oldFrame) {
            EXPECT_STREQ(oldFrame->GetName(), "OldFrame");
        }

        TextField* field = p->SearchTextField("Price");
        ASSERT_NE(field, nullptr);
        // Text fields, sprite sets, fonts and bubbles are all looked up by exact case, and a miss
        // gives null instead of an exception.
        EXPECT_EQ(p->SearchTextField("price"), nullptr);
        EXPECT_EQ(field->GetFirstValue(), 4);
        EXPECT_EQ(field->GetSecondValue(), 5);
        ASSERT_EQ(field->GetEntries().GetCount(), 2);
        // Entries are found by value: 9 gives the first entry, 10 gives one that ends at 99, and 0
        // is in neither, so callers have to expect null.
        EXPECT_EQ(field->FindEntry(9), field->GetEntries().GetHead());
        EXPECT_EQ(field->FindEntry(10)->GetTo(), 99);
        EXPECT_EQ(field->FindEntry(0), nullptr);
        EXPECT_EQ(field->FindEntry(5)->GetPicture(), oldFrame) << "a back-reference into the frame list";

        BaseObject* sprites = p->GetBaseObject("Sprites");
        ASSERT_NE(sprites, nullptr);
        EXPECT_NE(sprites->Pic("Frame"), nullptr);
        EXPECT_EQ(p->GetBaseObject("sprites"), nullptr);
        EXPECT_EQ(p->Frames("Walk", nullptr), nullptr) << "no current page";

        ASSERT_EQ(p->GetFontList().GetCount(), 2);
        Font* body = p->SearchFont("Body");
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->GetAscent(), 9);
        EXPECT_NE(p->SearchFont("Title"), nullptr);
        EXPECT_EQ(p->SearchFont("body"), nullptr);
        EXPECT_EQ(p->GetCursor("Arrow"), nullptr);

        Bubble* bubble = p->SearchBubble("Hello");
        ASSERT_NE(bubble, nullptr);
        EXPECT_STREQ(bubble->GetSequenceName(), "in");
        EXPECT_STREQ(bubble->GetToDieSequenceName(), "out");
        EXPECT_EQ(bubble->GetTextDelay(), 250);
        ASSERT_EQ(bubble->GetLineList()->GetCount(), 2);
        // Compares pointers, not names: the line and the font list must share one Font object, or
        // unloading would have two copies to account for.
        EXPECT_EQ(static_cast<BubbleLine*>(bubble->GetLineList()->GetHead())->GetFont(), body)
            << "the font list refers back to the line's font";
        auto* line = static_cast<BubbleLine*>(bubble->GetLineList()->GetTail());
        EXPECT_EQ(line->GetXOffset(), 3);
        EXPECT_EQ(line->GetYOffset(), 4);
        EXPECT_EQ(line->GetAlign(), 2);
        EXPECT_EQ(line->GetMaxwidth(), 0);
        EXPECT_EQ(p->SearchBubble("hello"), nullptr);

        ASSERT_NE(p->GetLocString("Greeting"), nullptr);
        EXPECT_EQ(p->GetLocString("Greeting")->GetLanguageText(0), "Hello");
        EXPECT_EQ(p->GetLibraryList().GetCount(), 2);
        EXPECT_NE(p->GetPageConstructor("SamplePage"), nullptr);
        EXPECT_EQ(p->GetFirstFilePath(), "pictures\\");

        // The pointers fetched above belong to the project and must not be used past this point.
        // No block may remain in the process and no pool may stay current, or the next version
        // would start on top of the old state.
        _AnimateUnload(p);
        EXPECT_EQ(Project::GetCurrentProject(), nullptr);
        EXPECT_EQ(MemoryPool::GetProcessBlockCount(), 0);
        EXPECT_EQ(DObject::GetCurrentMemoryPool(), nullptr);
    }
    // Checked once after the loop, so a message box in any of the five passes fails the test.
    EXPECT_TRUE(boxes.empty());
}

// Looks up a page class with both sample libraries loaded, where the order in libraryNames decides
// which one answers. The value function "Answer" tells them apart: 41 means the class came from
// SamplePages1.dll.
TEST_F(ProjectFixture, TheLibraryNamedFirstAnswersAndExactNamesOnly)
{
    Project* p = Load(Write(WriteProjectArchive(WithLibraries(20))));
    ASSERT_NE(p, nullptr);
    const PageClass* cls = p->GetPageClass("SamplePage");
    ASSERT_NE(cls, nullptr);
    auto* answer = PageClass::FindInChain(cls, &PageClass::valueProcs, "Answer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->function(nullptr, ""), 41) << "the first library's class";
    EXPECT_EQ(p->GetPageClass("samplepage"), nullptr);
    // An empty or null name is a plain miss that returns null, so callers need no check of their
    // own before asking.
    EXPECT_EQ(p->GetPageConstructor(""), nullptr);
    EXPECT_EQ(p->GetPageConstructor(nullptr), nullptr);
}

// Puts two names that fail ahead of one that loads. "Missing" is tried and brings up a message
// box, while the name with a parent folder in it is refused without one.
TEST_F(ProjectFixture, LibrariesThatCannotLoadAreReportedAndSkipped)
{
    ProjectSpec spec;
    spec.libraryNames = {"Missing", "..\\SamplePages1.dll", "SamplePages1.dll"};
    Project* p = Load(Write(WriteProjectArchive(spec)));
    ASSERT_NE(p, nullptr);
    // The list counts all three names, including those that did not load, so its length does not
    // tell how many libraries can be used.
    EXPECT_EQ(p->GetLibraryList().GetCount(), 3);
    ASSERT_EQ(boxes.size(), 1u) << "a refused name is only logged";
    // With a start position of 0, rfind can only match at the beginning, so this compares the
    // prefix and leaves the rest of the message open.
    EXPECT_EQ(boxes[0].rfind("Unable to load Library Missing ", 0), 0u) << boxes[0];
    // A class is still found, which shows that the failures before it did not stop the third
    // library from loading.
    EXPECT_NE(p->GetPageConstructor("SampleBase"), nullptr);
}

// Follows a bare file name through the three places where it is looked for. "both.car" lies in two
// folders and must come from quick, "only.car" is found in data, and "none.car" gives null without
// a message box.
TEST_F(ProjectFixture, FindsTheArchiveAsNamedUnderQuickReadThenUnderData)
{
    // The home itself holds none of the three names, so the attempt with the name as given fails
    // and the search has to go on to the configured folders.
    CurrentFolder inHome(home);
    setenv("VIVLET_PROGRAM_DIR", "C:", 1);
    std::ofstream(home + "/Zelko.inf") << "[Viewer]\r\nCompany=Maker\r\nProduct=Viewer\r\nVersion=1\r\nShortId=VW\r\n";
    std::filesystem::create_directories(home + "/quick");
    std::filesystem::create_directories(home + "/data");
    {
        // The settings file lies in the home, as the program folder "C:" is not one.
        QXRegistry machine;
        ASSERT_EQ(machine.InitFromInfoFile("Viewer", nullptr), 0);
        ASSERT_EQ(machine.SetRegValue(HKEY_LOCAL_MACHINE, "IniFilePath", home.c_str(), false), 0);
    }
    // Set up only after IniFilePath has been stored above. The Locations values written through
    // this object are the ones the loads below pick up.
    QXRegistry settings;
    ASSERT_EQ(settings.InitFromInfoFile("Viewer", nullptr), 0);
    settings.SetString("Locations", "QuickRead", (home + "/quick").c_str());
    settings.SetString("Locations", "Data", (home + "/data").c_str());
    settings.SetString("Locations", "Sound", "\\snd");

    ProjectSpec quick, data;
    quick.name = "Quick";
    data.name = "Data";
    Write(WriteProjectArchive(quick), "quick/both.car");
    Write(WriteProjectArchive(data), "data/both.car");
    Write(WriteProjectArchive(data), "data/only.car");

    Project* p = _AnimateLoad("Viewer", "both.car", -1);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->GetName(), "Quick");
    std::vector<std::string> folders = Texts(*p->GetFilePath()->GetPathList());
    // The archive's own folder comes first, then the current folder, then the sound folder as
    // given and again with "C:" in front, and last the data folder. Each setting has gained a
    // closing backslash, "\snd" becoming "\snd\". The QuickRead folder serves to find the archive
    // but is not searched afterwards.
    std::vector<std::string> expected = {"pictures\\", std::string(home) + "\\", "\\snd\\", "C:\\snd\\",
        home + "/data\\"};
    EXPECT_EQ(folders, expected) << "no archive folder for a bare name";
    _AnimateUnload(p);

    p = _AnimateLoad("Viewer", "only.car", -1);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->GetName(), "Data");
    _AnimateUnload(p);
    EXPECT_EQ(_AnimateLoad("Viewer", "none.car", -1), nullptr);
    EXPECT_TRUE(boxes.empty());
    // Teardown clears only the plugin folder variable, so this one has to be cleared here to keep
    // it from reaching later tests.
    unsetenv("VIVLET_PROGRAM_DIR");
}

// Loads without a program name, so no settings apply and the default SOUND and DATA folders are
// used, each listed as a relative folder and again below the current one.
TEST_F(ProjectFixture, SearchPathsFollowTheCurrentSoundDataAndArchiveFolders)
{
    CurrentFolder inHome(home);
    Project* p = Load(Write(WriteProjectArchive(ProjectSpec{})));
    ASSERT_NE(p, nullptr);
    std::string current = home + "\\";
    // The last entry is the folder of the archive, added because it was loaded by full path. Here
    // it equals the current folder, which shows that a folder may be listed twice.
    std::vector<std::string> expected = {"pictures\\", current, "SOUND\\", current + "SOUND\\", "DATA\\",
        current + "DATA\\", home + "\\"};
    EXPECT_EQ(Texts(*p->GetFilePath()->GetPathList()), expected);
}

// Holds the load lock from outside, so that the load has to give up at once with null and one
// message box instead of waiting.
TEST_F(ProjectFixture, OneLoadAtATime)
{
    std::string path = Write(WriteProjectArchive(ProjectSpec{}));
    ASSERT_TRUE(ProjectLoadLock::Take());
    EXPECT_EQ(Load(path), nullptr);
    EXPECT_EQ(boxes, std::vector<std::string>{"AnimateLoad() - LockProject failed"});
    // The refused load must not have released a lock it never took; the release here is what lets
    // the same file load on the second try.
    ProjectLoadLock::Release();
    EXPECT_NE(Load(path), nullptr);
}

namespace {

// A font whose glyph 'A' is a frame of its own, met nowhere else; with bad, the glyph 'B' is a
// reference to nothing.
void GlyphOfItsOwn(ArchiveWriter& w, int slot, bool bad)
{
    // Called once for each glyph slot, and each call writes something, a null where there is no
    // glyph, so that the reader stays in step. The frame is written out in place at 'A', which
    // makes the font the only way to reach it.
    if (slot == 'A') {
        ObjectPictureRecord frame;
        frame.name = "FontOnly";
        WriteObjectPicture(w, frame);
    } else if (slot == 'B' && bad) {
        w.Word(0x7FFF);
    } else {
        w.Null();
    }
}

// Fixes the bad flag, as the glyph callback takes only the writer and the slot. 'A' is read whole
// before 'B' fails, so the load already has a frame to give back when it raises.
void OwnGlyphThenBad(ArchiveWriter& w, int slot)
{
    GlyphOfItsOwn(w, slot, true);
}

} // namespace

// No picture list or sprite set refers to the frame of glyph 'A', so only the release of the font
// can free it. A block count of 0 after unloading proves that it did.
TEST_F(ProjectFixture, GlyphsOnlyAFontNamesGoWithTheProject)
{
    ProjectSpec spec;
    spec.fontGlyph = [](ArchiveWriter& w, int slot) { GlyphOfItsOwn(w, slot, false); };
    Project* p = _AnimateLoad(nullptr, Write(WriteProjectArchive(spec)).c_str(), 1);
    ASSERT_NE(p, nullptr);
    _AnimateUnload(p);
    EXPECT_EQ(MemoryPool::GetProcessBlockCount(), 0);
}

// Loads one damaged archive after another in the same process and checks after each that the
// exception is the right one and nothing is left. A failure that kept the load lock or a pool
// would also upset the cases after it, and the good archive loaded at the end.
TEST_F(ProjectFixture, MalformedArchivesLeaveNoProjectBehind)
{
    auto with = [](auto change) {
        ProjectSpec spec;
        change(spec);
        return WriteProjectArchive(spec);
    };
    // Works on a copy, so the good archive can be reused. The drop must not exceed the size, as
    // the unsigned subtraction would wrap round to a huge length.
    auto cut = [](std::vector<BYTE> bytes, size_t drop) {
        bytes.resize(bytes.size() - drop);
        return bytes;
    };
    // Uses at, so an offset past the end throws instead of writing outside the buffer.
    auto patched = [](std::vector<BYTE> bytes, size_t at, BYTE value) {
        bytes.at(at) = value;
        return bytes;
    };
    const std::vector<BYTE> good = WriteProjectArchive(ProjectSpec{});
    const std::vector<BYTE> old = with([](ProjectSpec& s) { s.version = 17; });
    // The project's schema word sits after the tag, the schema number and the class name.
    const size_t schemaAt = 2 + 2 + 2 + 7;
    // An unknown version or schema number raises CNotSupportedException, the other damage
    // CArchiveException. Three words come first, so byte 6 is the first letter of the class name,
    // and 6 + 7 = 13 is the low byte of the schema word. A cut of good.size() - 60 keeps just the
    // first 60 bytes.
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        const char* exception;
    } cases[] = {
        {"version 15", with([](ProjectSpec& s) { s.version = 15; }), "CNotSupportedException"},
        {"version 21", with([](ProjectSpec& s) { s.version = 21; }), "CNotSupportedException"},
        {"no string pool", with([](ProjectSpec& s) { s.cas = 0; }), "CArchiveException"},
        {"bubble schema 4", with([](ProjectSpec& s) { s.bubbles[0].version = 4; }), "CNotSupportedException"},
        {"cut in the last item", cut(good, 1), "CArchiveException"},
        {"cut in a bubble line", cut(good, good.size() - 60), "CArchiveException"},
        {"root of another class", patched(good, 6, 'X'), "CArchiveException"},
        {"schema word 0", patched(good, schemaAt, 0), "CNotSupportedException"},
        {"text field schema 4", with([](ProjectSpec& s) { s.textFields[0].version = 4; }), "CNotSupportedException"},
        {"version 17 cut in the middle", cut(old, old.size() / 2), "CArchiveException"},
        {"a library name listed twice",
            with([](ProjectSpec& s) { s.libraryNames = {"Dropped", "Dropped"}; }), "CArchiveException"},
        // Search folders own their names: one that another list owns, or that the list holds twice,
        // would be deleted twice.
        {"a search folder back to a library name",
            with([](ProjectSpec& s) {
                s.libraryNames = {"Dropped"};
                // The equal text makes this folder a reference to the library name's object
                // instead of a string of its own.
                s.folders = {"pictures\\", "Dropped"};
            }),
            "CArchiveException"},
        {"a search folder listed twice", with([](ProjectSpec& s) { s.folders = {"Dropped", "Dropped"}; }),
            "CArchiveException"},
        {"a font's bad glyph after one of its own", with([](ProjectSpec& s) { s.fontGlyph = OwnGlyphThenBad; }),
            "CArchiveException"},
    };
    // The counter runs on for the whole process, so later values are compared with this starting
    // value and not with 0.
    const int refused = MemoryPool::GetRefusedReleases();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A load that raises nothing gives an empty name, which matches no case, so an archive
        // accepted by mistake fails here.
        EXPECT_EQ(LoadFailure(c.bytes), c.exception);
        EXPECT_EQ(Project::GetCurrentProject(), nullptr);
        EXPECT_EQ(MemoryPool::GetProcessBlockCount(), 0);
        EXPECT_EQ(DObject::GetCurrentMemoryPool(), nullptr);
        EXPECT_EQ(MemoryPool::GetRefusedReleases(), refused) << "an object released twice";
    }
    Project* p = Load(Write(good));
    ASSERT_NE(p, nullptr) << "a load after failed ones";
    // A folder that only the dropped item names is the search path's own, released once.
    _AnimateUnload(p);
    // The project has just been unloaded by hand; left in the list, it would be unloaded a second
    // time at teardown.
    loaded.clear();
    p = Load(Write(with([](ProjectSpec& s) { s.folders = {"pictures\\", "Dropped"}; })));
    ASSERT_NE(p, nullptr);
    const std::vector<std::string> folders = Texts(*p->GetFilePath()->GetPathList());
    // Guards the index below. The archive's folders are kept as written, so "Dropped" has no
    // closing backslash.
    ASSERT_GE(folders.size(), 2u);
    EXPECT_EQ(folders[1], "Dropped") << "the archive's folders come first";
    _AnimateUnload(p);
    loaded.clear();
    EXPECT_EQ(MemoryPool::GetProcessBlockCount(), 0);
    EXPECT_EQ(MemoryPool::GetRefusedReleases(), refused);
}

// Joins a slave to a master and checks that each answers for the other until the slave is
// unloaded. The slave's items have names the master lacks, so a hit in the master can only come
// from the slave.
TEST_F(ProjectFixture, PicturesStripsAndMastersAnswerForTheirSlaves)
{
    Project* master = Load(Write(WriteProjectArchive(ProjectSpec{}), "master.car"));
    ProjectSpec slaveSpec;
    slaveSpec.bubbles[0].name = "SlaveBubble";
    slaveSpec.fonts = {"SlaveFont"};
    slaveSpec.textFields[0].name = "SlaveField";
    slaveSpec.locStrings = {{"SlaveKey", "Slave text"}};
    slaveSpec.spriteSets = [](ArchiveWriter& w) {
        BaseObjectRecord set;
        set.name = "SlaveSprites";
        WriteBaseObject(w, set);
    };
    // Only the master goes through Load, since the slave is unloaded in the middle of the test.
    Project* slave = _AnimateLoad(nullptr, Write(WriteProjectArchive(slaveSpec), "slave.car").c_str(), -1);
    ASSERT_TRUE(master && slave);
    slave->Add2MasterProject(master);
    EXPECT_EQ(master->SearchBubble("SlaveBubble"), slave->SearchBubble("SlaveBubble"));
    // The slave's first bubble was renamed, so "Hello" has to be answered by the master: the
    // search works in both directions.
    EXPECT_NE(slave->SearchBubble("Hello"), nullptr);
    // The master's lists hold the slave's items beside its own until the slave goes.
    EXPECT_EQ(master->SearchFont("SlaveFont"), slave->SearchFont("SlaveFont"));
    EXPECT_NE(master->SearchFont("SlaveFont"), nullptr);
    EXPECT_NE(master->SearchFont("Title"), nullptr);
    EXPECT_EQ(master->SearchTextField("SlaveField"), slave->SearchTextField("SlaveField"));
    EXPECT_NE(master->GetLocString("SlaveKey"), nullptr);
    EXPECT_NE(master->GetBaseObject("SlaveSprites"), nullptr);
    EXPECT_EQ(slave->GetMaster(), master);
    // A folder added through the slave lands at the end of the master's search path and gains a
    // closing backslash.
    slave->AddFilePath("Extra");
    EXPECT_EQ(Texts(*master->GetFilePath()->GetPathList()).back(), "Extra\\");
    // The match ignores case, so "Extra\" comes off and "sub\x.bmp" remains. A path that starts
    // with none of the folders is returned unchanged.
    EXPECT_EQ(master->StripFilePath("EXTRA\\sub\\x.bmp"), "sub\\x.bmp");
    EXPECT_EQ(master->StripFilePath("elsewhere\\x.bmp"), "elsewhere\\x.bmp");
    // Unloading has to take the slave's items and its added folder out of the master's lists, or
    // those would keep pointers to deleted objects. The master's own items must survive it.
    _AnimateUnload(slave);
    EXPECT_EQ(master->SearchBubble("SlaveBubble"), nullptr);
    EXPECT_NE(Texts(*master->GetFilePath()->GetPathList()).back(), "Extra\\");
    EXPECT_EQ(master->SearchFont("SlaveFont"), nullptr);
    EXPECT_NE(master->SearchFont("Title"), nullptr);
    EXPECT_EQ(master->SearchTextField("SlaveField"), nullptr);
    EXPECT_EQ(master->GetLocString("SlaveKey"), nullptr);
    EXPECT_EQ(master->GetBaseObject("SlaveSprites"), nullptr);
    EXPECT_NE(master->GetBaseObject("Sprites"), nullptr);
}

// Of search folders that nest, the one listed last that matches is taken off, whatever the case.
TEST_F(ProjectFixture, StripFilePathTakesOffTheLastMatchingFolder)
{
    // The first two cases hold the same nested folders in opposite order: with "PICS\Sub\" last
    // only "x.bmp" remains, with "Pics\" last "sub\x.bmp" does, so position decides and not
    // length. The third shows that a folder must match at the start and that only one is taken
    // off. In the fourth, "Picture.bmp" does not begin with "Pics\".
    const struct {
        std::vector<const char*> folders;
        const char* path;
        const char* rest;
    } cases[] = {
        {{"Pics\\", "PICS\\Sub\\"}, "pics\\sub\\x.bmp", "x.bmp"},
        {{"PICS\\Sub\\", "Pics\\"}, "pics\\sub\\x.bmp", "sub\\x.bmp"},
        {{"Pics\\", "Other\\"}, "Other\\Pics\\x.bmp", "Pics\\x.bmp"},
        {{"Pics\\"}, "Picture.bmp", "Picture.bmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ProjectSpec spec;
        spec.folders = c.folders;
        Project* p = Load(Write(WriteProjectArchive(spec)));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::string(p->StripFilePath(c.path)), c.rest);
        // Each case needs a project with its own folders, so this one is unloaded and forgotten
        // before the next load.
        _AnimateUnload(p);
        loaded.clear();
    }
}

// The mouse position is read once per animation cycle, in the client area of the project's
// window, and kept until the next cycle.
TEST_F(ProjectFixture, TheMousePositionIsSampledOncePerCycle)
{
    Project* p = Load(Write(WriteProjectArchive(ProjectSpec{})));
    ASSERT_NE(p, nullptr);
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "MousePosTest";
    RegisterClass(&wc);
    // A popup without border or caption has its client area start at the window's corner, here
    // (100, 50). The cursor at (130, 70) is therefore at (30, 20) in the client area.
    HWND window = CreateWindowEx(0, "MousePosTest", "", WS_POPUP | WS_VISIBLE, 100, 50, 60, 40, nullptr, nullptr,
        nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    p->SetWindowHandle(window);
    SetCursorPos(130, 70);
    POINT point{-1, -1};
    p->GetMousePos(&point);
    EXPECT_EQ(point.x, 30);
    EXPECT_EQ(point.y, 20);
    // The new position would be (10, 10) in the client area, but it must not show until the sample
    // is invalidated.
    SetCursorPos(110, 60);
    p->GetMousePos(&point);
    EXPECT_EQ(point.x, 30) << "the same cycle keeps the sample";
    p->InvalidateMousePos();
    p->GetMousePos(&point);
    EXPECT_EQ(point.x, 10);
    EXPECT_EQ(point.y, 10);
    // Takes the handle away before the window goes, so the project does not hold a destroyed
    // window until teardown.
    p->SetWindowHandle(nullptr);
    DestroyWindow(window);
}
