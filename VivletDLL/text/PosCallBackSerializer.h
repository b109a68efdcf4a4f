// The deferred page callback of a sprite's moves: the animation cycle only records the new
// position and marks the record pending; the page's tick calls its member function with the
// sprite and the latest position, once however often the sprite moved in between.
#pragma once

#include "runtime/ActiveObjectCallBackSerializer.h"

class PosCallBackSerializer : public ActiveObjectCallBackSerializer {
public:
    using Function = void (Page::*)(ActiveObject* object, int x, int y);

    // Becomes the object's one position-change callback.
    PosCallBackSerializer(Function function, ActiveObject* object, Page* page);
    // Gives up the position-change callback while the object lives and still holds it.
    ~PosCallBackSerializer() override;

    // Nothing once the object is gone.
    void Call() override;

    int GetX() const { return m_x; }
    int GetY() const { return m_y; }

private:
    static void PositionChanged(void* self, int x, int y);

    Function m_function;
    int m_x = 0;
    int m_y = 0;
};
