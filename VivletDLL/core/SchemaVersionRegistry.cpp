/*
 * Links the classes' static version words into a list as their registry objects are built, so that
 * ResetAll can reach them. Read then lets the static decide whether the archive holds a word at
 * this point.
 */
#include "core/SchemaVersionRegistry.h"

#include "mfc/CArchive.h"
#include "mfc/CException.h"

#include <mutex>

namespace {

std::mutex g_registryLock;
SchemaVersionRegistry* g_head = nullptr;
SchemaVersionRegistry::Observer* g_observer = nullptr;

} // namespace

SchemaVersionRegistry::SchemaVersionRegistry(short* word) : m_word(word)
{
    std::lock_guard<std::mutex> hold(g_registryLock);
    m_next = g_head;
    g_head = this;
}

SchemaVersionRegistry::~SchemaVersionRegistry()
{
    std::lock_guard<std::mutex> hold(g_registryLock);
    // Walks the links, not the nodes, so removing the head needs no special case.
    for (SchemaVersionRegistry** link = &g_head; *link; link = &(*link)->m_next) {
        if (*link == this) {
            *link = m_next;
            break;
        }
    }
}

void SchemaVersionRegistry::ResetAll()
{
    std::lock_guard<std::mutex> hold(g_registryLock);
    for (SchemaVersionRegistry* node = g_head; node; node = node->m_next)
        *node->m_word = -1;
}

void SchemaVersionRegistry::SetLoadObserver(Observer* observer)
{
    g_observer = observer;
}

short SchemaVersionRegistry::Read(CArchive& ar, short& word, short threshold, short first, short last)
{
    const uint64_t begin = ar.GetLoadedBytes();
    // With threshold 2, a static of -1 or 2 reads a word; once it is 3, later objects skip it.
    const bool read = word <= threshold;
    if (read)
        ar >> word;
    if (g_observer)
        g_observer->Word(ar, begin, ar.GetLoadedBytes(), &word, read);
    // Checked even when nothing was read, so a rejected value kept in the static fails again.
    if (word < first || word > last)
        AfxThrowNotSupportedException();
    return word;
}
