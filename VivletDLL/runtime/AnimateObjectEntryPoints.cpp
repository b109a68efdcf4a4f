// The flat entry points that put sprites and texts on a page's screen.
#include "runtime/AnimateEntryPoints.h"

#include "pages/Page.h"
#include "runtime/ActiveObject.h"
#include "runtime/LiveScreen.h"
#include "runtime/AnimTime.h"
#include "runtime/NodeSequence.h"
#include "runtime/Project.h"
#include "runtime/Sequence.h"
#include "runtime/SimplePaths.h"
#include "text/TextObject.h"

#include "imaging/PDibPicture.h"

namespace {

// The sequence that shows the name on the screen: a picture of that name, else the frame
// controller of that name among the screen's sprite sets; null when it is neither.
Sequence* SequenceFor(Project* project, LiveScreen* screen, const char* name, ActiveObject* object)
{
    if (Picture* picture = project->Pic(name, screen, 0))
        return new FixedSequence(picture, object);
    // The sequence gets its time from the animation clock, so it follows a time fixed by the host.
    if (FrameCtrl* frames = project->Frames(name, screen))
        return new NodeSequence(animTimeGetTime(), frames, object);
    return nullptr;
}

// Gives null for a null project, no current page or a page without a screen, so the lookups by
// position need only one check.
LiveScreen* CurrentScreen(Project* project)
{
    Page* page = project ? project->GetCurrentPage() : nullptr;
    return page ? page->GetScreen() : nullptr;
}

// Joins a sequence made before its sprite to a new sprite standing at (x, y). The sequence learns
// its sprite before the sprite receives the sequence. The z-order is cut to 16 bits, so 70000
// would become 4464.
ActiveObject* MakeObject(LiveScreen* screen, int x, int y, Sequence* sequence, int zOrder)
{
    auto* path = new ImmediatePath(CPoint32{x, y});
    auto* object = new ActiveObject(screen, static_cast<short>(zOrder));
    sequence->SetActiveObject(object);
    object->SetPath(path);
    object->SetSequence(sequence);
    return object;
}

// Alignments other than centre and right mean left.
TextObjectNS::Alignment AlignmentOf(int alignment)
{
    // The cast relies on the enumerators for centre and right having the values 1 and 2.
    return alignment == 1 || alignment == 2 ? static_cast<TextObjectNS::Alignment>(alignment) : TextObjectNS::Left;
}

} // namespace

extern "C" ActiveObject* _AnimateCreateActiveObject(Project* project, Page* page, int x, int y, const char* name,
    int zOrder)
{
    if (!project || !page || !page->GetScreen())
        return nullptr;
    // The name is looked up before any sprite is made, so an unknown name returns null with
    // nothing to undo. The sprite argument is null because MakeObject supplies it later.
    Sequence* sequence = SequenceFor(project, page->GetScreen(), name, nullptr);
    return sequence ? MakeObject(page->GetScreen(), x, y, sequence, zOrder) : nullptr;
}

extern "C" ActiveObject* _AnimateCreateActiveObjectFromPicture(Page* page, int x, int y, Picture* picture,
    int zOrder)
{
    if (!page || !page->GetScreen())
        return nullptr;
    // Needs no project, because the picture is given directly instead of being looked up by name.
    return MakeObject(page->GetScreen(), x, y, new FixedSequence(picture, nullptr), zOrder);
}

extern "C" PDibPicture* _AnimateCreatePDibPicture(const BITMAPINFOHEADER* header, void* mask, int flag)
{
    if (!header)
        return nullptr;
    // The bit depth comes from the header itself. The const is cast away only because the
    // constructor takes a plain pointer. The new picture is handed to the caller, and nothing here
    // keeps a pointer to it.
    return new PDibPicture(header->biBitCount, const_cast<BITMAPINFOHEADER*>(header),
        static_cast<BITMAPINFOHEADER*>(mask), flag, nullptr, nullptr, false);
}

extern "C" void _AnimateKillActObj(ActiveObject* object)
{
    // Sprites end through Kill, unlike texts, which are deleted directly.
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
    // Looks the name up on the sprite's own screen, which need not be the current page's. The
    // sprite already exists, so it goes straight to the sequence's constructor, and
    // SetActiveObject is not called as in MakeObject. An unknown name leaves the present sequence
    // in place.
    if (Sequence* sequence = SequenceFor(project, object->GetScreen(), name, object))
        object->SetSequence(sequence);
}

extern "C" ActiveObject* _AnimateSetObjectFlags(ActiveObject* object, int flags)
{
    // Only the low 16 bits are used: 0x12345 sets 0x2345.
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

extern "C" Font* _AnimateGetFont(Project* project, const char* name)
{
    return project ? project->SearchFont(name) : nullptr;
}

extern "C" TextObject* _AnimateCreateTextObject(Page* page, Font* font, const char* text, int x, int y,
    int alignment, int zOrder)
{
    // An alignment outside 0 to 2 is refused here, whereas _AnimateSetText treats it as left.
    if (!page || !font || alignment < 0 || alignment > 2)
        return nullptr;
    return new TextObject(font, text, x, y, AlignmentOf(alignment), nullptr, page->GetScreen(),
        static_cast<short>(zOrder), nullptr);
}

extern "C" void _AnimateKillTextObject(TextObject* text)
{
    // The host's pointer is invalid after this call; null is accepted and does nothing.
    delete text;
}

extern "C" void _AnimateSetText(TextObject* text, const char* value, int x, int y, int alignment)
{
    // Text, position and alignment are replaced together, so a caller changing one of them must
    // pass the others again.
    if (text)
        text->SetText(value, x, y, AlignmentOf(alignment));
}
