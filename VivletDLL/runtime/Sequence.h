// The picture source of an active object: once per tick the object asks it which picture to show
// for the time and the direction of movement.
#pragma once

#include "imaging/SpriteChanges.h"
#include "mfc/CObject.h"

#include <cstdint>

class ActiveObject;
class Picture;
class RunContext;

class Sequence : public CObject {
public:
    Sequence(unsigned long startTime, ActiveObject* object) : m_startTime(static_cast<uint32_t>(startTime)), m_object(object) {}

    virtual bool IsFixedSequence() { return false; }
    virtual Picture* GetPicture(unsigned long time, int direction) = 0;
    // Whether the picture is the same at every time and direction, with no side effect over time
    // (until changed through a call, which counts as a sprite change).
    virtual bool IsStill() const { return false; }
    // The loop-condition states of a node tree; null for the others.
    virtual RunContext* GetRunContext() { return nullptr; }
    // Releases a waiting condition.
    virtual void Continue() {}
    virtual void StopSounds() {}
    virtual Sequence* GetFatherSequence() { return nullptr; }
    virtual void Restart() {}

    ActiveObject* GetActiveObject() const { return m_object; }
    void SetActiveObject(ActiveObject* object) { m_object = object; }
    unsigned long GetStartTime() const { return m_startTime; }

protected:
    uint32_t m_startTime;
    ActiveObject* m_object;
};

// One picture, whatever the time and direction; the picture is not owned.
class FixedSequence : public Sequence {
public:
    FixedSequence(Picture* picture, ActiveObject* object) : Sequence(0, object), m_picture(picture) {}

    bool IsFixedSequence() override { return true; }
    Picture* GetPicture(unsigned long, int) override { return m_picture; }
    bool IsStill() const override { return true; }
    // The object shows the new picture from its next cycle on.
    void Reinit(Picture* picture)
    {
        m_picture = picture;
        SpriteChanges::Note();
    }

private:
    Picture* m_picture;
};

// No picture. One shared instance for the life of the library; nobody else deletes it.
class EmptySequence : public Sequence {
public:
    static EmptySequence* GetTheEmptySequence() { return &s_theEmptySequence; }
    Picture* GetPicture(unsigned long, int) override { return nullptr; }
    bool IsStill() const override { return true; }

private:
    EmptySequence() : Sequence(0, nullptr) {}
    static EmptySequence s_theEmptySequence;
};
