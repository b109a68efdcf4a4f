/*
 * Turns the mouse position into the position of a dragged object, with axis locking, snapping or a
 * coordinate text on the way. Each PositionAt starts from the mouse, writes its result into the
 * ActIPath and returns it; without a page the old position stands. Guides, grid, origin and object
 * size must be set on a MouseGridPath beforehand, as it does not read them from the object.
 */
#include "runtime/MousePaths.h"

#include "runtime/ActIPath.h"
#include "text/FormattedTextApplication.h"
#include "text/FormattedTextPicture.h"

#include <cstdio>
#include <cstdlib>

// One switch shared by all MouseGridPath objects.
bool MouseGridPath::s_honorCtrl = false;

namespace {
// On the axis through the anchor along which the mouse lies farther from it.
CPoint32 OnAxisThrough(int anchorX, int anchorY, CPoint32 mouse)
{
    // With the anchor at (100,100), a mouse at (130,110) gives (130,100). Equal distances keep the
    // anchor's y.
    if (std::abs(anchorX - mouse.x) < std::abs(anchorY - mouse.y))
        return CPoint32{ anchorX, mouse.y };
    return CPoint32{ mouse.x, anchorY };
}

// Snaps the near (u), middle or far edge of an object of that size one pixel past the guide at p
// when it lies within 15 pixels; the smallest signed distance so far wins.
void SnapToGuide(int32_t& coordinate, int origin, int size, int p, int& best)
{
    // With origin 0 and a guide at 100, a coordinate of 95 is 5 away and becomes 101. Later guides
    // measure from this moved coordinate.
    int u = coordinate - origin;
    if (u - 15 < p && p < u + 15 && p - u < best) {
        coordinate = origin + p + 1;
        best = p - u;
        return;
    }
    if (size == 0)
        return;
    // For size 40 and coordinate 75 the middle lies at 95, so a guide at 100 gives 81, which puts
    // the middle at 101.
    int g = size / 2;
    if (g + u - 15 < p && p < g + u + 15 && p - g - u < best) {
        coordinate = origin + p - g + 1;
        best = p - g - u;
    } else if (size + u - 15 < p && p < size + u + 15 && p - size - u < best) {
        coordinate = origin + p - size + 1;
        best = p - size - u;
    }
}

// A step of 0 leaves the coordinate off the grid.
void SnapToGrid(int32_t& coordinate, int origin, int step)
{
    // The division cuts toward zero: with step 32 and origin 0, 70 becomes 65.
    if (step != 0)
        coordinate = step * (coordinate / step) + origin + 1;
}
} // namespace

Mouse90IPath::Mouse90IPath(short anchorX, short anchorY) : MouseIPath(0, 0), m_anchorX(anchorX), m_anchorY(anchorY)
{
}

void Mouse90IPath::Init(ActIPath* path, ActiveObject* object)
{
    IPath::Init(path, object);
    m_lastPoint = CPoint32{};
}

CPoint32 Mouse90IPath::PositionAt(ActIPath& path, unsigned long)
{
    CPoint32 mouse;
    if (GetMousePosition(path, mouse)) {
        CPoint32 point = IsCtrlHeld() ? OnAxisThrough(m_anchorX, m_anchorY, mouse) : mouse;
        path.x = point.x;
        path.y = point.y;
    }
    CheckDestConditionList(path);
    m_lastPoint = CPoint32{ path.x, path.y };
    return m_lastPoint;
}

MouseGridPath::MouseGridPath(short anchorX, short anchorY) : MouseIPath(0, 0), m_anchorX(anchorX), m_anchorY(anchorY)
{
}

void MouseGridPath::Init(ActIPath* path, ActiveObject* object)
{
    IPath::Init(path, object);
    m_lastPoint = CPoint32{};
}

void MouseGridPath::BackgroundScrolled(int dx, int dy)
{
    // The signs differ because y counts upward: a scroll of (10,5) takes an anchor at (100,100) to
    // (90,105).
    m_anchorX = static_cast<short>(m_anchorX - dx);
    m_anchorY = static_cast<short>(m_anchorY + dy);
    m_originX -= dx;
    m_originY += dy;
}

CPoint32 MouseGridPath::PositionAt(ActIPath& path, unsigned long)
{
    CPoint32 mouse;
    if (GetMousePosition(path, mouse)) {
        CPoint32 point = mouse;
        // A held Ctrl skips guides and grid altogether.
        if (s_honorCtrl && IsCtrlHeld()) {
            point = OnAxisThrough(m_anchorX, m_anchorY, mouse);
        } else {
            if (m_guidesOn) {
                // Larger than any distance within the 15 pixel window, so the first guide in reach
                // wins. Each axis keeps its own best.
                int bestX = 32000, bestY = 32000;
                for (const Guide& guide : m_guides) {
                    if (guide.horizontal)
                        SnapToGuide(point.y, m_originY, m_height, guide.position, bestY);
                    else
                        SnapToGuide(point.x, m_originX, m_width, guide.position, bestX);
                }
            }
            // The grid comes last and overrides a guide: 101 from a guide becomes 97 with step 32
            // and origin 0.
            if (m_gridOn) {
                SnapToGrid(point.y, m_originY, m_gridStepY);
                SnapToGrid(point.x, m_originX, m_gridStepX);
            }
        }
        path.x = point.x;
        path.y = point.y;
    }
    // Runs after snapping, so the conditions see the final position.
    CheckDestConditionList(path);
    m_lastPoint = CPoint32{ path.x, path.y };
    return m_lastPoint;
}

void MousePathWithPosDispl::MousePosDispl::GetDisplayText(FormattedTextPicture* picture, int x, int y)
{
    if (!picture)
        return;
    char text[32];
    // Two 32-bit numbers, the comma and the terminator need at most 24 bytes.
    std::snprintf(text, sizeof text, "%d,%d", x, y);
    picture->SetText(text,
        FormattedText::Font(8, "Arial", 0, 0, false, false, false, false, nullptr, KwString(), KwString(), 1033,
            false, false, 0),
        nullptr);
}

MousePathWithPosDispl::MousePathWithPosDispl(MousePosDispl* display, short dx, short dy)
    : MouseIPath(dx, dy), m_display(display), m_application(std::make_unique<FormattedTextApplication>()),
      m_picture(std::make_unique<FormattedTextPicture>(m_application.get()))
{
    // Shared by all paths made without a display and never deleted by them.
    static MousePosDispl s_defaultDisplay;
    if (!m_display)
        m_display = &s_defaultDisplay;
}

// The picture and its text go before the application they were made for.
MousePathWithPosDispl::~MousePathWithPosDispl()
{
    m_picture.reset();
}

void MousePathWithPosDispl::Init(ActIPath* path, ActiveObject* object)
{
    IPath::Init(path, object);
    m_lastMouse = CPoint32{};
}

CPoint32 MousePathWithPosDispl::PositionAt(ActIPath& path, unsigned long)
{
    CPoint32 mouse;
    // The flag stops re-entry: a PositionAt call made while the display writes its text returns
    // the stored position.
    if (!m_running && GetMousePosition(path, mouse)) {
        m_running = true;
        if (mouse.x != m_lastMouse.x || mouse.y != m_lastMouse.y) {
            // Remembered before the call, so the text is written once per mouse position and not
            // on every tick.
            m_lastMouse = mouse;
            try {
                m_display->GetDisplayText(m_picture.get(), mouse.x, mouse.y);
            } catch (...) {
                // Without this reset an exception would leave the path stuck at its old position
                // for good.
                m_running = false;
                throw;
            }
        }
        m_running = false;
        path.x = mouse.x + m_dx;
        path.y = mouse.y + m_dy;
    }
    return CPoint32{ path.x, path.y };
}
