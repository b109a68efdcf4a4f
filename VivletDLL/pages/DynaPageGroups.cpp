// The load-time check of a page description's groups. A group named by two matrices is built
// from those first (DynaGroup::MakeMatrix), and a matrix name that names a group builds that
// group: groups that name each other would recurse without end, and a long chain of them would
// exhaust the stack. Only plain names are known at load.
#include "pages/DynaPage.h"

#include "core/SimpString.h"
#include "pages/DynaGroup.h"

#include "TraceLogStd.h"

#include "mfc/CException.h"

#include <algorithm>
#include <map>

namespace {

class GroupCheck {
public:
    explicit GroupCheck(const DynaPage& page) : m_page(page) {}

    // The depth of the groups built below group (0 for none), which is reached at level.
    int Depth(DynaGroup* group, int level)
    {
        if (level > DynaPage::kMaxGroupDepth)
            Refuse(group, "nests too deep");
        auto [it, added] = m_depths.emplace(group, kOpen);
        if (!added) {
            if (it->second == kOpen)
                Refuse(group, "is built from itself");
            if (level + it->second > DynaPage::kMaxGroupDepth)
                Refuse(group, "nests too deep");
            return it->second;
        }
        int depth = 0;
        if (group->GetMatrixName1() && group->GetMatrixName2())
            for (SimpString* name : {group->GetMatrixName1(), group->GetMatrixName2()})
                if (name->GetKind() == SimpString::Plain)
                    if (DynaGroup* inner = m_page.SearchGroup(name->GetName()))
                        depth = std::max(depth, Depth(inner, level + 1) + 1);
        m_depths[group] = depth;
        return depth;
    }

private:
    static constexpr int kOpen = -1;

    [[noreturn]] void Refuse(DynaGroup* group, const char* what) const
    {
        TraceLog(0).Format(0, "DynaPage %s: group %s %s", m_page.GetPageName(), group->GetGroupName(), what);
        AfxThrowArchiveException(CArchiveException::generic);
    }

    const DynaPage& m_page;
    std::map<DynaGroup*, int> m_depths;
};

} // namespace

void DynaPage::CheckGroups() const
{
    GroupCheck check(*this);
    for (const DynaPage* p = this; p; p = p->m_superPage)
        for (POSITION pos = p->m_groups.GetHeadPosition(); pos;)
            check.Depth(static_cast<DynaGroup*>(p->m_groups.GetNext(pos)), 0);
}
