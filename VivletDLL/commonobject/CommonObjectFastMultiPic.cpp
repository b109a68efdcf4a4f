/*
 * Builds a picture frame from up to nine parts and lays them out for a requested size.
 * Construction makes an element for each picture given and takes the corners' bounding box as the
 * default geometry. The size setters only note a wish and mark the layout dirty; Arrange hands
 * that wish to Resize, which lays out a full frame, a horizontal bar or a vertical bar by the
 * elements that exist. The y axis grows upward, so the bottom row sits at the frame's own y.
 * Reinit swaps pictures on existing elements, and the animated variant feeds it one set per cycle.
 */
#include "commonobject/CommonObjectFastMultiPic.h"

#include "commonobject/CommonObjectObject.h"
#include "commonobject/CommonObjectTiledObject.h"
#include "imaging/Picture.h"
#include "pages/Page.h"
#include "runtime/ActiveObject.h"
#include "runtime/Project.h"
#include "runtime/Sequence.h"

#include <algorithm>
#include <array>
#include <climits>

namespace {
enum { TL, T, TR, L, C, R, BL, B, BR };

bool IsCorner(int index)
{
    return index == TL || index == TR || index == BL || index == BR;
}

// Reads the frame in rows: index 5 is row 1, column 2, which is R. The caller supplies room for
// nine pointers and gets the same array back, so a call can stand as an argument.
Picture* const* Flatten(Picture* (*frame)[3], Picture** out)
{
    for (int i = 0; i < 9; ++i)
        out[i] = frame[i / 3][i % 3];
    return out;
}

std::array<Picture*, 9> FirstFrame(int count, Picture* (*frames)[3][3])
{
    std::array<Picture*, 9> pictures{};
    if (frames && count > 0)
        Flatten(frames[0], pictures.data());
    return pictures;
}

// The largest multiple of the step (0 taken as 1) within the room, never below 0.
int Middle(long long room, int step)
{
    if (step <= 0)
        step = 1;
    // A room of 84 with step 10 gives 80; a negative room, from side parts wider than the frame,
    // gives 0.
    return int(std::clamp<long long>(room, 0, INT_MAX) / step * step);
}
}

CommonObjectFastMultiPic::CommonObjectFastMultiPic(CommonObjectEventManager* manager)
    : CommonObjectCollection(manager)
{
}

CommonObjectFastMultiPic::CommonObjectFastMultiPic(CommonObjectEventManager* manager,
                                                   const char* const names[kElements], short zOrder, int hStep,
                                                   int vStep, int x, int y, int width, int height)
    : CommonObjectCollection(manager)
{
    Picture* pictures[kElements] = {};
    Page* page = GetCurrentPage();
    if (Project* project = page ? page->GetProject() : nullptr)
        for (int i = 0; i < kElements; ++i)
            if (names && names[i])
                pictures[i] = project->Pic(names[i], page->GetScreen(), 0);
    Build(pictures, zOrder, hStep, vStep, x, y, width, height);
}

CommonObjectFastMultiPic::CommonObjectFastMultiPic(CommonObjectEventManager* manager,
                                                   Picture* const pictures[kElements], short zOrder, int hStep,
                                                   int vStep, int x, int y, int width, int height)
    : CommonObjectCollection(manager)
{
    Build(pictures, zOrder, hStep, vStep, x, y, width, height);
}

void CommonObjectFastMultiPic::Build(Picture* const pictures[kElements], short zOrder, int hStep, int vStep, int x,
                                     int y, int width, int height)
{
    CommonObjectEventManager* manager = GetManager();
    for (int i = 0; i < kElements; ++i) {
        Picture* picture = pictures ? pictures[i] : nullptr;
        if (!picture)
            continue;
        // Reinit casts by this same corner test, so both must agree on the class at each index.
        if (IsCorner(i))
            m_elements[i] = new CommonObjectObject(manager, zOrder, picture);
        else
            m_elements[i] = new CommonObjectTiledObject(manager, zOrder, picture, 0, 0, 0, 0);
        AddObject(m_elements[i]);
    }
    bool any = false;
    long long left = 0, bottom = 0, right = 0, top = 0;
    // Only corners are measured, as the tiled parts get their lengths later, in Resize. The first
    // corner found seeds the box, so the initial zeros don't count: corners at 40 and 90 give left
    // 40, not 0.
    for (int i : {TL, TR, BL, BR}) {
        ICommonObject* corner = m_elements[i];
        if (!corner)
            continue;
        const POINT p = corner->GetPos();
        const long long r = static_cast<long long>(p.x) + corner->GetWidth(),
                        t = static_cast<long long>(p.y) + corner->GetHeight();
        left = any ? std::min<long long>(left, p.x) : p.x;
        bottom = any ? std::min<long long>(bottom, p.y) : p.y;
        right = any ? std::max(right, r) : r;
        top = any ? std::max(top, t) : t;
        any = true;
    }
    m_hStep = hStep;
    m_vStep = vStep;
    if (x == -1 && y == -1) {
        x = int(left);
        y = int(bottom);
    }
    Recalc();
    SetPos(x, y);
    if (width == -1 && height == -1) {
        width = int(right - left);
        height = int(top - bottom);
    }
    SetWidth(width);
    SetHeight(height);
    m_dirty = true;
    // Run during construction, this reaches this class's own Resize even if a derived class
    // overrides it.
    Arrange();
}

bool CommonObjectFastMultiPic::IsObjectType(int type)
{
    return (type == 0 && !m_elements[TL]) || type == 5 || type == 8;
}

void CommonObjectFastMultiPic::SetWidth(int width)
{
    // Compared with the last wish, not with GetWidth, because snapping can leave the frame
    // smaller: a wish of 100 with corners 8 wide and step 10 gives 8 + 80 + 8 = 96, and wishing
    // 100 again is no change.
    if (width != m_wantedWidth)
        m_dirty = true;
    m_wantedWidth = width;
}

void CommonObjectFastMultiPic::SetHeight(int height)
{
    if (height != m_wantedHeight)
        m_dirty = true;
    m_wantedHeight = height;
}

void CommonObjectFastMultiPic::Arrange()
{
    if (!m_dirty)
        return;
    Resize(m_wantedWidth, m_wantedHeight);
    m_dirty = false;
    Recalc();
}

void CommonObjectFastMultiPic::Resize(int width, int height)
{
    if (width == GetWidth() && height == GetHeight())
        return;
    const POINT at = GetPos();
    const int x = at.x, y = at.y;
    ICommonObject* const* e = m_elements;
    auto put = [](ICommonObject* element, int px, int py) {
        if (element)
            element->SetPos(px, py);
    };
    auto lengthen = [](ICommonObject* element, int w, int h) {
        if (!element)
            return;
        if (w >= 0)
            element->SetWidth(w);
        if (h >= 0)
            element->SetHeight(h);
    };
    auto widthOf = [](ICommonObject* element) { return element ? element->GetWidth() : 0; };
    auto heightOf = [](ICommonObject* element) { return element ? element->GetHeight() : 0; };
    // The full layout needs a bottom-right corner, or all four edges with neither TR nor BL; in
    // the second case the edges' own thickness gives the margins.
    if (e[BR] || (!e[TR] && !e[BL] && e[T] && e[L] && e[R] && e[B])) {
        const bool corners = e[BR] != nullptr;
        const int l = corners ? widthOf(e[TL]) : widthOf(e[L]), r = corners ? widthOf(e[TR]) : widthOf(e[R]);
        const int t = corners ? heightOf(e[TL]) : heightOf(e[T]), b = corners ? heightOf(e[BL]) : heightOf(e[B]);
        // Widened before subtracting so that extreme sizes can't overflow.
        const int mw = Middle(static_cast<long long>(width) - r - l, m_hStep);
        const int mh = Middle(static_cast<long long>(height) - b - t, m_vStep);
        const int ty = y + b + mh;
        if (corners) {
            put(e[TL], x, ty);
            put(e[TR], x + l + mw, ty);
            put(e[BL], x, y);
            put(e[BR], x + l + mw, y);
            lengthen(e[T], mw, -1);
            // A top edge thinner than the corners lines up with their upper side: corner height 20
            // and edge height 12 put it 8 above ty.
            put(e[T], x + l, ty + t - heightOf(e[T]));
        } else {
            lengthen(e[T], mw, -1);
            put(e[T], x + l, ty);
        }
        lengthen(e[B], mw, -1);
        put(e[B], x + l, y);
        lengthen(e[L], -1, mh);
        put(e[L], x, y + b);
        lengthen(e[R], -1, mh);
        // Lined up with the outer right side in the same way: l = r = 20, mw = 60 and an edge 12
        // wide start it at x + 88.
        put(e[R], x + mw + r + l - widthOf(e[R]), y + b);
        lengthen(e[C], mw, mh);
        put(e[C], x + l, y + b);
    } else if (e[TR]) {
        const int l = widthOf(e[TL]), r = widthOf(e[TR]);
        const int mw = Middle(static_cast<long long>(width) - r - l, m_hStep);
        put(e[TL], x, y);
        put(e[TR], x + l + mw, y);
        lengthen(e[T], mw, -1);
        put(e[T], x + l, y);
    } else if (e[BL]) {
        // A vertical bar ignores the width, as the horizontal bar above ignores the height. With
        // none of the three shapes, nothing moves.
        const int t = heightOf(e[TL]), b = heightOf(e[BL]);
        const int mh = Middle(static_cast<long long>(height) - b - t, m_vStep);
        put(e[TL], x, y + b + mh);
        put(e[BL], x, y);
        lengthen(e[L], -1, mh);
        put(e[L], x, y + b);
    }
}

void CommonObjectFastMultiPic::Reinit(Picture* const pictures[kElements])
{
    for (int i = 0; i < kElements; ++i) {
        Picture* picture = pictures ? pictures[i] : nullptr;
        if (!picture || !m_elements[i])
            continue;
        if (IsCorner(i)) {
            auto* corner = static_cast<CommonObjectObject*>(m_elements[i]);
            if (ActiveObject* sprite = corner->GetActiveObject())
                sprite->SetSequence(new FixedSequence(picture, sprite));
            continue;
        }
        auto* tiled = static_cast<CommonObjectTiledObject*>(m_elements[i]);
        tiled->Reinit(picture);
        // Only the thickness follows the new picture; the length set by Resize stays, and the
        // centre's size is not touched here.
        if (i == T || i == B)
            tiled->SetHeight(picture->GetYSize());
        else if (i == L || i == R)
            tiled->SetWidth(picture->GetXSize());
    }
}

// The temporary array lives until the base constructor has returned, and it is read only there.
// Frame 0 fixes which elements exist: a position that is null in it stays empty in later cycles.
CommonObjectAnimatedFastMultiPic::CommonObjectAnimatedFastMultiPic(CommonObjectEventManager* manager, int count,
                                                                   Frames frames, short zOrder, int hStep,
                                                                   int vStep, int x, int y, int width, int height)
    : CommonObjectFastMultiPic(manager, FirstFrame(count, frames).data(), zOrder, hStep, vStep, x, y, width, height),
      m_count(frames ? count : 0), m_frames(frames)
{
}

void CommonObjectAnimatedFastMultiPic::SetCycle(int cycle)
{
    // Null frames leave m_count at 0, so every cycle is refused before m_frames is read.
    if (cycle < 0 || cycle >= m_count)
        return;
    Picture* pictures[9];
    Reinit(Flatten(m_frames[cycle], pictures));
}
