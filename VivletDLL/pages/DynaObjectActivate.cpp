// An object description on its page: the page's sprite of its name, made at once or after the
// description's delay.
#include "pages/DynaObject.h"

#include "pages/Page.h"
#include "runtime/ActiveObject.h"
#include "runtime/SimplePaths.h"

namespace {

struct DelayedObject {
    DynaObject* description;
    Page* page;
};

void CreateDelayed(unsigned long data)
{
    auto* delayed = reinterpret_cast<DelayedObject*>(data);
    delayed->description->Create(delayed->page);
    delete delayed;
}

// A page that ends with the timer still waiting drops it with this.
void DropDelayed(unsigned long data)
{
    delete reinterpret_cast<DelayedObject*>(data);
}

} // namespace

ActiveObject* DynaObject::Activate(Page* page)
{
    if (m_delay == 0)
        return Create(page);
    auto* delayed = new DelayedObject{this, page};
    page->SetTimerDirect(static_cast<unsigned long>(m_delay), CreateDelayed, reinterpret_cast<unsigned long>(delayed),
                         DropDelayed);
    return nullptr;
}

ActiveObject* DynaObject::Create(Page* page)
{
    ActiveObject* object = page->AddObject(m_name, GetSeqName(page), m_x, m_y, m_killSeq, m_zOrder, m_tiled,
                                           m_tiledXSize, m_tiledYSize, GetGroupName(page));
    if (!object)
        return nullptr;
    CString relative = GetRelativeName(page);
    if (relative.IsEmpty())
        return object;
    ObjectRelativePath::Follow(object, m_x, m_y, page->FindRelativeSprite(relative));
    return object;
}
