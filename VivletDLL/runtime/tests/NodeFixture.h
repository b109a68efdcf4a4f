// Sprites animated by node trees read from project archives: one sprite set whose frames are the
// pictures "a" to "d" and the mask-only "m", and whose frame controls a test defines with a
// NodeWriter. Ticks run the screen's update at fixed clock times.
#pragma once

#include "NodeRecords.h"
#include "ProjectFixture.h"
#include "SpriteSetRecords.h"
#include "TestPage.h"

#include "runtime/ActiveObject.h"
#include "runtime/AnimTime.h"
#include "runtime/BaseObject.h"
#include "runtime/FrameCtrl.h"
#include "runtime/LiveScreen16M.h"
#include "runtime/Node.h"
#include "runtime/NodeSequence.h"

#include "imaging/Picture.h"

#include <functional>
#include <memory>
#include <string>

class NodeFixture : public ProjectFixture {
public:
    using Pics = std::vector<ArchiveWriter::Ref>;
    using Define = std::function<void(NodeWriter&, const Pics&)>;

protected:
    enum { A, B, C, D, M };
    static constexpr int W = 64, H = 48;

    void TearDown() override
    {
        screen.reset();
        ActiveObject::FlushDeferredDeletes();
        animSetTime(0);
        ProjectFixture::TearDown();
    }

    // The sprite set's frames as written, for Pic().
    static std::vector<ObjectPictureRecord> Frames()
    {
        std::vector<ObjectPictureRecord> frames;
        for (const char* name : { "a", "b", "c", "d", "m" }) {
            ObjectPictureRecord frame;
            frame.name = name;
            frame.width = frame.height = 8;
            frame.hotX = frame.hotY = 4;
            frame.flags = name[0] == 'm' ? 1 : 6;
            frames.push_back(frame);
        }
        return frames;
    }

    std::vector<BYTE> Archive(const Define& define)
    {
        ProjectSpec spec;
        spec.spriteSets = [&](ArchiveWriter& w) {
            BaseObjectRecord set;
            set.name = "Set";
            set.dataName = "set";
            set.pictures = Frames();
            set.frameCtrls = [&](ArchiveWriter& aw, const Pics& pics) {
                NodeWriter nodes(aw);
                define(nodes, pics);
                nodes.AllFrameCtrls();
            };
            set.paths = paths;
            WriteBaseObject(w, set);
        };
        return WriteProjectArchive(spec);
    }

    // Loads the trees and makes the screen.
    void LoadTrees(const Define& define)
    {
        project = Load(Write(Archive(define)));
        ASSERT_NE(project, nullptr);
        set = static_cast<BaseObject*>(project->GetBaseObjectList().GetHead());
        screen = std::make_unique<LiveScreen16M>(project, W, H, &page);
        screen->Activate(nullptr, "", nullptr);
    }

    FrameCtrl* Frames(const char* name) { return static_cast<FrameCtrl*>(set->Frames(name)); }

    // A sprite running the frame control, its sequence made at start.
    ActiveObject* Sprite(const char* frameCtrl, unsigned long start = 1000, short z = 1)
    {
        auto* object = new ActiveObject(screen.get(), z);
        object->SetSequence(new NodeSequence(start, Frames(frameCtrl), object));
        return object;
    }

    static NodeSequence* SequenceOf(ActiveObject* object) { return static_cast<NodeSequence*>(object->GetSequence()); }

    void Tick(unsigned long time)
    {
        animSetTime(time);
        UpdateRectList list;
        screen->UpdateObjects(&list, screen->GetPicture(), time);
        CRectWithZOrder::KillAll(&list);
    }

    // What the sprite shows after the last tick: the frame's name, "-" for nothing, "end" once
    // the sprite has ended.
    static std::string Shown(ActiveObject* object)
    {
        if (object->GetKillState() == ActiveObject::kKilled)
            return "end";
        Picture* p = object->GetNewPic();
        return p ? p->GetName() : "-";
    }

    static NodeRecord Pic(const Pics& pics, int frame, int ms) { return PicNodeRecord(pics[frame], ConstValue(ms)); }

    // Writes the sprite set's paths.
    std::function<void(ArchiveWriter&)> paths;
    TestPage page;
    Project* project = nullptr;
    BaseObject* set = nullptr;
    std::unique_ptr<LiveScreen16M> screen;
};
