// The sequence that runs a node tree for one sprite. Every tick the sprite asks it for the picture
// at the current time and direction, and the sequence walks the tree forward until the current
// node's time slice covers that time. It keeps the call stack of gosub nodes, the loop stack of
// condition states, the voices its sound nodes started and the child sprites its start nodes made.
//
// A walk takes at most kMaxStepsPerTick steps (a node passing on to its father, a jump, a
// return) and nests at most kMaxNesting of them; a tree that loops through nodes taking no time
// is suspended there and goes on at a later tick, so no tick walks forever.
#pragma once

#include "runtime/RunContext.h"
#include "runtime/Sequence.h"

#include "win32/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class FrameCtrl;
class IPath;
class Node;
class Page;

struct GosubReturnEntry {
    FrameCtrl* frameCtrl;
    // The gosub node: the walk goes on at its father.
    Node* node;
    size_t loopDepth;
};

class NodeSequence : public Sequence {
public:
    static constexpr int kMaxStepsPerTick = 4096;
    static constexpr int kMaxNesting = 256;
    // Deeper calls are refused: the gosub node passes on as if the call had returned.
    static constexpr size_t kMaxCallDepth = 256;
    // How long the page may wait before a suspended walk goes on, in ms.
    static constexpr unsigned long kSuspendedWait = 10;

    NodeSequence(unsigned long startTime, FrameCtrl* frameCtrl, ActiveObject* object);
    // Frees the call stack and the states; leaves the father; every child sprite ends at its
    // next tick.
    ~NodeSequence() override;

    Picture* GetPicture(unsigned long time, int direction) override;
    RunContext* GetRunContext() override { return &m_loops; }
    void Continue() override;
    void StopSounds() override;
    Sequence* GetFatherSequence() override { return m_father; }
    void Restart() override;

    Picture* Goto(unsigned long time, FrameCtrl* target);
    Picture* Gosub(unsigned long time, FrameCtrl* target);
    Picture* Return(unsigned long time);

    // A child sprite on the same screen running tree along path; null without a path.
    NodeSequence* StartChild(FrameCtrl* tree, IPath* path);
    NodeSequence* FindChild(FrameCtrl* frameCtrl) const;
    void Unchain(NodeSequence* child);
    void RemoveChild(NodeSequence* child);
    const std::vector<NodeSequence*>& GetChildren() const { return m_children; }

    void AddSound(DWORD voice);
    void RemoveSound(DWORD voice);
    DWORD GetCurrentVoice() const { return m_currentVoice; }
    void Finish() { m_finished = true; }
    bool IsFinished() const { return m_finished; }

    // The page of the sprite's screen; null without one.
    Page* GetPage() const;
    FrameCtrl* GetFrameCtrl() const { return m_frameCtrl; }
    Node* GetCurrentNode() const { return m_currentNode; }
    void SetCurrentNode(Node* node) { m_currentNode = node; }
    Picture* GetCurrentPicture() const { return m_currentPicture; }
    void SetCurrentPicture(Picture* picture) { m_currentPicture = picture; }
    uint32_t GetNextTime() const { return m_nextTime; }
    void SetNextTime(unsigned long time) { m_nextTime = static_cast<uint32_t>(time); }
    uint32_t GetSliceStart() const { return m_sliceStart; }
    void SetSliceStart(unsigned long time) { m_sliceStart = static_cast<uint32_t>(time); }
    short GetMirror() const { return m_mirror; }
    void SetMirror(short mirror) { m_mirror = mirror; }
    size_t GetCallDepth() const { return m_calls.size(); }

    // One step of a walk; false once the tick's steps are spent or the walk nests too deep.
    class Step {
    public:
        explicit Step(NodeSequence* sequence);
        ~Step();
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;
        explicit operator bool() const { return m_granted; }

    private:
        NodeSequence* m_sequence;
        bool m_granted;
    };

    // Stops the walk at node, whose part is over: the next tick hands it on to its father.
    Picture* Suspend(Node* node);
    // Tells the page how long it may wait before this sequence needs the next tick.
    void LimitPageWait(unsigned long time);

private:
    int CurrentDirection(unsigned long time);

    uint32_t m_nextTime;
    uint32_t m_sliceStart = 0;
    Node* m_currentNode = nullptr;
    Picture* m_currentPicture = nullptr;
    short m_mirror = 0;
    DWORD m_currentVoice = ConditionState::kNoVoice;
    bool m_finished = false;
    NodeSequence* m_father = nullptr;
    std::vector<DWORD> m_voices;
    FrameCtrl* m_frameCtrl;
    std::vector<GosubReturnEntry> m_calls; // innermost last
    RunContext m_loops;
    std::vector<NodeSequence*> m_children;

    // The walk of the current tick.
    int m_walkDepth = 0;
    int m_steps = 0;
    int m_nesting = 0;
    bool m_suspended = false;
};
