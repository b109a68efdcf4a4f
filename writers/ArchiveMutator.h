// A mutator for fuzz targets whose input is an object stream (a project archive). Random bytes
// rarely make a well-formed reference, so besides byte mutations it takes the input apart as the
// target's own load reads it (CArchive::Observer) and changes it where the records are: it cuts at
// an object's start or end, points a reference (null, a back reference or a new object, in the
// 16- or 32-bit form) at another earlier object of a class the reader accepts there, or at a
// record that encloses it, replaces a record by such a reference, and sets counts and sizes inside
// a record to extremes. Whatever a change removes or adds, the references after it keep pointing
// at their objects, the texts of a pool of repeated texts (which a load notes through NoteText)
// at their texts, and a class's schema word (which a load notes through NoteWord) where the load
// reads it: the stream is written again with its indexes mapped.
#pragma once

#include "mfc/CObject.h"

class CArchive;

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

    // One text of a pool of repeated texts that records refer to by index, in stream order: a
    // text is new where the pool does not hold its index yet, and then its content follows.
    struct Text {
        size_t begin = 0;
        size_t indexEnd = 0;
        size_t end = 0; // end of a new text's content; indexEnd for others
        DWORD index = 0;
        bool created = false;
    };
    using Texts = std::vector<Text>;

    // One place where a record reads its class's schema word, in stream order: the word at
    // [begin, end) where it was read, or where it would stand (begin == end) where the class's
    // word read before kept it from being read. The class is told by its static, key.
    struct Word {
        size_t begin = 0;
        size_t end = 0;
        const void* key = nullptr;
        bool read = false;
    };
    using Words = std::vector<Word>;

    struct Records {
        References refs;
        Texts texts;
        Words words;
    };

    explicit ArchiveMutator(Load load);

    // libFuzzer's custom mutation: changes data (size bytes, room for maxSize) and returns its new
    // size.
    size_t Mutate(uint8_t* data, size_t size, size_t maxSize, unsigned seed);

    // The references and pooled texts of a stream as its load reads them (kept for the inputs
    // seen last).
    const Records& Read(const std::vector<uint8_t>& bytes);

    // A load's pool reports a text it read from ar (see Text); outside Read nothing is noted.
    static void NoteText(const CArchive& ar, uint64_t begin, uint64_t indexEnd, uint64_t end, int index,
                         bool created);
    // A load's class read its schema word from ar, or would have (see Word); outside Read nothing
    // is noted.
    static void NoteWord(const CArchive& ar, uint64_t begin, uint64_t end, const void* key, bool read);

    // The stream with the reference at site (and a new object's record) replaced: by null
    // (target null), by a reference back to target, or, with copy, by a new object whose record
    // is target's. References after it that pointed at what the site held point at the
    // replacement. A class's schema word that only the class's first record carries stays in
    // the first record of the class that is written. Empty when the change cannot be written (a
    // copy that is not before the site).
    static std::vector<uint8_t> Replace(const std::vector<uint8_t>& bytes, const Records& records, size_t site,
                                        const Reference* target, bool copy, bool wide);

private:
    std::vector<uint8_t> Change(const std::vector<uint8_t>& bytes, const Records& records, std::mt19937& random);

    Load m_load;
    std::unordered_map<std::string, Records> m_read;
};
