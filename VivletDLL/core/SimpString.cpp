/*
 * Loads text sources and yields their texts. A loaded name belongs to the string pool and is left
 * alone by the destructor, while a name given to the constructor is copied and freed with the
 * object. Callers ask through Char, which reaches the virtual GetText; the plain kind answers with
 * its name, passed through Cloned.
 */
#include "core/SimpString.h"

#include "core/ArchiveOwnership.h"
#include "core/DynaCloneHandler.h"
#include "core/EngineServices.h"
#include "core/StringPool.h"

#include "mfc/CArchive.h"
#include "mfc/CException.h"

#include <cstdlib>
#include <cstring>

IMPLEMENT_ARCHIVED(SimpString, CObject, 1)

short SimpString::s_schema = -1;
// Enters s_schema in the list, so ResetAll sets it back to -1 between loads.
SchemaVersionRegistry SimpString::s_schemaRegistry(&SimpString::s_schema);

SimpString::SimpString() = default;

SimpString::SimpString(const char* name)
    : m_name(Copy(name)), m_ownsTexts(true)
{
}

SimpString::~SimpString()
{
    if (m_ownsTexts)
        Free(m_name);
}

char* SimpString::Copy(const char* text)
{
    // strdup allocates with malloc, which is why Free uses std::free and not delete.
    return text ? strdup(text) : nullptr;
}

void SimpString::Free(const char* text)
{
    std::free(const_cast<char*>(text));
}

// A shared source belongs to the project, which may read it again as its own; the holder only
// claims the others.
SimpString* SimpString::ReadSource(CArchive& ar)
{
    auto* source = static_cast<SimpString*>(ArchiveOwnership::ReadReference(ar, "SimpString"));
    if (source && !source->IsShared())
        ArchiveOwnership::Claim(ar, source);
    return source;
}

SimpString::Held SimpString::ReadHeldSource(CArchive& ar)
{
    // The lambda tells ReadHeld which objects may be owned: those that are not shared.
    const ArchiveOwnership::Held held = ArchiveOwnership::ReadHeld(
        ar, "SimpString", [](const CObject* object) { return !static_cast<const SimpString*>(object)->IsShared(); });
    return Held{static_cast<SimpString*>(held.object), held.owned};
}

void SimpString::Release(SimpString* source)
{
    if (source && !source->IsShared())
        delete source;
}

const char* SimpString::LoadPooled(CArchive& ar)
{
    // The pool must be in place before any record with pooled names is read.
    StringPool* pool = EngineServices::Get().GetLoadingStringPool();
    if (!pool)
        AfxThrowArchiveException(CArchiveException::generic);
    return pool->Load(ar);
}

void SimpString::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    // Accepts versions 2 and 3; a version 2 archive repeats the word for each object.
    SchemaVersionRegistry::Read(ar, s_schema, 2, 2, 3);
    m_name = LoadPooled(ar);
}

CString SimpString::Cloned(const char* text, DynaCloneHandler* clone)
{
    CString s(text ? text : "");
    return clone ? clone->StringReplace(s) : s;
}

CString SimpString::GetText(Page*, DynaCloneHandler* clone)
{
    return Cloned(m_name, clone);
}

CString SimpString::Char(SimpString* source, Page* page, DynaCloneHandler* clone)
{
    return source ? source->GetText(page, clone) : CString();
}

CString SimpString::GetName() const
{
    return CString(m_name ? m_name : "");
}
