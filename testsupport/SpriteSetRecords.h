// Record writer of sprite sets (base objects), on top of ArchiveWriter and the frame writer.
#pragma once

#include "ArchiveWriter.h"
#include "SpriteRecords.h"

#include <cstdint>
#include <vector>

struct BaseObjectRecord {
    short version = 11;
    int32_t kept = 0;
    const char* dataName = nullptr;
    const char* name = nullptr;
    std::vector<ObjectPictureRecord> pictures;
};

// The record with its frames; no frame controls and no paths.
ArchiveWriter::Ref WriteBaseObject(ArchiveWriter& w, const BaseObjectRecord& r);
