// The flat entry points that put sprites and texts on a page's screen.
#include "runtime/AnimateEntryPoints.h"

#include "pages/Page.h"
#include "runtime/ActiveObject.h"
#include "runtime/LiveScreen.h"
#include "runtime/Project.h"
#include "runtime/Sequence.h"
#include "runtime/SimplePaths.h"

#include "imaging/PDibPicture.h"

#include "TraceLogStd.h"

namespace {

// The sequence that shows the name on the screen: a picture of that name, else the frame
// controller of that name among the screen's sprite sets; null when it is neither.
Sequence* SequenceFor(Project* project, LiveScreen* screen, const char* name, ActiveObject* object)
{
    if (Picture* picture = project->Pic(name, screen, 0))
        return new FixedSequence(picture, object);
    TraceLog(9).Format(9, "_Animate: %s is no picture, and frame controllers cannot run yet", name ? name : "");
    return nullptr;
}

LiveScreen* CurrentScreen(Project* project)
{
    Page* page = project ? project->GetCurrentPage() : nullptr;
    return page ? page->GetScreen() : nullptr;
}

ActiveObject* MakeObject(LiveScreen* screen, int x, int y, Sequence* sequence, int zOrder)
{
    auto* path = new ImmediatePath(CPoint32{x, y});
    auto* object = new ActiveObject(screen, static_cast<short>(zOrder));
    sequence->SetActiveObject(object);
    object->SetPath(path);
    object->SetSequence(sequence);
    return object;
}

void NoTextObjects(const char* function)
{
    TraceLog(9).Format(9, "%s: text objects are not available", function);
}

} // namespace

extern "C" ActiveObject* _AnimateCreateActiveObject(Project* project, Page* page, int x, int y, const char* name,
    int zOrder)
{
    if (!project || !page || !page->GetScreen())
        return nullptr;
    Sequence* sequence = SequenceFor(project, page->GetScreen(), name, nullptr);
    return sequence ? MakeObject(page->GetScreen(), x, y, sequence, zOrder) : nullptr;
}

extern "C" ActiveObject* _AnimateCreateActiveObjectFromPicture(Page* page, int x, int y, Picture* picture,
    int zOrder)
{
    if (!page || !page->GetScreen())
        return nullptr;
    return MakeObject(page->GetScreen(), x, y, new FixedSequence(picture, nullptr), zOrder);
}

extern "C" PDibPicture* _AnimateCreatePDibPicture(const BITMAPINFOHEADER* header, void* mask, int flag)
{
    if (!header)
        return nullptr;
    return new PDibPicture(header->biBitCount, const_cast<BITMAPINFOHEADER*>(header),
        static_cast<BITMAPINFOHEADER*>(mask), flag, nullptr, nullptr, false);
}

extern "C" void _AnimateKillActObj(ActiveObject* object)
{
    if (object)
        object->Kill();
}

extern "C" void _AnimateMoveObject(ActiveObject* object, int x, int y, int zOrder)
{
    if (object)
        object->MoveTo(CPoint32{x, y}, zOrder);
}

extern "C" void _AnimateObjectSetPicture(Project* project, ActiveObject* object, const char* name)
{
    if (!project || !object)
        return;
    if (Sequence* sequence = SequenceFor(project, object->GetScreen(), name, object))
        object->SetSequence(sequence);
}

extern "C" ActiveObject* _AnimateSetObjectFlags(ActiveObject* object, int flags)
{
    if (object)
        object->SetFlags(static_cast<unsigned short>(flags & 0xFFFF));
    return object;
}

extern "C" void _AnimateActObjContinue(ActiveObject* object)
{
    if (object)
        object->Continue();
}

extern "C" ActiveObject* _AnimateGetObjectAt(Project* project, int x, int y)
{
    LiveScreen* screen = CurrentScreen(project);
    return screen ? screen->GetObjectAt(x, y) : nullptr;
}

extern "C" TextObject* _AnimateGetTextAt(Project* project, int x, int y)
{
    LiveScreen* screen = CurrentScreen(project);
    return screen ? screen->GetTextAt(x, y) : nullptr;
}

extern "C" TextObject* _AnimateCreateTextObject(Page* page, Font* font, const char*, int, int, int alignment, int)
{
    if (!page || !font || alignment < 0 || alignment > 2)
        return nullptr;
    NoTextObjects("_AnimateCreateTextObject");
    return nullptr;
}

extern "C" void _AnimateKillTextObject(TextObject* text)
{
    if (text)
        NoTextObjects("_AnimateKillTextObject");
}

extern "C" void _AnimateSetText(TextObject* text, const char*, int, int, int)
{
    if (text)
        NoTextObjects("_AnimateSetText");
}
