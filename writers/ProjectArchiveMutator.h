// The archive mutator for project archives: besides the archive's references it learns the
// texts of the project's string pool as a load reads them, so that a record it removes or copies
// leaves every later text on its own, and the schema words of the classes as the load reads them,
// so that the first record written of a class carries its word.
#pragma once

#include "ArchiveMutator.h"

#include "core/SchemaVersionRegistry.h"
#include "core/StringPool.h"

#include <utility>

class ProjectArchiveMutator : public ArchiveMutator {
public:
    explicit ProjectArchiveMutator(Load load)
        : ArchiveMutator([load = std::move(load)](const uint8_t* data, size_t size) {
            Notes notes;
            load(data, size);
        })
    {
    }

private:
    // Hands the pool's texts and the classes' words to the mutator while a load runs, also one
    // that throws.
    struct Notes : StringPool::Observer, SchemaVersionRegistry::Observer {
        Notes()
        {
            StringPool::SetLoadObserver(this);
            SchemaVersionRegistry::SetLoadObserver(this);
        }
        ~Notes() override
        {
            StringPool::SetLoadObserver(nullptr);
            SchemaVersionRegistry::SetLoadObserver(nullptr);
        }
        void Word(const CArchive& ar, uint64_t begin, uint64_t end, const short* word, bool read) override
        {
            ArchiveMutator::NoteWord(ar, begin, end, word, read);
        }
        void Text(const CArchive& ar, uint64_t begin, uint64_t indexEnd, uint64_t end, int index,
                  bool created) override
        {
            ArchiveMutator::NoteText(ar, begin, indexEnd, end, index, created);
        }
    };
};
