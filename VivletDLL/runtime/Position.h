// Points and ranges of the descriptions: a Position is two Values with a mode per coordinate, a
// Pair two plain 16-bit numbers.
#pragma once

#include "core/ArchivedClass.h"
#include "core/DObject.h"
#include "imaging/CPoint32.h"

#include "mfc/CArchive.h"

#include <climits>
#include <cstdint>

class ActiveObject;
class Page;
class Value;

class Pair : public CObject, public DObject {
    DECLARE_ARCHIVED(Pair)
public:
    Pair() = default;
    Pair(short first, short second);

    short GetFirst() const { return m_first; }
    short GetSecond() const { return m_second; }

    void Serialize(CArchive& ar) override;

    static short s_schema;

private:
    int16_t m_first = 0;
    int16_t m_second = 0;
};

class Position : public CObject, public DObject {
    DECLARE_ARCHIVED(Position)
public:
    enum AbsRel { Absolute = 0, RelativeToObject = 1, RelativeToFather = 2, None = 3 };
    // The coordinate of mode None: paths take it as no target on that axis.
    static constexpr int kNone = INT_MAX;

    Position() = default;
    // Owns both values.
    Position(Value* x, Value* y, AbsRel xMode, AbsRel yMode);
    ~Position() override;

    // One coordinate for an object at own (on that axis) whose father object, if any, is at
    // *father; the values are evaluated for page.
    static int Coordinate(int mode, Value* value, Page* page, int own, const int* father);
    int GetX(Page* page, int own, const int* father) const;
    int GetY(Page* page, int own, const int* father) const;
    // The point for an active object, the values evaluated for its page: relative coordinates
    // count from the object's current position, or from its father object's.
    CPoint32 GetPoint(ActiveObject* object) const;
    // The object of the node sequence that started this object's sequence; null without one.
    static ActiveObject* GetFatherObject(ActiveObject* object);

    Value* GetXValue() const { return m_x; }
    Value* GetYValue() const { return m_y; }
    int GetXMode() const { return m_xMode; }
    int GetYMode() const { return m_yMode; }

    void Serialize(CArchive& ar) override;

    static short s_schema;

private:
    Value* m_x = nullptr;
    int32_t m_xMode = Absolute;
    Value* m_y = nullptr;
    int32_t m_yMode = Absolute;
};
