// The worker thread that calculates queued filtered pictures, and the ways the host steers it.
#include "FilterPictureFixtures.h"
#include "ForkedProcesses.h"

#include "com/HResult.h"
#include "imaging/PicScale.h"
#include "pages/Page.h"
#include "mfc/CException.h"
#include "win32/Time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;


class ComFilterWorker : public testing::Test {
protected:
    CommonObjectEventManager manager { nullptr };
    FakeHost host;
};

TEST_F(ComFilterWorker, EqualPrioritiesRunInQueueOrder)
{
    ComFilterPicture::LockThread();
    StagedPicture a("a"), b("b"), c("c");
    for (StagedPicture* p : { &b, &a, &c })
        p->Change();
    EXPECT_EQ(a.picture->GetJobState(), 1);
    ComFilterPicture::UnlockThread();
    ASSERT_TRUE(host.WaitCalculated(3));
    EXPECT_EQ(host.Calculated(),
        (std::vector<ComFilterPicture*> { b.picture.get(), a.picture.get(), c.picture.get() }));
    EXPECT_TRUE(Eventually([&] { return c.picture->GetJobState() == 0; }));
    EXPECT_EQ(PixelAt(*a.picture, 1, 1), (Pixel { 0x40, 0x40, 0x40, 0 }));
}

TEST_F(ComFilterWorker, RaisingAQueuedPictureAbortsTheLowerCalculationWhichComesBackLater)
{
    Latch latch;
    StagedPicture low("low"), high("high");
    low.Block(latch);
    low.Change();
    latch.WaitEntered();
    high.Change();
    EXPECT_EQ(low.stage.aborts, 0) << "equal priorities wait their turn";
    high.picture->SetCalculatePriority(5);
    ASSERT_TRUE(host.WaitCalculated(1));
    EXPECT_GE(low.stage.aborts, 1);
    latch.Open();
    ASSERT_TRUE(host.WaitCalculated(2));
    EXPECT_EQ(host.Calculated(), (std::vector<ComFilterPicture*> { high.picture.get(), low.picture.get() }));
    EXPECT_EQ(low.stage.renders, 2) << "aborted once, then calculated";
}

TEST_F(ComFilterWorker, LockChainOnTheCalculatingPictureWaitsUntilTheWorkerLetsGo)
{
    Latch latch;
    StagedPicture p("p");
    p.Block(latch);
    p.Change();
    latch.WaitEntered();
    ASSERT_EQ(p.picture->GetJobState(), 2);
    int during = Page::IncrementActiveThreads();
    Page::DecrementActiveThreads();
    EXPECT_EQ(during, 2) << "the calculating worker counts as an active thread of the page loop";

    p.picture->LockChain();
    EXPECT_EQ(p.picture->GetJobState(), 4) << "aborted and back in the queue, locked";
    EXPECT_EQ(host.Calculated().size(), 0u);
    p.Unblock();
    p.picture->UnlockChain(0);
    ASSERT_TRUE(host.WaitCalculated(1));
}

// A stage that keeps an abort as a chain does: Abort (1) sets its flag, Abort (0) clears it, and a
// render while it is set fails at once. `meanwhile` runs inside Abort (1) before the flag is set,
// as a thread that is slow to set it would let everything else go on.
struct KeepingStage : FakeStage {
    HRESULT Abort(bool abort) override
    {
        if (abort && meanwhile)
            meanwhile();
        held = abort;
        return FakeStage::Abort(abort);
    }
    std::atomic<bool> held = false;
    std::function<void()> meanwhile;
};

struct KeepingPicture {
    explicit KeepingPicture(Latch& latch) : picture(FilteredPicture(Painted(4, 4).release(), "keeping"))
    {
        stage.render = [&](int width, int height, uint8_t** data, uint8_t** mask) -> HRESULT {
            if (stage.held)
                return 1;
            latch.Wait(stage.held);
            FakeStage::Fill(width, height, data, mask, 0x52);
            return 0;
        };
        picture->SetSource(static_cast<IAnimFilterSource*>(&stage));
        picture->SetSize(4, 4);
    }
    KeepingStage stage;
    std::unique_ptr<ComFilterPicture> picture;
};

// An abort belongs to the calculation it was asked of. CancelBlit on an idle picture stops no
// later calculation (its end follows at once); a lock whose abort reaches the stage only after
// the calculation ended leaves the stage's flag cleared: the end of a calculation is told after
// every abort of it.
TEST_F(ComFilterWorker, AnAbortEndsWithItsCalculation)
{
    Latch latch;
    latch.Open();
    KeepingPicture idle(latch);
    idle.picture->CancelBlit();
    EXPECT_EQ(idle.stage.aborts, 1);
    EXPECT_FALSE(idle.stage.held) << "the end of nothing came with it";
    EXPECT_EQ(idle.picture->ForceCalc(), 1) << "a forced calculation after a cancel of nothing";

    Latch gate;
    KeepingPicture racing(gate);
    // The worker finishes the calculation and lets the picture go, locked, before the flag is set.
    racing.stage.meanwhile = [&] {
        gate.Open();
        EXPECT_TRUE(Eventually([&] { return racing.picture->GetJobState() == 3; }));
    };
    racing.stage.dirty = true;
    racing.picture->DetectChanges();
    gate.WaitEntered();
    racing.picture->LockChain();
    EXPECT_FALSE(racing.stage.held) << "an abort outlived the calculation it was asked of";
    racing.picture->UnlockChain(0);
    ASSERT_TRUE(host.WaitCalculated(1));
    EXPECT_TRUE(WorkerIdle());
    racing.stage.meanwhile = nullptr;
    EXPECT_EQ(racing.picture->ForceCalc(), 1);
    EXPECT_EQ(PixelAt(*racing.picture, 1, 1), (Pixel { 0x52, 0x52, 0x52, 0 }));
}

TEST_F(ComFilterWorker, ALockedThreadIdlesUntilUnlocked)
{
    ComFilterPicture::LockThread();
    StagedPicture p("p");
    p.Change();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(p.picture->GetJobState(), 1);
    EXPECT_EQ(p.stage.renders, 0);
    ComFilterPicture::UnlockThread();
    EXPECT_TRUE(host.WaitCalculated(1));
}

TEST_F(ComFilterWorker, ClearingThePauseEndsIt)
{
    StagedPicture first("first"), second("second");
    ComFilterPicture::PauseCalculating(600000);
    first.Change();
    ASSERT_TRUE(host.WaitCalculated(1));
    second.Change();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(second.stage.renders, 0) << "the worker pauses after each picture";
    ComFilterPicture::PauseCalculating(0);
    EXPECT_TRUE(host.WaitCalculated(2));
}

TEST_F(ComFilterWorker, AFailingCalculationIsNotRetriedUntilATrigger)
{
    auto picture = FilteredPicture(nullptr, "sourceless");
    picture->DetectChanges();
    ASSERT_TRUE(Eventually([&] { return host.Reloads() == 1 && picture->GetJobState() == 0; }));
    for (int i = 0; i < 5; ++i)
        picture->DetectChanges();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(host.Reloads(), 1u);
    EXPECT_EQ(picture->GetJobState(), 0);

    host.deliver = [] { return Painted(3, 3).release(); };
    picture->ReloadPicOnNextBlit();
    picture->DetectChanges();
    ASSERT_TRUE(host.WaitCalculated(1));
    EXPECT_EQ(host.Reloads(), 2u);
}

TEST_F(ComFilterWorker, AReleaseOfAQueuedPictureAppliesAfterItsCalculation)
{
    ComFilterPicture::LockThread();
    StagedPicture p("p");
    p.Change();
    p.picture->ReleasePicture();
    ComFilterPicture::UnlockThread();
    ASSERT_TRUE(host.WaitCalculated(1));
    ASSERT_TRUE(Eventually([&] { return p.picture->GetJobState() == 0; }));
    EXPECT_NE(p.picture->GetSrcPicPtr(), nullptr);
    host.deliver = [] { return Painted(4, 4).release(); };
    EXPECT_EQ(p.picture->RenderRegion(0, 0, 0, 0, 1, 1, nullptr, nullptr), 0);
    EXPECT_EQ(host.Reloads(), 1u) << "the next render asks for the source";
}

TEST_F(ComFilterWorker, DrawingDuringALongCalculationShowsThePreviousPixels)
{
    Latch latch;
    StagedPicture p("p");
    p.Change();
    ASSERT_TRUE(host.WaitCalculated(1));
    ASSERT_TRUE(Eventually([&] { return p.picture->GetJobState() == 0; }));
    p.stage.colour = 0x90;
    p.Block(latch);
    p.Change();
    latch.WaitEntered();
    auto drawn = Drawn(*p.picture, 4, 4);
    EXPECT_EQ(PixelAt(*drawn, 2, 2), (Pixel { 0x40, 0x40, 0x40, 0 }));
    latch.Open();
    ASSERT_TRUE(host.WaitCalculated(2));
    auto after = Drawn(*p.picture, 4, 4);
    EXPECT_EQ(PixelAt(*after, 2, 2), (Pixel { 0x90, 0x90, 0x90, 0 }));
}

// A source whose copy into a chain holds the worker: its draw of row `held` (the copy draws one
// row at a time, from the bottom) waits at the latch until the test opens it or the stage was
// told to abort. It counts the rows drawn, in a counter that outlives it.
class HeldSource : public PDibPicture {
public:
    HeldSource(int width, int height, int held, Latch& latch, const std::atomic<bool>& aborted,
        std::atomic<int>& drawn)
        : PDibPicture(24, width, height, 1, 1), m_held(held), m_latch(latch), m_aborted(aborted), m_drawn(drawn)
    {
        auto painted = Painted(width, height);
        for (int y = 0; y < height; ++y) {
            std::memcpy(GetDataRow(y), painted->GetDataRow(y), size_t(width) * 3);
            std::memset(GetMaskRow(y), 0, size_t(width));
        }
    }

protected:
    void Blit_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows, void* param) override
    {
        ++m_drawn;
        if (srcY == m_held && !m_passed.exchange(true))
            m_latch.Wait(m_aborted);
        PDibPicture::Blit_(dst, dstX, dstY, srcX, srcY, width, rows, param);
    }

private:
    int m_held;
    Latch& m_latch;
    const std::atomic<bool>& m_aborted;
    std::atomic<int>& m_drawn;
    std::atomic<bool> m_passed = false;
};

// The picture's own stage behind a stage that passes everything on and notes the aborts it
// passes, after the own stage heard them.
class PassingStage : public FakeStage {
public:
    HRESULT RenderRegion(int dstX, int dstY, int srcX, int srcY, int width, int height, void* dataRows,
        void* maskRows) override
    {
        ++renders;
        return own->RenderRegion(dstX, dstY, srcX, srcY, width, height, dataRows, maskRows);
    }
    HRESULT Abort(bool abort) override
    {
        own->Abort(abort);
        return FakeStage::Abort(abort);
    }
    IAnimFilterSource* own = nullptr;
};

// A 64 x 64 picture whose worker is held inside the copy of its source, at row 20.
struct HeldCopy {
    static constexpr int kSide = 64, kHeld = 20;
    HeldCopy()
    {
        auto* source = new HeldSource(kSide, kSide, kHeld, latch, stage.aborted, drawn);
        picture = FilteredPicture(source, "held");
        stage.own = static_cast<IAnimFilterSource*>(picture.get());
        picture->SetSource(static_cast<IAnimFilterSource*>(&stage));
        picture->SetSize(kSide, kSide);
        stage.dirty = true;
        picture->DetectChanges();
        latch.WaitEntered();
    }
    Latch latch;
    PassingStage stage;
    std::atomic<int> drawn = 0;
    std::unique_ptr<ComFilterPicture> picture;
};

// The worker copies a source into its chain without the picture's blit lock: the page's draws
// of the picture go on meanwhile, however long the copy takes.
TEST_F(ComFilterWorker, ADrawDuringTheCopyOfTheSourceDoesNotWaitForIt)
{
    HeldCopy held;
    auto draw = std::async(std::launch::async, [&] { return Drawn(*held.picture, HeldCopy::kSide, HeldCopy::kSide); });
    EXPECT_TRUE(Eventually([&] { return draw.wait_for(0ms) == std::future_status::ready; }))
        << "the draw waited for the copy";
    held.latch.Open();
    draw.get();
    ASSERT_TRUE(host.WaitCalculated(1));
    EXPECT_EQ(held.drawn.load(), HeldCopy::kSide) << "every row copied once";
    auto shown = Drawn(*held.picture, HeldCopy::kSide, HeldCopy::kSide);
    EXPECT_TRUE(SamePixels(*shown, 0, 0, *Painted(HeldCopy::kSide, HeldCopy::kSide), HeldCopy::kSide, HeldCopy::kSide));
}

// A lock of the picture or its deletion (a page left) while the worker copies its source stops
// the copy at the next row.
TEST_F(ComFilterWorker, AnAbortDuringTheCopyOfTheSourceEndsItAtTheNextRow)
{
    for (const char* way : { "lock", "delete" }) {
        SCOPED_TRACE(way);
        HeldCopy held;
        if (std::strcmp(way, "lock") == 0) {
            held.picture->LockChain();
            EXPECT_EQ(held.picture->GetJobState(), 4) << "put back, not calculated";
            EXPECT_EQ(held.drawn.load(), HeldCopy::kHeld + 1);
            held.picture->UnlockChain(0);
            ASSERT_TRUE(host.WaitCalculated(1));
            ASSERT_TRUE(WorkerIdle());
        } else {
            held.picture.reset();
            EXPECT_EQ(held.drawn.load(), HeldCopy::kHeld + 1);
            ASSERT_TRUE(WorkerIdle());
        }
    }
}

TEST_F(ComFilterWorker, APictureDeletedWhileCalculatingIsNeverTouchedAgain)
{
    Latch latch;
    auto p = std::make_unique<StagedPicture>("doomed");
    StagedPicture other("other");
    p->Block(latch);
    p->Change();
    latch.WaitEntered();
    other.Change();
    FakeStage& stage = p->stage;
    int before = stage.renders;
    p->picture.reset();
    EXPECT_GE(stage.aborts, 1);
    ASSERT_TRUE(host.WaitCalculated(1));
    EXPECT_EQ(host.Calculated()[0], other.picture.get());
    EXPECT_EQ(stage.renders, before);
}

// A handler of the worker's events deletes the picture the event is about; the worker goes on with
// the next picture and touches the deleted one no more (the address sanitizer sees any touch).
TEST_F(ComFilterWorker, APictureDeletedByAHandlerOfItsOwnEventsIsNeverTouchedAgain)
{
    for (unsigned code : { kReloadEvent, kCalculatedEvent }) {
        SCOPED_TRACE(code);
        std::atomic<ComFilterPicture*> doomed = nullptr;
        std::atomic<int> deleted = 0;
        // The host answers first, then deletes.
        auto answer = host.handler;
        host.handler = [&, answer](COEvent* e) {
            bool handled = answer(e);
            if (e->code == code)
                if (ComFilterPicture* p = doomed.exchange(nullptr)) {
                    delete p;
                    ++deleted;
                }
            return handled;
        };
        size_t before = host.Calculated().size();
        ComFilterPicture::LockThread();
        if (code == kReloadEvent) {
            // Sourceless: its render asks the host for the source.
            doomed = FilteredPicture(nullptr, "doomed").release();
        } else {
            doomed = FilteredPicture(Painted(4, 4).release(), "doomed").release();
        }
        doomed.load()->DetectChanges();
        ASSERT_EQ(doomed.load()->GetJobState(), 1);
        if (code == kCalculatedEvent)
            doomed.load()->ReleasePicture(); // deferred until the calculation ends
        StagedPicture after("after");
        after.Change();
        ComFilterPicture::UnlockThread();
        ASSERT_TRUE(host.WaitCalculated(before + (code == kCalculatedEvent ? 2 : 1)));
        EXPECT_EQ(deleted, 1);
        EXPECT_EQ(host.Calculated().back(), after.picture.get());
        EXPECT_TRUE(Eventually([&] { return after.picture->GetJobState() == 0; }));
        host.handler = answer;
    }
}

// A chain that throws fails the calculation: the process goes on, the picture is left empty and
// waits for its next change, and the worker takes the next picture.
TEST_F(ComFilterWorker, AChainThatThrowsFailsItsCalculationOnly)
{
    for (int thrown = 0; thrown < 2; ++thrown) {
        SCOPED_TRACE(thrown);
        size_t before = host.Calculated().size();
        StagedPicture p("throws");
        p.Change();
        ASSERT_TRUE(host.WaitCalculated(before + 1));
        ASSERT_TRUE(Eventually([&] { return p.picture->GetJobState() == 0; }));
        p.stage.render = [thrown](int, int, uint8_t**, uint8_t**) -> HRESULT {
            if (thrown == 0)
                AfxThrowMemoryException();
            throw std::runtime_error("filter broke");
        };
        StagedPicture next("next");
        ComFilterPicture::LockThread();
        p.Change();
        next.Change();
        ComFilterPicture::UnlockThread();
        ASSERT_TRUE(host.WaitCalculated(before + 2));
        EXPECT_EQ(host.Calculated().back(), next.picture.get()) << "no calculated event for the failed one";
        ASSERT_TRUE(Eventually([&] { return p.picture->GetJobState() == 0; }));
        EXPECT_EQ(p.stage.renders, 2) << "not retried without a change";
        {
            ComFilterPicture::BlitLocker hold(p.picture.get());
            EXPECT_EQ(PixelAt(*p.picture, 1, 1).mask, 255) << "the failed result is empty";
        }
        p.Unblock();
        p.Change();
        ASSERT_TRUE(host.WaitCalculated(before + 3));
        EXPECT_EQ(host.Calculated().back(), p.picture.get());
    }
}

// A render that fails on the worker leaves the picture saying why, lack of memory apart from the
// rest, so a host can say so in place of the picture; an abort says nothing, and the next
// finished calculation clears it. A forced calculation tells the same.
TEST_F(ComFilterWorker, AFailedCalculationTellsWhy)
{
    using Failure = ComFilterPicture::Failure;
    struct Case {
        const char* name;
        std::function<HRESULT()> fail;
        Failure told;
    };
    const Case cases[] = {
        { "memory exception", []() -> HRESULT { AfxThrowMemoryException(); }, Failure::NoMemory },
        { "bad_alloc", []() -> HRESULT { throw std::bad_alloc(); }, Failure::NoMemory },
        { "answers E_OUTOFMEMORY", [] { return E_OUTOFMEMORY; }, Failure::NoMemory },
        { "answers a failure", [] { return HRESULT(1); }, Failure::Failed },
        { "other exception", []() -> HRESULT { throw std::runtime_error("filter broke"); }, Failure::Failed },
    };
    for (const Case& c : cases) {
        for (bool forced : { false, true }) {
            SCOPED_TRACE(std::string(c.name) + (forced ? ", forced" : ", on the worker"));
            StagedPicture p("fails");
            p.stage.render = [&](int, int, uint8_t**, uint8_t**) { return c.fail(); };
            if (forced) {
                EXPECT_EQ(p.picture->ForceCalc(), 0);
            } else {
                p.Change();
                ASSERT_TRUE(Eventually([&] { return p.stage.renders == 1 && p.picture->GetJobState() == 0; }));
            }
            EXPECT_EQ(p.picture->GetFailure(), c.told);
            p.Unblock();
            const size_t before = host.Calculated().size();
            if (forced) {
                EXPECT_EQ(p.picture->ForceCalc(), 1);
            } else {
                p.Change();
                ASSERT_TRUE(host.WaitCalculated(before + 1));
            }
            EXPECT_EQ(p.picture->GetFailure(), Failure::None) << "a finished calculation clears it";
        }
    }
    // An aborted calculation is no failure of the picture.
    Latch latch;
    StagedPicture p("aborted");
    p.Block(latch);
    p.Change();
    latch.WaitEntered();
    p.picture->LockChain();
    EXPECT_GE(p.stage.aborts, 1);
    EXPECT_EQ(p.picture->GetFailure(), Failure::None);
    p.Unblock();
    p.picture->UnlockChain(0);
}

// Once stopped, the worker never comes back in the process: these run in a child of their own.
TEST(ComFilterStop, StartAndStopEventsEncloseTheBusyEvents)
{
    EXPECT_TRUE(RunInChildren(1, [](int) {
        CommonObjectEventManager manager { nullptr };
        FakeHost host;
        std::mutex lock;
        std::vector<std::pair<unsigned, long>> seen;
        RecordingObject listener;
        listener.Request("ComFilterPictureEvents");
        listener.Request("Busy");
        listener.handler = [&](COEvent* e) {
            std::lock_guard hold(lock);
            seen.push_back({ e->code, e->code == EVT_CO_FILTER_THREAD ? static_cast<long>(e->data) : 0 });
            return true;
        };
        ComFilterPicture::SetLEDEvents("Busy", 0x6001, 0x6002);
        StagedPicture p("p");
        p.Change();
        if (!host.WaitCalculated(1))
            return 1;
        bool called = false;
        ComFilterPicture::JobThread::Stop([](void* flag) { *static_cast<bool*>(flag) = true; }, &called);
        std::lock_guard hold(lock);
        std::vector<std::pair<unsigned, long>> expected
            = { { EVT_CO_FILTER_THREAD, 1 }, { 0x6001, 0 }, { 0x6002, 0 }, { EVT_CO_FILTER_THREAD, 0 } };
        if (seen != expected || !called)
            return 2;
        p.Change();
        std::this_thread::sleep_for(50ms);
        return p.stage.renders == 1 ? 0 : 3;
    }));
}

// A pause ends when the worker is stopped: a host that ends while the worker pauses is not held
// for the rest of the pause.
TEST(ComFilterStop, StoppingDuringAPauseEndsIt)
{
    EXPECT_TRUE(RunInChildren(1, [](int) {
        Watchdog watchdog(30s, "Stop waiting out a pause of ten minutes");
        CommonObjectEventManager manager { nullptr };
        FakeHost host;
        StagedPicture p("paused");
        ComFilterPicture::PauseCalculating(600000);
        p.Change();
        if (!host.WaitCalculated(1))
            return 1;
        bool called = false;
        ComFilterPicture::JobThread::Stop([](void* flag) { *static_cast<bool*>(flag) = true; }, &called);
        return called ? 0 : 2;
    }));
}

// A window procedure answering a message the worker sent stops the worker: it does not wait for
// the worker, which waits for its answer; the worker stops after its job.
TEST(ComFilterStop, StoppingOnAThreadTheWorkerWaitsForReturnsAtOnce)
{
    EXPECT_TRUE(RunInChildren(1, [](int) {
        Watchdog watchdog(30s, "Stop on a thread the worker waits for");
        CommonObjectEventManager manager { nullptr };
        FakeHost host;
        std::atomic<bool> stopped = false, ended = false;
        UiWindow ui([&] {
            ComFilterPicture::JobThread::Stop([](void* flag) { *static_cast<std::atomic<bool>*>(flag) = true; }, &ended);
            stopped = true;
        });
        auto answer = host.handler;
        host.handler = [&, answer](COEvent* e) {
            bool handled = answer(e);
            if (e->code == kCalculatedEvent)
                ui.Forward();
            return handled;
        };
        StagedPicture p("stopped");
        p.Change();
        if (!Eventually([&] { return stopped.load(); }))
            return 1;
        return Eventually([&] { return ended.load(); }) ? 0 : 2;
    }));
}

// A host whose window procedure, answering a message the worker sent, ends the process (exit):
// the process's exit handlers stop the worker without waiting for it, as it waits for this
// thread's answer, and the process ends.
TEST(ComFilterStop, AProcessThatExitsFromAWindowProcedureAnsweringTheWorkerEnds)
{
    EXPECT_TRUE(RunInChildren(1, [](int) {
        // Runs once the worker's own exit handler has returned.
        std::atexit([] { std::_Exit(0); });
        // Not destroyed by exit: it ends the child with a failure when the exit hangs.
        new Watchdog(30s, "exit from a window procedure answering the worker");
        CommonObjectEventManager manager { nullptr };
        FakeHost host;
        WNDCLASS wc {};
        wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_APP)
                std::exit(0);
            return DefWindowProc(h, m, w, l);
        };
        wc.lpszClassName = "ExitingHost";
        RegisterClass(&wc);
        HWND hwnd = CreateWindowEx(0, "ExitingHost", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        auto answer = host.handler;
        host.handler = [&, answer](COEvent* e) {
            bool handled = answer(e);
            if (e->code == kCalculatedEvent)
                SendMessage(hwnd, WM_APP, 0, 0);
            return handled;
        };
        StagedPicture p("exiting");
        p.Change();
        for (int i = 0; i < 2000; ++i) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            MSG m;
            while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
                DispatchMessage(&m);
        }
        return 1;
    }));
}

// A host that ends (exit, without unloading) while the worker calculates: the worker stops before
// anything it calculates with is destroyed. The tables of the quality scaling are first made on
// the worker, after it started; the address sanitizer sees a use of a destroyed one.
TEST(ComFilterStop, AProcessThatEndsWhileTheWorkerCalculatesEndsCleanly)
{
    EXPECT_TRUE(RunInChildren(1, [](int) {
        // Ends the child once all that was registered after this has run: what the parent made
        // before the fork, and the leak check of a child forked from threads it does not have,
        // are not this test's.
        std::atexit([] { std::_Exit(0); });
        CommonObjectEventManager manager { nullptr };
        FakeHost host;
        StagedPicture p("exiting");
        auto photo = Painted(2500, 2500);
        std::atomic<int> scaling = 0;
        p.stage.render = [&](int width, int height, uint8_t** data, uint8_t** mask) -> HRESULT {
            ++scaling;
            PDibPicture* scaled = nullptr;
            PicScale().Scale(photo.get(), &scaled, 1250, 1250);
            delete scaled;
            FakeStage::Fill(width, height, data, mask, 0x31);
            return 0;
        };
        p.Change();
        if (!host.WaitCalculated(1) || !Eventually([&] { return p.picture->GetJobState() == 0; }))
            return 1;
        p.Change();
        if (!Eventually([&] { return scaling == 2; }))
            return 2;
        std::this_thread::sleep_for(20ms);
        std::exit(0);
    }));
}

// A host that ends while the worker is inside a long calculation: the exit's stop tells the
// calculation to abort, the chain stops, and the picture is not reported calculated but put back
// as aborted. Checked after the stop, by what the exit runs last; the alarm fails a stop that
// waits for the calculation to end by itself (here never).
TEST(ComFilterStop, AnExitDuringACalculationAbortsIt)
{
    EXPECT_TRUE(RunInChildren(1, [](int) -> int {
        alarm(20);
        // Made on the heap and kept, so that nothing the exit runs destroys them before the check.
        static FakeHost* host = nullptr;
        static StagedPicture* picture = nullptr;
        std::atexit([] {
            bool aborted = picture->stage.aborts > 0 && host->Calculated().empty()
                && picture->picture->GetJobState() == 1;
            std::_Exit(aborted ? 0 : 3);
        });
        new CommonObjectEventManager(nullptr);
        host = new FakeHost;
        picture = new StagedPicture("exiting");
        auto* never = new Latch;
        picture->Block(*never);
        picture->Change();
        never->WaitEntered();
        std::exit(0);
    }));
}

// An exit while the worker copies a source stops the copy at the next row.
TEST(ComFilterStop, AnExitDuringTheCopyOfTheSourceEndsItAtTheNextRow)
{
    EXPECT_TRUE(RunInChildren(1, [](int) -> int {
        alarm(20);
        static HeldCopy* held = nullptr;
        std::atexit([] { std::_Exit(held->drawn.load() == HeldCopy::kHeld + 1 && held->stage.aborts > 0 ? 0 : 3); });
        new CommonObjectEventManager(nullptr);
        new FakeHost;
        held = new HeldCopy;
        std::exit(0);
    }));
}

TEST(ComFilterStop, StoppingBeforeAnyCalculationReturnsAtOnceWithoutTheCallback)
{
    EXPECT_TRUE(RunInChildren(1, [](int) {
        bool called = false;
        ComFilterPicture::JobThread::Stop([](void* flag) { *static_cast<bool*>(flag) = true; }, &called);
        return called ? 1 : 0;
    }));
}

// The page's thread draws, changes sources, priorities and locks and deletes pictures while
// the worker renders chains that resize the picture they render.
TEST(ComFilterStress, TheUiThreadSteersPicturesWhileTheWorkerRendersThem)
{
    CommonObjectEventManager manager { nullptr };
    FakeHost host;
    std::vector<std::unique_ptr<StagedPicture>> pictures;
    auto make = [&](int i) {
        auto p = std::make_unique<StagedPicture>("stress");
        IAnimFilterPicture* face = p->picture.get();
        FakeStage& stage = p->stage;
        stage.render = [face, &stage, i](int width, int height, uint8_t** data, uint8_t** mask) -> HRESULT {
            face->SetSize(4 + (stage.renders + i) % 5, 4);
            face->SetHotspot(1, 1);
            FakeStage::Fill(width, height, data, mask, 0x20);
            return 0;
        };
        return p;
    };
    for (int i = 0; i < 4; ++i)
        pictures.push_back(make(i));
    PDibPicture canvas(24, 16, 16, 1, 1);
    for (int round = 0; round < 300; ++round) {
        StagedPicture& p = *pictures[round % pictures.size()];
        p.Change();
        p.picture->Blit(&canvas, 8, 8, nullptr);
        switch (round % 6) {
        case 0:
            p.picture->SetCalculatePriority(round % 3);
            break;
        case 1:
            p.picture->LockChain();
            p.picture->UnlockChain(1);
            break;
        case 2:
            p.picture->SetSrcPic(Painted(3, 3).release(), true);
            break;
        case 3: {
            ComFilterPicture::BlitLocker hold(p.picture.get());
            EXPECT_GE(p.picture->GetXSize(), 1);
            break;
        }
        case 4:
            pictures[round % pictures.size()] = make(round);
            break;
        default:
            ComFilterPicture::LockThread();
            ComFilterPicture::UnlockThread();
        }
    }
    for (auto& p : pictures)
        p->Change();
    ASSERT_TRUE(Eventually([&] {
        for (auto& p : pictures)
            if (p->picture->GetJobState() != 0)
                return false;
        return true;
    }));
    EXPECT_FALSE(host.Calculated().empty());
    for (auto& p : pictures) {
        ComFilterPicture::BlitLocker hold(p->picture.get());
        EXPECT_EQ(p->picture->GetYSize(), 4) << "the size the chain set, published with its pixels";
        EXPECT_EQ(p->picture->GetHotX(), 1);
    }
}

} // namespace
