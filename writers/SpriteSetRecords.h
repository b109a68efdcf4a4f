// Record writer of sprite sets (base objects), on top of ArchiveWriter and the frame writer.
#pragma once

#include "ArchiveWriter.h"
#include "SpriteRecords.h"

#include <cstdint>
#include <functional>
#include <vector>

struct BaseObjectRecord {
    short version = 11;
    int32_t kept = 0;
    const char* dataName = nullptr;
    const char* name = nullptr;
    // Frames written before (for instance as a font's glyphs), then the new ones.
    std::vector<ArchiveWriter::Ref> earlierPictures;
    std::vector<ObjectPictureRecord> pictures;
    // Frames written before (a font's glyphs), taken into the set by reference after its own.
    std::vector<ArchiveWriter::Ref> pictureRefs;
    // Writes the frame controls (without the closing null reference), given the frames written.
    std::function<void(ArchiveWriter&, const std::vector<ArchiveWriter::Ref>& pictures)> frameCtrls;
    // Writes the paths (without the closing null reference).
    std::function<void(ArchiveWriter&)> paths;
};

// The record with its frames, frame controls and paths.
ArchiveWriter::Ref WriteBaseObject(ArchiveWriter& w, const BaseObjectRecord& r);
