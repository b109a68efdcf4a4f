#include "commonobject/PictureReleaseHook.h"

#include "commonobject/CommonObject.h"
#include "pages/Page.h"
#include "runtime/Project.h"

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
    Project* project = page ? page->GetProject() : nullptr;
    if (!project || !page->GetScreen())
        return;
    // The latest name first; a picture that is gone already is simply dropped (the page leaves one
    // of a sprite set to its set, and one another living page deletes to that page).
    while (!m_names.IsEmpty()) {
        CString name = m_names.RemoveHead();
        if (Picture* picture = project->Pic(name, page->GetScreen(), 0))
            page->ReleasePicture(picture);
    }
}
