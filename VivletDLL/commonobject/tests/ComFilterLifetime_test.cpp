// A filtered picture deleted by a handler of one of its own events, or of its worker's, whichever
// thread the handler runs on and however the picture got there: nothing touches it afterwards
// (the address sanitizer sees any touch), no thread waits for ever, and the worker goes on.
// A handler on the worker that throws ends only that step of the worker.
#include "FilterPictureFixtures.h"
#include "AddressSpace.h"
#include "ForkedProcesses.h"

#include "mfc/CException.h"
#include "pages/Page.h"
#include "win32/Messages.h"
#include "win32/Wait.h"
#include "win32/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr unsigned kBusyStart = 0x5105;
constexpr unsigned kBusyStop = 0x5106;
constexpr unsigned kOtherEvent = 0x5107;


// How the handler of the armed event treats the picture.
enum class Handler { Deletes, ForwardsToUi, ThrowsStd, ThrowsCException };

// The host of these tests: one handler for the whole test, steered through atomics, since the
// worker may be sending while a row is set up.
class ComFilterLifetime : public testing::Test {
protected:
    ComFilterLifetime()
    {
        auto answer = host.handler;
        host.handler = [this, answer](COEvent* e) {
            bool handled = answer(e);
            if (e->code != armed)
                return handled;
            switch (handler.load()) {
            case Handler::Deletes:
                DeleteDoomed();
                break;
            case Handler::ForwardsToUi:
                if (doomed)
                    ui.Forward();
                break;
            case Handler::ThrowsStd:
                if (throwOnce.exchange(false))
                    throw std::runtime_error("handler broke");
                break;
            case Handler::ThrowsCException:
                if (throwOnce.exchange(false))
                    AfxThrowMemoryException();
                break;
            }
            return handled;
        };
        ComFilterPicture::SetLEDEvents(kHost, kBusyStart, kBusyStop);
    }
    ~ComFilterLifetime() override
    {
        ComFilterPicture::SetLEDEvents("", 0, 0);
        // The worker's last events of the test go to a host that is still there.
        EXPECT_TRUE(WorkerIdle());
    }
public:
    void DeleteDoomed()
    {
        if (ComFilterPicture* p = doomed.exchange(nullptr)) {
            delete p;
            ++deleted;
        }
    }
protected:
    // Whether the picture was reported calculated since the mark.
    bool CalculatedSinceMark(ComFilterPicture* p)
    {
        return Eventually([&] {
            auto all = host.Calculated();
            return std::find(all.begin() + std::min(mark, all.size()), all.end(), p) != all.end();
        });
    }
    void Mark() { mark = host.Calculated().size(); }

    CommonObjectEventManager manager { nullptr };
    FakeHost host;
    UiWindow ui { [this] { DeleteDoomed(); } };
    std::atomic<unsigned> armed = 0;
    std::atomic<Handler> handler = Handler::Deletes;
    std::atomic<bool> throwOnce = false;
    std::atomic<ComFilterPicture*> doomed = nullptr;
    std::atomic<int> deleted = 0;
    size_t mark = 0;
};

// The picture of a row: its own stage on a 6 x 5 source, or none (its render asks for the source),
// or a chain stage whose render resizes the picture or sends an event through the picture's face
// and then still writes its rows.
enum class Kind { Source, Sourceless, Resizing, Sending };

struct Doomed {
    explicit Doomed(Kind kind)
    {
        picture = FilteredPicture(kind == Kind::Sourceless ? nullptr : Painted(6, 5).release(), "doomed").release();
        IAnimFilterPicture* face = picture;
        if (kind == Kind::Resizing || kind == Kind::Sending) {
            picture->SetSource(static_cast<IAnimFilterSource*>(&stage));
            stage.dirty = true;
            stage.render = [face, kind](int width, int height, uint8_t** data, uint8_t** mask) -> HRESULT {
                if (kind == Kind::Resizing)
                    face->SetSize(9, 7);
                else
                    face->SendEvent(kHost, kOtherEvent, nullptr);
                FakeStage::Fill(width, height, data, mask, 0x33);
                return 0;
            };
        }
    }
    FakeStage stage;
    ComFilterPicture* picture;
};

// The ways a host gets a picture going. The worker is held off while they run.
enum class Path { Changed, ForceCalc, LockUnlock, Worker };

void Drive(ComFilterPicture* p, Path path, unsigned sizeEvent)
{
    switch (path) {
    case Path::Changed: {
        p->SetSizeChangedCallback(sizeEvent, nullptr);
        int version = 0;
        unsigned wait = 0;
        p->Changed(version, wait);
        break;
    }
    case Path::ForceCalc:
        p->SetSizeChangedCallback(sizeEvent, nullptr);
        p->ForceCalc();
        break;
    case Path::LockUnlock:
        // Queued and locked, then given a new 9 x 7 source: the unlock's check finds the change.
        p->DetectChanges();
        p->LockChain();
        if (p->GetSrcPicPtr())
            p->SetSrcPic(Painted(9, 7).release(), true);
        p->SetSizeChangedCallback(sizeEvent, nullptr);
        p->UnlockChain(1);
        break;
    case Path::Worker:
        p->SetSizeChangedCallback(sizeEvent, nullptr);
        p->DetectChanges();
        break;
    }
}

struct Row {
    const char* name;
    unsigned event;
    Kind kind;
    Path path;
    bool onWorker; // the event comes from the worker
};

// Every event the picture and its worker send, by every path that leads to it.
const Row kRows[] = {
    { "size changed, Changed()", kSizeChangedEvent, Kind::Source, Path::Changed, false },
    { "size changed, ForceCalc", kSizeChangedEvent, Kind::Source, Path::ForceCalc, false },
    { "size changed, UnlockChain(1)", kSizeChangedEvent, Kind::Source, Path::LockUnlock, false },
    { "size changed, calculation", kSizeChangedEvent, Kind::Resizing, Path::Worker, true },
    { "reload, ForceCalc", kReloadEvent, Kind::Sourceless, Path::ForceCalc, false },
    { "reload, Changed()", kReloadEvent, Kind::Sourceless, Path::Changed, true },
    { "reload, UnlockChain(1)", kReloadEvent, Kind::Sourceless, Path::LockUnlock, true },
    { "reload, calculation", kReloadEvent, Kind::Sourceless, Path::Worker, true },
    { "calculated, Changed()", kCalculatedEvent, Kind::Source, Path::Changed, true },
    { "calculated, UnlockChain(1)", kCalculatedEvent, Kind::Source, Path::LockUnlock, true },
    { "calculated, calculation", kCalculatedEvent, Kind::Resizing, Path::Worker, true },
    { "busy start, Changed()", kBusyStart, Kind::Source, Path::Changed, true },
    { "busy start, UnlockChain(1)", kBusyStart, Kind::Source, Path::LockUnlock, true },
    { "busy start, calculation", kBusyStart, Kind::Sending, Path::Worker, true },
    { "busy stop, Changed()", kBusyStop, Kind::Source, Path::Changed, true },
    { "busy stop, UnlockChain(1)", kBusyStop, Kind::Source, Path::LockUnlock, true },
    { "busy stop, calculation", kBusyStop, Kind::Resizing, Path::Worker, true },
    { "event of a filter, ForceCalc", kOtherEvent, Kind::Sending, Path::ForceCalc, false },
    { "event of a filter, calculation", kOtherEvent, Kind::Sending, Path::Worker, true },
};

TEST_F(ComFilterLifetime, APictureDeletedByAHandlerOfAnyEventIsNeverTouchedAgain)
{
    for (Handler how : { Handler::Deletes, Handler::ForwardsToUi }) {
        for (const Row& row : kRows) {
            SCOPED_TRACE(testing::Message()
                << row.name << (how == Handler::Deletes ? ", deleted by the handler" : ", deleted by the UI window"));
            deleted = 0;
            handler = how;
            Mark();
            ComFilterPicture::LockThread();
            Doomed d(row.kind);
            doomed = d.picture;
            armed = row.event;
            Drive(d.picture, row.path, kSizeChangedEvent);
            if (!row.onWorker) {
                EXPECT_EQ(deleted, 1) << "deleted on the host thread, inside the call";
            }
            StagedPicture after("after");
            after.Change();
            ComFilterPicture::UnlockThread();
            EXPECT_TRUE(CalculatedSinceMark(after.picture.get())) << "the worker goes on";
            EXPECT_TRUE(Eventually([&] { return deleted == 1; }));
            armed = 0;
            EXPECT_TRUE(WorkerIdle());
            DeleteDoomed();
        }
    }
}

// A handler on the worker that throws: the process goes on, the picture is let go (it waits for its
// next change) and the worker takes the next picture.
TEST_F(ComFilterLifetime, AHandlerThatThrowsOnTheWorkerEndsOnlyItsStep)
{
    for (Handler how : { Handler::ThrowsStd, Handler::ThrowsCException }) {
        for (const Row& row : kRows) {
            if (!row.onWorker)
                continue;
            SCOPED_TRACE(testing::Message() << row.name << (how == Handler::ThrowsStd ? ", std::exception" : ", CException"));
            handler = how;
            throwOnce = true;
            Mark();
            ComFilterPicture::LockThread();
            Doomed d(row.kind);
            std::unique_ptr<ComFilterPicture> kept(d.picture);
            armed = row.event;
            Drive(d.picture, row.path, kSizeChangedEvent);
            StagedPicture after("after");
            after.Change();
            ComFilterPicture::UnlockThread();
            EXPECT_TRUE(CalculatedSinceMark(after.picture.get()));
            EXPECT_FALSE(throwOnce) << "the handler threw";
            EXPECT_TRUE(Eventually([&] { return kept->GetJobState() == 0; }));
            armed = 0;
            EXPECT_TRUE(WorkerIdle());
        }
    }
}

// A picture deleted on the UI thread while the worker renders it, with no handler involved: the
// destructor waits for the render to end, answering the messages sent to its thread meanwhile,
// and the render's events are not sent. The render ends only once the deletion is seen waiting.
TEST_F(ComFilterLifetime, ADeletionOnAnotherThreadWaitsForTheRender)
{
    Latch latch;
    StagedPicture p("rendering");
    // A chain that finishes its render although aborted.
    std::atomic<bool> never = false;
    p.stage.render = [&](int width, int height, uint8_t** data, uint8_t** mask) -> HRESULT {
        latch.Wait(never);
        FakeStage::Fill(width, height, data, mask, 0x11);
        return 0;
    };
    p.Change();
    latch.WaitEntered();
    doomed = p.picture.release();
    // The UI window's procedure deletes the picture; a second message finds nothing to delete.
    std::thread asking([&] { ui.Forward(); });
    EXPECT_TRUE(Eventually([&] { return p.stage.aborted.load(); })) << "the deletion tells the render to stop";
    ui.Forward();
    EXPECT_EQ(deleted, 0) << "answered while the deletion waits for the render";
    latch.Open();
    asking.join();
    EXPECT_EQ(deleted, 1);
    StagedPicture after("after");
    after.Change();
    EXPECT_TRUE(CalculatedSinceMark(after.picture.get()));
    EXPECT_EQ(host.Calculated().size(), 1u) << "the deleted picture reported nothing";
}

// LockChain on the picture being calculated waits for the worker; meanwhile a handler on the worker
// forwards an event to a window of the waiting thread, whose procedure deletes the picture. The
// wait ends, and neither thread touches the picture again.
TEST_F(ComFilterLifetime, ALockChainWaitingWhileItsPictureIsDeletedReturns)
{
    static ComFilterLifetime* self = nullptr;
    self = this;
    WNDCLASS wc {};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_APP) {
            self->DeleteDoomed();
            return 1;
        }
        return DefWindowProc(h, m, w, l);
    };
    wc.lpszClassName = "FilterLocker";
    RegisterClass(&wc);
    HWND mine = CreateWindowEx(0, "FilterLocker", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    Doomed d(Kind::Sending);
    IAnimFilterPicture* face = d.picture;
    std::atomic<bool> entered = false;
    d.stage.render = [&, face](int, int, uint8_t**, uint8_t**) -> HRESULT {
        entered = true;
        // Aborted by the lock, which then waits.
        while (!d.stage.aborted)
            std::this_thread::sleep_for(1ms);
        face->SendEvent(kHost, kOtherEvent, nullptr);
        return 1;
    };
    host.handler = [answer = host.handler, mine](COEvent* e) {
        bool handled = answer(e);
        if (e->code == kOtherEvent)
            SendMessage(mine, WM_APP, 0, 0);
        return handled;
    };
    doomed = d.picture;
    d.picture->DetectChanges();
    ASSERT_TRUE(Eventually([&] { return entered.load(); }));
    d.picture->LockChain();
    EXPECT_EQ(deleted, 1);
    StagedPicture after("after");
    Mark();
    after.Change();
    EXPECT_TRUE(CalculatedSinceMark(after.picture.get()));
    EXPECT_TRUE(WorkerIdle());
    DeleteDoomed();
    DestroyWindow(mine);
}

// A child forked while the parent's worker calculates a picture calculates that picture again
// with a worker of its own, and ends through exit() (which stops its worker).
TEST_F(ComFilterLifetime, APictureCalculatingAtAForkIsCalculatedInTheChild)
{
    // The thread sanitizer ends a child that starts a thread after its parent forked with threads
    // running, and this fork must come while the worker renders.
    if (VIVLET_UNDER_THREAD_SANITIZER)
        GTEST_SKIP() << "a forked child may not start threads under the thread sanitizer";
    Latch latch;
    StagedPicture busy("busy");
    busy.Block(latch);
    busy.Change();
    latch.WaitEntered();
    bool ok = RunInChildren(1, [&](int) -> int {
        alarm(60);
        busy.Unblock();
        if (busy.picture->GetJobState() != 1)
            std::exit(1);
        StagedPicture other("other");
        other.Change();
        if (!CalculatedSinceMark(busy.picture.get()) || !CalculatedSinceMark(other.picture.get()))
            std::exit(2);
        // A leak check at exit would count what only the parent's threads held.
        if (VIVLET_UNDER_SANITIZER) {
            ComFilterPicture::JobThread::Stop(nullptr, nullptr);
            _exit(0);
        }
        std::exit(0);
    });
    latch.Open();
    EXPECT_TRUE(ok);
    EXPECT_TRUE(CalculatedSinceMark(busy.picture.get()));
}

} // namespace
