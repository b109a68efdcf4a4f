// The sample written for tests that damage its archive: with where every reference of the
// archive starts (ArchiveWriter::Marks).
#pragma once

#include "SampleProject.h"

#include "ArchiveWriter.h"

namespace Sample {

// Pages of 640 x 480 pixels; false when a file cannot be written.
bool WriteSampleProject(const std::string& folder, std::vector<ArchiveWriter::Mark>& marks);

} // namespace Sample
