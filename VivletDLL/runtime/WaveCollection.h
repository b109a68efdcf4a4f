// Wave collections: one file of many named waves, each a 204-byte header and its samples, with a
// directory at the front; and quick-loader files, compact companions holding every header and the
// samples of the short waves. Short waves load whole, long ones stream while they play. A name
// may exist in several languages; the sound language picks the variant.
#pragma once

#include "runtime/SoundLanguage.h"
#include "runtime/WaveMixer.h"

class QXRegistry;

extern "C" {

// 1 when the collection opened; the quick loader (may be null or empty) is used when it opens.
int SetWaveCollection(const char* collection, const char* quickLoader);
void CloseWaveCollection();
// A new wave holding the named entry's samples (or streaming them), or null.
MemoryWave* LoadCollectedWave(const char* name);
// The entry's length value (its playing time in ms), 0 when no entry matches.
DWORD QueryCollectedWaveSize(const char* name);
// The name of the n-th entry of the current language (or of every language); 1 when found.
int GetSoundFile(int n, char* buffer, int length);
WORD QueryFilesInCollection();
// Copies entry index's name; its length, 0 for an index outside the directory.
int QuerySoundName(int index, char* buffer, int length);
// The entry's raw stored samples in new global memory, its header's first bytes into the buffer
// (at most 204); null when the name is not found.
HGLOBAL GetCollectedWaveData(const char* name, void* header, int headerLength);
int SaveQuickLoader(const char* file);
void InitSoundGroups(const char* section, QXRegistry* store);
void UpdateSoundGroups(const char* section, QXRegistry* store);

} // extern "C"
