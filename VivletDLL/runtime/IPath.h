// The interpolation path as the running path of a sprite sees it: a shared, read-only
// description whose every question is asked with the sprite's own running state. The archive
// record and the path kinds come with the animation classes.
#pragma once

#include "imaging/CPoint32.h"
#include "mfc/CObject.h"

class ActIPath;
class ActiveObject;

class IPath : public CObject {
public:
    // Fills the running state for the object (speed, position, direction, destinations).
    virtual void Init(ActIPath* path, ActiveObject* object) = 0;
    // Moves the running state on to the time (0: now) and returns its position.
    virtual CPoint32 PositionAt(ActIPath& path, unsigned long time) = 0;
    virtual int CurrentDirection(ActIPath& path, unsigned long time);
    // The path names a start position the object jumps to.
    virtual bool HasStartPosition() const = 0;
};
