/*
 * Keeps the process-wide list of class records behind creation by name. Static AFX_CLASSINIT
 * objects add their record on construction and take it out on destruction, under the same lock
 * that FromName holds while it searches. Kinship tests need no lock, since they only follow the
 * base pointers from record to record.
 */
#include "mfc/CObject.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

struct ClassTable {
    std::mutex lock;
    std::vector<CRuntimeClass*> classes;
};

// Built on first use: libraries register from their static initialisers, in any order.
ClassTable& Table()
{
    // Allocated and never deleted, so that registration objects destroyed late in process exit
    // still find the table.
    static ClassTable* table = new ClassTable;
    return *table;
}

} // namespace

// The null base pointer ends the walk in IsDerivedFrom.
CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr, nullptr};
static const AFX_CLASSINIT _init_CObject(RUNTIME_CLASS(CObject));

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* pNewClass)
    : m_pClass(pNewClass)
{
    ClassTable& t = Table();
    std::lock_guard<std::mutex> hold(t.lock);
    t.classes.push_back(pNewClass);
}

AFX_CLASSINIT::~AFX_CLASSINIT()
{
    ClassTable& t = Table();
    std::lock_guard<std::mutex> hold(t.lock);
    auto it = std::find(t.classes.begin(), t.classes.end(), m_pClass);
    if (it != t.classes.end())
        t.classes.erase(it);
}

CObject* CRuntimeClass::CreateObject() const
{
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const
{
    // The walk starts at the class itself, so a class counts as derived from itself.
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == pBaseClass)
            return TRUE;
    return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(LPCSTR lpszClassName)
{
    if (!lpszClassName)
        return nullptr;
    ClassTable& t = Table();
    std::lock_guard<std::mutex> hold(t.lock);
    for (CRuntimeClass* c : t.classes)
        if (std::strcmp(c->m_lpszClassName, lpszClassName) == 0)
            return c;
    return nullptr;
}

CObject* CRuntimeClass::CreateObject(LPCSTR lpszClassName)
{
    // FromName has released the lock on return, so a constructor run by the creation function may
    // look up classes too.
    CRuntimeClass* c = FromName(lpszClassName);
    return c ? c->CreateObject() : nullptr;
}

CRuntimeClass* CObject::GetRuntimeClass() const
{
    return RUNTIME_CLASS(CObject);
}

void CObject::Serialize(CArchive&) {}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const
{
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}

BOOL CObject::IsSerializable() const
{
    return GetRuntimeClass()->m_wSchema != 0xFFFF;
}
