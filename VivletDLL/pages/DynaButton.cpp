/*
 * Covers the side of a button description that needs no live button: setting and copying its
 * values, evaluating its texts and snapping drags to allowed directions. Text passes the
 * description itself as clone handler, which lets a clone share its source's text objects and
 * still rewrite the results in its own StringReplace. RestrictDrag selects a rule by mouse button
 * and modifier keys, has IsUsable check its angles, and only then lets SnapAngle choose one.
 */
#include "pages/DynaButton.h"

#include "core/SimpString.h"
#include "mfc/CException.h"
#include "core/BfxMessageBox.h"
#include "win32/Input.h"

#include <cmath>

namespace {
// Stands in as the creation function of the abstract class, which cannot be instantiated. It
// reports the bad record and leaves by exception, so it needs no return value.
CObject* ReportAbstractButton()
{
    BfxMessageBox("Object of pure virtual class DynaButton in archive", 0, 0);
    AfxThrowUserException();
}

// A drag rule needs at least one angle, in ascending order; the archive does not check that.
bool IsUsable(const DragDirectionRule& rule)
{
    // SnapAngle calls front() without a check, so an empty list must be turned away here.
    if (rule.Angles.empty())
        return false;
    // Equal neighbours pass: 0, 90, 90 is accepted, 90, 0 is not.
    for (size_t i = 1; i < rule.Angles.size(); ++i)
        if (rule.Angles[i] < rule.Angles[i - 1])
            return false;
    return true;
}

// Returns the nearer end of the gap that holds degrees, the lower one on a tie. With 0, 90, 180,
// 270, an input of 100 lies between 90 and 180, below the middle 135, and gives 90. The last gap
// runs on to the first angle plus 360, so 350 gives 360, the same direction as 0.
int SnapAngle(const std::vector<int32_t>& angles, int degrees)
{
    if (degrees < angles.front())
        return angles.front();
    for (size_t i = 0; i < angles.size(); ++i) {
        const int g = angles[i];
        const int h = i + 1 < angles.size() ? angles[i + 1] : angles.front() + 360;
        if (g <= degrees && degrees <= h)
            return degrees > (g + h) / 2 ? h : g;
    }
    return degrees;
}
}

IMPLEMENT_RUNTIMECLASS(DynaButton, CObject, 1, ReportAbstractButton)

DynaButton::~DynaButton() = default;

void DynaButton::SetPosition(long x, long y)
{
    m_x = int32_t(x);
    m_y = int32_t(y);
}

void DynaButton::SetDragable(short minX, short minY, short maxX, short maxY)
{
    m_dragMinX = minX;
    m_dragMinY = minY;
    m_dragMaxX = maxX;
    m_dragMaxY = maxY;
}

void DynaButton::SetRDragable(short minX, short minY, short maxX, short maxY)
{
    m_rDragMinX = minX;
    m_rDragMinY = minY;
    m_rDragMaxX = maxX;
    m_rDragMaxY = maxY;
}

CString DynaButton::Text(SimpString* source, Page* page)
{
    return SimpString::Char(source, page, this);
}

// Pointers are copied as they are, so both descriptions use the same objects. m_liveButton is left
// out on purpose: a live button belongs to the description that activated it. A new member must be
// added here, or clones keep its default.
void DynaButton::CopyValues(const DynaButton& s)
{
    m_downIgnore = s.m_downIgnore;
    m_rDownIgnore = s.m_rDownIgnore;
    m_x = s.m_x;
    m_y = s.m_y;
    m_dragMinX = s.m_dragMinX, m_dragMinY = s.m_dragMinY, m_dragMaxX = s.m_dragMaxX, m_dragMaxY = s.m_dragMaxY;
    m_rDragMinX = s.m_rDragMinX, m_rDragMinY = s.m_rDragMinY, m_rDragMaxX = s.m_rDragMaxX, m_rDragMaxY = s.m_rDragMaxY;
    m_stepX = s.m_stepX, m_stepY = s.m_stepY;
    m_downInitialDelay = s.m_downInitialDelay, m_downDelay = s.m_downDelay;
    m_rDownInitialDelay = s.m_rDownInitialDelay, m_rDownDelay = s.m_rDownDelay;
    m_keepCursor = s.m_keepCursor;
    m_zOrder = s.m_zOrder;
    m_dragKeepVisible = s.m_dragKeepVisible;
    m_rDragKeepVisible = s.m_rDragKeepVisible;
    m_downSeq = s.m_downSeq, m_rDownSeq = s.m_rDownSeq;
    m_clickSeq = s.m_clickSeq, m_rClickSeq = s.m_rClickSeq;
    m_cancelClickSeq = s.m_cancelClickSeq, m_cancelRClickSeq = s.m_cancelRClickSeq;
    m_doubleClickSeq = s.m_doubleClickSeq, m_rDoubleClickSeq = s.m_rDoubleClickSeq;
    m_inSeq = s.m_inSeq, m_outSeq = s.m_outSeq;
    m_beginDragSeq = s.m_beginDragSeq, m_rBeginDragSeq = s.m_rBeginDragSeq;
    m_cancelDragSeq = s.m_cancelDragSeq, m_initSeq = s.m_initSeq, m_killSeq = s.m_killSeq;
    m_dragDirections = s.m_dragDirections;
    m_disabledName = s.m_disabledName, m_inactiveName = s.m_inactiveName, m_activeName = s.m_activeName;
    m_rActiveName = s.m_rActiveName, m_rlActiveName = s.m_rlActiveName, m_focusName = s.m_focusName;
    m_maskName = s.m_maskName;
    m_groupName = s.m_groupName, m_dragGroupName = s.m_dragGroupName, m_rDragGroupName = s.m_rDragGroupName;
    m_pressedNameSet = s.m_pressedNameSet, m_grayedNameSet = s.m_grayedNameSet;
    m_clickKey = s.m_clickKey, m_rClickKey = s.m_rClickKey;
    m_relativeName = s.m_relativeName, m_dynaCursorName = s.m_dynaCursorName, m_layoutInfo = s.m_layoutInfo;
    m_checkDragDropFunc = s.m_checkDragDropFunc, m_doDragDropFunc = s.m_doDragDropFunc;
    m_checkDragDropFuncParm = s.m_checkDragDropFuncParm, m_doDragDropFuncParm = s.m_doDragDropFuncParm;
}

void DynaButton::RestrictDrag(bool right, int& dx, int& dy)
{
    if (!m_dragDirections)
        return;
    int modifiers = 0;
    if (GetKeyState(VK_SHIFT) & 0x8000)
        modifiers |= 1;
    if (GetKeyState(VK_CONTROL) & 0x8000)
        modifiers |= 2;
    if (GetKeyState(VK_MENU) & 0x8000)
        modifiers |= 4;

    const DragDirectionRule* rule = nullptr;
    // The modifiers must match exactly and the first match wins: with Shift and Alt held the value
    // is 5, so a rule for Shift alone (1) does not apply.
    for (const DragDirectionRule& r : *m_dragDirections)
        if (r.RightButton == right && r.Modifiers == modifiers) {
            rule = &r;
            break;
        }
    // Without a usable rule the drag stays free, with dx and dy untouched.
    if (!rule || !IsUsable(*rule))
        return;

    const double angle = std::atan2(double(dy), double(dx));
    int degrees = int(angle * 57.29577951308232 + 0.5);
    // atan2 yields negative angles for negative dy; they are moved up a full turn to compare with
    // the rule's degrees.
    if (degrees < 0)
        degrees += 360;
    const int chosen = SnapAngle(rule->Angles, degrees);

    constexpr double kRadiansPerDegree = 0.017453292519943295;
    // The squares are formed in 64 bits, since large displacements would overflow an int.
    const double length = std::sqrt(double(int64_t(dx) * dx + int64_t(dy) * dy));
    const double chosenRadians = chosen * kRadiansPerDegree;
    // The displacement is projected onto the chosen direction, not turned to it, so it can get
    // shorter. With angles 0 and 90, a drag of (30, 40) has length 50 at about 53 degrees; 90 is
    // chosen, along becomes 40 and the result is (0, 40).
    const double along = length * std::cos(angle - chosenRadians);
    dx = int(along * std::cos(chosenRadians) + 0.5);
    dy = int(along * std::sin(chosenRadians) + 0.5);
}

DynaButton_Cloned::DynaButton_Cloned(KwString name, DynaButton* source, KwString search, KwString replace)
    : m_name(name), m_search(search), m_replace(replace)
{
    // A null source leaves the defaults in place.
    if (source)
        CopyValues(*source);
}

CString DynaButton_Cloned::StringReplace(CString text)
{
    // An empty search text means that nothing is replaced.
    if (m_search.GetLength() > 0)
        text.Replace(m_search, m_replace);
    return text;
}
