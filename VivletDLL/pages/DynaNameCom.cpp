/*
 * Reads and resolves the name that element commands act on. DynaSourceNameCom owns a text source
 * that is evaluated anew on each call, while DynaPooledNameCom holds a plain pointer and frees
 * nothing.
 */
#include "pages/DynaNameCom.h"

#include "core/ArchiveOwnership.h"
#include "core/CObString.h"
#include "core/SchemaVersionRegistry.h"
#include "core/SimpString.h"

DynaSourceNameCom::~DynaSourceNameCom()
{
    SimpString::Release(m_name);
}

CString DynaSourceNameCom::GetName(Page* page)
{
    return SimpString::Char(m_name, page, nullptr);
}

CString DynaSourceNameCom::Name(Page* page, DynaCloneHandler* clone)
{
    return SimpString::Char(m_name, page, clone);
}

void DynaSourceNameCom::ReadName(CArchive& ar, short& schema, short threshold, short first, short last)
{
    DynaCom::Serialize(ar);
    SchemaVersionRegistry::Read(ar, schema, threshold, first, last);
    m_name = SimpString::ReadSource(ar);
}

void DynaSourceNameCom::ReadNameObject(CArchive& ar)
{
    CObject* text = ArchiveOwnership::ReadOwned(ar, RUNTIME_CLASS(CObString));
    // A null object leaves m_name as it was. Otherwise the string object only carries the text and
    // is deleted once the source is built.
    if (text) {
        m_name = new SimpString(static_cast<const char*>(*static_cast<CObString*>(text)));
        delete text;
    }
}

DynaPooledNameCom::DynaPooledNameCom(const char* name) : m_ownName(name)
{
    // A null name stays null instead of turning into the empty text of m_ownName.
    m_name = name ? static_cast<const char*>(m_ownName) : nullptr;
}

void DynaPooledNameCom::ReadName(CArchive& ar, short& schema, short threshold, short first, short last)
{
    DynaCom::Serialize(ar);
    SchemaVersionRegistry::Read(ar, schema, threshold, first, last);
    m_name = SimpString::LoadPooled(ar);
}
