// The script commands of a copy of the sample's archive, as the project's own load reads them, and
// copies of the archive changed at one command: its record replaced by a copy of an earlier
// command's record (the archive mutator's rewriting keeps every later reference, pooled text and
// schema word where the load reads it). The whole-run sweep and the tests of damaged scripts make
// their copies so.
#pragma once

#include "ArchiveMutator.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Sample {

class ScriptCommands {
public:
    // Reads the archive at path; the folder must hold nothing else of that name.
    explicit ScriptCommands(const std::string& archivePath);

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    // The commands' new records, in stream order, as indexes of the archive's references.
    const std::vector<size_t>& Commands() const { return m_commands; }
    const ArchiveMutator::Reference& Command(size_t i) const { return m_records.refs[m_commands[i]]; }
    // The class name of command i.
    std::string ClassOf(size_t i) const;
    // The archive with command `site` replaced by a copy of command `source`, which stands before
    // it; empty when the copy cannot be written.
    std::vector<uint8_t> Copied(size_t site, size_t source) const;

private:
    std::vector<uint8_t> m_bytes;
    ArchiveMutator::Records m_records;
    std::vector<size_t> m_commands;
};

// Writes bytes to path; false when it cannot.
bool SaveArchive(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace Sample
