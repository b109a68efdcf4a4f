#include "commonobject/ComFilterJobs.h"

#include "commonobject/ComFilterPicture.h"
#include "commonobject/CommonObjectEventManager.h"
#include "core/Util.h"
#include "pages/Page.h"

#include "QXDebugMonitor.h"
#include "TraceLogStd.h"
#include "com/HResult.h"
#include "com/Unknown.h"
#include "mfc/CException.h"
#include "win32/MessageSenders.h"
#include "win32/Messages.h"
#include "win32/Process.h"
#include "win32/Thread.h"
#include "win32/Time.h"
#include "win32/Wait.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <pthread.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct Jobs {
    std::mutex lock;
    // Pictures in states 1 and 4, highest priority first.
    std::list<ComFilterPicture*> queue;
    ComFilterPicture* current = nullptr;
    std::condition_variable wake;
    bool wakeRequested = false;
    int threadLocks = 0;
    // Threads waiting for a job state to change, woken through their thread waits.
    int waiters = 0;
    std::thread worker;
    // Read without the job lock by a send, which may come with a picture's blit lock held.
    std::atomic<std::thread::id> workerId;
    // The worker's thread as the message queues know it.
    std::atomic<DWORD> workerThread = 0;
    bool created = false;
    bool running = false;
    bool stop = false;
    void (*callback)(void*) = nullptr;
    void* callbackArg = nullptr;
    std::string busyDispatcher;
    unsigned short busyStart = 0;
    unsigned short busyStop = 0;
    std::atomic<unsigned long> pauseUntil = 0;
    // The worker counts as an active thread of the page loop.
    bool active = false;
    // In a forked child: render states the parent's worker held at the fork, never to be let go.
    std::vector<std::shared_ptr<void>> forsaken;
};

std::atomic<Jobs*> g_jobs = nullptr;

void BeforeFork()
{
    g_jobs.load()->lock.lock();
}

void AfterForkInParent()
{
    g_jobs.load()->lock.unlock();
}

// A child has no worker, whatever its parent had: it gets a job stack of its own that keeps the
// queue and the settings, queues the job being calculated again, and makes its own worker at the
// next change. The parent's stack is left as it is (its thread object and the
// waits of the parent's threads are not the child's to end).
void AfterForkInChild()
{
    Jobs& parent = *g_jobs.load();
    Jobs* child = new Jobs;
    child->queue = parent.queue;
    child->threadLocks = parent.threadLocks;
    child->busyDispatcher = parent.busyDispatcher;
    child->busyStart = parent.busyStart;
    child->busyStop = parent.busyStop;
    child->pauseUntil = parent.pauseUntil.load();
    g_jobs = child;
    if (parent.current)
        ComFilterJobs::ForkedWhileCalculating(parent.current);
    if (parent.active)
        Page::DecrementActiveThreads();
}

// Never destroyed: the worker may outlive the statics of a process that ends without unloading.
Jobs& J()
{
    static const bool made = [] {
        g_jobs = new Jobs;
        pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild);
        return true;
    }();
    (void)made;
    return *g_jobs.load();
}

bool OnWorker()
{
    return std::this_thread::get_id() == J().workerId;
}

// Whether the worker waits for this thread: it is the worker, or answers a message the worker
// sent, directly or through other threads.
bool WorkerWaitsForThisThread()
{
    return OnWorker() || InSendMessageFrom(J().workerThread);
}

void WakeWaiters(bool any)
{
    if (any)
        WakeThreadWait(0);
}

// Waits, the job lock released, until `done` holds. Messages other threads send to this thread
// run meanwhile, so a handler on the worker that sends here cannot block the worker's progress.
void WaitUntil(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done)
{
    Jobs& j = J();
    ++j.waiters;
    while (!done()) {
        lock.unlock();
        WaitWake wake;
        wake.arrived = [&] {
            ComFilterJobs::AnswerSentMessages();
            std::lock_guard hold(j.lock);
            return done();
        };
        WaitForObjectsOrWake(0, nullptr, FALSE, INFINITE, wake);
        lock.lock();
    }
    --j.waiters;
}

} // namespace

int& ComFilterJobs::JobState(ComFilterPicture* picture)
{
    return picture->m_jobState;
}

void ComFilterJobs::TakeJobLock()
{
    J().lock.lock();
}

void ComFilterJobs::ReleaseJobLock()
{
    J().lock.unlock();
}

void ComFilterJobs::InsertFromTail(ComFilterPicture* picture)
{
    auto& q = J().queue;
    for (auto it = q.end(); it != q.begin();) {
        --it;
        if ((*it)->m_priority >= picture->m_priority) {
            q.insert(std::next(it), picture);
            return;
        }
    }
    q.push_front(picture);
}

void ComFilterJobs::InsertFromHead(ComFilterPicture* picture)
{
    auto& q = J().queue;
    auto it = std::find_if(q.begin(), q.end(), [&](ComFilterPicture* p) { return p->m_priority < picture->m_priority; });
    q.insert(it, picture);
}

void ComFilterJobs::Remove(ComFilterPicture* picture)
{
    J().queue.remove(picture);
}

bool ComFilterJobs::GivesWayToRender(ComFilterPicture* picture)
{
    if (!OnWorker())
        return InSendMessageFrom(J().workerThread);
    std::lock_guard lock(J().lock);
    return J().current == picture && picture->m_abortRequested;
}

void ComFilterJobs::AnswerSentMessages()
{
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
}

ComFilterJobs::StageAbort::StageAbort(StageAbort&& other) noexcept
    : m_stage(std::exchange(other.m_stage, nullptr))
    , m_abort(other.m_abort)
    , m_gate(std::move(other.m_gate))
    , m_serial(other.m_serial)
    , m_idle(other.m_idle)
{
}

ComFilterJobs::StageAbort& ComFilterJobs::StageAbort::operator=(StageAbort&& other) noexcept
{
    std::swap(m_stage, other.m_stage);
    std::swap(m_abort, other.m_abort);
    std::swap(m_gate, other.m_gate);
    std::swap(m_serial, other.m_serial);
    std::swap(m_idle, other.m_idle);
    return *this;
}

ComFilterJobs::StageAbort::~StageAbort()
{
    if (m_stage)
        m_stage->Release();
}

void ComFilterJobs::StageAbort::Take(IAnimFilterSource* stage, bool abort)
{
    if (m_stage)
        m_stage->Release();
    m_stage = stage;
    m_abort = abort;
    m_gate.reset();
    if (m_stage)
        m_stage->AddRef();
}

void ComFilterJobs::StageAbort::Take(IAnimFilterSource* stage, bool abort, ComFilterPicture* picture)
{
    std::shared_ptr<AbortGate> gate = picture->m_abortGate;
    bool idle;
    unsigned serial;
    {
        std::lock_guard lock(gate->lock);
        idle = gate->depth == 0;
        serial = gate->serial;
    }
    Take(stage, abort);
    m_gate = std::move(gate);
    m_serial = serial;
    m_idle = abort && idle;
}

void ComFilterJobs::StageAbort::Tell(IAnimFilterSource* stage)
{
    if (stage)
        stage->Abort(m_abort);
}

void ComFilterJobs::StageAbort::Run()
{
    IAnimFilterSource* stage = std::exchange(m_stage, nullptr);
    std::shared_ptr<AbortGate> gate = std::move(m_gate);
    if (!stage && !gate)
        return;
    struct Released {
        IAnimFilterSource* stage;
        ~Released()
        {
            if (stage)
                stage->Release();
        }
    } released { stage };
    if (!gate)
        return Tell(stage);
    if (m_abort) {
        {
            std::lock_guard lock(gate->lock);
            // An abort of an idle picture is its own calculation of nothing, ended at once; one
            // whose calculation ended, or that another calculation would take for its own, is
            // told no more.
            if (m_idle && gate->depth == 0)
                gate->endDue = true;
            else if (m_idle || gate->depth == 0 || gate->serial != m_serial)
                return;
            ++gate->telling;
        }
        Tell(stage);
        {
            std::lock_guard lock(gate->lock);
            if (--gate->telling > 0 || !gate->endDue)
                return;
            gate->endDue = false;
        }
        m_abort = false;
        return Tell(stage);
    }
    {
        std::lock_guard lock(gate->lock);
        if (gate->depth > 0 && --gate->depth > 0)
            return;
        if (gate->telling > 0) {
            gate->endDue = true;
            return;
        }
    }
    Tell(stage);
}

void ComFilterJobs::BeginCalculation(ComFilterPicture* picture)
{
    AbortGate& gate = *picture->m_abortGate;
    std::lock_guard lock(gate.lock);
    if (gate.depth++ == 0) {
        ++gate.serial;
        // An abort of an earlier calculation whose end the own stage was not told stops nothing now.
        picture->m_inputStopped = false;
    }
}

// The picture's own face is no outside code (it only ends its reload) and lives as long as the
// picture: it is told at once. Any other stage is told after the job lock is released, and only
// while the calculation asked to stop lasts.
ComFilterJobs::StageAbort ComFilterJobs::AbortCalculation(ComFilterPicture* picture)
{
    picture->m_abortRequested = true;
    StageAbort abort;
    IAnimFilterSource* stage = picture->m_sourceStage.load();
    if (stage == static_cast<IAnimFilterSource*>(picture))
        picture->Abort(true);
    else
        abort.Take(stage, true, picture);
    return abort;
}

ComFilterJobs::StageAbort ComFilterJobs::EndCalculation(ComFilterPicture* job, bool tellOwnFace)
{
    StageAbort ended;
    IAnimFilterSource* stage = job->m_sourceStage.load();
    if (stage == static_cast<IAnimFilterSource*>(job)) {
        if (tellOwnFace)
            job->Abort(false);
        stage = nullptr;
    }
    ended.Take(stage, false, job);
    return ended;
}

ComFilterJobs::StageAbort ComFilterJobs::Preempt(int priority)
{
    ComFilterPicture* current = J().current;
    if (current && current->m_priority < priority)
        return AbortCalculation(current);
    return {};
}

void ComFilterJobs::StartWorker()
{
    Jobs& j = J();
    if (!j.created) {
        j.created = true;
        j.running = true;
        j.worker = std::thread(&ComFilterJobs::Work);
        j.workerId = j.worker.get_id();
        // Before the statics made until now (the event bus) go, so the worker's last events still
        // find them.
        std::atexit([] { Stop(nullptr, nullptr); });
    }
    j.wakeRequested = true;
    j.wake.notify_all();
}

ComFilterPicture* ComFilterJobs::TakeNext()
{
    Jobs& j = J();
    auto it = std::find_if(j.queue.begin(), j.queue.end(), [](ComFilterPicture* p) { return p->m_jobState == 1; });
    if (it == j.queue.end())
        return nullptr;
    ComFilterPicture* job = *it;
    j.queue.erase(it);
    job->m_jobState = 2;
    job->m_abortRequested = false;
    job->m_changedWhileCalculating = false;
    j.current = job;
    BeginCalculation(job);
    return job;
}

void ComFilterJobs::Finish(ComFilterPicture* job)
{
    if (job->m_changedWhileCalculating) {
        Requeue(job);
        return;
    }
    job->m_jobState = job->m_jobState == 5 ? 3 : 0;
    job->m_targetChanged = false;
    J().current = nullptr;
}

void ComFilterJobs::Requeue(ComFilterPicture* job)
{
    job->m_jobState = job->m_jobState == 5 ? 4 : 1;
    InsertFromHead(job);
    J().current = nullptr;
}

void ComFilterJobs::ForkedWhileCalculating(ComFilterPicture* job)
{
    // The parent's worker holds the old render lock and buffers for ever: they are left to it.
    J().forsaken.push_back(std::exchange(job->m_render, std::make_shared<ComFilterPicture::RenderState>()));
    J().forsaken.push_back(std::exchange(job->m_abortGate, std::make_shared<AbortGate>()));
    job->m_rendering = false;
    job->m_jobState = job->m_jobState == 5 ? 4 : 1;
    InsertFromHead(job);
}

void ComFilterJobs::Changed(ComFilterPicture* picture)
{
    Jobs& j = J();
    std::unique_lock lock(j.lock);
    if (picture->m_lifeline.IsDead())
        return;
    StageAbort preempted = Preempt(picture->m_priority);
    int& state = picture->m_jobState;
    if (state == 0 || state == 3) {
        state = state == 0 ? 1 : 4;
        InsertFromTail(picture);
    } else if (state == 2 || state == 5) {
        picture->m_changedWhileCalculating = true;
    }
    // A queued picture without a worker (in a forked child) gets one.
    if (state == 1)
        StartWorker();
    lock.unlock();
    preempted.Run();
}

int ComFilterJobs::State(ComFilterPicture* picture)
{
    std::lock_guard lock(J().lock);
    return picture->m_jobState;
}

int ComFilterJobs::Priority(ComFilterPicture* picture)
{
    std::lock_guard lock(J().lock);
    return picture->m_priority;
}

void ComFilterJobs::Lock(ComFilterPicture* picture)
{
    Jobs& j = J();
    LifeWatch watch(picture->m_lifeline);
    std::unique_lock lock(j.lock);
    ++picture->m_lockCount;
    int& state = picture->m_jobState;
    if (state == 0 || state == 3) {
        state = 3;
    } else if (state == 1 || state == 4) {
        state = 4;
    } else {
        state = 5;
        StageAbort abort = AbortCalculation(picture);
        lock.unlock();
        abort.Run();
        // A handler on the worker that locks the picture being calculated cannot wait for itself,
        // nor can a thread the worker waits for. A handler that runs meanwhile on this thread (the
        // stage's Abort, a message answered) may delete the picture.
        if (!WorkerWaitsForThisThread()) {
            lock.lock();
            WaitUntil(lock, [&] { return !watch.Alive() || (state != 2 && state != 5); });
        }
    }
}

void ComFilterJobs::Unlock(ComFilterPicture* picture, int check)
{
    Jobs& j = J();
    bool queued;
    {
        std::lock_guard lock(j.lock);
        if (picture->m_lockCount == 0)
            return;
        if (picture->m_lockCount > 1) {
            --picture->m_lockCount;
            return;
        }
        queued = picture->m_jobState == 4;
    }
    // The check may push geometry, which sends events: never under the job lock. A handler may
    // delete the picture.
    if (check && queued) {
        if (IAnimFilterSource* stage = picture->m_sourceStage.load()) {
            LifeWatch watch(picture->m_lifeline);
            bool changed = false;
            int generation = -1;
            stage->DetectChanges(&changed, &generation, false);
            if (!watch.Alive())
                return;
        }
    }
    std::lock_guard lock(j.lock);
    if (picture->m_lockCount == 0 || --picture->m_lockCount > 0)
        return;
    int& state = picture->m_jobState;
    if (state == 4) {
        state = 1;
        StartWorker();
    } else if (state == 3) {
        state = 0;
    } else if (state == 5) {
        // Locked and unlocked during its calculation, by the worker or a thread it waits for.
        state = 2;
    }
}

void ComFilterJobs::SetPriority(ComFilterPicture* picture, int priority)
{
    StageAbort preempted;
    {
        std::lock_guard lock(J().lock);
        picture->m_priority = priority;
        int state = picture->m_jobState;
        if (state == 1 || state == 4) {
            Remove(picture);
            InsertFromHead(picture);
            preempted = Preempt(priority);
        }
    }
    preempted.Run();
}

void ComFilterJobs::Detach(ComFilterPicture* picture)
{
    Jobs& j = J();
    std::unique_lock lock(j.lock);
    bool woke = false;
    if (j.current == picture) {
        StageAbort abort = AbortCalculation(picture);
        if (WorkerWaitsForThisThread()) {
            // Deleted by a handler on the worker, or on a thread the worker waits for: the worker
            // lets go of it here and, told by its lifeline, touches it no more.
            TraceLog(1).Format(0, "ComFilterPicture %s deleted during its calculation", picture->GetName());
            j.current = nullptr;
            woke = j.waiters > 0;
            lock.unlock();
            abort.Run();
            lock.lock();
        } else {
            lock.unlock();
            abort.Run();
            lock.lock();
            WaitUntil(lock, [&] { return j.current != picture; });
        }
    }
    int& state = picture->m_jobState;
    if (state == 1 || state == 4)
        Remove(picture);
    state = 0;
    lock.unlock();
    WakeWaiters(woke);
}

void ComFilterJobs::LockThread()
{
    Jobs& j = J();
    std::unique_lock lock(j.lock);
    ++j.threadLocks;
    StageAbort abort;
    if (j.current)
        abort = AbortCalculation(j.current);
    lock.unlock();
    abort.Run();
    if (WorkerWaitsForThisThread())
        return;
    lock.lock();
    WaitUntil(lock, [&] { return j.current == nullptr; });
}

void ComFilterJobs::UnlockThread()
{
    Jobs& j = J();
    std::lock_guard lock(j.lock);
    if (j.threadLocks > 0 && --j.threadLocks == 0) {
        j.wakeRequested = true;
        j.wake.notify_all();
    }
}

void ComFilterJobs::Pause(unsigned long ms)
{
    Jobs& j = J();
    std::lock_guard lock(j.lock);
    j.pauseUntil = ms ? std::max<unsigned long>(timeGetTime() + ms, 1) : 0;
    j.wake.notify_all();
}

void ComFilterJobs::SetBusyEvents(const char* dispatcherName, unsigned short startEvent, unsigned short stopEvent)
{
    Jobs& j = J();
    std::lock_guard lock(j.lock);
    j.busyDispatcher = dispatcherName ? dispatcherName : "";
    j.busyStart = startEvent;
    j.busyStop = stopEvent;
}

void ComFilterJobs::Stop(void (*callback)(void*), void* arg)
{
    Jobs& j = J();
    std::unique_lock lock(j.lock);
    j.callback = callback;
    j.callbackArg = arg;
    if (!j.running)
        return;
    j.stop = true;
    j.wakeRequested = true;
    j.wake.notify_all();
    // The calculation under way is told to stop, so the worker ends after the step it is in.
    if (j.current && !j.current->m_lifeline.IsDead()) {
        StageAbort abort = AbortCalculation(j.current);
        lock.unlock();
        abort.Run();
        lock.lock();
    }
    // The worker stops after its job; a thread it waits for cannot wait for it in turn, so the
    // worker ends by itself, with nobody to join it.
    if (WorkerWaitsForThisThread()) {
        if (j.worker.joinable())
            j.worker.detach();
        return;
    }
    WaitUntil(lock, [&] { return !j.running; });
    std::thread worker = std::move(j.worker);
    lock.unlock();
    if (worker.joinable())
        worker.join();
}

void ComFilterJobs::SendBusy(bool start)
{
    Jobs& j = J();
    std::string name;
    unsigned short code;
    {
        std::lock_guard lock(j.lock);
        name = j.busyDispatcher;
        code = start ? j.busyStart : j.busyStop;
    }
    if (code)
        CommonObjectEventManager::staticSendEvent(0, name.c_str(), code, nullptr, 0, 0);
}

ComFilterJobs::WorkerSend::WorkerSend(ComFilterPicture* about)
{
    if (!about || !OnWorker())
        return;
    Jobs& j = J();
    std::lock_guard lock(j.lock);
    if (about == j.current && about->m_lifeline.IsDead())
        m_allowed = false;
}

ComFilterJobs::WorkerSend::~WorkerSend() = default;

void ComFilterJobs::PauseIfAsked()
{
    Jobs& j = J();
    std::unique_lock lock(j.lock);
    // Ends early when the pause is cleared or the worker is stopped.
    for (;;) {
        unsigned long until = j.pauseUntil;
        long left = static_cast<long>(until - timeGetTime());
        if (!until || j.stop || left <= 0)
            break;
        j.wake.wait_for(lock, std::chrono::milliseconds(left));
    }
    j.pauseUntil = 0;
}

void ComFilterJobs::NoteFailure(ComFilterPicture* job, const LifeWatch& watch, bool noMemory)
{
    // Held by the worker, the picture lives: its destructor waits for the worker to let it go.
    std::lock_guard lock(J().lock);
    if (J().current == job && watch.Alive())
        job->m_failure = noMemory ? ComFilterPicture::Failure::NoMemory : ComFilterPicture::Failure::Failed;
}

void ComFilterJobs::Unfinished(ComFilterPicture* job, const LifeWatch& watch, long result)
{
    Jobs& j = J();
    bool aborted;
    {
        std::lock_guard lock(j.lock);
        if (j.current != job)
            return;
        aborted = job->m_abortRequested || job->m_lifeline.IsDead();
    }
    // Only an aborted calculation comes back by itself; a failing one waits for the next trigger.
    if (!aborted) {
        NoteFailure(job, watch, result == E_OUTOFMEMORY);
        TraceLog(1).Format(1, "ComFilterPicture %s: calculation failed (%ld), waiting for a change",
            job->GetName(), result);
    }
    LetGo(job, aborted);
}

void ComFilterJobs::LetGo(ComFilterPicture* job, bool again)
{
    Jobs& j = J();
    // The stage hears of the end while the worker still holds the job, so a deletion on another
    // thread waits for its answer; a handler of it may delete the picture.
    StageAbort ended;
    {
        std::lock_guard lock(j.lock);
        if (j.current != job)
            return;
        if (!job->m_lifeline.IsDead())
            ended = EndCalculation(job);
    }
    ended.Run();
    bool waited;
    {
        std::lock_guard lock(j.lock);
        if (j.current != job)
            return;
        if (job->m_lifeline.IsDead())
            j.current = nullptr;
        else if (again)
            Requeue(job);
        else
            Finish(job);
        waited = j.waiters > 0;
    }
    WakeWaiters(waited);
}

void ComFilterJobs::Finished(ComFilterPicture* job)
{
    job->m_failure = ComFilterPicture::Failure::None;
    job->SetChanged();
    std::string name = job->GetName();
    if (!job->SendCalculated())
        return;
    job->ApplyDeferredRelease();
    QXDebugMonitor("ComFilterPicture_JobThread", "picture successfull calculated: %s", name.c_str());
    LetGo(job);
}

void ComFilterJobs::SetActive(bool active)
{
    Jobs& j = J();
    {
        std::lock_guard lock(j.lock);
        j.active = active;
    }
    if (active)
        Page::IncrementActiveThreads();
    else
        Page::DecrementActiveThreads();
}

bool ComFilterJobs::Holds(ComFilterPicture* job, const LifeWatch& watch)
{
    std::lock_guard lock(J().lock);
    return J().current == job && watch.Alive();
}

// A picture that a handler deleted is not touched again, whichever thread deleted it.
void ComFilterJobs::Calculate(ComFilterPicture* job, const LifeWatch& watch)
{
    long result;
    try {
        result = job->SyncBlit();
    } catch (...) {
        NoteFailure(job, watch, ThrownNoMemory());
        throw;
    }
    if (!watch.Alive())
        return;
    if (result != 0)
        Unfinished(job, watch, result);
    else
        Finished(job);
}

std::string ComFilterJobs::ThrownMessage()
{
    try {
        throw;
    } catch (CException* e) {
        CExceptionGuard guard(e);
        char message[256] = "";
        if (!e->GetErrorMessage(message, sizeof message))
            std::strcpy(message, "unknown");
        return message;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown";
    }
}

bool ComFilterJobs::ThrownNoMemory()
{
    try {
        throw;
    } catch (CMemoryException*) {
        return true;
    } catch (const std::bad_alloc&) {
        return true;
    } catch (...) {
        return false;
    }
}

// A throw from a chain or from a handler of the worker's events ends the step: the job waits for
// its next change and the worker goes on with the next one.
template <typename F>
void ComFilterJobs::Guarded(const std::string& name, F work)
{
    std::string thrown;
    try {
        work();
        return;
    } catch (...) {
        thrown = ThrownMessage();
    }
    TraceLog(1).Format(1, "ComFilterPicture %s: calculation failed by an exception (%s), waiting for a change",
        name.c_str(), thrown.c_str());
}

void ComFilterJobs::Run(ComFilterPicture* job, const LifeWatch& watch, const std::string& name)
{
    SetActive(true);
    Guarded(name, [&] {
        SendBusy(true);
        if (Holds(job, watch))
            Calculate(job, watch);
    });
    // Still held after a throw, or deleted while its destructor waits.
    LetGo(job);
    Guarded(name, [&] {
        WaitForInputIdle(GetCurrentProcess(), 3000);
        PauseIfAsked();
        SendBusy(false);
    });
    SetActive(false);
}

void ComFilterJobs::Work()
{
    try {
        TraceLog(1).Write(-1, "ComFilterPicture::JobThread::Execute thread starting.", true);
    } catch (...) {
        TraceLog(0).Format(0, "Exception in logging %d,%s", __LINE__, "ComFilterPicture");
    }
    J().workerThread = GetCurrentThreadId();
    CoInitialize(nullptr);
    CommonObjectEventManager::SendSimpleEvent(
        CommonObjectEventManager::staticGetDispatcher("ComFilterPictureEvents"), EVT_CO_FILTER_THREAD, 1);
    Jobs& j = J();
    for (;;) {
        ComFilterPicture* job = nullptr;
        LifeWatch watch;
        std::string name;
        {
            std::unique_lock lock(j.lock);
            if (j.stop)
                break;
            if (j.threadLocks == 0)
                job = TakeNext();
            if (!job) {
                j.wake.wait_for(lock, std::chrono::milliseconds(3000), [&] { return j.stop || j.wakeRequested; });
                j.wakeRequested = false;
                continue;
            }
            watch = LifeWatch(job->m_lifeline);
            name = job->GetName();
        }
        Run(job, watch, name);
    }
    CommonObjectEventManager::SendSimpleEvent(
        CommonObjectEventManager::staticGetDispatcher("ComFilterPictureEvents"), EVT_CO_FILTER_THREAD, 0);
    CoUninitialize();
    void (*callback)(void*);
    void* arg;
    {
        std::lock_guard lock(j.lock);
        callback = j.callback;
        arg = j.callbackArg;
    }
    if (callback)
        callback(arg);
    bool waited;
    {
        std::lock_guard lock(j.lock);
        j.stop = false;
        j.running = false;
        waited = j.waiters > 0;
    }
    WakeWaiters(waited);
}
