// Companion collections: one that drags a second, dependent collection along when it moves (the
// dependent one is owned but is not a child), and one with a stored position and a fixed size
// that layouts can place without moving anything.
#pragma once

#include "commonobject/CommonObjectCollection.h"

class CommonObjectDoubleCollection : public CommonObjectCollection {
public:
    // A new empty collection stands in for a null dependent.
    CommonObjectDoubleCollection(CommonObjectEventManager* manager, ICommonObjectCollection* dependent);
    ~CommonObjectDoubleCollection() override;

    // Forgets the dependent collection (it is then not deleted).
    void ExportObject() override;
    void SetPos(int x, int y) override;
    using CommonObjectCollection::SetPos;

    virtual ICommonObjectCollection* GetDependentCollection();

private:
    ICommonObjectCollection* m_dependent;
    long m_dependentID;
};

class CommonObjectDummy : public CommonObjectCollection {
public:
    explicit CommonObjectDummy(CommonObjectEventManager* manager);

    POINT GetPos() override { return POINT{m_x, m_y}; }
    // Stores the position; the children stay where they are.
    void SetPos(int x, int y) override;
    using CommonObjectCollection::SetPos;
    int GetWidth() override { return m_width; }
    int GetHeight() override { return m_height; }

    virtual void SetFixWidth(int width);
    virtual void SetFixHeight(int height);

private:
    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;
};
