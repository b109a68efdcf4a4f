#include "runtime/Sequence.h"

// Constructed when the library loads, destroyed when it unloads.
EmptySequence EmptySequence::s_theEmptySequence;
