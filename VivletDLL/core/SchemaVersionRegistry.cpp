#include "core/SchemaVersionRegistry.h"

#include "mfc/CArchive.h"
#include "mfc/CException.h"

#include <mutex>

namespace {

std::mutex g_registryLock;
SchemaVersionRegistry* g_head = nullptr;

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

short SchemaVersionRegistry::Read(CArchive& ar, short& word, short threshold, short first, short last)
{
    if (word <= threshold)
        ar >> word;
    if (word < first || word > last)
        AfxThrowNotSupportedException();
    return word;
}
