// Deferred page callbacks. An event deep in the animation machinery (a node hit, a matrix change,
// a sprite's death, the end of a sound) only marks its record pending and raises the page's
// callbacks-pending flag; the page runs the pending records at a safe point of its tick.
#pragma once

#include "mfc/CObject.h"
#include "mfc/CString.h"

#include <atomic>

class Page;

class CallBackSerializer : public CObject {
public:
    // The page whose callbacks-pending flag SetPending raises; may be null.
    explicit CallBackSerializer(Page* page = nullptr);

    // The deferred work.
    virtual void Call() = 0;

    // Clears the pending flag before the call, so a Call that raises its own event again runs
    // on a later pass, not in a loop.
    void CallIfPending();
    // May run on another thread (the end of a sound): two stores, no lock, and from another
    // thread a wake of the page's thread, whose pump may be waiting for input.
    void SetPending();
    bool IsPending() const { return m_pending.load(std::memory_order_acquire) != 0; }
    Page* GetPage() const { return m_page; }

private:
    std::atomic<int> m_pending{0};
    Page* m_page;
    unsigned long m_thread;
};

// Deletes a serializer through its virtual destructor; nothing for null.
void DeleteCallBackSerializer(CallBackSerializer* serializer);

// Runs a page member function with the value of the callback node of its name.
class NodeCallBackSerializer : public CallBackSerializer {
public:
    using Function = void (Page::*)(short value);

    // Registers itself with the page under the node name.
    NodeCallBackSerializer(Function function, const char* nodeName, Page* page);
    // Unregisters the node name.
    ~NodeCallBackSerializer() override;

    void Call() override;
    short GetValue() const { return m_value; }

private:
    static void NodeHit(void* self, short value);

    Function m_function;
    CString m_nodeName;
    short m_value = 0;
};

// The same with a fixed argument given at construction; the node's value is not used.
class NodeCallBackSerializer2 : public CallBackSerializer {
public:
    using Function = void (Page::*)(void* data);

    NodeCallBackSerializer2(Function function, const char* nodeName, void* data, Page* page);
    ~NodeCallBackSerializer2() override;

    void Call() override;

private:
    static void NodeHit(void* self, short value);

    Function m_function;
    CString m_nodeName;
    void* m_data;
};
