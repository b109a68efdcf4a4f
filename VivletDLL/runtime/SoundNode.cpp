/*
 * Starts or stops sounds as a tree is run, without holding up the tree: each StartCycle acts and
 * goes straight on to the father. RegisterOwnSounds comes first, as it requests the wave and
 * stores the server that later lookups need. Prepare then finds the wave and sets the time mark,
 * and Start plays it through the virtual Play, which is where the playing classes differ. Loading
 * shares SerializeName, with the Vol variants reading their group after it.
 */
#include "runtime/SoundNode.h"

#include "runtime/NodeSequence.h"
#include "runtime/Project.h"
#include "runtime/SoundServer.h"
#include "runtime/WaveMixer.h"

#include "core/SchemaVersionRegistry.h"

IMPLEMENT_ARCHIVED(SoundNode, Node, 1)
IMPLEMENT_ARCHIVED(SoundVolNode, SoundNode, 1)
IMPLEMENT_ARCHIVED(StartSoundNode, Node, 1)
IMPLEMENT_ARCHIVED(StartSoundVolNode, StartSoundNode, 1)
IMPLEMENT_ARCHIVED(StopSoundNode, Node, 1)

short SoundNode::s_schema = -1;
short SoundVolNode::s_schema = -1;
short StartSoundNode::s_schema = -1;
short StartSoundVolNode::s_schema = -1;
short StopSoundNode::s_schema = -1;

namespace {
const SchemaVersionRegistry g_soundSchema(&SoundNode::s_schema);
const SchemaVersionRegistry g_soundVolSchema(&SoundVolNode::s_schema);
const SchemaVersionRegistry g_startSoundSchema(&StartSoundNode::s_schema);
const SchemaVersionRegistry g_startSoundVolSchema(&StartSoundVolNode::s_schema);
const SchemaVersionRegistry g_stopSoundSchema(&StopSoundNode::s_schema);
} // namespace

SoundNodeBase::SoundNodeBase(CObString* name)
{
    if (name)
        m_name = static_cast<const char*>(*name);
}

void SoundNodeBase::RegisterOwnSounds(SoundServer* server)
{
    // Kept even when null; the node then plays nothing and counts as 1000 ms long.
    m_server = server;
    if (server)
        server->RequestWave(m_name);
}

MemoryWave* SoundNodeBase::Prepare(NodeSequence* sequence, unsigned long time)
{
    // Looked up at every start: another screen's update may have freed the wave found before.
    MemoryWave* wave = m_server ? m_server->GetWave(m_name) : nullptr;
    DWORD duration = m_server ? m_server->GetDuration(m_name) : 1000;
    // Set even if nothing will be heard, so timing does not depend on sound being on. Time 2000
    // and duration 1500 give 3500.
    sequence->GetRunContext()->SetTimeMark(time + duration);
    return wave;
}

void SoundNodeBase::Start(NodeSequence* sequence, MemoryWave* wave)
{
    Project* project = m_server ? m_server->GetProject() : nullptr;
    if (!wave || !project || !project->IsSoundEnabled())
        return;
    DWORD voice = Play(wave);
    // A voice of 0 means that nothing plays, so the sequence's current voice stays as it was.
    if (!voice)
        return;
    sequence->AddSound(voice);
    // The voice starts without a listener; a SoundConditionControl without a name can attach its
    // own later.
    SetNotifyCallBack(voice, nullptr, 0, 0);
}

Picture* SoundNodeBase::StartCycle(NodeSequence* sequence, unsigned long time)
{
    Start(sequence, Prepare(sequence, time));
    return ProceedToFather(sequence, time);
}

void SoundNodeBase::SerializeName(CArchive& ar, short& schema)
{
    Node::Serialize(ar);
    if (ar.IsStoring())
        return;
    // The schema comes in by reference because each class has its own static one.
    SchemaVersionRegistry::Read(ar, schema, 2, 2, 3);
    const char* name = Project::LoadPooled(ar);
    m_name = name ? name : "";
}

DWORD SoundNode::Play(MemoryWave* wave)
{
    return PlayMemoryWave(wave);
}

void SoundNode::Serialize(CArchive& ar)
{
    SerializeName(ar, s_schema);
}

DWORD SoundVolNode::Play(MemoryWave* wave)
{
    return PlayMemoryWaveInGroup(wave, m_group);
}

void SoundVolNode::Serialize(CArchive& ar)
{
    // The base part must be read first, since the group follows the name in the archive.
    SoundNode::Serialize(ar);
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
    ar >> m_group;
}

DWORD StartSoundNode::Play(MemoryWave* wave)
{
    // The loop has no end of its own, yet the time mark set before covers a single pass.
    return PlayMemoryWaveLooped(wave);
}

void StartSoundNode::Serialize(CArchive& ar)
{
    SerializeName(ar, s_schema);
}

DWORD StartSoundVolNode::Play(MemoryWave* wave)
{
    return PlayMemoryWaveLoopedInGroup(wave, m_group);
}

void StartSoundVolNode::Serialize(CArchive& ar)
{
    StartSoundNode::Serialize(ar);
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
    ar >> m_group;
}

Picture* StopSoundNode::StartCycle(NodeSequence* sequence, unsigned long time)
{
    // The named wave only decides whether to stop; the voice stopped is the sequence's current
    // one, whatever it plays.
    if (Prepare(sequence, time)) {
        DWORD voice = sequence->GetCurrentVoice();
        // Done before the stop, so a condition waiting for this voice gets no report from it.
        SetNotifyCallBack(voice, nullptr, 0, 0);
        StopPlayingMemoryWave(voice, 1);
        sequence->RemoveSound(voice);
    }
    return ProceedToFather(sequence, time);
}

void StopSoundNode::Serialize(CArchive& ar)
{
    SerializeName(ar, s_schema);
}
