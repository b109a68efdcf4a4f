#include "FakeCommonObjects.h"
#include "ForkedProcesses.h"

#include "commonobject/CODispatcher.h"
#include "pages/Page.h"
#include "win32/Messages.h"
#include "win32/Window.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

constexpr unsigned kAlive = 0xA11CE;

// Counts deliveries that reach an object whose own part is already being destroyed.
class Watched : public CommonObjectBase {
public:
    explicit Watched(std::atomic<int>* broken, std::atomic<int>* delivered) : m_broken(broken), m_delivered(delivered) {}
    ~Watched() override { m_state = 0; }
    bool HandleEvent(COEvent*) override
    {
        if (m_state != kAlive)
            ++*m_broken;
        ++*m_delivered;
        std::this_thread::yield();
        if (m_state != kAlive)
            ++*m_broken;
        return false;
    }

private:
    std::atomic<unsigned> m_state{kAlive};
    std::atomic<int>* m_broken;
    std::atomic<int>* m_delivered;
};

// Waits, with a patience no working run comes near, until `done` holds.
template <class Done> bool Eventually(Done done)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(EventBusThreads, AWorkerSendsWhileTheUiThreadDeletesAndResubscribes)
{
    CommonObjectEventManager manager(nullptr);
    CODispatcher fan("WorkerEvents");
    std::atomic<int> broken{0}, delivered{0};
    std::array<std::atomic<long>, 4> ids{};
    std::atomic<bool> stop{false};

    std::thread worker([&] {
        while (!stop) {
            for (const std::atomic<long>& id : ids)
                CommonObjectEventManager::SendSimpleEvent(id, 0x5001, 1L);
            CommonObjectEventManager::staticSendEvent(0, "WorkerEvents", 0x5002, nullptr, 0, CO_ROUTE_ALL);
        }
    });

    // Every round deletes only once the worker is delivering to that round's receivers, so each
    // deletion races with deliveries however the threads are scheduled.
    int starvedAt = -1;
    for (int round = 0; round < 1000 && starvedAt < 0; ++round) {
        std::vector<std::unique_ptr<Watched>> receivers;
        for (size_t i = 0; i < ids.size(); ++i) {
            receivers.push_back(std::make_unique<Watched>(&broken, &delivered));
            fan.AddReceiver(receivers.back()->GetID());
            ids[i] = receivers.back()->GetID();
        }
        int before = delivered;
        if (!Eventually([&] { return delivered > before; }))
            starvedAt = round;
        for (size_t i = 0; i < receivers.size(); i += 2)
            fan.RemoveReceiver(receivers[i]->GetID());
        receivers.clear();
        int index = 0;
        while (fan.GetNext(&index)) {
        }
    }
    stop = true;
    worker.join();
    EXPECT_EQ(starvedAt, -1) << "the worker delivered nothing to that round's receivers";
    EXPECT_EQ(broken, 0);
}
class SelfDeleting : public CommonObjectBase {
public:
    bool HandleEvent(COEvent*) override
    {
        delete this;
        return true;
    }
};

TEST(EventBusThreads, ADeletionFromInsideItsOwnDeliveryDoesNotWait)
{
    CommonObjectEventManager manager(nullptr);
    auto* self = new SelfDeleting;
    long id = self->GetID();
    EXPECT_EQ(CommonObjectEventManager::SendSimpleEvent(id, 0x5001, 0L), id);
    EXPECT_EQ(CommonObjectBase::FindObjectByID(id), nullptr);
}

// A receiver whose handler, on a worker thread, takes the page lock as handlers that touch a page
// do, and notes whether the receiver was still whole when it got it.
class LockingReceiver : public CommonObjectBase {
public:
    LockingReceiver(std::atomic<bool>* entered, std::atomic<bool>* whole) : m_entered(entered), m_whole(whole) {}
    ~LockingReceiver() override { m_state = 0; }
    bool HandleEvent(COEvent*) override
    {
        *m_entered = true;
        Page::Lock();
        *m_whole = m_state == kAlive;
        Page::Unlock();
        return true;
    }

private:
    std::atomic<unsigned> m_state{kAlive};
    std::atomic<bool>* m_entered;
    std::atomic<bool>* m_whole;
};

TEST(EventBusThreads, DeletingAReceiverUnderThePageLockLetsAWorkersHandlerThatWantsItFinish)
{
    CommonObjectEventManager manager(nullptr);
    std::atomic<bool> entered{false}, whole{false};
    auto* receiver = new LockingReceiver(&entered, &whole);
    const long id = receiver->GetID();
    // Held twice, as by a tick inside a tick.
    Page::Lock();
    Page::Lock();
    std::thread worker([id] { CommonObjectEventManager::SendSimpleEvent(id, 0x5001, 1L); });
    EXPECT_TRUE(Eventually([&] { return entered.load(); }));
    delete receiver;
    EXPECT_TRUE(whole) << "the delivery ended before the receiver went";
    Page::Unlock();
    Page::Unlock();
    worker.join();
}

// A receiver deleted on the page's thread while its handler runs on a worker and sends to that
// thread: the deletion's wait answers the message, so the handler ends and the deletion with it.
// Run in a child that an alarm ends, since a wait that answers nothing hangs for good.
TEST(EventBusThreads, ADeletionWaitingForAHandlerThatSendsToItsThreadAnswersIt)
{
    EXPECT_TRUE(RunInChildren(1, [](int) -> int {
        alarm(20);
        CommonObjectEventManager manager(nullptr);
        static std::atomic<int> answered { 0 };
        WNDCLASS wc {};
        wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_APP)
                return ++answered;
            return DefWindowProc(h, m, w, l);
        };
        wc.lpszClassName = "RetireAnswers";
        RegisterClass(&wc);
        HWND window = CreateWindowEx(0, "RetireAnswers", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        std::atomic<bool> entered { false };
        struct Sending : CommonObjectBase {
            HWND window;
            std::atomic<bool>* entered;
            bool HandleEvent(COEvent*) override
            {
                *entered = true;
                return SendMessage(window, WM_APP, 0, 0) != 0;
            }
        };
        auto* receiver = new Sending;
        receiver->window = window;
        receiver->entered = &entered;
        const long id = receiver->GetID();
        std::thread worker([id] { CommonObjectEventManager::SendSimpleEvent(id, 0x5002, 1L); });
        while (!entered)
            std::this_thread::yield();
        delete receiver;
        worker.join();
        DestroyWindow(window);
        return answered == 1 ? 0 : 2;
    }));
}

} // namespace
