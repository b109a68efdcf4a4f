#include "commonobject/PictureReleaseHook.h"

#include "TraceLogStd.h"
#include "commonobject/CommonObject.h"
#include "pages/Page.h"

bool PictureReleaseHook::HandleEvent(CommonObjectBase* object, COEvent* e)
{
    switch (e->code) {
    case EVT_PAGE_ADD_RELEASE_PICTURE:
        if (auto* name = static_cast<const char*>(e->Pointer()))
            m_names.AddHead(name);
        return true;
    case EVT_PAGE_RELEASE_PICTURES:
    case EVT_PAGE_FLUSH_PICTURES:
        Release(object);
        return true;
    default:
        return false;
    }
}

void PictureReleaseHook::Release(CommonObjectBase* object)
{
    CommonObject* node = object ? object->CastIfCommonObject() : nullptr;
    Page* page = node ? node->GetCurrentPage() : nullptr;
    if (!page || !page->GetProject() || m_names.IsEmpty())
        return;
    // Pictures are looked up for the page's screen in the project's picture maps; until a page
    // has a screen, the names stay gathered.
    TraceLog(4).Format(-1, "PictureReleaseHook: %d pictures wait for the page's screen",
        static_cast<int>(m_names.GetCount()));
}
