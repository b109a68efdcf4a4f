/*
 * Reads an archive into memory and finds the script commands in it by having the mutator drive a
 * real load. The constructor fills the bytes, the records and the command indexes in that order.
 * ClassOf and Copied then work from these, taking positions among the commands and not among all
 * references.
 */
#include "SampleScripts.h"

#include "ProjectArchiveMutator.h"

#include "pages/DynaCom.h"
#include "runtime/AnimateEntryPoints.h"

#include "mfc/CException.h"

#include <fstream>
#include <iterator>

namespace Sample {

bool SaveArchive(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushing here makes a late write failure show in the result; a failed open gives false too.
    return static_cast<bool>(out.flush());
}

ScriptCommands::ScriptCommands(const std::string& archivePath)
{
    std::ifstream in(archivePath, std::ios::binary);
    m_bytes.assign(std::istreambuf_iterator<char>(in), {});
    ProjectArchiveMutator reader([&](const uint8_t* data, size_t size) {
        // The load takes a path, so the mutator's bytes overwrite the archive itself first.
        SaveArchive(archivePath, std::vector<uint8_t>(data, data + size));
        try {
            _AnimateUnload(_AnimateLoad(nullptr, archivePath.c_str(), -1));
        } catch (CException* e) {
            e->Delete();
        }
    });
    m_records = reader.Read(m_bytes);
    // With commands at references 2 and 5, m_commands is {2, 5} and Command(1) is reference 5.
    for (size_t i = 0; i < m_records.refs.size(); ++i) {
        const ArchiveMutator::Reference& ref = m_records.refs[i];
        if (ref.created && ref.cls && ref.cls->IsDerivedFrom(RUNTIME_CLASS(DynaCom)))
            m_commands.push_back(i);
    }
}

std::string ScriptCommands::ClassOf(size_t i) const
{
    return Command(i).cls->m_lpszClassName;
}

std::vector<uint8_t> ScriptCommands::Copied(size_t site, size_t source) const
{
    const ArchiveMutator::Reference& at = Command(site);
    return ArchiveMutator::Replace(m_bytes, m_records, m_commands[site], &Command(source), true, at.wide);
}

} // namespace Sample
