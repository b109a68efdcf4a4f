/*
 * Gathers the objects and source strings that a description reads and lets go of them together in
 * its destructor, the objects last kept first.
 */
#include "pages/DescriptionParts.h"

#include "core/SimpString.h"
#include "mfc/CArchive.h"

DescriptionParts::~DescriptionParts()
{
    for (SimpString* source : m_sources)
        SimpString::Release(source);
    for (auto it = m_owned.rbegin(); it != m_owned.rend(); ++it)
        delete *it;
}

CObject* DescriptionParts::Keep(CObject* object)
{
    // Null is handed back unrecorded.
    if (object)
        m_owned.push_back(object);
    return object;
}

SimpString* DescriptionParts::ReadSource(CArchive& ar)
{
    SimpString* source = SimpString::ReadSource(ar);
    if (source)
        m_sources.push_back(source);
    return source;
}
