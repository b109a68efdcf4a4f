// The job stack of the filtered pictures: the queue ordered by priority, the job states, and the
// one worker thread that calculates the queued pictures. Internal to the filtered pictures.
//
// The concurrency rule. Every path of the filtered pictures, of this job stack and of its worker
// is built to it:
// (a) No outside code runs under the job lock or a picture's blit lock. Outside code is whatever
//     may call back into pictures or wait for another thread: a handler of an event, a stage's or
//     a chain's method, a source picture's Changed or ParametricResize, another picture's
//     destructor. What the call needs is taken under the lock (a stage with a reference added, a
//     source pinned, a picture or source to delete), the lock released, then the call made.
//     Adding a reference to a stage is the one call made under the job lock: it is a count.
//     Drawing a source picture and reading its geometry take only the source's own blit lock,
//     which comes after ours (an outer picture's lock before its source's), and call nothing out.
//     A source that is itself a filtered picture has its pixels and geometry swapped in by
//     whichever thread renders it, so every read of them, on any thread, holds that lock, from
//     the read of its size to the end of the drawing cut to it. A caller holding a picture's
//     BlitLocker takes no other picture's lock but its sources'.
// (b) Every outside call after which the picture is touched again keeps a LifeWatch across it,
//     and stops when the picture is gone; the calls of its callers do the same, up to the
//     outermost, which returns as if the call did nothing.
// (c) A destructor takes its picture off the job stack and, while the worker calculates it, tells
//     its stage to abort and waits for the worker, unless it runs on the worker or on a thread that
//     answers a message the worker sent (directly or through threads that wait in turn): the
//     worker waits for those. Then the worker, told by the picture's lifeline, touches the picture
//     no more; the render keeps its lock and buffers, and the stage keeps the reference the
//     render added. A render on the deleting thread itself is told to abort as well. A chain
//     must not call into its picture once it was told to abort.
// (d) Every wait of a thread for the worker (a lock of the picture being calculated, a deletion,
//     a thread lock, Stop, a render lock another thread holds) answers the messages sent to the
//     waiting thread meanwhile, so a handler on the worker that sends to it cannot hang both; none
//     is made on a thread the worker waits for. The worker's own wait for a render lock another
//     thread holds ends when its calculation is asked to give way: the thread that asks may be
//     the one holding the lock.
// (e) The buffers a render writes are freed only when the outermost render of that render state
//     ends; a render nested in another on the same thread (a handler forcing a calculation)
//     renders into a back buffer of its own and leaves the outer one's in place.
// The blit lock and the render lock are recursive: a render runs geometry calls of the chain, and
// handlers that force a nested calculation, on the thread that holds them. The job lock is not:
// nothing that could come back to it runs under it.
#pragma once

#include "core/Lifeline.h"

#include <memory>
#include <mutex>
#include <string>

class ComFilterPicture;
struct IAnimFilterSource;

class ComFilterJobs {
public:
    // A change was detected: a calculation of lower priority gives way and an idle picture is
    // queued and the worker started; a picture being calculated is calculated once more.
    static void Changed(ComFilterPicture* picture);
    static int State(ComFilterPicture* picture);
    static void Lock(ComFilterPicture* picture);
    static void Unlock(ComFilterPicture* picture, int check);
    static void SetPriority(ComFilterPicture* picture, int priority);
    static int Priority(ComFilterPicture* picture);
    // Takes the picture, already marked dead, off the stack for good: waits for a calculation of
    // it to end, unless called on the worker or on a thread that answers a message of the worker.
    static void Detach(ComFilterPicture* picture);
    // Runs `apply` with the picture's state under the job lock: `apply` calls nothing outside.
    template <typename F>
    static void WithState(ComFilterPicture* picture, F apply);

    static void LockThread();
    static void UnlockThread();
    static void Pause(unsigned long ms);
    static void SetBusyEvents(const char* dispatcherName, unsigned short startEvent, unsigned short stopEvent);
    static void Stop(void (*callback)(void*), void* arg);
    // In a child forked while the worker calculated `job`: the job is queued again, with a
    // render lock and buffers of its own (the parent's worker holds the old ones).
    static void ForkedWhileCalculating(ComFilterPicture* job);

    // Inside a catch block: what the exception being handled says (a CException is deleted).
    static std::string ThrownMessage();
    // Inside a catch block: whether the exception being handled tells of a lack of memory (it is
    // left to the handler).
    static bool ThrownNoMemory();
    // Answers the messages other threads sent to this one, while it waits for the worker.
    static void AnswerSentMessages();
    // Whether a wait of this thread for the render lock of `picture` must end: on the worker when
    // the calculation was asked to give way (whoever asked waits for the worker), elsewhere when
    // the worker waits for this thread.
    static bool GivesWayToRender(ComFilterPicture* picture);

    // Around every event the picture sends: an event of a picture whose destructor waits for the
    // worker is not sent at all.
    class WorkerSend {
    public:
        explicit WorkerSend(ComFilterPicture* about);
        ~WorkerSend();
        WorkerSend(const WorkerSend&) = delete;
        WorkerSend& operator=(const WorkerSend&) = delete;
        bool Allowed() const { return m_allowed; }

    private:
        bool m_allowed = true;
    };

    // The calculations of one picture as its stage hears of them. An abort belongs to the
    // calculation under way when it was asked for: it reaches the stage only while that
    // calculation lasts, and the calculation's end (Abort (0), which clears what an abort set)
    // reaches the stage after every abort of it, however the threads meet. Calculations nest (a
    // handler forcing one during another): the outermost one's end is told.
    struct AbortGate {
        std::mutex lock;
        int depth = 0;
        unsigned serial = 0;
        // Aborts being told to the stage now; an end that comes meanwhile is told by the last.
        int telling = 0;
        bool endDue = false;
    };
    static void BeginCalculation(ComFilterPicture* picture);

    // A stage's Abort decided under the job lock and made after it was released: the stage keeps
    // the reference added meanwhile, so the call is safe even when its picture goes.
    class StageAbort {
    public:
        StageAbort() = default;
        StageAbort(StageAbort&& other) noexcept;
        StageAbort& operator=(StageAbort&& other) noexcept;
        ~StageAbort();
        // Under the lock that guards the stage (the job lock, or the picture's blit lock).
        void Take(IAnimFilterSource* stage, bool abort);
        // The same for an abort of the picture's calculation under way, or for the end of one (a
        // null stage: the picture's own face, already told). An abort of an idle picture is
        // followed by its end at once.
        void Take(IAnimFilterSource* stage, bool abort, ComFilterPicture* picture);
        // Without the job lock.
        void Run();

    private:
        void Tell(IAnimFilterSource* stage);

        IAnimFilterSource* m_stage = nullptr;
        bool m_abort = false;
        std::shared_ptr<AbortGate> m_gate;
        unsigned m_serial = 0;
        bool m_idle = false;
    };
    // The stage to tell that the calculation of `job` ended. The picture's own face is told at
    // once, when asked: it ends its reload.
    static StageAbort EndCalculation(ComFilterPicture* job, bool tellOwnFace = true);

private:
    static int& JobState(ComFilterPicture* picture);
    static void TakeJobLock();
    static void ReleaseJobLock();
    // Under the job lock.
    static void InsertFromTail(ComFilterPicture* picture);
    static void InsertFromHead(ComFilterPicture* picture);
    static void Remove(ComFilterPicture* picture);
    static StageAbort Preempt(int priority);
    static StageAbort AbortCalculation(ComFilterPicture* picture);
    static void StartWorker();
    static ComFilterPicture* TakeNext();
    static void Finish(ComFilterPicture* job);
    static void Requeue(ComFilterPicture* job);
    // The worker.
    static void Work();
    // Everything the worker does for one job.
    static void Run(ComFilterPicture* job, const LifeWatch& watch, const std::string& name);
    // Runs a step of the job; a throw is logged and ends the step.
    template <typename F>
    static void Guarded(const std::string& name, F work);
    static bool Holds(ComFilterPicture* job, const LifeWatch& watch);
    static void SetActive(bool active);
    static void Calculate(ComFilterPicture* job, const LifeWatch& watch);
    // Lets go of the job unless it was let go already: `again` queues it once more. A job whose
    // destructor waits is only let go. Wakes whoever waits for it.
    static void LetGo(ComFilterPicture* job, bool again = false);
    // A calculation of the job under way ended without a picture: the picture tells why.
    static void NoteFailure(ComFilterPicture* job, const LifeWatch& watch, bool noMemory);
    static void Unfinished(ComFilterPicture* job, const LifeWatch& watch, long result);
    static void Finished(ComFilterPicture* job);
    static void SendBusy(bool start);
    static void PauseIfAsked();
};

template <typename F>
void ComFilterJobs::WithState(ComFilterPicture* picture, F apply)
{
    TakeJobLock();
    try {
        apply(JobState(picture));
    } catch (...) {
        ReleaseJobLock();
        throw;
    }
    ReleaseJobLock();
}
