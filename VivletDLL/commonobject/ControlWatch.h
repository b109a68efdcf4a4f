// A watch on a control across a call into outside code (a listener it tells, a scroller it
// informs), which may delete the control. Stays() is false once the control was deleted, and
// also once its deletion began but waits for the end of a delivery that is inside it: what the
// control was doing ends either way, and the caller touches nothing of it afterwards.
#pragma once

#include "commonobject/CommonObjectBase.h"
#include "core/Lifeline.h"

class ControlWatch {
public:
    ControlWatch(const Lifeline& line, const CommonObjectBase* control) : m_watch(line), m_control(control) {}

    bool Stays() const { return m_watch.Alive() && !m_control->IsDeletionDeferred(); }

private:
    LifeWatch m_watch;
    const CommonObjectBase* m_control;
};
