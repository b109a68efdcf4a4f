// Nodes that play collected waves: once (SoundNode), looped (StartSoundNode), each in group 0 or
// in a group of their own (the Vol variants); StopSoundNode stops the voice the sequence started
// last. The waves come from the project's sound server.
#pragma once

#include "runtime/Node.h"

#include "core/ArchivedClass.h"
#include "core/CObString.h"

#include "win32/WinTypes.h"

struct MemoryWave;

class SoundNodeBase : public Node {
public:
    void RegisterOwnSounds(SoundServer* server) override;
    // Plays the wave with the class's play operation and goes on with the next node.
    Picture* StartCycle(NodeSequence* sequence, unsigned long time) override;
    const char* GetWaveName() const { return m_name; }

protected:
    SoundNodeBase() = default;
    explicit SoundNodeBase(CObString* name);
    // Finds the wave in the server, moves the time mark by the wave's duration; the wave or null.
    MemoryWave* Prepare(NodeSequence* sequence, unsigned long time);
    // Plays the wave, when sound is on, as the sequence's current voice.
    void Start(NodeSequence* sequence, MemoryWave* wave);
    virtual DWORD Play(MemoryWave*) { return 0; }
    void SerializeName(CArchive& ar, short& schema);

    CObString m_name;
    SoundServer* m_server = nullptr;
};

class SoundNode : public SoundNodeBase {
    DECLARE_ARCHIVED(SoundNode)
public:
    SoundNode() = default;
    explicit SoundNode(CObString* name) : SoundNodeBase(name) {}
    void Serialize(CArchive& ar) override;
    static short s_schema;

protected:
    DWORD Play(MemoryWave* wave) override;
};

class SoundVolNode : public SoundNode {
    DECLARE_ARCHIVED(SoundVolNode)
public:
    SoundVolNode() = default;
    SoundVolNode(CObString* name, long group) : SoundNode(name), m_group(static_cast<int32_t>(group)) {}
    void Serialize(CArchive& ar) override;
    static short s_schema;

protected:
    DWORD Play(MemoryWave* wave) override;

private:
    int32_t m_group = 0;
};

class StartSoundNode : public SoundNodeBase {
    DECLARE_ARCHIVED(StartSoundNode)
public:
    StartSoundNode() = default;
    explicit StartSoundNode(CObString* name) : SoundNodeBase(name) {}
    void Serialize(CArchive& ar) override;
    static short s_schema;

protected:
    DWORD Play(MemoryWave* wave) override;
};

class StartSoundVolNode : public StartSoundNode {
    DECLARE_ARCHIVED(StartSoundVolNode)
public:
    StartSoundVolNode() = default;
    StartSoundVolNode(CObString* name, long group) : StartSoundNode(name), m_group(static_cast<int32_t>(group)) {}
    void Serialize(CArchive& ar) override;
    static short s_schema;

protected:
    DWORD Play(MemoryWave* wave) override;

private:
    int32_t m_group = 0;
};

class StopSoundNode : public SoundNodeBase {
    DECLARE_ARCHIVED(StopSoundNode)
public:
    StopSoundNode() = default;
    explicit StopSoundNode(CObString* name) : SoundNodeBase(name) {}
    Picture* StartCycle(NodeSequence* sequence, unsigned long time) override;
    void Serialize(CArchive& ar) override;
    static short s_schema;
};
