// A deferred callback that plays a collected wave once and calls its page function in the
// page's tick after the wave has ended.
#pragma once

#include "runtime/MemberCallBackSerializer.h"

#include "win32/WinTypes.h"

#include <cstdint>

struct MemoryWave;

class SoundCallBackSerializer : public MemberCallBackSerializer {
public:
    // Loads its own copy of the named wave and plays it in the group; a wave that is not in the
    // collection, or that does not play, makes the serializer pending at once.
    SoundCallBackSerializer(const char* wave, int group, Function callback, Function destroy, Page* page,
                            void* data);
    // Stops a wave still playing; its end no longer reaches the serializer.
    ~SoundCallBackSerializer() override;

private:
    // On the mixer's watcher thread, under the mixer's lock.
    static void SoundDone(uintptr_t self, uintptr_t);

    MemoryWave* m_wave = nullptr;
    DWORD m_voice = 0;
};
