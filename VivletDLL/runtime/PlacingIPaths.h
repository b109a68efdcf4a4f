// The interpolation paths that place the object rather than move it: at its start position
// beside its father object, or at the destination their cursor holds.
#pragma once

#include "core/ArchivedClass.h"
#include "runtime/IPath.h"

// Keeps a child sprite at its start position, which may follow the father object.
class ImmedIPath : public IPath {
    DECLARE_ARCHIVED(ImmedIPath)
public:
    CPoint32 PositionAt(ActIPath& path, unsigned long time) override;

    void Serialize(CArchive& ar) override;

    static short s_schema;
};

// The three place the object at the destination their cursor holds.
class JoystickIPath : public IPath {
    DECLARE_ARCHIVED(JoystickIPath)
public:
    CPoint32 PositionAt(ActIPath& path, unsigned long time) override;

    void Serialize(CArchive& ar) override;

    static short s_schema;
};

class KeyboardIPath : public IPath {
    DECLARE_ARCHIVED(KeyboardIPath)
public:
    CPoint32 PositionAt(ActIPath& path, unsigned long time) override;

    void Serialize(CArchive& ar) override;

    static short s_schema;
};

class SplineIPath : public IPath {
    DECLARE_ARCHIVED(SplineIPath)
public:
    CPoint32 PositionAt(ActIPath& path, unsigned long time) override;

    void Serialize(CArchive& ar) override;

    static short s_schema;
};
