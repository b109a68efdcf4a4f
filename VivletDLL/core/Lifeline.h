#pragma once
// Liveness of an object that outside code it calls may delete: a handler of an event it sends,
// a listener, an observer, a host hook, a window procedure reached by a cross-thread send.
//
// The object holds a Lifeline as a member. Code that hands control to outside code and touches
// the object afterwards keeps a LifeWatch across the call and goes on only while Alive() holds:
//
//     LifeWatch watch(m_lifeline);
//     SendEvent(...);
//     if (!watch.Alive()) return;
//
// The record the two share outlives the object, so a watch is safe to read after the object was
// freed, and from any thread. An owner whose destruction may race with another thread's watch
// calls MarkDead() first thing in its destructor, before any member is torn down; otherwise the
// lifeline marks itself when it is destroyed.
#include <atomic>
#include <memory>

class Lifeline {
public:
    Lifeline();
    // A copy belongs to another object: it has a record of its own.
    Lifeline(const Lifeline&);
    Lifeline& operator=(const Lifeline&) { return *this; }
    ~Lifeline();

    void MarkDead() const;
    bool IsDead() const;

private:
    friend class LifeWatch;
    struct Record {
        std::atomic<bool> dead{false};
    };
    std::shared_ptr<Record> m_record;
};

class LifeWatch {
public:
    LifeWatch() = default;
    explicit LifeWatch(const Lifeline& line) : m_record(line.m_record) {}

    // False for a default-made watch, which watches nothing.
    bool Alive() const { return m_record && !m_record->dead.load(std::memory_order_acquire); }
    explicit operator bool() const { return Alive(); }

private:
    std::shared_ptr<const Lifeline::Record> m_record;
};
