/*
 * Drives the walk through a node tree and keeps its state between ticks. GetPicture enters the
 * root when there is no current node and then lets the current node advance; nodes call back into
 * Goto, Gosub and Return, which change the tree or the node and call GetPicture again. This
 * recursion shares one budget per tick, handed out by Step. Father and child sequences point at
 * each other, so whichever goes first has to clear the link on both sides.
 */
#include "runtime/NodeSequence.h"

#include "runtime/ActIPath.h"
#include "runtime/ActiveObject.h"
#include "runtime/AnimTime.h"
#include "runtime/FrameCtrl.h"
#include "runtime/LiveScreen.h"
#include "runtime/Node.h"
#include "runtime/Path.h"
#include "runtime/WaveMixer.h"

#include "TraceLogStd.h"
#include "pages/Page.h"

#include <algorithm>

namespace {

// Counts the nested GetPicture calls of one walk; the outermost starts the tick's budget.
class WalkScope {
public:
    explicit WalkScope(int& depth) : m_depth(depth) { ++m_depth; }
    // Also runs when a node throws; otherwise the depth would stay above 0 and later ticks would
    // not get a new budget.
    ~WalkScope() { --m_depth; }
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;

private:
    int& m_depth;
};

} // namespace

NodeSequence::NodeSequence(unsigned long startTime, FrameCtrl* frameCtrl, ActiveObject* object)
    : Sequence(startTime, object), m_nextTime(static_cast<uint32_t>(startTime)), m_frameCtrl(frameCtrl)
{
}

NodeSequence::~NodeSequence()
{
    m_calls.clear();
    if (m_father)
        m_father->RemoveChild(this);
    // The children are not deleted here: marked as finished, they set their own sprite to killed
    // at their next GetPicture.
    for (NodeSequence* child : m_children) {
        child->m_father = nullptr;
        child->m_finished = true;
    }
    m_children.clear();
    m_loops.FreeDownTo(0);
}

NodeSequence::Step::Step(NodeSequence* sequence) : m_sequence(sequence)
{
    // One refusal sets m_suspended, so every later step is refused too, until an outermost
    // GetPicture clears the flag. The whole recursion thus unwinds instead of trying other
    // branches.
    m_granted = !sequence->m_suspended && sequence->m_steps < kMaxStepsPerTick && sequence->m_nesting < kMaxNesting;
    if (m_granted) {
        ++sequence->m_steps;
        ++sequence->m_nesting;
    } else {
        sequence->m_suspended = true;
    }
}

NodeSequence::Step::~Step()
{
    // Only the nesting is given back; m_steps keeps counting until the tick's budget is reset.
    if (m_granted)
        --m_sequence->m_nesting;
}

Picture* NodeSequence::Suspend(Node* node)
{
    // The node stays current so that AdvanceTo can hand it on at the next tick; until then the
    // last picture stays in use.
    m_currentNode = node;
    return m_currentPicture;
}

Page* NodeSequence::GetPage() const
{
    LiveScreen* screen = m_object ? m_object->GetScreen() : nullptr;
    return screen ? screen->GetPage() : nullptr;
}

// The wait is what is left of the current slice: a next time of 1200 at time 1150 gives 50 ms.
void NodeSequence::LimitPageWait(unsigned long time)
{
    Page* page = GetPage();
    if (!page)
        return;
    // A suspended walk goes on soon, without making the page spin on a loop that takes no time.
    page->SetMaxWait(m_suspended ? kSuspendedWait : static_cast<uint32_t>(m_nextTime - static_cast<uint32_t>(time)));
}

int NodeSequence::CurrentDirection(unsigned long time)
{
    Path* path = m_object ? m_object->GetPath() : nullptr;
    return path ? path->CurrentDirection(time) : 0;
}

Picture* NodeSequence::GetPicture(unsigned long time, int direction)
{
    // An ended tree runs no node again: a child whose father ended before its first tick would
    // otherwise enter its root once.
    if (m_finished) {
        if (m_object)
            m_object->SetKillState(ActiveObject::kKilled);
        return m_currentPicture;
    }
    // Only the outermost call resets the budget. Nested calls from Goto, Gosub and Return go on
    // spending it, or a loop of jumps would never run out.
    if (m_walkDepth == 0) {
        m_steps = 0;
        m_nesting = 0;
        m_suspended = false;
    }
    WalkScope scope(m_walkDepth);
    if (!m_currentNode) {
        if (!m_frameCtrl)
            return nullptr;
        Node* root = m_frameCtrl->GetNode(direction);
        if (!root)
            return nullptr;
        root->StartCycle(this, time);
    }
    // Checked again because StartCycle may have changed the current node or ended the tree.
    if (m_currentNode)
        m_currentNode->AdvanceTo(this, time);
    if (m_finished && m_object)
        m_object->SetKillState(ActiveObject::kKilled);
    if (m_object)
        m_object->SetMirrorMode(m_mirror);
    return m_currentPicture;
}

void NodeSequence::Continue()
{
    m_loops.ReleaseWaiting();
}

void NodeSequence::StopSounds()
{
    int remix = m_object && m_object->GetScreen() ? 0 : 1;
    for (DWORD voice : m_voices) {
        // The callback is taken away before the voice is stopped, so the stop is not reported
        // through it.
        SetNotifyCallBack(voice, nullptr, 0, 0);
        StopPlayingMemoryWave(voice, remix);
    }
    m_voices.clear();
    m_currentVoice = ConditionState::kNoVoice;
}

void NodeSequence::Restart()
{
    for (NodeSequence* child : m_children) {
        child->m_father = nullptr;
        child->m_finished = true;
    }
    m_children.clear();
    m_loops.FreeDownTo(0);
    m_nextTime = static_cast<uint32_t>(animTimeGetTime());
    // Without a current node, the next walk asks m_frameCtrl for the root again, with the
    // direction of that time.
    m_currentNode = nullptr;
    m_currentPicture = nullptr;
    m_sliceStart = 0;
    // The father forgets this sequence too, so neither keeps a link the other outlives.
    if (m_father)
        m_father->RemoveChild(this);
    m_father = nullptr;
    m_mirror = 0;
    m_currentVoice = ConditionState::kNoVoice;
}

Picture* NodeSequence::Goto(unsigned long time, FrameCtrl* target)
{
    // Drops only the loops opened since the innermost gosub. If that call was made at loop depth 2
    // and there are now 5, three are freed and the caller's two remain for Return.
    m_loops.FreeDownTo(m_calls.empty() ? 0 : m_calls.back().loopDepth);
    m_frameCtrl = target;
    m_nextTime = m_startTime = static_cast<uint32_t>(time);
    m_currentNode = nullptr;
    // The jump is already recorded at this point, so a refused step delays entering the new root
    // but does not lose the jump.
    Step step(this);
    if (!step)
        return m_currentPicture; // the root is entered at the next tick
    return GetPicture(time, CurrentDirection(time));
}

Picture* NodeSequence::Gosub(unsigned long time, FrameCtrl* target)
{
    // Keeps a tree that calls itself from growing the stack without end; the walk goes on at the
    // father of the gosub node.
    if (m_calls.size() >= kMaxCallDepth) {
        TraceLog(4).Format(-1, "NodeSequence: gosub deeper than %zu calls refused", kMaxCallDepth);
        Node* gosub = m_currentNode;
        return gosub ? gosub->ProceedToFather(this, time) : m_currentPicture;
    }
    // The gosub node must still be the current node here, since it is the place Return comes back
    // to.
    m_calls.push_back(GosubReturnEntry{ m_frameCtrl, m_currentNode, m_loops.GetCount() });
    m_currentNode = nullptr;
    m_frameCtrl = target;
    m_nextTime = m_startTime = static_cast<uint32_t>(time);
    Step step(this);
    if (!step)
        return m_currentPicture;
    return GetPicture(time, CurrentDirection(time));
}

Picture* NodeSequence::Return(unsigned long time)
{
    // With no call left to return from, the tree itself has ended, and GetPicture then marks the
    // sprite as killed.
    if (m_calls.empty()) {
        m_finished = true;
        return nullptr;
    }
    GosubReturnEntry entry = m_calls.back();
    m_calls.pop_back();
    // Frees loops the called tree left open, so the caller finds its loop stack as it was at the
    // gosub. m_nextTime is left alone: the time the called tree took has passed for the caller
    // too.
    m_loops.FreeDownTo(entry.loopDepth);
    m_frameCtrl = entry.frameCtrl;
    m_currentNode = entry.node;
    Step step(this);
    if (!step)
        return m_currentPicture; // the walk goes on after the call at the next tick
    return GetPicture(time, CurrentDirection(time));
}

NodeSequence* NodeSequence::StartChild(FrameCtrl* tree, IPath* path)
{
    LiveScreen* screen = m_object ? m_object->GetScreen() : nullptr;
    if (!path)
        return nullptr;
    // This also covers a missing m_object, which is used without a check below.
    if (!screen) {
        // A sprite without a screen would never be cycled nor removed.
        TraceLog(4).Format(-1, "NodeSequence: no screen to start a child sprite on");
        return nullptr;
    }
    auto* object = new ActiveObject(screen, m_object->GetZOrder());
    // One time serves both the sequence and its path, so the two start together.
    unsigned long now = animTimeGetTime();
    auto* child = new NodeSequence(now, tree, object);
    m_children.push_back(child);
    child->m_father = this;
    // The sequence and its father come first: a path's start may be relative to the father.
    object->SetSequence(child);
    object->SetPath(new ActIPath(object, path, now));
    return child;
}

// Compares the tree a child runs now: after a Goto it is found under the new tree, not the one it
// was started with. Of several matches, the one started first is returned.
NodeSequence* NodeSequence::FindChild(FrameCtrl* frameCtrl) const
{
    for (NodeSequence* child : m_children)
        if (child->m_frameCtrl == frameCtrl)
            return child;
    return nullptr;
}

// Works on the child's own father, whichever sequence it is called on. The child is not finished
// and runs on by itself.
void NodeSequence::Unchain(NodeSequence* child)
{
    if (!child)
        return;
    if (child->m_father)
        child->m_father->RemoveChild(child);
    child->m_father = nullptr;
}

// Changes only this list; the child's m_father is left for the caller to clear. A child not in the
// list is ignored.
void NodeSequence::RemoveChild(NodeSequence* child)
{
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it != m_children.end())
        m_children.erase(it);
}

void NodeSequence::AddSound(DWORD voice)
{
    // The latest voice becomes the current one; RemoveSound later takes a voice off the list but
    // leaves m_currentVoice as it is.
    m_currentVoice = voice;
    m_voices.push_back(voice);
}

void NodeSequence::RemoveSound(DWORD voice)
{
    auto it = std::find(m_voices.begin(), m_voices.end(), voice);
    if (it != m_voices.end())
        m_voices.erase(it);
}
