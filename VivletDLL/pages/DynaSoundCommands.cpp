/*
 * Loads the start and stop commands for sounds and carries them out on a page. Each keeps its name
 * unresolved from load to Execute, which resolves it with the page and clone handler of that run.
 */
#include "pages/DynaSoundCommands.h"

#include "pages/Page.h"

#include "core/SchemaVersionRegistry.h"
#include "core/SimpString.h"

IMPLEMENT_ARCHIVED(DynaStartSound, DynaCom, 1)
IMPLEMENT_ARCHIVED(DynaStopSound, DynaCom, 1)

short DynaStartSound::s_schema = -1;
short DynaStopSound::s_schema = -1;

namespace {
const SchemaVersionRegistry g_startSchema(&DynaStartSound::s_schema);
const SchemaVersionRegistry g_stopSchema(&DynaStopSound::s_schema);
} // namespace

DynaStartSound::~DynaStartSound()
{
    SimpString::Release(m_name);
}

void DynaStartSound::Serialize(CArchive& ar)
{
    DynaCom::Serialize(ar);
    // Only loading is handled here: storing adds nothing to what DynaCom writes.
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
    m_name = SimpString::ReadSource(ar);
    // The archive holds looped before group, the reverse of the order AddSound takes them in.
    ar >> m_looped >> m_group;
}

void DynaStartSound::Execute(Page* page, DynaCloneHandler* clone)
{
    // A command without a name does nothing.
    if (m_name)
        page->AddSound(SimpString::Char(m_name, page, clone), m_group, m_looped);
}

DynaStopSound::~DynaStopSound()
{
    SimpString::Release(m_name);
}

void DynaStopSound::Serialize(CArchive& ar)
{
    DynaCom::Serialize(ar);
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
    m_name = SimpString::ReadSource(ar);
}

void DynaStopSound::Execute(Page* page, DynaCloneHandler* clone)
{
    if (m_name)
        page->StopSound(SimpString::Char(m_name, page, clone));
}
