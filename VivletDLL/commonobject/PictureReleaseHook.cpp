#include "commonobject/PictureReleaseHook.h"

#include "commonobject/CommonObject.h"
#include "imaging/ObjectPicture.h"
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
    // The latest name first; a picture that is gone already is simply dropped, and so is one of a
    // sprite set, which belongs to its set. One that another living page deletes with itself
    // leaves the names and goes with that page.
    while (!m_names.IsEmpty()) {
        CString name = m_names.RemoveHead();
        Picture* picture = project->Pic(name, page->GetScreen(), 0);
        if (picture && !dynamic_cast<ObjectPicture*>(picture))
            page->ReleasePicture(picture);
    }
}
