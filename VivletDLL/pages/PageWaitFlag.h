// The flag of a page wait: whoever holds it sets it when its work is done, from any thread, and
// the page then runs the waiting callback in its next tick. Holders keep the flag alive by its
// references; once the page or its callback is gone, setting it does nothing.
#pragma once

#include "runtime/MemberCallBackSerializer.h"

#include <atomic>
#include <mutex>

class PageWaitFlag {
public:
    void Set();
    bool IsSet() const { return m_flag.load(std::memory_order_acquire) != 0; }
    void AddRef() { m_refs.fetch_add(1, std::memory_order_relaxed); }
    void Release();

private:
    friend class WaitFlagCallBackSerializer;
    explicit PageWaitFlag(CallBackSerializer* serializer) : m_serializer(serializer) {}
    ~PageWaitFlag() = default;

    std::mutex m_lock;
    CallBackSerializer* m_serializer;
    std::atomic<int> m_flag{0};
    // One for the serializer, one for the holder the page hands the flag to.
    std::atomic<int> m_refs{2};
};

// The page's callback behind a wait flag.
class WaitFlagCallBackSerializer : public MemberCallBackSerializer {
public:
    WaitFlagCallBackSerializer(Page* page, Function callback, Function destroy, void* data);
    // Detaches the flag, so a later Set reaches nothing.
    ~WaitFlagCallBackSerializer() override;

    PageWaitFlag* GetFlag() const { return m_flag; }

private:
    PageWaitFlag* m_flag;
};
