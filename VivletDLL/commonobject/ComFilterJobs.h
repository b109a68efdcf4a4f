// The job stack of the filtered pictures: the queue ordered by priority, the job states, and the
// one worker thread that calculates the queued pictures. Internal to the filtered pictures.
#pragma once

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
    // Takes the picture off the stack for good, waiting for its calculation to end.
    static void Detach(ComFilterPicture* picture);
    // Runs `apply` with the picture's state under the job lock.
    template <typename F>
    static void WithState(ComFilterPicture* picture, F apply);

    static void LockThread();
    static void UnlockThread();
    static void Pause(unsigned long ms);
    static void SetBusyEvents(const char* dispatcherName, unsigned short startEvent, unsigned short stopEvent);
    static void Stop(void (*callback)(void*), void* arg);
    // In a child forked while the worker calculated `job`: the job becomes idle.
    static void ForkedWhileCalculating(ComFilterPicture* job);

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
    static void SetActive(bool active);
    static void Calculate(ComFilterPicture* job);
    static void Failed(ComFilterPicture* job, const char* what);
    // Finishes the job and wakes whoever waits for it.
    static void LetGo(ComFilterPicture* job);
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
