/*
 * Marks a shared record dead when its owner goes; release and acquire order this for watches on
 * other threads.
 */
#include "Lifeline.h"

Lifeline::Lifeline() : m_record(std::make_shared<Record>()) {}

Lifeline::Lifeline(const Lifeline&) : m_record(std::make_shared<Record>()) {}

Lifeline::~Lifeline() { MarkDead(); }

void Lifeline::MarkDead() const { m_record->dead.store(true, std::memory_order_release); }

bool Lifeline::IsDead() const { return m_record->dead.load(std::memory_order_acquire); }
