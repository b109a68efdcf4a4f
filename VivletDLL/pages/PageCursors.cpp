// The page's mouse cursor: a sprite that follows the mouse and shows the picture for what the
// mouse does, the system cursor of the page's window, and the cursor descriptions.
#include "pages/Page.h"

#include "pages/DynaCursor.h"
#include "pages/DynaPage.h"
#include "runtime/ActiveObject.h"
#include "runtime/AnimateEntryPoints.h"
#include "runtime/MouseIPath.h"
#include "runtime/Project.h"
#include "runtime/Sequence.h"
#include "win32/Input.h"

#include "QXDebugMonitor.h"

namespace {
// The cursor set for all pages; null: each page's own.
HCURSOR s_staticWindowsCursor = nullptr;
// The cursor sprite draws above everything else.
constexpr short kCursorZOrder = 0x7FFF;
}

// LoadCursor with a null instance hands out a shared system cursor, so the page doesn't own the
// handle and must not destroy it.
PageCursorState::PageCursorState() : windowsCursor(LoadCursor(nullptr, IDC_ARROW)) {}

// The kill callback gets the page through its untyped self pointer, as MakeCursorSprite registered
// it. It keeps m_cursor.sprite from dangling when something other than the page kills the sprite.
void Page::CursorSpriteKilled(void* self, ActiveObject* dying, bool, void*)
{
    PageCursorState& cursor = static_cast<Page*>(self)->m_cursor;
    if (cursor.sprite == dying)
        cursor.sprite = nullptr;
}

// CreateDefaultCursor has to set m_cursor.path first, because the new sprite is put on that path
// here.
void Page::MakeCursorSprite(const CString& name)
{
    ActiveObject* sprite = _AnimateCreateActiveObject(m_project, this, 0, 0, name, kCursorZOrder);
    if (!sprite && m_screen) {
        // A name that shows nothing still gives the sprite, so the mouse keeps its cursor place.
        sprite = new ActiveObject(m_screen, kCursorZOrder);
        sprite->SetSequence(EmptySequence::GetTheEmptySequence());
    }
    // Without a sprite the state stays as it was, so shown still holds the earlier name.
    if (!sprite)
        return;
    m_cursor.sprite = sprite;
    m_cursor.shown = name;
    sprite->SetIPath(m_cursor.path);
    sprite->SetKillCallback(CursorSpriteKilled, this);
}

void Page::DropCursorSprite()
{
    if (ActiveObject* sprite = m_cursor.sprite) {
        // The pointer is cleared and the callback removed before the kill, so the sprite's death
        // no longer reports back to the page.
        m_cursor.sprite = nullptr;
        sprite->ClearKillCallback(CursorSpriteKilled, this);
        _AnimateKillActObj(sprite);
    }
}

void Page::CloseCursor()
{
    // The sprite may die after the page, on a screen that outlives it: it stops following the
    // path deleted here.
    if (m_cursor.sprite)
        m_cursor.sprite->SetIPath(nullptr);
    DropCursorSprite();
    delete m_cursor.path;
    // The null lets a second call pass without harm and makes CreateDefaultCursor build a new path
    // if it runs again.
    m_cursor.path = nullptr;
}

void Page::CreateDefaultCursor(const char* name, short dx, short dy, int kind)
{
    m_cursor.dx = dx;
    m_cursor.dy = dy;
    // Without a name the page goes back to the system arrow. The path stays, ready for the next
    // named cursor.
    if (!name || !*name) {
        DropCursorSprite();
        SetWindowsCursor(LoadCursor(nullptr, IDC_ARROW));
        return;
    }
    const CString* names = m_cursor.names;
    m_cursor.names[PageCursorState::Default] = name;
    CString show;
    // The kind picks the picture to start with. For example, kind 3 with only a Button name set
    // skips Focus and RButton and shows Button; with none of the three set it shows the default
    // name.
    switch (kind) {
    case 1: show = names[PageCursorState::Button]; break;
    case 2: show = FirstCursorName({PageCursorState::Focus, PageCursorState::Button}); break;
    case 3: show = FirstCursorName({PageCursorState::Focus, PageCursorState::RButton, PageCursorState::Button}); break;
    default: break;
    }
    if (show.IsEmpty())
        show = name;
    // An existing path is changed in place, since a living sprite may still be following it.
    if (m_cursor.path)
        m_cursor.path->SetOffset(dx, dy);
    else
        m_cursor.path = new MouseIPath(dx, dy);
    if (!m_cursor.sprite) {
        MakeCursorSprite(show);
        // The sprite is the cursor now; the system one shows nothing over the page.
        SetWindowsCursor(LoadCursor(nullptr, IDC_ICON));
    } else if (show != m_cursor.shown) {
        // A different starting picture replaces the whole sprite; an unchanged one keeps it, and
        // only the offset moves.
        DropCursorSprite();
        MakeCursorSprite(show);
    }
}

// The order of the list is the order of preference. If none of the names is set the result is
// empty, which ShowCursorPicture takes as "keep the present picture".
CString Page::FirstCursorName(std::initializer_list<int> names) const
{
    for (int name : names)
        if (!m_cursor.names[name].IsEmpty())
            return m_cursor.names[name];
    return CString();
}

// These setters only store the name; the picture changes at the next matching Show call.
void Page::SetButtonCursor(const char* name) { m_cursor.names[PageCursorState::Button] = name; }
void Page::SetRButtonCursor(const char* name) { m_cursor.names[PageCursorState::RButton] = name; }
void Page::SetRLButtonCursor(const char* name) { m_cursor.names[PageCursorState::RLButton] = name; }
void Page::SetFocusCursor(const char* name) { m_cursor.names[PageCursorState::Focus] = name; }
void Page::SetWaitingCursor(const char* name) { m_cursor.names[PageCursorState::Waiting] = name; }

void Page::ShowCursorPicture(const CString& name)
{
    if (!m_cursor.sprite || name.IsEmpty() || name == m_cursor.shown)
        return;
    _AnimateObjectSetPicture(m_project, m_cursor.sprite, name);
    // shown must follow each picture change, because the comparison above relies on it to skip
    // needless changes.
    m_cursor.shown = name;
}

void Page::ShowDefaultCursor()
{
    // The sprite exists only while the default name is set.
    ShowCursorPicture(m_cursor.names[PageCursorState::Default]);
}

void Page::ShowButtonCursor()
{
    ShowCursorPicture(FirstCursorName({PageCursorState::Button}));
}

void Page::ShowRButtonCursor()
{
    ShowCursorPicture(FirstCursorName({PageCursorState::RButton, PageCursorState::Button}));
}

void Page::ShowRLButtonCursor()
{
    ShowCursorPicture(FirstCursorName({PageCursorState::RLButton, PageCursorState::RButton, PageCursorState::Button}));
}

// Focus falls back to Button before RButton, so a page with both button names but no Focus name
// shows the Button picture.
void Page::ShowFocusCursor()
{
    ShowCursorPicture(FirstCursorName({PageCursorState::Focus, PageCursorState::Button, PageCursorState::RButton}));
}

void Page::ShowWaitingCursor()
{
    // Only a page with the focus shows the waiting picture, and no other name stands in for a
    // missing one.
    if (HasFocus())
        ShowCursorPicture(FirstCursorName({PageCursorState::Waiting}));
}

const CString& Page::GetShownCursorName() const
{
    return m_cursor.shown;
}

// The cursor changes at once, but OnSetCursor still prefers the static cursor when one is set.
HCURSOR Page::SetWindowsCursor(HCURSOR cursor)
{
    HCURSOR previous = m_cursor.windowsCursor;
    m_cursor.windowsCursor = cursor;
    ::SetCursor(cursor);
    return previous;
}

HCURSOR Page::SetStaticWindowsCursor(HCURSOR cursor)
{
    HCURSOR previous = s_staticWindowsCursor;
    // The arrow stands for "no common cursor" and is stored as null. The comparison works because
    // LoadCursor returns the same shared handle for a system cursor each time.
    s_staticWindowsCursor = cursor == LoadCursor(nullptr, IDC_ARROW) ? nullptr : cursor;
    return previous;
}

long Page::OnSetCursor(WPARAM, LPARAM, bool& handled)
{
    ::SetCursor(s_staticWindowsCursor ? s_staticWindowsCursor : m_cursor.windowsCursor);
    handled = true;
    return 0;
}

void Page::SetCursor(const char* name)
{
    DynaCursor* cursor = m_project ? m_project->GetCursor(name) : nullptr;
    // An unknown name, or a page without a project, is logged and leaves the present page cursor
    // in place.
    if (!cursor) {
        QXDebugMonitor("VivletDLL_Page", "Cursor %s not found!", name ? name : "");
        return;
    }
    SetCursor(cursor);
}

void Page::SetCursor(DynaCursor* cursor)
{
    // Null clears the page cursor and activates nothing.
    m_cursor.pageCursor = cursor;
    if (cursor)
        cursor->Activate(this, 0);
}

void Page::SetDynaCursor(DynaCursor* cursor)
{
    // Null means no cursor of the button's own, so the page's cursor takes its place.
    m_cursor.buttonCursor = cursor ? cursor : m_cursor.pageCursor;
}

DynaCursor* Page::FindDynaCursor(DynaPage* description)
{
    // The search climbs from the description through its super pages, so the nearest cursor wins.
    // A null description gives null.
    for (DynaPage* d = description; d; d = d->GetSuperPage())
        if (CObject* cursor = d->GetDynaCursor())
            return static_cast<DynaCursor*>(cursor);
    return nullptr;
}

void Page::TakeDescriptionCursor()
{
    DynaCursor* cursor = FindDynaCursor(m_description);
    if (!cursor)
        return;
    m_cursor.pageCursor = cursor;
    cursor->Activate(this, 0);
    const char* name = cursor->GetDefaultCursorName();
    // Only an existing sprite takes the description's default picture; none is made here.
    if (m_cursor.sprite && name && m_cursor.shown != name) {
        _AnimateObjectSetPicture(m_project, m_cursor.sprite, name);
        m_cursor.shown = name;
    }
}
