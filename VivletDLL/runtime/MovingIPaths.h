// The interpolation paths that move by speed and direction: straight toward each destination,
// wandering with random turns, or falling under gravity.
#pragma once

#include "core/ArchivedClass.h"
#include "runtime/IPath.h"

// Steers straight at each destination in turn, accelerating as its record says.
class LinearIPath : public IPath {
    DECLARE_ARCHIVED(LinearIPath)
public:
    void Init(ActIPath* path, ActiveObject* object) override;
    CPoint32 PositionAt(ActIPath& path, unsigned long time) override;

    void Serialize(CArchive& ar) override;

    static short s_schema;

private:
    void SteerToDestination(ActIPath& path, uint32_t t);
};

// Turns one step now and then at random and keeps within its turn limits of the destination.
class RandIPath : public IPath {
    DECLARE_ARCHIVED(RandIPath)
public:
    CPoint32 PositionAt(ActIPath& path, unsigned long time) override;

    void Serialize(CArchive& ar) override;

    static short s_schema;

private:
    void RandomSteering(ActIPath& path, uint32_t t);
};

// Moves on and is pulled down, up to the maximum speed.
class GravIPath : public IPath {
    DECLARE_ARCHIVED(GravIPath)
public:
    CPoint32 PositionAt(ActIPath& path, unsigned long time) override;

    void Serialize(CArchive& ar) override;

    static short s_schema;

private:
    void Gravity(ActIPath& path, uint32_t t);
};
