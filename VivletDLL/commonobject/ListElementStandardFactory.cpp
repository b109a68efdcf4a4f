/*
 * Turns the elements of a list into widgets and keeps their colours in step with what is checked.
 * CreateElement puts icon, text, mask and background into one collection and stores the mask's ID
 * in the element; Hilite and OnElementSelected use that ID to get from a mouse event back to the
 * element. A click changes the selection through Select, which sets the flag and rebuilds the
 * line, while hovering just repaints the existing background. The overlay IDs are shared by all
 * factories of the process, so a hover, a click or the emptying of one list takes down an overlay
 * that another list put up.
 */
#include "commonobject/ListElementStandardFactory.h"

#include "commonobject/CommonObjectCollection.h"
#include "commonobject/CommonObjectEventManager.h"
#include "commonobject/CommonObjectMask.h"
#include "commonobject/CommonObjectObject.h"
#include "commonobject/CommonObjectText.h"
#include "commonobject/CommonObjectTiledObject.h"
#include "core/Util.h"
#include "imaging/Font.h"
#include "pages/DynaPage.h"
#include "pages/DynaText.h"
#include "pages/OnButton.h"
#include "pages/Page.h"
#include "runtime/ActiveObject.h"
#include "runtime/Project.h"
#include "win32/Input.h"

#include <cstring>

namespace {

// The overlay's widgets: text, background, frame. One overlay shows at a time in the process; it
// is held by IDs, so that a page that went took its widgets with it.
long s_overlay[3] = {0, 0, 0};

// For 0x80FF2010 this passes red 0xFF, green 0x20, blue 0x10 and transparency 0x80. A null object
// or one of another type is left alone, so callers can pass a sibling without testing it.
void Paint(ICommonObject* object, long colour)
{
    if (auto* tiled = object && object->IsObjectType(2) ? dynamic_cast<CommonObjectTiledObject*>(object) : nullptr)
        tiled->SetColor(uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour), uint8_t(colour >> 24));
}

// Splits the colour as Paint does, so a background made here and one repainted later in the same
// colour look alike.
CommonObjectTiledObject* Area(CommonObjectEventManager* manager, short z, int x, int y, int width, int height,
                              long colour)
{
    return new CommonObjectTiledObject(manager, z, x, y, width, height, uint8_t(colour >> 16), uint8_t(colour >> 8),
                                       uint8_t(colour), uint8_t(colour >> 24));
}

bool ShiftHeld()
{
    // The top bit tells whether the key is down at this moment, so the state counts when the click
    // is handled. The low bit is masked off because it can stand for an earlier press.
    return (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
}

bool CtrlHeld()
{
    return (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
}

} // namespace

ListElementStandardData::ListElementStandardData(const char* text, const char* iconName, long info, bool doubleClick,
                                                 bool dragDrop)
    : ListElementData(text, iconName, false), m_info(info), m_doubleClick(doubleClick), m_dragDrop(dragDrop)
{
}

// Text decides only between lines with the same icon name or when an icon is missing: with two
// icons, "b" under "disk" goes before "a" under "file".
bool ListElementStandardData::IsLess(ListElementData* other)
{
    if (!other)
        return false;
    if (HasIcon() && !other->HasIcon())
        return true;
    if (HasIcon() && other->HasIcon()) {
        const int icons = utilStrICmp(GetIconName(), other->GetIconName());
        if (icons != 0)
            return icons < 0;
    }
    // Equal lines count as less in both directions, so a duplicate that is inserted before the
    // first line it is less than lands ahead of its twin.
    return utilStrICmp(GetText(), other->GetText()) <= 0;
}

// The part before the mark still takes part in sorting: "01\|Zebra" shows "Zebra" but is compared
// as a whole. The result points into the string of GetText and is no copy, so it must not be kept
// beyond that string.
const char* ListElementStandardData::GetDisplayText() const
{
    const char* text = GetText();
    const char* mark = std::strstr(text, "\\|");
    return mark ? mark + 2 : text;
}

ListElementDirData::ListElementDirData(bool isDir, const char* text, const char* iconName, long info, bool doubleClick,
                                       bool dragDrop)
    : ListElementStandardData(text, iconName, info, doubleClick, dragDrop), m_isDir(isDir)
{
}

bool ListElementDirData::IsLess(ListElementData* other)
{
    auto* dir = dynamic_cast<ListElementDirData*>(other);
    if (!other)
        return false;
    // A line of another class counts as a file here: a directory goes before it, and a file is
    // compared with it by text.
    const bool otherDir = dir && dir->m_isDir;
    if (m_isDir == otherDir)
        return utilStrICmp(GetText(), other->GetText()) <= 0;
    return m_isDir;
}

// The level is worked out once from the parent, 0 for a root and 1 for its child, and is not
// updated later. The parent is held as a plain pointer and must outlive its children, whose
// ancestors are found by following it. Whether there are children is the caller's word, so a line
// can offer a plus button before any child is in the list.
ListElementTreeViewData::ListElementTreeViewData(ListElementTreeViewData* parent, bool hasChildren, bool isDir,
                                                 const char* text, const char* iconName, long info, bool doubleClick,
                                                 bool dragDrop)
    : ListElementDirData(isDir, text, iconName, info, doubleClick, dragDrop), m_parent(parent),
      m_level(parent ? parent->GetLevel() + 1 : 0), m_hasChildren(hasChildren)
{
}

ListElementStandardFactory::ListElementStandardFactory(CommonObjectEventManager* manager, const char* fontName,
                                                       long normal, long selected, long hover, long hoverSelected,
                                                       bool multipleSelection, long shortenedHover, long overlayFrame,
                                                       bool shortenAsPath)
    : ListElementFactory(manager, fontName), m_multiple(multipleSelection), m_shortenAsPath(shortenAsPath)
{
    // The order of these steps matters, since a later default takes over an earlier result: with
    // hover and shortenedHover both -1, hover first becomes normal, and shortenedHover then gets
    // normal too.
    if (hover == -1)
        hover = normal;
    if (hoverSelected == -1)
        hoverSelected = selected;
    if (shortenedHover == -1)
        shortenedHover = hover;
    if (overlayFrame == -1)
        overlayFrame = hoverSelected;
    // The order must match the Colour enum, whose values index m_colours.
    const long colours[6] = {normal, selected, hover, hoverSelected, shortenedHover, overlayFrame};
    std::memcpy(m_colours, colours, sizeof m_colours);
}

ListElementStandardFactory::~ListElementStandardFactory()
{
    // Has to run here, because the base destructor can no longer reach this class's version, which
    // also takes down the overlay.
    ListElementStandardFactory::RemoveAllElements();
}

void ListElementStandardFactory::RemoveOverlay()
{
    for (long& id : s_overlay) {
        const long held = id;
        // The slot is emptied before the delete, so a call that comes back here while the widget
        // is destroyed finds nothing to delete twice.
        id = 0;
        if (CommonObjectBase* object = held ? CommonObjectBase::FindObjectByID(held) : nullptr)
            delete object;
    }
}

long ListElementStandardFactory::OverlayID(int part)
{
    return part >= 0 && part < 3 ? s_overlay[part] : 0;
}

// Null when the manager, the page or its DynaPage is missing. Lines are then built without a font:
// their texts are not shortened, and ascent and descent count as 0.
DynaText* ListElementStandardFactory::TextDescription()
{
    Page* page = GetManager() ? GetManager()->GetPage() : nullptr;
    DynaPage* description = page ? page->GetDynaPage() : nullptr;
    return description ? description->SearchText(GetGurrentFont()) : nullptr;
}

Font* ListElementStandardFactory::LineFont()
{
    DynaText* text = TextDescription();
    return text ? text->GetFont() : nullptr;
}

bool ListElementStandardFactory::RemoveElement(ListElementData* data)
{
    // Forgotten before the base takes the line out; otherwise the next Shift click would start its
    // range from a removed line.
    if (data && data == m_lastSelected)
        m_lastSelected = nullptr;
    return ListElementFactory::RemoveElement(data);
}

int ListElementStandardFactory::RemoveRun(ListElementData* first, int count)
{
    const int from = GetElementNr(first);
    if (from == 0)
        return 0;
    // The last selected line goes when its number falls within the run: no walk over the run.
    if (m_lastSelected) {
        // Must be worked out before the removal shifts the numbers. A run of 3 from number 5
        // covers 5 to 7: a last selected line at 7 gives 2 and is forgotten, one at 8 gives 3 and
        // stays.
        const int at = GetElementNr(m_lastSelected) - from;
        if (at >= 0 && at < count)
            m_lastSelected = nullptr;
    }
    return ListElementFactory::RemoveRun(first, count);
}

void ListElementStandardFactory::RemoveAllElements()
{
    // The overlay belongs to the top-level page and not to a line's collection, so it would
    // outlast the lines.
    RemoveOverlay();
    m_lastSelected = nullptr;
    ListElementFactory::RemoveAllElements();
}

// A collection or mask that is handed in is reused, and a null one is made here, so the same code
// serves new lines and rebuilt ones. The result is null only when there is no data.
ICommonObjectCollection* ListElementStandardFactory::CreateElement(ListElementData* data, int x, int y, int width,
                                                                   int height, ICommonObjectCollection* collection,
                                                                   CommonObjectMask* mask)
{
    if (!data)
        return nullptr;
    auto* standard = dynamic_cast<ListElementStandardData*>(data);
    CommonObjectEventManager* manager = GetManager();
    if (!collection)
        collection = new CommonObjectCollection(manager);
    // Mask and background start here and span the whole line, while x moves on past the level
    // offset and the icon. A click to the left of an indented text therefore still hits the line.
    const int lineX = x;
    x += LevelOffsetOf(data);
    int available = width;
    CommonObjectObject* icon;
    if (data->HasIcon()) {
        Page* page = manager ? manager->GetPage() : nullptr;
        Picture* picture = page && page->GetProject()
                               ? page->GetProject()->Pic(data->GetIconName(), page->GetScreen(), 0)
                               : nullptr;
        icon = new CommonObjectObject(manager, 0, picture);
        icon->SetPos(x, y);
        x += GetIconSpacing();
        available = width - GetIconSpacing();
    } else {
        icon = new CommonObjectObject(manager);
    }
    collection->AddObject(icon);
    Font* font = LineFont();
    KwString shown(standard ? standard->GetDisplayText() : data->GetText());
    bool shortened = false;
    // Texts in a tree view stay whole and count as not shortened; Hilite asks TextSticksOut about
    // them instead.
    if (font && !IsTreeView())
        shortened = m_shortenAsPath ? font->ShortenWithEllipsisAsPath(shown, available)
                                    : font->ShortenWithEllipsis(shown, available);
    if (standard)
        standard->SetTextWasShortened(shortened);
    const int ascent = font ? font->GetAscent() : 0, descent = font ? font->GetDescent() : 0;
    auto* text = new CommonObjectText(manager, KwString(GetGurrentFont()), shown, -1, false);
    // With a height of 20, an ascent of 12 and a descent of 4 the text is placed 6 below the
    // line's top. ShowOverlay uses the same formula, so that its text covers this one exactly.
    text->SetPos(x, y + (descent + height - ascent) / 2);
    collection->AddObject(text);
    const int z = text->GetZOrder();
    icon->SetZOrder(z);
    if (!mask) {
        mask = new CommonObjectMask(manager, short(z - 1), false, true, true, false, lineX, y, width, height,
                                    standard && standard->GetDoubleClick());
        if (standard && standard->GetDragDrop())
            mask->RequestDragNDropEvents();
    }
    if (!mask->GetParent())
        collection->AddObject(mask);
    // Hilite finds the background as the mask's sibling, so nothing may be added between the two.
    collection->AddObject(
        Area(manager, short(z - 1), lineX, y, width, height, m_colours[data->GetChecked() ? Selected : Normal]));
    AddTreeItems(collection, data, lineX, y, height, z);
    data->SetMaskID(mask->GetID());
    data->SetCollection(collection);
    return collection;
}

void ListElementStandardFactory::Hilite(long maskID, bool on)
{
    // Goes first, even when the ID leads to no line, so that leaving a line also takes its overlay
    // down.
    RemoveOverlay();
    auto* data = dynamic_cast<ListElementStandardData*>(GetElementByID(maskID));
    CommonObjectMask* mask = data ? data->GetMask() : nullptr;
    if (!mask)
        return;
    const bool shortened = data->GetTextWasShortened();
    long b, f;
    if (!on) {
        b = m_colours[data->GetChecked() ? Selected : Normal];
        f = m_colours[data->GetChecked() ? Normal : Selected];
    } else if (shortened && (!data->GetChecked() || m_shortenAsPath)) {
        // A checked line gets these colours only when texts are shortened as paths; otherwise it
        // keeps the hover-selected colour and still looks selected.
        b = m_colours[ShortenedHover];
        f = m_colours[OverlayFrame];
    } else {
        b = m_colours[data->GetChecked() ? HoverSelected : Hover];
        f = m_colours[data->GetChecked() ? Hover : HoverSelected];
    }
    Paint(mask->GetSibling(), b);
    if (on && (shortened || TextSticksOut(data)))
        ShowOverlay(data, mask, b, f);
}

// The overlay stands on the top-level page, above everything, so that no clip cuts it; its
// place is carried up through the buttons that show the child pages.
void ListElementStandardFactory::ShowOverlay(ListElementStandardData* data, CommonObjectMask* mask, long background,
                                             long frame)
{
    DynaText* description = TextDescription();
    Page* page = GetManager() ? GetManager()->GetPage() : nullptr;
    if (!page)
        return;
    const POINT at = mask->GetPos();
    // Where the line's text starts, as CreateElement puts it: after a tree line's level offset,
    // with or without an icon, then after the icon spacing when there is an icon.
    int x0 = at.x + LevelOffsetOf(data) + (data->HasIcon() ? GetIconSpacing() : 0);
    int y0 = at.y;
    // Adds the place of the button's sprite at each step up: a line at (10, 30) on a page shown by
    // a button at (100, 50) comes to (110, 80) on the mother page. A page without such a sprite
    // adds nothing.
    while (Page* mother = page->GetMotherPage()) {
        OnButton* holder = page->GetMyOnButton();
        ActiveObject* sprite = holder ? holder->GetCurrentActObj() : nullptr;
        if (sprite) {
            const CPoint32 pos = sprite->GetCurrentPosition();
            x0 += pos.x;
            y0 += pos.y;
        }
        page = mother;
    }
    CommonObjectEventManager* top = page->GetEventManager();
    Font* font = description ? description->GetFont() : nullptr;
    const int ascent = font ? font->GetAscent() : 0, descent = font ? font->GetDescent() : 0;
    const int height = mask->GetHeight();
    // The description is that of the list's own page although the widget goes to the top-level
    // one, so the overlay has the line's font.
    CommonObjectText* text = description ? new CommonObjectText(top, description, KwString(data->GetDisplayText()))
                                         : new CommonObjectText(top, KwString(GetGurrentFont()),
                                                                KwString(data->GetDisplayText()), -1, false);
    text->SetPos(x0, y0 + (height + descent - ascent) / 2);
    // Text, background and frame lie one above the other just below 32767, the highest value of
    // the short that Area takes.
    text->SetZOrder(32766);
    const int width = text->GetWidth();
    // These IDs are the only hold on the widgets, so the previous overlay must be gone before they
    // are overwritten; Hilite sees to that.
    s_overlay[0] = text->GetID();
    s_overlay[1] = Area(top, 32765, x0 - 1, y0, width + 2, height, background)->GetID();
    // For a text 100 wide at x 50 the background runs from 49 to 151 and the frame from 47 to 153,
    // so 2 pixels of frame show on either side.
    s_overlay[2] = Area(top, 32764, x0 - 3, y0 - 2, width + 6, height + 4, frame)->GetID();
}

int ListElementStandardFactory::OnElementSelected(long objectID, ListElementData** out)
{
    auto* data = dynamic_cast<ListElementStandardData*>(GetElementByID(objectID));
    if (out)
        *out = data;
    return data ? OnElementSelected(data) : 0;
}

int ListElementStandardFactory::OnElementSelected(ListElementStandardData* data)
{
    if (!data)
        return 0;
    const int index = GetElementNr(data);
    if (m_multiple) {
        if (ShiftHeld()) {
            DeselectAll();
            int from = GetElementNr(m_lastSelected), to = index;
            // Without a last selected line the number is 0 and the range starts at the first line.
            // With the last one at 5 and a click on 2, the swap below makes it 2 to 5.
            from = from < 2 ? 1 : from;
            if (from > to)
                std::swap(from, to);
            for (int n = from; n <= to; ++n)
                Select(dynamic_cast<ListElementStandardData*>(GetNthElement(n)), true);
        } else if (CtrlHeld()) {
            Toggle(data);
        } else {
            for (ListElementData* checked : CheckedElements())
                if (checked != data)
                    Select(dynamic_cast<ListElementStandardData*>(checked), false);
            Select(data, true);
        }
    } else if (!data->GetChecked()) {
        // A click on the line that is already checked leaves it checked and rebuilds nothing.
        DeselectAll();
        Select(data, true);
    }
    RemoveOverlay();
    // The clicked line starts the next Shift range, even when Ctrl has just unchecked it.
    m_lastSelected = data;
    return index;
}

int ListElementStandardFactory::OnElementDoubleSelected(long objectID)
{
    ListElementData* data = GetElementByID(objectID);
    if (data && !m_multiple && !data->GetChecked())
        DeselectAll();
    return ListElementFactory::OnElementDoubleSelected(objectID);
}

void ListElementStandardFactory::SelectAll()
{
    if (!m_multiple)
        return;
    for (ListElementData* data = GetFirstElement(); data; data = data->GetNext())
        Select(dynamic_cast<ListElementStandardData*>(data), true);
}

void ListElementStandardFactory::DeselectAll()
{
    for (ListElementData* data : CheckedElements())
        Select(dynamic_cast<ListElementStandardData*>(data), false);
}

void ListElementStandardFactory::Toggle(ListElementStandardData* data)
{
    if (data)
        Select(data, !data->GetChecked());
}

void ListElementStandardFactory::Select(ListElementStandardData* data, bool select)
{
    if (!data || data->GetChecked() == select)
        return;
    // The flag has to be set before the rebuild, since CreateElement picks the background colour
    // by it. A line already in the wanted state was turned away above and keeps its widgets.
    data->SetChecked(select);
    ReCreateElement(data);
}
