// A sequence field of a description record: an owned reference to a script sequence, or null.
#pragma once

#include "core/ArchiveOwnership.h"
#include "pages/DynaSeq.h"

inline DynaSeq* ReadSequenceField(CArchive& ar)
{
    return static_cast<DynaSeq*>(ArchiveOwnership::ReadOwned(ar, RUNTIME_CLASS(DynaSeq)));
}
