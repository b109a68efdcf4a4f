/*
 * Keeps a loop running while a sound plays. Start fills a ConditionState with a deadline and a
 * nonzero soundValue, then asks the mixer to report the voice's end. Check is the polling side: it
 * returns soundValue, which drops to 0 once the end was reported or the deadline has passed. The
 * two threads meet in the atomic soundEnded flag. The Vol variant changes just the play call and
 * reads a group.
 */
#include "runtime/SoundConditionControl.h"

#include "runtime/NodeSequence.h"
#include "runtime/Project.h"
#include "runtime/RunContext.h"
#include "runtime/SoundServer.h"
#include "runtime/Value.h"
#include "runtime/WaveMixer.h"

#include "core/ArchiveOwnership.h"
#include "core/SchemaVersionRegistry.h"

IMPLEMENT_ARCHIVED(SoundConditionControl, ConditionControl, 1)
IMPLEMENT_ARCHIVED(SoundVolConditionControl, SoundConditionControl, 1)

short SoundConditionControl::s_schema = -1;
short SoundVolConditionControl::s_schema = -1;

namespace {

const SchemaVersionRegistry g_soundConditionSchema(&SoundConditionControl::s_schema);
const SchemaVersionRegistry g_soundVolConditionSchema(&SoundVolConditionControl::s_schema);

// On the mixer's thread: only the state that waits for this voice learns of its end; the
// sequence's loop stack is left to the thread that runs it.
void SoundEnded(uintptr_t state, uintptr_t voice)
{
    auto* waiting = reinterpret_cast<ConditionState*>(state);
    // Ignores a late report for an earlier voice when the state already waits for another.
    if (waiting->voice == static_cast<DWORD>(voice))
        waiting->soundEnded.store(true);
}

void WaitForEnd(ConditionState* state, DWORD voice)
{
    // Voice and flag are set before the callback is registered; otherwise an end reported at once
    // would be missed or overwritten.
    state->voice = voice;
    state->soundEnded.store(false);
    SetNotifyCallBack(voice, &SoundEnded, reinterpret_cast<uintptr_t>(state), voice);
}

} // namespace

SoundConditionControl::SoundConditionControl(CObString* name, Value* extra) : m_extra(extra)
{
    if (name) {
        m_name = static_cast<const char*>(*name);
        m_hasName = true;
    }
}

SoundConditionControl::~SoundConditionControl()
{
    delete m_extra;
}

void SoundConditionControl::RegisterSounds(SoundServer* server)
{
    if (m_hasName && server)
        server->RequestWave(m_name);
    m_server = server;
}

DWORD SoundConditionControl::Play(MemoryWave* wave)
{
    return PlayMemoryWave(wave);
}

void SoundConditionControl::Start(NodeSequence* sequence, unsigned long time, ConditionState* state)
{
    RunContext* context = sequence->GetRunContext();
    // The early returns below rely on this 0, which makes Check end the loop.
    state->soundValue = 0;
    state->soundData = nullptr;
    if (!m_hasName) {
        DWORD current = sequence->GetCurrentVoice();
        if (current == ConditionState::kNoVoice)
            return;
        // The time mark was moved by the sound node that started the voice, to its start time plus
        // the wave's duration.
        state->deadline = context->GetTimeMark();
        state->soundValue = 1;
        WaitForEnd(state, current);
        return;
    }
    DWORD duration = m_server ? m_server->GetDuration(m_name) : 1000;
    // At time 5000 with a duration of 1200 the deadline is 6200; an extra of 300 makes it 6500.
    state->deadline = static_cast<uint32_t>(time + duration);
    if (m_extra)
        state->deadline += static_cast<uint32_t>(m_extra->GetValue(sequence->GetPage()));
    // Looked up at every start: another screen's update may have freed the wave found before.
    MemoryWave* wave = m_server ? m_server->GetWave(m_name) : nullptr;
    if (!wave)
        return;
    state->soundValue = 1;
    state->soundData = wave;
    Project* project = m_server ? m_server->GetProject() : nullptr;
    // With sound off soundValue stays 1, so the loop still lasts as long as the wave would.
    if (!project || !project->IsSoundEnabled())
        return;
    // Without an extra time, one more second lets the mixer's report come before the deadline.
    if (!m_extra)
        state->deadline += 1000;
    DWORD voice = Play(wave);
    if (!voice)
        return;
    sequence->AddSound(voice);
    WaitForEnd(state, voice);
}

int SoundConditionControl::Check(NodeSequence*, unsigned long time, ConditionState* state)
{
    if (state->soundEnded.load()) {
        state->soundValue = 0;
        state->soundData = nullptr;
        state->voice = ConditionState::kNoVoice;
    }
    // The signed 32-bit difference survives a wrap of the clock: deadline 0x10 at time 0xFFFFFFF0
    // gives 32, so the loop goes on.
    if (static_cast<int32_t>(state->deadline - static_cast<uint32_t>(time)) < 0 && state->soundValue) {
        state->soundValue = 0;
        // Removes the notification only; the voice itself is not stopped by the timeout.
        if (state->voice != ConditionState::kNoVoice)
            SetNotifyCallBack(state->voice, nullptr, 0, 0);
    }
    return state->soundValue;
}

void SoundConditionControl::Serialize(CArchive& ar)
{
    ConditionControl::Serialize(ar);
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 3, 3, 4);
    m_extra = static_cast<Value*>(ArchiveOwnership::ReadOwned(ar, RUNTIME_CLASS(Value)));
    const char* name = Project::LoadPooled(ar);
    // A null name selects waiting for the current voice, so it has to be kept apart from an empty
    // one.
    m_hasName = name != nullptr;
    m_name = name ? name : "";
}

DWORD SoundVolConditionControl::Play(MemoryWave* wave)
{
    return PlayMemoryWaveInGroup(wave, m_group);
}

void SoundVolConditionControl::Serialize(CArchive& ar)
{
    SoundConditionControl::Serialize(ar);
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
    ar >> m_group;
}
