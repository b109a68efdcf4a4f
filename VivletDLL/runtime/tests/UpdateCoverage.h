// The pixels an update list covers, for tests of the screens' update steps.
#pragma once

#include "imaging/CRectWithZOrder.h"

#include <set>
#include <utility>

// Every (x, y) inside a rectangle of the list; the list is emptied and its rectangles freed.
inline std::set<std::pair<int, int>> TakeCoverage(UpdateRectList& list)
{
    std::set<std::pair<int, int>> covered;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        CRectWithZOrder* r = list.GetNext(pos);
        for (int y = r->bottom; y <= r->top; ++y)
            for (int x = r->left; x <= r->right; ++x)
                covered.insert({ x, y });
    }
    CRectWithZOrder::KillAll(&list);
    return covered;
}
