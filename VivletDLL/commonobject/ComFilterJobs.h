// The job stack of the filtered pictures: the queue ordered by priority, the job states, and the
// one worker thread that calculates the queued pictures. Internal to the filtered pictures.
#pragma once

#include "core/Lifeline.h"

#include <string>

class ComFilterPicture;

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
    // Takes the picture, already marked dead, off the stack for good: waits for a render of it
    // to end, but not for a worker that is inside a send (its handler may be the one deleting
    // the picture, or wait for this thread): the worker, told by the picture's lifeline, then
    // touches the picture no more.
    static void Detach(ComFilterPicture* picture);
    // Runs `apply` with the picture's state under the job lock.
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

    // Around every event the picture sends. On the worker it counts the send, so a destructor on
    // another thread does not wait for a worker that waits for it; an event of a picture whose
    // destructor waits for the worker is not sent at all.
    class WorkerSend {
    public:
        explicit WorkerSend(ComFilterPicture* about);
        ~WorkerSend();
        WorkerSend(const WorkerSend&) = delete;
        WorkerSend& operator=(const WorkerSend&) = delete;
        bool Allowed() const { return m_allowed; }

    private:
        bool m_counted = false;
        bool m_allowed = true;
    };

private:
    static int& JobState(ComFilterPicture* picture);
    static void TakeJobLock();
    static void ReleaseJobLock();
    // Under the job lock.
    static void InsertFromTail(ComFilterPicture* picture);
    static void InsertFromHead(ComFilterPicture* picture);
    static void Remove(ComFilterPicture* picture);
    static void Preempt(int priority);
    static void AbortCalculation(ComFilterPicture* picture);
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
    static void Unfinished(ComFilterPicture* job, long result);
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
