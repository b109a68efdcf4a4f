// Where the worker, the job lock and the waits of other threads meet: a deletion waits for the
// worker unless the worker waits for the deleting thread, no stage or handler runs under the job
// lock, every wait for the worker answers the messages sent to the waiting thread, and a render
// nested in another leaves the outer one's buffers alone. Each row would hang or touch freed
// memory (which the address sanitizer reports) if its rule were broken; a watchdog ends a hang.
#include "FilterPictureFixtures.h"
#include "ForkedProcesses.h"

#include "pages/Page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr unsigned kProgressEvent = 0x5201;
constexpr unsigned kAbortEvent = 0x5202;
constexpr unsigned kFactorEvent = 0x5203;
constexpr auto kHang = 30s;


// A window of the calling thread: a message sent to it runs `onMessage` on this thread, when the
// thread looks at its queue.
class OwnWindow {
public:
    explicit OwnWindow(std::function<void()> onMessage) : m_onMessage(std::move(onMessage))
    {
        WNDCLASS wc {};
        wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_APP) {
                reinterpret_cast<OwnWindow*>(l)->m_onMessage();
                return 1;
            }
            return DefWindowProc(h, m, w, l);
        };
        wc.lpszClassName = "FilterOwn";
        RegisterClass(&wc);
        m_hwnd = CreateWindowEx(0, "FilterOwn", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    }
    ~OwnWindow() { DestroyWindow(m_hwnd); }
    // From any thread: runs `onMessage` on the window's thread and waits for it.
    void Send() { SendMessage(m_hwnd, WM_APP, 0, reinterpret_cast<LPARAM>(this)); }

private:
    std::function<void()> m_onMessage;
    HWND m_hwnd;
};

// A chain's stage that reads its picture through the picture's own face (as a first filter
// does), with hooks for what it does before reading, when aborted and when given a factor.
class ReadingStage : public FakeStage {
public:
    HRESULT Abort(bool abort) override
    {
        FakeStage::Abort(abort);
        if (onAbort)
            onAbort(abort);
        return 0;
    }
    HRESULT SetChainFactor(double f) override
    {
        FakeStage::SetChainFactor(f);
        if (onFactor)
            onFactor();
        return 0;
    }
    std::function<void(bool)> onAbort;
    std::function<void()> onFactor;
};

// A picture whose chain, on each render, runs `before` and then, unless aborted meanwhile,
// reads the source through the picture's face. The stage outlives the picture, which any thread
// may delete while the chain renders; `picture` is cleared only once its destructor returned.
struct ChainedPicture {
    explicit ChainedPicture(Picture* source, const char* name = "chained")
        : picture(FilteredPicture(source, name).release())
    {
        ComFilterPicture* p = picture;
        IAnimFilterSource* first = p;
        face = p;
        p->SetSource(static_cast<IAnimFilterSource*>(&stage));
        stage.dirty = true;
        stage.render = [this, first](int width, int height, uint8_t** data, uint8_t** mask) -> HRESULT {
            if (before)
                before(width, height);
            if (stage.aborted)
                return 1;
            return first->RenderRegion(0, 0, 0, 0, width, height, data, mask);
        };
    }
    ~ChainedPicture() { Delete(); }
    // Deletes the picture once, from whichever thread comes first; true for that one.
    bool Delete()
    {
        ComFilterPicture* p = picture.load();
        if (!p || deleting.exchange(true))
            return false;
        delete p;
        picture = nullptr;
        return true;
    }
    ComFilterPicture* Get() { return picture.load(); }
    ReadingStage stage;
    std::atomic<ComFilterPicture*> picture;
    std::atomic<bool> deleting = false;
    IAnimFilterPicture* face;
    std::function<void(int, int)> before;
};

class ComFilterWaits : public testing::Test {
protected:
    ComFilterWaits()
    {
        auto answer = host.handler;
        host.handler = [this, answer](COEvent* e) {
            bool handled = answer(e);
            std::function<void(COEvent*)> extra;
            {
                std::lock_guard lock(m_lock);
                auto it = on.find(e->code);
                if (it != on.end())
                    extra = it->second;
            }
            if (extra)
                extra(e);
            return handled;
        };
    }
    ~ComFilterWaits() override
    {
        EXPECT_TRUE(WorkerIdle());
        std::lock_guard lock(m_lock);
        on.clear();
    }
    void On(unsigned code, std::function<void(COEvent*)> what)
    {
        std::lock_guard lock(m_lock);
        on[code] = std::move(what);
    }
    // Whether the worker still calculates pictures.
    void ExpectTheWorkerGoesOn()
    {
        size_t before = host.Calculated().size();
        StagedPicture after("after");
        after.Change();
        EXPECT_TRUE(Eventually([&] {
            auto all = host.Calculated();
            return std::find(all.begin() + std::min(before, all.size()), all.end(), after.picture.get()) != all.end();
        })) << "the worker goes on";
    }

    CommonObjectEventManager manager { nullptr };
    FakeHost host;
    std::mutex m_lock;
    std::map<unsigned, std::function<void(COEvent*)>> on;
};

// A deletion on another thread while the worker is inside a send of the picture's calculation
// waits until the calculation ends: the handler and the chain after it still find the picture.
TEST_F(ComFilterWaits, ADeletionOnAnotherThreadWaitsForAWorkerInsideASend)
{
    struct Row {
        const char* name;
        unsigned event;
        bool sourceless;
    };
    const Row rows[] = {
        { "a chain's progress event", kProgressEvent, false },
        { "the reload request", kReloadEvent, true },
        { "the size-changed event", kSizeChangedEvent, false },
        { "the calculated event", kCalculatedEvent, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Watchdog watchdog(kHang, row.name);
        std::atomic<bool> entered = false, finished = false;
        ChainedPicture p(row.sourceless ? nullptr : Painted(6, 5).release());
        ComFilterPicture* picture = p.Get();
        picture->SetSizeChangedCallback(kSizeChangedEvent, nullptr);
        std::string name = picture->GetName();
        host.deliver = [] { return Painted(64, 64).release(); };
        IAnimFilterPicture* face = p.face;
        p.before = [face](int width, int height) {
            face->SetSize(width + 1, height);
            face->SendEvent(kHost, kProgressEvent, nullptr);
        };
        On(row.event, [&, picture](COEvent*) {
            if (entered.exchange(true))
                return;
            std::this_thread::sleep_for(100ms);
            // The picture is still there: what a handler reads of it.
            EXPECT_EQ(std::string(picture->GetName()), name);
            EXPECT_GE(picture->GetXSize(), 1);
            finished = true;
        });
        picture->DetectChanges();
        ASSERT_TRUE(Eventually([&] { return entered.load(); }));
        p.Delete();
        EXPECT_TRUE(finished) << "the deletion waited for the worker";
        On(row.event, nullptr);
        host.deliver = nullptr;
        ExpectTheWorkerGoesOn();
    }
}

// A thread the worker waits for (it answers a message the worker sent) deletes the picture: it
// does not wait for the worker, which touches the picture no more; the chain, told to abort, stops.
TEST_F(ComFilterWaits, ADeletionOnAThreadTheWorkerWaitsForReturnsAtOnce)
{
    for (bool fromHandler : { false, true }) {
        SCOPED_TRACE(fromHandler ? "sent by a handler of the chain's event" : "sent by the chain itself");
        Watchdog watchdog(kHang, "a deletion answering the worker");
        ChainedPicture p(Painted(6, 5).release());
        std::atomic<int> deleted = 0;
        UiWindow ui([&] { deleted += p.Delete(); });
        IAnimFilterPicture* face = p.face;
        p.before = [&, face](int, int) {
            if (fromHandler)
                face->SendEvent(kHost, kProgressEvent, nullptr);
            else
                ui.Forward();
        };
        On(kProgressEvent, [&](COEvent*) { ui.Forward(); });
        p.Get()->DetectChanges();
        EXPECT_TRUE(Eventually([&] { return deleted == 1; }));
        ExpectTheWorkerGoesOn();
        EXPECT_TRUE(WorkerIdle());
        On(kProgressEvent, nullptr);
    }
}

// A stage whose Abort sends an event, and handlers on the worker that lock the chain, raise
// another picture or delete the picture: none of them runs under the job lock, so nothing hangs
// and other threads still reach the job stack.
TEST_F(ComFilterWaits, AStageWhoseAbortSendsAnEventHangsNothing)
{
    enum class Trigger { Calculation, WorkerHandler, UiLock, UiPreempt, UiDelete };
    enum class Step { None, LockChain, RaiseOther, Delete };
    struct Row {
        const char* name;
        Trigger trigger;
        Step step;
    };
    const Row rows[] = {
        { "the end of a calculation", Trigger::Calculation, Step::None },
        { "the end of a calculation, whose abort handler locks the chain", Trigger::Calculation, Step::LockChain },
        { "the end of a calculation, whose abort handler raises another", Trigger::Calculation, Step::RaiseOther },
        { "the end of a calculation, whose abort handler deletes", Trigger::Calculation, Step::Delete },
        { "a worker handler locking the chain", Trigger::WorkerHandler, Step::LockChain },
        { "a worker handler raising another picture", Trigger::WorkerHandler, Step::RaiseOther },
        { "a worker handler deleting the picture", Trigger::WorkerHandler, Step::Delete },
        { "LockChain on another thread", Trigger::UiLock, Step::None },
        { "a preemption on another thread", Trigger::UiPreempt, Step::None },
        { "a deletion on another thread", Trigger::UiDelete, Step::None },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Watchdog watchdog(kHang, row.name);
        ChainedPicture p(Painted(6, 5).release());
        StagedPicture other("other");
        std::atomic<bool> rendering = false, release = false, stepped = false;
        auto step = [&] {
            if (stepped.exchange(true))
                return;
            switch (row.step) {
            case Step::None:
                break;
            case Step::LockChain:
                if (ComFilterPicture* q = p.Get()) {
                    q->LockChain();
                    q->UnlockChain(0);
                }
                break;
            case Step::RaiseOther:
                other.Change();
                other.picture->SetCalculatePriority(5);
                break;
            case Step::Delete:
                p.Delete();
                break;
            }
        };
        // Sends through the picture while it is there: during its calculation and its destructor.
        IAnimFilterPicture* face = p.face;
        p.stage.onAbort = [&, face](bool) {
            if (p.Get())
                face->SendEvent(kHost, kAbortEvent, nullptr);
        };
        On(kAbortEvent, [&](COEvent*) {
            if (row.trigger == Trigger::Calculation)
                step();
        });
        On(kProgressEvent, [&](COEvent*) { step(); });
        p.before = [&, face](int, int) {
            rendering = true;
            if (row.trigger == Trigger::WorkerHandler)
                face->SendEvent(kHost, kProgressEvent, nullptr);
            while (!release && !p.stage.aborted)
                std::this_thread::sleep_for(1ms);
        };
        bool fromUi = row.trigger == Trigger::UiLock || row.trigger == Trigger::UiPreempt || row.trigger == Trigger::UiDelete;
        release = !fromUi;
        p.Get()->DetectChanges();
        ASSERT_TRUE(Eventually([&] { return rendering.load(); }));
        switch (row.trigger) {
        case Trigger::UiLock:
            p.Get()->LockChain();
            release = true;
            p.Get()->UnlockChain(0);
            break;
        case Trigger::UiPreempt:
            other.Change();
            other.picture->SetCalculatePriority(5);
            release = true;
            break;
        case Trigger::UiDelete:
            p.Delete();
            break;
        default:
            break;
        }
        if (row.trigger == Trigger::Calculation || row.trigger == Trigger::WorkerHandler) {
            EXPECT_TRUE(Eventually([&] { return stepped.load(); }));
        }
        EXPECT_GE(other.picture->GetJobState(), 0) << "the job stack answers";
        ExpectTheWorkerGoesOn();
        EXPECT_TRUE(WorkerIdle());
        On(kAbortEvent, nullptr);
        On(kProgressEvent, nullptr);
    }
}

// A picture over a filtered picture: letting go of its source deletes a filtered picture, whose
// destructor reaches the job stack; the inner's handlers may delete the outer meanwhile.
TEST_F(ComFilterWaits, APictureOverAFilteredPictureSurvivesItsSourcesCallsAndDeletion)
{
    {
        Watchdog watchdog(kHang, "the release of a filtered source");
        auto outer = FilteredPicture(FilteredPicture(Painted(6, 5).release(), "inner").release(), "outer");
        outer->ReleasePicture();
        EXPECT_EQ(outer->GetSrcPicPtr(), nullptr);
        outer->SetSrcPic(FilteredPicture(Painted(6, 5).release(), "inner").release(), true);
        outer->SaveMemory(true);
        outer->SetSrcPic(FilteredPicture(Painted(6, 5).release(), "inner").release(), true);
    }
    for (bool force : { false, true }) {
        SCOPED_TRACE(force ? "ForceCalc" : "Changed()");
        Watchdog watchdog(kHang, "the outer deleted by the inner's handler");
        auto* inner = FilteredPicture(Painted(6, 5).release(), "inner").release();
        inner->SetSizeChangedCallback(kSizeChangedEvent, nullptr);
        std::atomic<ComFilterPicture*> outer = FilteredPicture(inner, "outer").release();
        std::atomic<int> deleted = 0;
        On(kSizeChangedEvent, [&](COEvent* e) {
            if (static_cast<ComFilterSizeChanged*>(e->Pointer())->picture != inner)
                return;
            if (ComFilterPicture* o = outer.exchange(nullptr)) {
                delete o;
                ++deleted;
            }
        });
        ComFilterPicture* o = outer;
        if (force) {
            EXPECT_EQ(o->ForceCalc(), 0);
        } else {
            int version = 0;
            unsigned wait = 0;
            o->Changed(version, wait);
        }
        EXPECT_EQ(deleted, 1);
        On(kSizeChangedEvent, nullptr);
        delete outer.exchange(nullptr);
    }
}

// The picture deleted while a caller still had steps to take after a call that let handlers run.
TEST_F(ComFilterWaits, ACallerStopsWhenAHandlerDeletedThePictureOnTheWay)
{
    {
        SCOPED_TRACE("SetFilterChain, after the lock's wait");
        Watchdog watchdog(kHang, "SetFilterChain");
        ChainedPicture p(Painted(6, 5).release());
        OwnWindow mine([&] { p.Delete(); });
        IAnimFilterPicture* face = p.face;
        std::atomic<bool> entered = false;
        p.before = [&, face](int, int) {
            entered = true;
            // Aborted by the lock, which then waits.
            while (!p.stage.aborted)
                std::this_thread::sleep_for(1ms);
            face->SendEvent(kHost, kProgressEvent, nullptr);
        };
        On(kProgressEvent, [&](COEvent*) { mine.Send(); });
        p.Get()->DetectChanges();
        ASSERT_TRUE(Eventually([&] { return entered.load(); }));
        FakeChain chain(2);
        p.Get()->SetFilterChain(&chain);
        EXPECT_EQ(p.Get(), nullptr);
        // The chain ends its render before its stage goes.
        EXPECT_TRUE(WorkerIdle());
        On(kProgressEvent, nullptr);
    }
    {
        SCOPED_TRACE("the source's reload, after the chain's factor");
        Watchdog watchdog(kHang, "the chain's factor");
        ReadingStage first;
        std::atomic<ComFilterPicture*> doomed = FilteredPicture(nullptr, "factor").release();
        ComFilterPicture* p = doomed;
        IAnimFilterPicture* face = p;
        first.onFactor = [&, face] { face->SendEvent(kHost, kFactorEvent, nullptr); };
        p->SetTarget(static_cast<IAnimFilterPicture*>(&first));
        host.deliver = [] { return Painted(6, 5).release(); };
        On(kFactorEvent, [&](COEvent*) { delete doomed.exchange(nullptr); });
        EXPECT_EQ(p->ForceCalc(), 0);
        EXPECT_EQ(doomed.load(), nullptr);
        On(kFactorEvent, nullptr);
        host.deliver = nullptr;
    }
    // A filtered source let go is deleted while the worker calculates it: its destructor waits,
    // answering a message its chain sends to this thread, whose procedure deletes the outer picture.
    struct Row {
        const char* what;
        std::function<void(ComFilterPicture*)> call;
    };
    const Row rows[] = {
        { "ReleasePicture", [](ComFilterPicture* p) { p->ReleasePicture(); } },
        { "ForceCalc, whose reload replaces the source", [](ComFilterPicture* p) {
             p->ReloadPicOnNextBlit();
             EXPECT_EQ(p->ForceCalc(), 0);
         } },
    };
    host.deliver = [] { return Painted(6, 5).release(); };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Watchdog watchdog(kHang, row.what);
        ChainedPicture inner(Painted(6, 5).release(), "inner");
        ComFilterPicture* source = inner.picture.exchange(nullptr);
        std::atomic<ComFilterPicture*> outer = FilteredPicture(source, "outer").release();
        OwnWindow mine([&] { delete outer.exchange(nullptr); });
        std::atomic<bool> entered = false;
        inner.before = [&](int, int) {
            entered = true;
            while (!inner.stage.aborted)
                std::this_thread::sleep_for(1ms);
            mine.Send();
        };
        source->DetectChanges();
        ASSERT_TRUE(Eventually([&] { return entered.load(); }));
        row.call(outer.load());
        EXPECT_EQ(outer.load(), nullptr);
        EXPECT_TRUE(WorkerIdle());
    }
    host.deliver = nullptr;
}

// A handler of the worker's render forces a calculation of the same picture: the nested render
// has a back buffer of its own, and the outer chain's rows stay valid until it ends.
TEST_F(ComFilterWaits, ARenderNestedInAnotherLeavesItsBuffersAlone)
{
    Watchdog watchdog(kHang, "a nested render");
    StagedPicture p("nested");
    IAnimFilterPicture* face = p.picture.get();
    std::atomic<int> depth = 0;
    p.stage.render = [&, face](int width, int height, uint8_t** data, uint8_t** mask) -> HRESULT {
        ++depth;
        face->SetSize(width + 5, height + 3);
        face->SendEvent(kHost, kProgressEvent, nullptr);
        FakeStage::Fill(width, height, data, mask, 0x44);
        --depth;
        return 0;
    };
    std::atomic<bool> forced = false;
    On(kProgressEvent, [&](COEvent*) {
        if (depth == 1 && !forced.exchange(true))
            p.picture->ForceCalc();
    });
    p.Change();
    EXPECT_TRUE(Eventually([&] { return forced && depth == 0 && p.picture->GetJobState() == 0; }));
    EXPECT_TRUE(WorkerIdle());
    On(kProgressEvent, nullptr);
}

// A thread that waits for the worker's render lock, or for the worker to stop, answers a message
// a handler on the worker sends to it meanwhile.
TEST_F(ComFilterWaits, AWaitForTheWorkerAnswersMessagesSentToIt)
{
    Watchdog watchdog(kHang, "ForceCalc waiting for the worker's render");
    std::atomic<int> answered = 0;
    OwnWindow mine([&] { ++answered; });
    StagedPicture p("polled");
    IAnimFilterPicture* face = p.picture.get();
    std::atomic<bool> entered = false;
    p.stage.render = [&, face](int width, int height, uint8_t** data, uint8_t** mask) -> HRESULT {
        if (!entered.exchange(true)) {
            std::this_thread::sleep_for(30ms);
            face->SendEvent(kHost, kProgressEvent, nullptr);
        }
        FakeStage::Fill(width, height, data, mask, 0x55);
        return 0;
    };
    On(kProgressEvent, [&](COEvent*) { mine.Send(); });
    p.Change();
    ASSERT_TRUE(Eventually([&] { return entered.load(); }));
    EXPECT_EQ(p.picture->ForceCalc(), 1);
    EXPECT_EQ(answered, 1);
    On(kProgressEvent, nullptr);
}

TEST(ComFilterStop, StoppingAnswersMessagesAHandlerOfTheWorkerSendsToTheStoppingThread)
{
    EXPECT_TRUE(RunInChildren(1, [](int) {
        alarm(60);
        CommonObjectEventManager manager { nullptr };
        FakeHost host;
        std::atomic<int> answered = 0;
        OwnWindow mine([&] { ++answered; });
        std::atomic<bool> entered = false;
        auto answer = host.handler;
        host.handler = [&, answer](COEvent* e) {
            bool handled = answer(e);
            if (e->code == kCalculatedEvent) {
                entered = true;
                std::this_thread::sleep_for(30ms);
                mine.Send();
            }
            return handled;
        };
        StagedPicture p("stopped");
        p.Change();
        if (!Eventually([&] { return entered.load(); }))
            return 1;
        ComFilterPicture::JobThread::Stop(nullptr, nullptr);
        return answered == 1 ? 0 : 2;
    }));
}

// The random steps of the stress test below: several pictures (some over filtered pictures, some
// asking the host for their source), chains of one to three stages that resize, send events and
// send to the UI window while they render; the UI thread and the handlers of the worker take
// random steps on them. Pictures the UI thread hands over ("orphans") are deleted by a handler
// of the worker. Every seed must end, with no sanitizer report.
class Stress;

// A refcounted stage of a chain: renders through the stage before it, or the picture's own face;
// an abort is passed down the chain; the end of a calculation, on the worker, sends an event.
class LinkStage : public FakeStage {
public:
    LinkStage(Stress& stress, ComFilterPicture* picture, LinkStage* previous)
        : m_stress(stress), m_picture(picture), m_previous(previous)
    {
        if (m_previous)
            m_previous->AddRef();
    }
    virtual ~LinkStage()
    {
        if (m_previous)
            m_previous->Release();
    }
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        HRESULT r = FakeStage::QueryInterface(iid, object);
        if (r == S_OK)
            AddRef();
        return r;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT Abort(bool abort) override;
    HRESULT DetectChanges(bool* changed, int* generation, bool consume) override
    {
        FakeStage::DetectChanges(changed, generation, consume);
        if (m_previous)
            return m_previous->DetectChanges(changed, generation, consume);
        return static_cast<IAnimFilterSource*>(m_picture)->DetectChanges(changed, generation, consume);
    }
    HRESULT RenderRegion(int, int, int, int, int width, int height, void* dataRows, void* maskRows) override;

private:
    void Mark(bool abort)
    {
        aborted = abort;
        if (m_previous)
            m_previous->Mark(abort);
    }
    Stress& m_stress;
    ComFilterPicture* m_picture;
    LinkStage* m_previous;
    std::atomic<ULONG> m_refs = 1;
};

class Stress {
public:
    // `current` is where the host's handler finds the stress of the seed under way.
    Stress(FakeHost& host, std::atomic<Stress*>& current, uint32_t seed)
        : m_host(host), m_current(current), m_ui(seed), m_workerRandom(seed ^ 0x9e3779b9u)
    {
        m_uiThread = std::this_thread::get_id();
        host.deliver = [] { return Painted(5, 4).release(); };
        for (auto& slot : m_slots)
            slot = Make();
        m_current = this;
    }
    ~Stress()
    {
        m_ending = true;
        for (auto& slot : m_slots)
            delete std::exchange(slot, nullptr);
        for (;;) {
            ComFilterPicture* orphan = TakeOrphan(nullptr);
            if (!orphan)
                break;
            delete orphan;
        }
        EXPECT_TRUE(WorkerIdle());
        m_current = nullptr;
        m_host.deliver = nullptr;
    }
    void Step() { UiStep(); }

    bool OnUi() const { return std::this_thread::get_id() == m_uiThread; }
    int Random(int n)
    {
        if (OnUi())
            return static_cast<int>(m_ui() % static_cast<uint32_t>(n));
        std::lock_guard lock(m_randomLock);
        return static_cast<int>(m_workerRandom() % static_cast<uint32_t>(n));
    }
    // Runs a UI step on the UI thread: at once there, else through its window.
    void OnUiThread()
    {
        if (OnUi())
            UiStep();
        else
            m_window.Send();
    }
    void Pump()
    {
        MSG m;
        PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);
    }

private:
    // How deep the steps of handlers nest on this thread.
    static int& Depth()
    {
        thread_local int depth = 0;
        return depth;
    }
    struct Nested {
        Nested() { ++Depth(); }
        ~Nested() { --Depth(); }
    };
    // A picture a UI step calls, for the length of the step.
    struct Using {
        Using(std::multiset<ComFilterPicture*>& in, ComFilterPicture* p) : set(in), at(in.insert(p)) {}
        ~Using() { set.erase(at); }
        std::multiset<ComFilterPicture*>& set;
        std::multiset<ComFilterPicture*>::iterator at;
    };

    // On the UI thread.
    ComFilterPicture* Make()
    {
        int kind = Random(3);
        Picture* source = nullptr;
        if (kind == 0)
            source = Painted(4 + Random(4), 4 + Random(4), Random(9)).release();
        else if (kind == 1)
            source = FilteredPicture(Painted(6, 5).release(), "inner").release();
        auto* p = FilteredPicture(source, kind == 1 ? "outer" : "stressed").release();
        p->SetSizeChangedCallback(kSizeChangedEvent, nullptr);
        int stages = 1 + Random(3);
        LinkStage* last = nullptr;
        for (int i = 0; i < stages; ++i) {
            auto* next = new LinkStage(*this, p, last);
            if (last)
                last->Release();
            last = next;
        }
        p->SetSource(static_cast<IAnimFilterSource*>(last));
        last->dirty = true;
        m_stages[p] = last;
        last->Release();
        return p;
    }
    // Takes `picture` out of the orphans (any when null); null when it is none of them.
    ComFilterPicture* TakeOrphan(ComFilterPicture* picture)
    {
        std::lock_guard lock(m_orphansLock);
        auto it = picture ? m_orphans.find(picture) : m_orphans.begin();
        if (it == m_orphans.end())
            return nullptr;
        ComFilterPicture* taken = *it;
        m_orphans.erase(it);
        return taken;
    }

    void UiStep()
    {
        if (Depth() > 2 || m_ending)
            return;
        Nested nested;
        ComFilterPicture*& slot = m_slots[Random(kSlots)];
        ComFilterPicture* p = slot;
        if (!p) {
            slot = Make();
            return;
        }
        bool usedOutside = m_using.count(p) > 0;
        Using using_ { m_using, p };
        switch (Random(15)) {
        case 0:
        case 1:
            m_stages[p]->dirty = true;
            p->DetectChanges();
            break;
        case 2: {
            int version = 0;
            unsigned wait = 0;
            p->Changed(version, wait);
            break;
        }
        case 3:
            p->ForceCalc();
            break;
        case 4: {
            LifeWatch watch = p->Watch();
            p->LockChain();
            Pump();
            if (watch.Alive())
                p->UnlockChain(Random(2));
            break;
        }
        case 5:
            p->SetCalculatePriority(Random(4));
            break;
        case 6:
            p->ReleasePicture();
            break;
        case 7:
            // Steps nested in the deletion may fill the slot meanwhile.
            delete std::exchange(slot, nullptr);
            if (!slot)
                slot = Make();
            break;
        case 8: {
            // Queued, then handed over: from here on only a handler of the worker touches it. A
            // picture an outer step still calls is not the UI thread's to give away.
            if (usedOutside)
                break;
            slot = nullptr;
            LifeWatch watch = p->Watch();
            m_stages[p]->dirty = true;
            p->DetectChanges();
            if (watch.Alive()) {
                std::lock_guard lock(m_orphansLock);
                m_orphans.insert(p);
            }
            if (!slot)
                slot = Make();
            break;
        }
        case 9:
            ComFilterPicture::LockThread();
            Pump();
            ComFilterPicture::UnlockThread();
            break;
        case 10: {
            ComFilterPicture::BlitLocker hold(p);
            m_canvas.BitmapPicture::Clear(0, 0, 0, 255);
            p->Blit(&m_canvas, 4, 4, nullptr);
            break;
        }
        case 11:
            if (Random(2))
                p->SetSrcPic(Painted(3 + Random(5), 3 + Random(5)).release(), Random(4) != 0);
            else
                p->SetSrcPic(FilteredPicture(Painted(5, 5).release(), "inner").release(), true);
            break;
        case 12:
            p->SetFilterChain(Random(2) ? &m_chain : nullptr);
            break;
        case 13:
            p->ReleasePicture(6, 5, 6, 5, 0, 0);
            break;
        default:
            Pump();
        }
    }

public:
    // A handler: on the UI thread a UI step; on the worker a step on the picture the event is
    // about, which the worker holds (or, nested, the picture it holds holds).
    void OnEvent(COEvent* e)
    {
        ComFilterPicture* p = nullptr;
        if (e->code == kProgressEvent || e->code == kAbortEvent)
            p = static_cast<ComFilterPicture*>(e->Pointer());
        else if (e->code == kCalculatedEvent)
            p = *static_cast<ComFilterCalculated*>(e->Pointer())->picture;
        else if (e->code == kSizeChangedEvent)
            p = static_cast<ComFilterSizeChanged*>(e->Pointer())->picture;
        else
            return;
        if (Depth() > 1)
            return;
        if (OnUi()) {
            if (Random(3) == 0)
                UiStep();
            return;
        }
        Nested nested;
        switch (Random(9)) {
        case 0:
            if (e->code != kAbortEvent)
                p->ForceCalc();
            break;
        case 1: {
            LifeWatch watch = p->Watch();
            p->LockChain();
            if (watch.Alive())
                p->UnlockChain(Random(2));
            break;
        }
        case 2:
            p->SetCalculatePriority(Random(4));
            break;
        case 3:
        case 4:
            m_window.Send();
            break;
        case 5:
        case 6:
            if (ComFilterPicture* orphan = TakeOrphan(p))
                delete orphan;
            break;
        case 7:
            p->SetChanged();
            break;
        default:
            break;
        }
    }

private:
    static constexpr int kSlots = 5;
    FakeHost& m_host;
    std::atomic<Stress*>& m_current;
    // The seed's pictures are being deleted: nothing new is made.
    bool m_ending = false;
    // The last stage of each picture the UI thread made; a slot's picture keeps its stage.
    std::map<ComFilterPicture*, LinkStage*> m_stages;
    // The pictures the UI steps under way call. An outer step calls its picture again when a
    // nested one returns, looking at its watch first: a nested step that handed it to the worker,
    // whose handler deletes it at any moment, would leave that look no answer to trust.
    std::multiset<ComFilterPicture*> m_using;
    std::thread::id m_uiThread;
    std::mt19937 m_ui;
    std::mutex m_randomLock;
    std::mt19937 m_workerRandom;
    ComFilterPicture* m_slots[kSlots] = {};
    std::mutex m_orphansLock;
    std::set<ComFilterPicture*> m_orphans;
    FakeChain m_chain { 2 };
    PDibPicture m_canvas { 24, 16, 16, 1, 1 };
    OwnWindow m_window { [this] { UiStep(); } };
};

HRESULT LinkStage::Abort(bool abort)
{
    Mark(abort);
    ++(abort ? aborts : ends);
    // The end of a calculation comes on the worker, which still holds the picture.
    if (!abort && !m_stress.OnUi() && m_stress.Random(3) == 0)
        static_cast<IAnimFilterPicture*>(m_picture)->SendEvent(kHost, kAbortEvent, m_picture);
    return 0;
}

HRESULT LinkStage::RenderRegion(int, int, int, int, int width, int height, void* dataRows, void* maskRows)
{
    ++renders;
    IAnimFilterPicture* face = m_picture;
    for (int i = m_stress.Random(3); i > 0; --i) {
        if (aborted)
            return 1;
        switch (m_stress.Random(4)) {
        case 0:
            face->SetSize(3 + m_stress.Random(6), 3 + m_stress.Random(6));
            break;
        case 1:
            face->SendEvent(kHost, kProgressEvent, m_picture);
            break;
        case 2:
            m_stress.OnUiThread();
            break;
        default:
            std::this_thread::yield();
        }
    }
    if (aborted)
        return 1;
    if (m_previous)
        return m_previous->RenderRegion(0, 0, 0, 0, width, height, dataRows, maskRows);
    return static_cast<IAnimFilterSource*>(m_picture)->RenderRegion(0, 0, 0, 0, width, height, dataRows, maskRows);
}

// Seeds 1 to 6 in a few seconds; VIVLET_FILTER_STRESS_SECONDS runs further seeds for that long.
TEST(ComFilterStress, RandomStepsOfTheUiThreadAndTheWorkersHandlersEndWithoutAReport)
{
    const char* seconds = std::getenv("VIVLET_FILTER_STRESS_SECONDS");
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds ? std::atoi(seconds) : 0);
    CommonObjectEventManager manager { nullptr };
    FakeHost host;
    std::atomic<Stress*> current = nullptr;
    auto answer = host.handler;
    host.handler = [&, answer](COEvent* e) {
        bool handled = answer(e);
        if (Stress* stress = current.load())
            stress->OnEvent(e);
        return handled;
    };
    int steps = 0;
    for (uint32_t seed = 1; seed <= 6 || std::chrono::steady_clock::now() < until; ++seed) {
        Watchdog watchdog(120s, "stress seed " + std::to_string(seed));
        {
            Stress stress(host, current, seed);
            for (int i = 0; i < 150; ++i, ++steps)
                stress.Step();
        }
        if (seconds)
            std::fprintf(stderr, "stress: seed %u ended, %d steps in all\n", seed, steps);
    }
}

} // namespace
