/*
 * Decides after each run of a loop's child whether the loop goes on. Start writes what a loop
 * needs into its ConditionState and Check reads or updates it there, so one control can serve
 * several running loops at once; Start must therefore come before the first Check. Counts and
 * durations are Value objects, evaluated once in Start, so a later change of the value does not
 * affect a loop already running. The mouse control keeps no state and asks the page anew at each
 * Check.
 */
#include "runtime/ConditionControl.h"

#include "runtime/ActiveObject.h"
#include "runtime/LiveScreen.h"
#include "runtime/Node.h"
#include "runtime/NodeSequence.h"
#include "runtime/RunContext.h"
#include "runtime/Value.h"

#include "core/ArchiveOwnership.h"
#include "core/SchemaVersionRegistry.h"
#include "pages/Page.h"

// The base is abstract: an object of it in an archive is refused.
CObject* ConditionControl::CreateObject()
{
    // Nothing is returned here, so NodeFailure is relied on not to come back.
    NodeFailure("Object of pure virtual class ConditionControl in archive");
}

IMPLEMENT_RUNTIMECLASS(ConditionControl, CObject, 1, ConditionControl::CreateObject)

IMPLEMENT_ARCHIVED(CountConditionControl, ConditionControl, 1)
IMPLEMENT_ARCHIVED(TimerConditionControl, ConditionControl, 1)
IMPLEMENT_ARCHIVED(WaitConditionControl, ConditionControl, 1)
IMPLEMENT_ARCHIVED(MouseConditionControl, ConditionControl, 1)

short ConditionControl::s_schema = -1;
short CountConditionControl::s_schema = -1;
short TimerConditionControl::s_schema = -1;
short WaitConditionControl::s_schema = -1;
short MouseConditionControl::s_schema = -1;

namespace {
const SchemaVersionRegistry g_conditionSchema(&ConditionControl::s_schema);
const SchemaVersionRegistry g_countSchema(&CountConditionControl::s_schema);
const SchemaVersionRegistry g_timerSchema(&TimerConditionControl::s_schema);
const SchemaVersionRegistry g_waitSchema(&WaitConditionControl::s_schema);
const SchemaVersionRegistry g_mouseSchema(&MouseConditionControl::s_schema);

// A missing value counts as 0; without a sequence the value is evaluated with a null page.
int Evaluate(Value* value, NodeSequence* sequence)
{
    return value ? value->GetValue(sequence ? sequence->GetPage() : nullptr) : 0;
}
} // namespace

void ConditionControl::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
}

CountConditionControl::CountConditionControl(Value* count) : m_count(count)
{
}

CountConditionControl::~CountConditionControl()
{
    delete m_count;
}

void CountConditionControl::Start(NodeSequence* sequence, unsigned long, ConditionState* state)
{
    // Only the low 16 bits count: 65537 becomes 1, a single run.
    state->counter = static_cast<int16_t>(Evaluate(m_count, sequence));
}

int CountConditionControl::Check(NodeSequence*, unsigned long, ConditionState* state)
{
    int16_t before = state->counter;
    state->counter = static_cast<int16_t>(before - 1);
    // Compares the count before the decrement. A count of 3 answers 1, 1 and 0 on three checks, so
    // the child has run three times when the loop ends. From 0 the counter goes down through
    // -32768, wraps to 32767 and reaches 1 at the 65536th check.
    return before != 1;
}

void CountConditionControl::Serialize(CArchive& ar)
{
    ConditionControl::Serialize(ar);
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
    // The value read becomes this control's own, and its destructor deletes it.
    m_count = static_cast<Value*>(ArchiveOwnership::ReadOwned(ar, RUNTIME_CLASS(Value)));
}

TimerConditionControl::TimerConditionControl(Value* duration) : m_duration(duration)
{
}

TimerConditionControl::~TimerConditionControl()
{
    delete m_duration;
}

void TimerConditionControl::Start(NodeSequence* sequence, unsigned long time, ConditionState* state)
{
    auto duration = static_cast<int16_t>(Evaluate(m_duration, sequence));
    // The sign is extended before the unsigned addition, so a negative duration gives an earlier
    // deadline. A value of 40000 becomes -25536 as 16 bits, and from time 100000 the deadline is
    // 74464, already past at the first check.
    state->deadline = static_cast<uint32_t>(time + static_cast<uint32_t>(static_cast<int32_t>(duration)));
}

int TimerConditionControl::Check(NodeSequence*, unsigned long time, ConditionState* state)
{
    // The deadline itself still counts as inside: started at 1000 with 500, the loop goes on at
    // 1500 and ends at 1501.
    return state->deadline >= static_cast<uint32_t>(time);
}

void TimerConditionControl::Serialize(CArchive& ar)
{
    ConditionControl::Serialize(ar);
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
    m_duration = static_cast<Value*>(ArchiveOwnership::ReadOwned(ar, RUNTIME_CLASS(Value)));
}

void WaitConditionControl::Start(NodeSequence*, unsigned long, ConditionState* state)
{
    state->waiting = 1;
}

int WaitConditionControl::Check(NodeSequence*, unsigned long, ConditionState* state)
{
    // Checking does not clear the flag. The release comes from outside, for example from a
    // ContinueNode through the run context of the target sequence.
    return state->waiting;
}

void WaitConditionControl::Serialize(CArchive& ar)
{
    ConditionControl::Serialize(ar);
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
}

MouseConditionControl::MouseConditionControl(MouseConditions condition) : m_condition(condition)
{
}

int MouseConditionControl::Check(NodeSequence* sequence, unsigned long, ConditionState*)
{
    // The condition is a plain number read from the archive, so one outside the enum is possible;
    // it ends the loop.
    if (m_condition < UnderMouse || m_condition > NotUnderMousePixels)
        return 0;
    ActiveObject* object = sequence ? sequence->GetActiveObject() : nullptr;
    Page* page = sequence ? sequence->GetPage() : nullptr;
    bool pixels = m_condition == UnderMousePixels || m_condition == NotUnderMousePixels;
    // Without a page there is no mouse, so nothing is under it.
    bool under = object && page && object->HitTest(page->GetMousePosX(), page->GetMousePosY(), pixels);
    bool wantUnder = m_condition == UnderMouse || m_condition == UnderMousePixels;
    // The two negated conditions differ only in the wanted answer. With no object or page, under
    // is false, so the "not under" loops go on and the "under" loops end.
    return under == wantUnder;
}

void MouseConditionControl::Serialize(CArchive& ar)
{
    ConditionControl::Serialize(ar);
    if (ar.IsStoring())
        return;
    short schema = SchemaVersionRegistry::Read(ar, s_schema, 2, 1, 4);
    // In these two schemas a project reference stands before the condition and must be consumed
    // first, or the condition would be read from the wrong bytes.
    if (schema == 2 || schema == 3)
        ArchiveOwnership::ReadReference(ar, "Project");
    ar >> m_condition;
}
