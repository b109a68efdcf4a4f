// A mutator for fuzz targets whose input is an object stream (a project archive). Random bytes
// rarely make a well-formed reference, so besides byte mutations it takes the input apart as the
// target's own load reads it (CArchive::Observer) and changes it where the records are: it cuts at
// an object's start or end, points a reference (null, a back reference or a new object, in the
// 16- or 32-bit form) at another earlier object of a class the reader accepts there, or at a
// record that encloses it, replaces a record by such a reference, and sets counts and sizes inside
// a record to extremes. Whatever a change removes or adds, the references after it keep pointing
// at their objects: the stream is written again with its indexes mapped.
#pragma once

#include "mfc/CObject.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

class ArchiveMutator {
public:
    // Loads an input as the target does, and frees what it loaded.
    using Load = std::function<void(const uint8_t* data, size_t size)>;

    // One object reference of the stream, in stream order.
    struct Reference {
        size_t begin = 0;
        size_t end = 0;       // end of the tag (with a new class's name)
        size_t recordEnd = 0; // end of a new object's record; end for others
        const CRuntimeClass* requested = nullptr;
        const CRuntimeClass* cls = nullptr; // of the object; null for the null reference
        DWORD index = 0;                    // the object's index; 0 for null
        bool created = false;
        bool wide = false;                  // in the 32-bit form
        std::vector<DWORD> enclosing;       // indexes of the records being read, outermost first
    };
    using References = std::vector<Reference>;

    explicit ArchiveMutator(Load load);

    // libFuzzer's custom mutation: changes data (size bytes, room for maxSize) and returns its new
    // size.
    size_t Mutate(uint8_t* data, size_t size, size_t maxSize, unsigned seed);

    // The references of a stream as its load reads them (kept for the inputs seen last).
    const References& Read(const std::vector<uint8_t>& bytes);

    // The stream with the reference at site (and a new object's record) replaced: by null
    // (target null), by a reference back to target, or, with copy, by a new object whose record
    // is target's. References after it that pointed at what the site held point at the
    // replacement. Empty when the change cannot be written (a copy that is not before the site).
    static std::vector<uint8_t> Replace(const std::vector<uint8_t>& bytes, const References& refs, size_t site,
                                        const Reference* target, bool copy, bool wide);

private:
    std::vector<uint8_t> Change(const std::vector<uint8_t>& bytes, const References& refs, std::mt19937& random);

    Load m_load;
    std::unordered_map<std::string, References> m_read;
};
