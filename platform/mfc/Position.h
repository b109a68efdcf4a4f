// The iteration handle of the collections: an opaque pointer, null past the end.
#pragma once

struct PositionTag;
typedef PositionTag* POSITION;
