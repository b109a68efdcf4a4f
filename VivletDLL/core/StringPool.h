// The pool of repeated texts of a project archive: a text that occurs many times is written
// once and then referred to by its index. The texts are allocated from the installed memory pool
// and outlive the pool object.
#pragma once

#include "core/DObject.h"

#include "mfc/CObject.h"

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

private:
    CMapStringToPtr* m_map;
    CPtrArray* m_strings;
    int m_count;
};
