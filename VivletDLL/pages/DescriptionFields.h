// Fields of description records that several descriptions share.
#pragma once

#include "core/ArchiveOwnership.h"
#include "pages/DynaSeq.h"

#include "mfc/CArchive.h"

// An owned reference to a script sequence, or null.
inline DynaSeq* ReadSequenceField(CArchive& ar)
{
    return static_cast<DynaSeq*>(ArchiveOwnership::ReadOwned(ar, RUNTIME_CLASS(DynaSeq)));
}

// One byte, set when not zero.
inline bool ReadFlagField(CArchive& ar)
{
    BYTE b = 0;
    ar >> b;
    return b != 0;
}
