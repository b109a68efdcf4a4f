// A picture source started by another sprite's sequence: its sprite's father object is that
// sequence's sprite.
#pragma once

#include "runtime/Sequence.h"

class ChildSequence : public Sequence {
public:
    ChildSequence(ActiveObject* object, Sequence* father) : Sequence(0, object), father_(father) {}
    Picture* GetPicture(unsigned long, int) override { return nullptr; }
    Sequence* GetFatherSequence() override { return father_; }

private:
    Sequence* father_;
};
