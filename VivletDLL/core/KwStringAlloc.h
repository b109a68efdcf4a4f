// Buffer helpers shared by the KwString sources.
#pragma once

#include "core/KwString.h"

// The buffer's count, read atomically: other strings sharing it may change it at any time.
int32_t KwStringRefs(const KwStringData* data);
// A new unshared buffer of exactly length characters, terminated at length.
KwStringData* KwStringNewBuffer(int length);
[[noreturn]] void KwThrowMemoryException();
