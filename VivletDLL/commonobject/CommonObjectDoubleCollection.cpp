/*
 * Moves a second collection by the same distance as the first, so the two keep their relative
 * places without being parent and child. The dependent is deleted with its companion unless it was
 * exported or is already gone. The dummy collection instead only stores the position and size it
 * is given.
 */
#include "commonobject/CommonObjectDoubleCollection.h"

// The ID is kept beside the pointer so that the destructor can ask whether the dependent still
// exists without touching it.
CommonObjectDoubleCollection::CommonObjectDoubleCollection(CommonObjectEventManager* manager,
                                                           ICommonObjectCollection* dependent)
    : CommonObjectCollection(manager), m_dependent(dependent ? dependent : new CommonObjectCollection(manager)),
      m_dependentID(m_dependent->GetID())
{
}

CommonObjectDoubleCollection::~CommonObjectDoubleCollection()
{
    // Having no parent, the dependent may have gone with the page's other trees already.
    if (m_dependent && FindObjectByID(m_dependentID) == m_dependent)
        delete m_dependent;
}

void CommonObjectDoubleCollection::ExportObject()
{
    m_dependent = nullptr;
    CommonObjectCollection::ExportObject();
}

ICommonObjectCollection* CommonObjectDoubleCollection::GetDependentCollection()
{
    return m_dependent;
}

void CommonObjectDoubleCollection::SetPos(int x, int y)
{
    const POINT old = GetPos();
    if (old.x == x && old.y == y)
        return;
    CommonObjectCollection::SetPos(x, y);
    if (m_dependent) {
        // A move from 10,10 to 30,15 takes a dependent at 100,50 to 120,55.
        const POINT at = m_dependent->GetPos();
        m_dependent->SetPos(at.x + x - old.x, at.y + y - old.y);
    }
}

CommonObjectDummy::CommonObjectDummy(CommonObjectEventManager* manager) : CommonObjectCollection(manager) {}

void CommonObjectDummy::SetPos(int x, int y)
{
    m_x = x;
    m_y = y;
}

void CommonObjectDummy::SetFixWidth(int width)
{
    m_width = width;
}

void CommonObjectDummy::SetFixHeight(int height)
{
    m_height = height;
}
