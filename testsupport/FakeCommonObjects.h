// Fakes for the tests of the common-object framework: an object that records what reaches it and
// answers as told, a leaf widget with plain geometry, and a page that can be made without a
// description.
#pragma once

#include "commonobject/CommonObject.h"
#include "commonobject/CommonObjectEventManager.h"
#include "pages/Page.h"

#include <cstdio>
#include <functional>
#include <set>
#include <vector>

struct SeenEvent {
    unsigned code;
    long sender;
    long receiver;
    LONG_PTR data;
    int length;
};

// Records every event its HandleEvent sees; answers true for the codes in `answers`, or as
// `handler` says when one is set.
class RecordingObject : public CommonObjectBase {
public:
    bool HandleEvent(COEvent* e) override
    {
        seen.push_back({e->code, e->sender, e->receiver, e->data, e->length});
        if (handler)
            return handler(e);
        return answers.count(e->code) > 0 || CommonObjectBase::HandleEvent(e);
    }
    bool OnIdle(unsigned long time) override
    {
        idleTimes.push_back(time);
        return true;
    }

    std::vector<SeenEvent> seen;
    std::vector<unsigned long> idleTimes;
    std::set<unsigned> answers;
    std::function<bool(COEvent*)> handler;
};

// A leaf widget with a position and a size; it takes a new size only when told it is not fixed.
class FakeWidget : public CommonObject {
public:
    FakeWidget(CommonObjectEventManager* manager, int x, int y, int width, int height)
        : CommonObject(manager), x(x), y(y), width(width), height(height)
    {
    }

    POINT GetPos() override { return POINT{x, y}; }
    void SetPos(int nx, int ny) override { x = nx, y = ny; }
    using CommonObject::SetPos;
    int GetWidth() override { return width; }
    int GetHeight() override { return height; }
    bool HasFixedWidth() override { return !resizable; }
    bool HasFixedHeight() override { return !resizable; }
    void SetWidth(int w) override
    {
        if (resizable)
            width = w;
    }
    void SetHeight(int h) override
    {
        if (resizable)
            height = h;
    }
    bool IsObjectType(int type) override { return (type == 0 && dead) || CommonObject::IsObjectType(type); }
    void SetTransformMatrix(TransformMatrix* m) override { matrix = m; }
    void SetClipRect(ActiveObject*) override { clipped = false; }
    void SetClipRect(CRect2*) override { clipped = true; }
    int AddZOrder(int delta) override { return z += delta; }
    void SetZOrder(int nz) override { z = nz; }
    int GetZOrder() override { return z; }
    void Arrange() override { ++arranged; }
    bool HandleEvent(COEvent* e) override
    {
        seen.push_back({e->code, e->sender, e->receiver, e->data, e->length});
        return CommonObject::HandleEvent(e);
    }
    char* DumpSequence(bool, char* buffer, int size) override
    {
        if (!dumpText || !buffer || size < 1)
            return nullptr;
        snprintf(buffer, static_cast<size_t>(size), "%s", dumpText);
        return buffer;
    }

    int x, y, width, height;
    bool resizable = false;
    bool dead = false;
    bool clipped = false;
    int z = 0;
    int arranged = 0;
    TransformMatrix* matrix = nullptr;
    const char* dumpText = nullptr;
    std::vector<SeenEvent> seen;
};

class FakePage : public Page {
public:
    FakePage() = default;
};
