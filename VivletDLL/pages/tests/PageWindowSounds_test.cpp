// The sound server keeps what every current screen asks for: a window page over its mother and
// the mother's own screen each keep their sprites' bells, while the window page is open, after
// it closed (by its script or by its window going) and while the other screen changes.
#include "PageProject.h"

#include "NodeRecords.h"
#include "SpriteSetRecords.h"

#include "ManualAudio.h"
#include "WaveFiles.h"

#include "runtime/ActiveObject.h"
#include "runtime/AnimTime.h"
#include "runtime/BaseObject.h"
#include "runtime/FrameCtrl.h"
#include "runtime/LiveScreen.h"
#include "runtime/MemoryWave.h"
#include "runtime/NodeSequence.h"
#include "runtime/SoundServer.h"
#include "runtime/WaveCollection.h"

#include "win32/Window.h"

#include <functional>
#include <string>

namespace {

class PageWindowSounds : public PageProject {
protected:
    void SetUp() override
    {
        PageProject::SetUp();
        // The pages' ticks and the sprites run on the test's clock.
        animSetTime(now);
        InitSound(0);
        ASSERT_TRUE(WaveFiles::WriteFile(home + "/format.wav", WaveFiles::Wav(std::vector<int16_t>(8, 0))));
        ASSERT_EQ(PlayWave((home + "/format.wav").c_str()), 1);
        ASSERT_TRUE(WaveFiles::WriteFile(home + "/bells.kwc",
            WaveFiles::Collection({ { "Bell", std::vector<int16_t>(40, 700), 0, 50 },
                { "WinBell", std::vector<int16_t>(40, 900), 0, 50 } })));
        ASSERT_EQ(SetWaveCollection((home + "/bells.kwc").c_str(), nullptr), 1);
        probe = new MemoryWave;
        probe->samples.assign(4 + 20, 0);
        probe->header.dwBufferLength = probe->loadedCopy = probe->totalLength = 4;

        // The mother's sprite set rings "Bell" every 100 ms, the window page's "WinBell"; "Inner"
        // is a page inside the mother's window.
        ProjectSpec spec;
        spec.firstPage = "Mother";
        spec.spriteSets = [](ArchiveWriter& w) {
            for (auto [set, bell] : { std::pair { "MotherSet", "Bell" }, std::pair { "WinSet", "WinBell" } }) {
                BaseObjectRecord record;
                record.name = set;
                ObjectPictureRecord frame;
                frame.name = "a";
                frame.width = frame.height = 8;
                frame.flags = 6;
                record.pictures = { frame };
                record.frameCtrls = [bell = bell](ArchiveWriter& aw, const std::vector<ArchiveWriter::Ref>& pictures) {
                    NodeWriter nodes(aw);
                    nodes.Define("ring", FrameCtrlRecord { 6, 0,
                        { RepNodeRecord(CountCondition(ConstValue(100000)),
                            { SoundNodeRecord("SoundNode", bell), PicNodeRecord(pictures[0], ConstValue(100)) }) },
                        {} });
                    nodes.AllFrameCtrls();
                };
                WriteBaseObject(w, record);
            }
        };
        spec.pages = [](ArchiveWriter& w, ArchiveWriter::Ref project) {
            for (auto [name, set] : { std::pair { "Mother", "MotherSet" }, std::pair { "AboutPage", "WinSet" },
                     std::pair { "Inner", "" } }) {
                DynaPageSpec page = PlainPage(name, 64, 48);
                page.project = project;
                page.colorMode = 2;
                if (*set)
                    page.baseObjects = { set };
                WriteDynaPage(w, page);
            }
        };
        project = Load(Write(WriteProjectArchive(spec)));
        ASSERT_NE(project, nullptr);
        mother = MakeTopPage(project, "Mother");
        ASSERT_NE(mother, nullptr);
        ASSERT_NE(mother->GetScreen(), nullptr);
        motherBell = Sprite(mother, "MotherSet");
    }
    void TearDown() override
    {
        PageProject::TearDown();
        animSetTime(0);
        FreeMemoryWave(probe);
        CloseWaveCollection();
        ExitSound();
    }

    // A sprite on the page's screen that rings the set's bell.
    ActiveObject* Sprite(Page* page, const char* set)
    {
        BaseObject* object = project->GetBaseObject(set);
        EXPECT_NE(object, nullptr);
        auto* sprite = new ActiveObject(page->GetScreen(), 1);
        sprite->SetSequence(new NodeSequence(now, static_cast<FrameCtrl*>(object->Frames("ring")), sprite));
        return sprite;
    }

    // Whether the sprites of the page's screen rang during the next 200 ms: each play takes the
    // next voice handle, so a probe played before and after counts the voices started between.
    // No voice ends on the manual device: the voices of earlier counts go first, so that the 78
    // slots never fill.
    bool Rings(Page* page)
    {
        StopAllSounds();
        DWORD before = PlayMemoryWave(probe);
        LiveScreen* screen = page->GetScreen();
        for (unsigned long end = now + 200; now < end; now += 50) {
            animSetTime(now);
            UpdateRectList list;
            screen->UpdateObjects(&list, screen->GetPicture(), now);
            CRectWithZOrder::KillAll(&list);
        }
        DWORD after = PlayMemoryWave(probe);
        return before && after > before + 1;
    }

    Page* OpenWindowPage()
    {
        Page* about = mother->ChildPage("AboutPage", "", 0, 0, 0, nullptr, project, true);
        EXPECT_NE(about, nullptr);
        if (about)
            Sprite(about, "WinSet");
        return about;
    }

    ManualAudio device;
    MemoryWave* probe = nullptr;
    Project* project = nullptr;
    Page* mother = nullptr;
    ActiveObject* motherBell = nullptr;
    unsigned long now = 1000;
};

TEST_F(PageWindowSounds, EveryScreenKeepsItsBellsWhileAWindowPageOpensAndCloses)
{
    SoundServer* server = project->GetSoundServer();
    ASSERT_TRUE(Rings(mother)) << "before any window page";
    const struct {
        const char* name;
        std::function<void(Page*)> close;
    } closings[] = {
        { "closed by its script", [](Page* about) { about->Return(0); } },
        { "closed by destroying its window", [](Page* about) { DestroyWindow(about->GetPageWindow()); } },
    };
    for (const auto& closing : closings) {
        SCOPED_TRACE(closing.name);
        Page* about = OpenWindowPage();
        ASSERT_NE(about, nullptr);
        EXPECT_TRUE(Rings(mother)) << "the mother's bell while the window page is open";
        EXPECT_TRUE(Rings(about)) << "the window page's own bell";

        // The mother's screen changes: a page inside its window comes and goes.
        Page* inner = mother->ChildPage("Inner", "", 0, 0, 0, nullptr, project, true);
        ASSERT_NE(inner, nullptr);
        EXPECT_TRUE(Rings(about)) << "the window page's bell once the mother's screen took a page";
        inner->Abort(0);
        mother->ProcessNavigation();
        EXPECT_TRUE(Rings(about)) << "the window page's bell once the mother's screen lost it";
        EXPECT_TRUE(Rings(mother));

        closing.close(about);
        mother->ProcessNavigation();
        ASSERT_TRUE(mother->GetChildPages().empty());
        EXPECT_TRUE(Rings(mother)) << "the mother's bell after the window page";
        EXPECT_NE(server->GetWave("Bell"), nullptr);
        EXPECT_EQ(server->GetWave("WinBell"), nullptr) << "no screen asks for the window page's bell any more";
    }
}

} // namespace
