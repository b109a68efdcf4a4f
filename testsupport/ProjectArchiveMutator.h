// The archive mutator for project archives: besides the archive's references it learns the
// texts of the project's string pool as a load reads them, so that a record it removes or copies
// leaves every later text on its own.
#pragma once

#include "ArchiveMutator.h"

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
    // Hands the pool's texts to the mutator while a load runs, also one that throws.
    struct Notes : StringPool::Observer {
        Notes() { StringPool::SetLoadObserver(this); }
        ~Notes() override { StringPool::SetLoadObserver(nullptr); }
        void Text(const CArchive& ar, uint64_t begin, uint64_t indexEnd, uint64_t end, int index,
                  bool created) override
        {
            ArchiveMutator::NoteText(ar, begin, indexEnd, end, index, created);
        }
    };
};
