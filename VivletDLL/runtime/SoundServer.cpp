#include "runtime/SoundServer.h"

#include "runtime/BaseObject.h"
#include "runtime/WaveCollection.h"

#include "TraceLogStd.h"

#include "mfc/CList.h"

SoundServer::SoundServer(Project* project) : m_project(project) {}

SoundServer::~SoundServer() = default;

void SoundServer::Update(CObList* baseObjects)
{
    if (!baseObjects)
        return;
    for (POSITION pos = baseObjects->GetHeadPosition(); pos;)
        static_cast<BaseObject*>(baseObjects->GetNext(pos))->RegisterSounds(this);
    TraceLog(4).Format(-1, "SoundServer::Update: no wave cache yet");
}

void SoundServer::RequestWave(const char* name)
{
    TraceLog(4).Format(-1, "SoundServer::RequestWave(%s): no wave cache yet", name ? name : "");
}

MemoryWave* SoundServer::GetWave(const char*)
{
    return nullptr;
}

DWORD SoundServer::GetDuration(const char* name)
{
    DWORD size = name ? QueryCollectedWaveSize(name) : 0;
    return size ? size : 1000;
}
