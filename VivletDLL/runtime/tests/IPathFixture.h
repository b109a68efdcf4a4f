// Interpolation paths read from archives written in the test, run for sprites on a screen of a
// test page at times the test chooses.
#pragma once

#include "PathRecords.h"
#include "core/ArchiveOwnership.h"
#include "TestPage.h"

#include "core/SchemaVersionRegistry.h"
#include "core/StringPool.h"
#include "runtime/ActIPath.h"
#include "runtime/ActiveObject.h"
#include "runtime/AnimTime.h"
#include "runtime/IPath.h"
#include "runtime/LiveScreen16M.h"
#include "runtime/Project.h"
#include "runtime/SimplePaths.h"

#include "mfc/CMemFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class IPathTest : public testing::Test {
public:
    static constexpr unsigned long kStart = 10000;

    static ActIPath& Running(ActiveObject* object) { return *static_cast<ActIPath*>(object->GetPath()); }
    // The object's position after its cycle at start + dt.
    static CPoint32 CycleAt(ActiveObject* object, unsigned long dt)
    {
        object->Cycle(kStart + dt);
        return object->GetNewPosition();
    }

protected:
    void SetUp() override
    {
        project = std::make_unique<Project>();
        Project::SetCurrentProject(project.get());
        animSetTime(kStart);
    }
    void TearDown() override
    {
        animSetTime(0);
        for (ActiveObject* object : objects)
            delete object;
        ActiveObject::FlushDeferredDeletes();
        paths.clear();
        project->SetStringPool(nullptr);
        pools.clear();
        DObject::UseMemoryPool(nullptr);
        project.reset();
    }

    // Every archive starts its schema words and its string pool afresh; the pooled names stay
    // with the paths.
    void NewArchive()
    {
        SchemaVersionRegistry::ResetAll();
        pools.push_back(std::make_unique<StringPool>(0));
        project->SetStringPool(pools.back().get());
    }

    // Each path is an archive of its own.
    IPath* Read(const IPathSpec& spec)
    {
        ArchiveWriter w;
        WriteIPath(w, spec);
        return ReadBytes(w.Bytes());
    }
    IPath* ReadBytes(std::vector<BYTE> bytes)
    {
        NewArchive();
        CMemFile file(bytes.data(), UINT(bytes.size()));
        CArchive ar(&file, CArchive::load);
        CObject* object = ArchiveOwnership::ReadOwned(ar, RUNTIME_CLASS(IPath));
        paths.emplace_back(static_cast<IPath*>(object));
        return paths.back().get();
    }

    // A sprite standing at (x, y) that starts the path now.
    ActiveObject* Run(IPath* path, int x = 0, int y = 0)
    {
        ActiveObject* object = Sprite(x, y);
        object->SetIPath(path);
        return object;
    }
    ActiveObject* Sprite(int x, int y)
    {
        auto* object = new ActiveObject(&screen, 0);
        object->SetPath(new ImmediatePath(CPoint32{ x, y }));
        object->Cycle(kStart);
        objects.push_back(object);
        return object;
    }
    std::unique_ptr<Project> project;
    std::vector<std::unique_ptr<StringPool>> pools;
    TestPage page;
    LiveScreen16M screen{ nullptr, 64, 64, &page };
    std::vector<std::unique_ptr<IPath>> paths;
    std::vector<ActiveObject*> objects;
};

// Where a sprite is expected after its cycle at start + dt.
struct Tick {
    unsigned long dt;
    int x, y;
};

inline void ExpectTicks(ActiveObject* object, const std::vector<Tick>& ticks)
{
    for (const Tick& tick : ticks) {
        CPoint32 p = IPathTest::CycleAt(object, tick.dt);
        EXPECT_EQ(p.x, tick.x) << "at +" << tick.dt;
        EXPECT_EQ(p.y, tick.y) << "at +" << tick.dt;
    }
}
