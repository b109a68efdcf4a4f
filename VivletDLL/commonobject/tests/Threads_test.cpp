#include "FakeCommonObjects.h"

#include "commonobject/CODispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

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

TEST(EventBusThreads, AWorkerSendsWhileTheUiThreadDeletesAndResubscribes)
{
    CommonObjectEventManager manager(nullptr);
    CODispatcher fan("WorkerEvents");
    std::atomic<int> broken{0}, delivered{0};
    std::atomic<long> firstID{0}, lastID{0};
    std::atomic<bool> stop{false};

    std::thread worker([&] {
        while (!stop) {
            for (long id = firstID; id <= lastID; ++id)
                CommonObjectEventManager::SendSimpleEvent(id, 0x5001, 1L);
            CommonObjectEventManager::staticSendEvent(0, "WorkerEvents", 0x5002, nullptr, 0, CO_ROUTE_ALL);
        }
    });

    // Bounded in rounds; ends early once the worker has delivered enough to have raced.
    for (int round = 0; round < 100000 && delivered < 5000; ++round) {
        std::vector<std::unique_ptr<Watched>> receivers;
        for (int i = 0; i < 4; ++i) {
            receivers.push_back(std::make_unique<Watched>(&broken, &delivered));
            fan.AddReceiver(receivers.back()->GetID());
        }
        firstID = receivers.front()->GetID();
        lastID = receivers.back()->GetID();
        std::this_thread::yield();
        for (size_t i = 0; i < receivers.size(); i += 2)
            fan.RemoveReceiver(receivers[i]->GetID());
        receivers.clear();
        int index = 0;
        while (fan.GetNext(&index)) {
        }
    }
    stop = true;
    worker.join();
    EXPECT_EQ(broken, 0);
    EXPECT_GT(delivered, 0);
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

} // namespace
