/*
 * Places an object at the page's mouse position plus a fixed offset, read afresh at each
 * PositionAt and kept in the ActIPath.
 */
#include "runtime/MouseIPath.h"

#include "runtime/ActIPath.h"

#include "core/SchemaVersionRegistry.h"
#include "pages/Page.h"
#include "win32/Input.h"

IMPLEMENT_ARCHIVED(MouseIPath, IPath, 1)

short MouseIPath::s_schema = -1;

namespace {
const SchemaVersionRegistry g_mouseSchema(&MouseIPath::s_schema);
}

MouseIPath::MouseIPath(short dx, short dy) : m_dx(dx), m_dy(dy)
{
}

void MouseIPath::SetOffset(short dx, short dy)
{
    m_dx = dx;
    m_dy = dy;
}

CPoint32 MouseIPath::PositionAt(ActIPath& path, unsigned long)
{
    CPoint32 mouse;
    if (GetMousePosition(path, mouse)) {
        path.x = mouse.x + m_dx;
        path.y = mouse.y + m_dy;
    }
    // Without a page the path keeps its last position, and the conditions are still checked
    // against it.
    CheckDestConditionList(path);
    return CPoint32{ path.x, path.y };
}

void MouseIPath::Serialize(CArchive& ar)
{
    IPath::Serialize(ar);
    if (ar.IsStoring())
        return;
    // Data below version 2 holds no offset, so the members keep their values.
    if (SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 3) >= 2)
        ar >> m_dx >> m_dy;
}

bool MouseIPath::GetMousePosition(ActIPath& path, CPoint32& mouse)
{
    Page* page = PageOf(path);
    if (!page)
        return false;
    mouse = CPoint32{ page->GetMousePosX(), page->GetMousePosY() };
    return true;
}

bool MouseIPath::IsCtrlHeld()
{
    // The low bit is the toggle state and must be masked out.
    return (GetKeyState(VK_CONTROL) & 0x8000) != 0;
}
