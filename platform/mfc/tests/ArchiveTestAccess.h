// The archive's own read of an object reference, for the tests of the archive and its fuzzer.
#pragma once

#include "mfc/CArchive.h"

struct CArchiveTestAccess {
    static CObject* ReadObject(CArchive& ar, const CRuntimeClass* cls) { return ar.ReadObject(cls); }
};
