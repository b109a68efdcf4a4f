// The pool of repeated texts of a project archive: a text that occurs many times is written
// once and then referred to by its index. The texts are allocated from the installed memory pool
// and outlive the pool object.
#pragma once

#include "core/DObject.h"

#include "mfc/CObject.h"

#include <cstdint>

class CArchive;
class CMapStringToPtr;
class CPtrArray;

class StringPool : public CObject, public DObject {
public:
    // Non-zero builds the storing form, zero the loading form.
    explicit StringPool(int forStoring);
    ~StringPool() override;

    // Reads one pooled string: null for index -1, a text read before, or a new text that
    // follows in the archive.
    const char* Load(CArchive& ar);
    int GetCount() const { return m_count; }

    // What loads read from their pools, for tools that take a stream apart (a fuzzer's mutator
    // learns an input's texts so). While an observer is set, every Load that reads a text
    // reports it once read: the index at [begin, indexEnd) of ar's stream, and for a new text
    // (created) its content up to end; end is indexEnd for a text read before.
    class Observer {
    public:
        virtual ~Observer() = default;
        virtual void Text(const CArchive& ar, uint64_t begin, uint64_t indexEnd, uint64_t end, int index,
                          bool created) = 0;
    };
    static void SetLoadObserver(Observer* observer);

private:
    CMapStringToPtr* m_map;
    CPtrArray* m_strings;
    int m_count;
};
