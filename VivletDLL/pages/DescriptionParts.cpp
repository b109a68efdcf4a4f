#include "pages/DescriptionParts.h"

#include "core/SimpString.h"
#include "mfc/CArchive.h"

DescriptionParts::~DescriptionParts()
{
    for (auto it = m_owned.rbegin(); it != m_owned.rend(); ++it)
        delete *it;
}

CObject* DescriptionParts::Keep(CObject* object)
{
    if (object)
        m_owned.push_back(object);
    return object;
}

SimpString* DescriptionParts::ReadSource(CArchive& ar)
{
    const size_t loaded = ar.GetLoadedCount();
    SimpString* source = nullptr;
    ar >> source;
    if (source && ar.GetLoadedCount() != loaded && !source->IsShared())
        Keep(source);
    return source;
}
