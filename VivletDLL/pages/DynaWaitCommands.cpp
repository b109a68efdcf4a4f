/*
 * Loads the wait commands and runs the sound one. DynaWait merely holds its delay for the caller,
 * while DynaWaitSound resolves its name source against a page and plays the wave it finds. Both
 * let the base class handle the archive first, and neither writes fields of its own when storing.
 */
#include "pages/DynaWaitCommands.h"

#include "core/SchemaVersionRegistry.h"
#include "core/SimpString.h"
#include "runtime/WaveCollection.h"
#include "runtime/WaveMixer.h"

IMPLEMENT_ARCHIVED(DynaWait, DynaCom, 1)
IMPLEMENT_ARCHIVED(DynaWaitSound, DynaCom, 1)
IMPLEMENT_ARCHIVED(DynaBlit, DynaCom, 1)

short DynaWait::s_schema = -1;
short DynaWaitSound::s_schema = -1;

namespace {
const SchemaVersionRegistry g_waitSchema(&DynaWait::s_schema);
const SchemaVersionRegistry g_waitSoundSchema(&DynaWaitSound::s_schema);
} // namespace

void DynaWait::Serialize(CArchive& ar)
{
    DynaCom::Serialize(ar);
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
    ar >> m_delay;
}

DynaWaitSound::~DynaWaitSound()
{
    SimpString::Release(m_name);
}

void DynaWaitSound::Serialize(CArchive& ar)
{
    DynaCom::Serialize(ar);
    if (ar.IsStoring())
        return;
    short schema = SchemaVersionRegistry::Read(ar, s_schema, 2, 1, 3);
    // A record with schema 1 has no group field, so m_group keeps its initial 0; reading it anyway
    // would eat into the name.
    if (schema >= 2)
        ar >> m_group;
    m_name = SimpString::ReadSource(ar);
}

CString DynaWaitSound::GetName(Page* page)
{
    return SimpString::Char(m_name, page, nullptr);
}

void DynaWaitSound::Execute(Page* page, DynaCloneHandler* clone)
{
    if (!m_name)
        return;
    CString name = SimpString::Char(m_name, page, clone);
    if (MemoryWave* wave = LoadCollectedWave(name)) {
        PlayMemoryWaveInGroup(wave, m_group);
        FreeMemoryWave(wave);
    }
}
