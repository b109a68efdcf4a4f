// What a description reads from the archive and owns: its text sources (a shared one, such as a
// localised string, belongs to the project) and the objects it claims as their owner. Everything
// owned is freed with the parts.
#pragma once

#include "core/ArchiveOwnership.h"

#include <vector>

class CArchive;
class CObject;
class SimpString;

class DescriptionParts {
public:
    DescriptionParts() = default;
    ~DescriptionParts();
    DescriptionParts(const DescriptionParts&) = delete;
    DescriptionParts& operator=(const DescriptionParts&) = delete;

    // One text-source reference, or null.
    SimpString* ReadSource(CArchive& ar);
    // One owned reference of class cls (T's record), or null.
    template <class T> T* ReadOwned(CArchive& ar, const CRuntimeClass* cls)
    {
        return static_cast<T*>(Keep(ArchiveOwnership::ReadOwned(ar, cls)));
    }
    // Takes object (may be null) as owned; returns it.
    CObject* Keep(CObject* object);

private:
    std::vector<CObject*> m_owned;
    std::vector<SimpString*> m_sources;
};
