/*
 * Runs a scrolling list that is also a keyboard field of its page. Init builds the clip, the list
 * in it and the factory that holds the lines; the scrollers, tracks and scroll buttons need those
 * objects and come after it. Lines are numbered from 1, and an insertion or removal of single
 * lines goes to the factory first and is then reported to the list. A key becomes a target line
 * and a scroll, which pass through ScrollAndKeySelect and KeySelect to the factory, the listener
 * and the page's focus. Listeners may close the list or remove lines during a call, so watches are
 * checked before members are used again.
 */
#include "commonobject/COStandardList.h"

#include "commonobject/COGenericLayout.h"
#include "commonobject/CommonObjectButton.h"
#include "commonobject/CommonObjectClip.h"
#include "commonobject/CommonObjectEventManager.h"
#include "commonobject/CommonObjectList.h"
#include "commonobject/CommonObjectMask.h"
#include "commonobject/CommonObjectMultiButton.h"
#include "commonobject/CommonObjectScroller.h"
#include "commonobject/ControlWatch.h"
#include "commonobject/FieldChain.h"
#include "commonobject/ListElementStandardFactory.h"
#include "commonobject/ListElementTreeViewFactory.h"
#include "core/Util.h"
#include "imaging/Font.h"
#include "imaging/Picture.h"
#include "pages/DynaPage.h"
#include "pages/DynaText.h"
#include "pages/Page.h"
#include "runtime/AnimTime.h"
#include "runtime/Project.h"
#include "win32/Input.h"
#include "win32/MessageBox.h"
#include "win32/Messages.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {
// A letter that comes later than this after the previous key message starts a new prefix; at
// exactly 2000 ms it still extends the old one.
constexpr unsigned long kTypeAheadMs = 2000;

// The stroke values let a message carry its own modifier: the callers pass -1 and -3 for Ctrl, -2
// and -3 for Shift, so -3 counts as both. With other data the high bit of GetKeyState tells
// whether the key is down.
bool Held(long data, int virtualKey, long strokeA, long strokeB)
{
    return data == strokeA || data == strokeB || (GetKeyState(virtualKey) & 0x8000) != 0;
}

// The code page 1252 lower case of a letter: A to Z and the accented capitals.
unsigned char Fold(unsigned char c)
{
    // In code page 1252 the small letter stands 32 above its capital, so 196 becomes 228. The
    // multiplication sign 215 lies among the capitals and has no small form.
    if ((c >= 'A' && c <= 'Z') || (c >= 192 && c <= 222 && c != 215))
        return static_cast<unsigned char>(c + 32);
    return c;
}

// The text's first `length` characters against the prefix, without case; the sign of the order.
int ComparePrefix(const char* text, const char* prefix, size_t length, std::string& scratch)
{
    // The text is cut to the prefix's length because the comparison takes whole strings: "Berlin"
    // against "be" compares "Be" with "be" and gives 0. A text shorter than the prefix is taken
    // whole. The caller's scratch string is reused from line to line.
    scratch.assign(text, std::min(length, std::strlen(text)));
    return utilStrICmp(scratch.c_str(), prefix);
}
}

COStandardList::COStandardList(CommonObjectEventManager* manager) : CommonObjectCollection(manager) {}

COStandardList::~COStandardList()
{
    // The page knows the list by its TextEdit base, so the field is withdrawn through that
    // pointer, and before the control's objects are destroyed.
    if (Page* page = GetPage())
        page->KillEdit(static_cast<TextEdit*>(this));
    KillObject();
}

void COStandardList::DeletionDeferred()
{
    // The flag is cleared before KillEdit, so that a page asking IsOwnedByPage during that call
    // already hears that the list is not its own to delete.
    m_ownedByPage = false;
    if (Page* page = GetPage())
        page->KillEdit(static_cast<TextEdit*>(this));
}

Page* COStandardList::GetPage()
{
    return GetCurrentPage();
}

ListElementStandardFactory* COStandardList::CreateFactory(const char* fontName, long normal, long selected, long hover,
                                                          long hoverSelected, bool multipleSelection,
                                                          long shortenedHover, long overlayFrame)
{
    // Init calls this rather than the constructor, so an override in a derived list takes effect.
    return new ListElementStandardFactory(GetManager(), fontName, normal, selected, hover, hoverSelected,
                                          multipleSelection, shortenedHover, overlayFrame, false);
}

void COStandardList::Init(int x, int y, int width, int height, const char* textName, int lineHeight, long normal,
                          long selected, long hover, long hoverSelected, bool multipleSelection, long shortenedHover,
                          long overlayFrame)
{
    Page* page = GetPage();
    // The named text supplies the z order and the font. Without a page or such a text the list is
    // still built, with z order 0 and no font.
    DynaText* text = page && page->GetDynaPage() ? page->GetDynaPage()->SearchText(textName) : nullptr;
    const int z = text ? text->GetZOrder() : 0;
    Font* font = text ? text->GetFont() : nullptr;
    // A line height of 0 asks for the font's line spacing, or 20 without a font.
    if (lineHeight == 0)
        lineHeight = font ? font->GetLinespacing() : 20;
    // The lower bound of 1 keeps a negative argument or an empty font spacing from giving lines
    // without height.
    m_lineHeight = std::max(lineHeight, 1);
    // A factory given earlier through SetFactory stays in use, and the colours and selection mode
    // passed here then have no effect. The tree pictures are likewise set only on a factory made
    // here.
    if (!m_factory) {
        m_factory = CreateFactory(textName, normal, selected, hover, hoverSelected, multipleSelection, shortenedHover,
                                  overlayFrame);
        if (auto* tree = dynamic_cast<ListElementTreeViewFactory*>(m_factory))
            tree->SetTreePics("icon_treeplus", "icon_treeminus", "icon_treeangle", "icon_treeline", "icon_treecircle",
                              20, m_lineHeight, POINT{9, 8}, POINT{9, 2}, POINT{5, 5});
    }
    m_list = new CommonObjectList(GetManager(), m_factory, m_lineHeight, 0, 0, 64, 64);
    m_list->PassOnOnChildClicked();
    m_clip = new CommonObjectClip(GetManager(), x, y, width, height, true);
    m_clip->SetLayout(new COGenericLayout(x, y, width, height));
    m_clip->AddObject(m_list);
    // The mask takes the text's z order less two: a text at 10 puts it at 8.
    m_clip->AddObject(new CommonObjectMask(GetManager(), short(z - 2), false, true, false, false, x, y, width, height,
                                           false));
    AddObject(m_clip);
    m_list->SetLineHeight(m_lineHeight);
}

void COStandardList::Init(const char* pictureName, const char* textName, int lineHeight, long normal, long selected,
                          long hover, long hoverSelected, bool multipleSelection)
{
    Page* page = GetPage();
    Picture* picture =
        page && page->GetProject() ? page->GetProject()->Pic(pictureName, page->GetScreen(), 0) : nullptr;
    // Without the picture there is no rectangle to use. Nothing is built then, and the setters for
    // scrollers, tracks and scroll buttons return null.
    if (!picture)
        return;
    // The hot spot is the picture's offset from its drawing point, so its negative is the top left
    // corner when drawn at the origin: a hot spot of (-30, -40) puts the list at (30, 40).
    Init(-picture->GetHotX(), -picture->GetHotY(), picture->GetXSize(), picture->GetYSize(), textName, lineHeight,
         normal, selected, hover, hoverSelected, multipleSelection, -1, -1);
}

CommonObjectFocusScroller* COStandardList::SetScrollerY(const char* const names[10])
{
    if (!m_clip || !m_list)
        return nullptr;
    // A second call replaces the scroller. Pointers the caller kept from the first call are dead
    // from here on.
    delete m_scrollerY;
    m_scrollerY = new CommonObjectFocusScroller(GetManager(), false, true, names[0], m_list->GetID(), names + 1, 0);
    m_clip->AddObject(m_scrollerY);
    m_scrollerY->SetClipRect(static_cast<CRect2*>(nullptr));
    m_scrollerY->SetGenericLayoutInfo("RT", 0, 0, -8, 0);
    return m_scrollerY;
}

CommonObjectFocusScroller* COStandardList::SetScrollerX(const char* const names[10])
{
    if (!m_clip || !m_list)
        return nullptr;
    delete m_scrollerX;
    m_scrollerX = new CommonObjectFocusScroller(GetManager(), true, false, names[0], m_list->GetID(), names + 1, 0);
    m_clip->AddObject(m_scrollerX);
    m_scrollerX->SetClipRect(static_cast<CRect2*>(nullptr));
    m_scrollerX->SetGenericLayoutInfo("LB", 0, 0, 0, -8);
    return m_scrollerX;
}

CommonObjectScrollSchiene* COStandardList::SetScrollSchieneY(const char* const names[10], int triggerA, int triggerB)
{
    if (!m_clip)
        return nullptr;
    delete m_trackY;
    // The track is tied to its scroller by the ID the scroller has now, or to 0 without one.
    // SetScrollerY therefore has to run before this.
    m_trackY = new CommonObjectScrollSchiene(GetManager(), false, names[0], m_scrollerY ? m_scrollerY->GetID() : 0,
                                             names + 1, triggerA, triggerB);
    m_clip->AddObject(m_trackY);
    m_trackY->SetClipRect(static_cast<CRect2*>(nullptr));
    m_trackY->SetGenericLayoutInfo("RT", 0, 0, -8, 0);
    return m_trackY;
}

CommonObjectScrollSchiene* COStandardList::SetScrollSchieneX(const char* const names[10], int triggerA, int triggerB)
{
    if (!m_clip)
        return nullptr;
    delete m_trackX;
    // As with the vertical track, the horizontal scroller must exist by now for its ID to be
    // passed on.
    m_trackX = new CommonObjectScrollSchiene(GetManager(), true, names[0], m_scrollerX ? m_scrollerX->GetID() : 0,
                                             names + 1, triggerA, triggerB);
    m_clip->AddObject(m_trackX);
    m_trackX->SetClipRect(static_cast<CRect2*>(nullptr));
    m_trackX->SetGenericLayoutInfo("LB", 0, 0, 0, -8);
    return m_trackX;
}

CommonObjectButton* COStandardList::ScrollButton(const char* picture, unsigned code, long value, int triggerA,
                                                 int triggerB)
{
    auto* button = new CommonObjectButton(GetManager(), KwString(picture ? picture : ""));
    // The button does not scroll by itself: it sends the event code and value to the list,
    // addressed by the list's ID.
    if (m_list)
        button->RequestTriggerEvents(m_list->GetID(), code, value, triggerA, triggerB);
    return button;
}

CommonObjectButton* COStandardList::AddScrollButtonY(const char* picture, int step, int triggerA, int triggerB)
{
    if (!m_list)
        return nullptr;
    // The value packs the line height into the high word and the step into the low word. The step
    // is masked to 16 bits so that a negative one does not overwrite the height: height 20 and
    // step -1 give 0x0014FFFF.
    CommonObjectButton* button = ScrollButton(picture, EVT_CO_SCROLL_STEP_Y,
                                              (long(m_lineHeight) << 16) | (step & 0xFFFF), triggerA, triggerB);
    AddObject(button);
    // The sign of the step decides the role: zero or more registers the button as the up button,
    // less than zero as the down button.
    if (step >= 0)
        m_list->SetScrollButtonYUp(button);
    else
        m_list->SetScrollButtonYDown(button);
    return button;
}

CommonObjectButton* COStandardList::AddScrollButtonX(const char* picture, int step, int triggerA, int triggerB,
                                                     int stepLength)
{
    if (!m_list || !m_clip)
        return nullptr;
    CommonObjectButton* button =
        ScrollButton(picture, EVT_CO_SCROLL_STEP_X, (long(stepLength) << 16) | (step & 0xFFFF), triggerA, triggerB);
    m_clip->AddObject(button);
    button->SetClipRect(static_cast<CRect2*>(nullptr));
    // The reference selects one of the two members by the step's sign, so the delete and the
    // assignment below work on the same side and leave the other button alone.
    CommonObjectButton*& replaced = step < 0 ? m_rightButton : m_leftButton;
    delete replaced;
    replaced = button;
    button->SetGenericLayoutInfo(step < 0 ? "RB" : "LB", 0, 0, 0, -8);
    if (step < 0)
        m_list->SetScrollButtonXRight(button);
    else
        m_list->SetScrollButtonXLeft(button);
    return button;
}

bool COStandardList::RequestListEvents(long listener)
{
    return m_list && m_list->RequestListEvents(listener);
}

void COStandardList::SetFactory(ListElementStandardFactory* factory)
{
    // Called before Init, this makes Init keep the given factory. Called later, it also turns the
    // existing list over to it. The former factory is not deleted here.
    m_factory = factory;
    if (m_list)
        m_list->SetListElementFactory(factory);
}

void COStandardList::SetChanged()
{
    if (m_list)
        m_list->SetChanged(true);
}

void COStandardList::NoteInserted()
{
    // The number comes from the factory's last link, so this has to run directly after a
    // successful insertion, before another line is linked. Zero lines went and one came. The
    // callers have already checked the factory.
    if (m_list)
        m_list->NoteLines(m_factory->LastLinkedNr(), 0, 1);
}

void COStandardList::NoteRemoved(int index, int count)
{
    if (m_list && count > 0)
        m_list->NoteLines(index, count, 0);
}

int COStandardList::Count()
{
    return m_factory ? m_factory->GetCountElements() : 0;
}

int COStandardList::CurrentIndex()
{
    return m_list ? m_list->GetCurrentIndex() : 1;
}

ListElementStandardData* COStandardList::AddData(const char* text, const char* icon, long info, bool doubleClick,
                                                 bool dragDrop)
{
    if (!m_factory)
        return nullptr;
    auto* data = new ListElementStandardData(text, icon, info, doubleClick, dragDrop);
    // The element made here belongs to this method until the factory accepts it, so a refused one
    // is deleted before null is returned.
    if (!m_factory->AddDataSorted(data)) {
        delete data;
        return nullptr;
    }
    NoteInserted();
    return data;
}

ListElementStandardData* COStandardList::AddData(ListElementStandardData* data)
{
    if (!m_factory || !m_factory->AddDataSorted(data))
        return nullptr;
    NoteInserted();
    return data;
}

ListElementData* COStandardList::InsertData(const char* text, const char* icon, long info, bool doubleClick,
                                            bool dragDrop, ListElementData* after)
{
    if (!m_factory)
        return nullptr;
    auto* data = new ListElementStandardData(text, icon, info, doubleClick, dragDrop);
    // As in AddData, a refused element is deleted here, since the caller never saw it.
    if (!m_factory->AddData(data, after)) {
        delete data;
        return nullptr;
    }
    NoteInserted();
    return data;
}

ListElementStandardData* COStandardList::InsertData(ListElementStandardData* data, ListElementStandardData* after)
{
    if (!m_factory || !m_factory->AddData(data, after))
        return nullptr;
    NoteInserted();
    return data;
}

bool COStandardList::RemoveElement(ListElementData* data)
{
    // The number is read before the removal, because the line has no place in the chain afterwards
    // and the list must be told which number went.
    const int index = m_factory ? m_factory->GetElementNr(data) : 0;
    if (!m_factory || !m_factory->RemoveElement(data))
        return false;
    NoteRemoved(index, 1);
    return true;
}

void COStandardList::RemoveAllData()
{
    // The list object has to outlive its KillObject: SetChanged and the clip's Arrange use it
    // again below, once the factory is empty.
    if (m_list)
        m_list->KillObject();
    if (m_factory)
        m_factory->RemoveAllElements();
    SetChanged();
    if (m_clip)
        m_clip->Arrange();
}

ListElementData* COStandardList::GetNthElement(int n)
{
    return m_factory ? m_factory->GetNthElement(n) : nullptr;
}

ListElementData* COStandardList::GetElementByID(long maskID)
{
    return m_factory ? m_factory->GetElementByID(maskID) : nullptr;
}

int COStandardList::GetSelectedIndex(int after, ListElementData** out)
{
    // The output is cleared first, so the caller gets null and not an old pointer when there is no
    // factory.
    if (out)
        *out = nullptr;
    return m_factory ? m_factory->FirstCheckedAfter(after, out) : 0;
}

ListElementData* COStandardList::GetElementByInfo(long info)
{
    // Elements that are not standard data carry no info and are passed over. Where several lines
    // share the info, the first one is returned.
    for (ListElementData* data = m_factory ? m_factory->GetFirstElement() : nullptr; data; data = data->GetNext())
        if (auto* standard = dynamic_cast<ListElementStandardData*>(data); standard && standard->GetInfo() == info)
            return data;
    return nullptr;
}

int COStandardList::GetIndexFromInfo(long info)
{
    ListElementData* data = GetElementByInfo(info);
    // A found element proves that the factory exists, so it needs no second check.
    return data ? m_factory->GetElementNr(data) : 0;
}

int COStandardList::GetIndexFromText(const char* text)
{
    int index = 0;
    for (ListElementData* data = m_factory ? m_factory->GetFirstElement() : nullptr; data; data = data->GetNext()) {
        ++index;
        // The match is exact, including case, and the first of several equal texts wins.
        if (text && std::strcmp(data->GetText(), text) == 0)
            return index;
    }
    return 0;
}

ListElementData* COStandardList::GetElementAt(int x, int y)
{
    for (ListElementData* data = m_factory ? m_factory->GetFirstElement() : nullptr; data; data = data->GetNext()) {
        ICommonObjectCollection* line = data->GetCollection();
        // A line without a collection has no position or size to test against.
        if (!line)
            continue;
        const POINT at = line->GetPos();
        // The right and lower edges do not belong to the line: one at y 40 with height 20 covers
        // 40 to 59, and 60 falls to the line below it.
        if (x >= at.x && x < at.x + line->GetWidth() && y >= at.y && y < at.y + line->GetHeight())
            return data;
    }
    return nullptr;
}

int COStandardList::SearchIndexFromText(const char* text, ListElementData** out)
{
    if (out)
        *out = nullptr;
    if (!m_factory || !text)
        return 0;
    // This needs lines sorted without regard to case, and prefers an exact match, then the first
    // line at or after the text, then the last line. Among "Apple", "berlin", "Berlin", "Cologne",
    // the text "Berlin" gives 3, "BERLIN" gives 2, "Bonn" gives 4, and "Zurich" also gives 4 as
    // the last line.
    int index = 0, exact = 0, atOrAfter = 0;
    ListElementData *exactData = nullptr, *atData = nullptr, *last = nullptr;
    for (ListElementData* data = m_factory->GetFirstElement(); data; data = data->GetNext()) {
        ++index;
        last = data;
        const int order = utilStrICmp(data->GetText(), text);
        if (order == 0 && !exact && std::strcmp(data->GetText(), text) == 0)
            exact = index, exactData = data;
        if (order >= 0 && !atOrAfter)
            atOrAfter = index, atData = data;
        // Lines that are equal apart from case do not end the walk, because the exact spelling may
        // still follow among them.
        if (order > 0)
            break;
    }
    if (exact) {
        if (out)
            *out = exactData;
        return exact;
    }
    if (atOrAfter) {
        if (out)
            *out = atData;
        return atOrAfter;
    }
    if (out)
        *out = last;
    return last ? Count() : 0;
}

int COStandardList::SearchIndexFromText(const char* prefix, int start, ListElementData** out)
{
    if (out)
        *out = nullptr;
    if (!m_factory || !prefix)
        return 0;
    const size_t length = std::strlen(prefix);
    const int count = Count();
    // A start outside the list becomes 1. This is how a search that begins after the selected line
    // wraps round when the last line is selected.
    if (start < 1 || start > count)
        start = 1;
    std::string scratch;
    // A line that sorts after the prefix ends a pass only where the order allows it: in a chain in
    // plain text order no later line can start with the prefix. Lines with icons, directories
    // first, tree lines or an unsorted insertion put no such bound, and the search goes on.
    const bool stopEarly = !IsTree() && m_factory->InTextOrder();
    // From start to the end, then once from line 1 up to the line before start.
    for (int pass = 0; pass < 2; ++pass) {
        // With six lines and start 4 the passes cover 4 to 6 and 1 to 3. With start 1 the second
        // pass is empty.
        const int from = pass == 0 ? start : 1, to = pass == 0 ? count : start - 1;
        ListElementData* data = m_factory->GetNthElement(from);
        for (int index = from; data && index <= to; ++index, data = data->GetNext()) {
            const int order = ComparePrefix(data->GetText(), prefix, length, scratch);
            if (order == 0) {
                if (out)
                    *out = data;
                return index;
            }
            // This ends the current pass only. If "b" is typed with the start among the M lines,
            // the first pass stops at once and the second still finds "Berlin" above.
            if (order > 0 && stopEarly)
                break;
        }
    }
    return 0;
}

int COStandardList::SearchIndexFromTextUnsorted(const char* text)
{
    if (!m_factory || !text)
        return 0;
    const size_t length = std::strlen(text);
    std::string scratch;
    int index = 0;
    // Every line is tried from the top until one begins with the text, so no sort order is needed.
    for (ListElementData* data = m_factory->GetFirstElement(); data; data = data->GetNext()) {
        ++index;
        if (ComparePrefix(data->GetText(), text, length, scratch) == 0)
            return index;
    }
    return 0;
}

// A binary search for the first line in the range whose first letter is not below the key; the
// lines must be in the order of those folded letters. First letters A, B, B, D with low 1 and high
// 5 give 2 for 'b' and 4 for 'c'. The result can thus be a line with another letter, or `high`
// itself, which is never looked at, so the caller has to check the line.
int COStandardList::SearchIndexFromKey(char key, int low, int high)
{
    const unsigned char wanted = Fold(static_cast<unsigned char>(key));
    while (low < high) {
        const int middle = low + (high - low) / 2;
        ListElementData* data = GetNthElement(middle);
        if (!data)
            return 0;
        if (Fold(static_cast<unsigned char>(data->GetText()[0])) < wanted)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void COStandardList::VisibleWindow(int& first, int& page, int& last)
{
    first = m_list ? m_list->FirstVisibleIndex() : 1;
    page = m_list ? m_list->NumberOfLines() : 0;
    last = first - 1 + page;
}

void COStandardList::ScrollTo(int n)
{
    if (m_list)
        m_list->ScrollTo(n);
}

void COStandardList::ScrollIntoBox(int n)
{
    int first, page, last;
    VisibleWindow(first, page, last);
    const int count = Count();
    if (n < first)
        ScrollTo(std::min(n, count - page));
    else if (n > last)
        ScrollTo(std::min(n, count - page + 1));
}

void COStandardList::SelectThroughFactory(int n)
{
    // A number outside the list or an element of another kind fails the cast and selects nothing.
    if (auto* data = dynamic_cast<ListElementStandardData*>(GetNthElement(n)))
        m_factory->OnElementSelected(data);
}

void COStandardList::SelectElement(int n)
{
    ListElementData* data = GetNthElement(n);
    // A line that is already selected is left as it is and is not scrolled into view either.
    if (!data || data->GetChecked())
        return;
    SelectThroughFactory(n);
    // The line itself is current, wherever the scroll's news moves it.
    if (m_list)
        m_list->SetCurrentLine(data, n);
    // Scrolling comes last because its news may reach code that closes the list; no member is used
    // after it.
    ScrollIntoBox(n);
}

void COStandardList::ScrollAndKeySelect(int n, int scroll)
{
    // The scroller hears of the scroll and may remove lines or read the list anew: the line is
    // held across it and selected by its number after it, or not at all once it went.
    ListElementData* data = GetNthElement(std::clamp(n, 1, std::max(Count(), 1)));
    const LineWatch line(data);
    const ControlWatch watch(m_lifeline, this);
    // The marker is INT_MIN because the key handling can work out zero or small negative scroll
    // lines, and those must still count as a scroll.
    if (scroll != kNoScroll)
        ScrollTo(scroll);
    if (data && watch.Stays() && line.Stays() && m_factory)
        KeySelect(m_factory->GetElementNr(data));
}

void COStandardList::KeySelect(int n)
{
    const int count = Count();
    // The upper bound is at least 1 because clamp needs its bounds in order. In an empty list this
    // leaves 1, for which no element is found.
    n = std::clamp(n, 1, std::max(count, 1));
    if (!GetNthElement(n))
        return;
    SelectThroughFactory(n);
    // The listener hears of the selection in OnItemKeySelected and may delete the list there, so
    // the page is asked for the focus only if the list remains.
    const ControlWatch watch(m_lifeline, this);
    if (m_list)
        m_list->OnItemKeySelected(n);
    if (!watch.Stays())
        return;
    if (Page* page = GetPage())
        page->Edit(static_cast<TextEdit*>(this));
}

void COStandardList::DoSelectItem(int n)
{
    KeySelect(n);
}

void COStandardList::Hilite(int n, bool on)
{
    // A number out of range leaves `data` null and changes nothing.
    ListElementData* data = n >= 1 && n <= Count() ? GetNthElement(n) : nullptr;
    if (data)
        m_factory->Hilite(data->GetMaskID(), on);
}

bool COStandardList::SelectAll(bool)
{
    if (m_factory)
        m_factory->SelectAll();
    return true;
}

void COStandardList::DeselectAll()
{
    if (m_factory)
        m_factory->DeselectAll();
}

void COStandardList::Arrange()
{
    // The scope lasts to the end of the method and so spans the arranging of both the clip and the
    // collection. ArrangeList holds one of its own around this call, so scopes nest.
    CommonObjectList::MeasureOnce scope(m_list);
    // The flag keeps an Arrange that is called back from the clip from entering the clip again;
    // the collection's own arranging still runs.
    if (m_clip && !InArrange()) {
        SetInArrange(true);
        m_clip->Arrange();
        SetInArrange(false);
    }
    CommonObjectCollection::Arrange();
}

void COStandardList::RedrawList()
{
    CommonObjectList::MeasureOnce scope(m_list);
    if (m_clip)
        m_clip->Arrange();
}

void COStandardList::ArrangeList()
{
    CommonObjectList::MeasureOnce scope(m_list);
    // The list puts its lines in order first, and the clip and the rest of the control are
    // arranged around the result.
    if (m_list)
        m_list->ArrangeList();
    Arrange();
}

bool COStandardList::OnChildClicked(long, int, int)
{
    // A click that closed the list (its listener heard of the line) gives the page no field.
    if (Closed())
        return true;
    if (Page* page = GetPage())
        page->Edit(static_cast<TextEdit*>(this));
    return true;
}

void COStandardList::SetActive()
{
    if (long listener = m_list ? m_list->GetListListener() : 0)
        TellOutside(listener, EVT_CO_LIST_ACTIVATED, 1L);
}

void COStandardList::SetInactive()
{
    if (long listener = m_list ? m_list->GetListListener() : 0)
        TellOutside(listener, EVT_CO_LIST_DEACTIVATED, 1L);
}

int COStandardList::DispatchMouseWheelMessage(unsigned int wParam, long lParam, bool& handled)
{
    // Without a list `handled` keeps the caller's value.
    if (!m_list)
        return 0;
    return m_list->DispatchMouseWheelMessage(wParam, lParam, handled);
}

int COStandardList::DispatchKeyboardMessage(unsigned int message, unsigned int key, long data, bool& handled)
{
    // A disabled list leaves `handled` untouched and takes no part in the key.
    if (!m_enabled)
        return 0;
    handled = true;
    // The typed prefix is taken out here, and only the paths that continue it put it back. A
    // cursor key, Enter, Tab or a Ctrl combination therefore ends the prefix without further code.
    CString taken = m_keys;
    m_keys.Empty();
    const unsigned long now = animTimeGetTime();
    // The unsigned difference stays right when the millisecond counter wraps round to zero.
    if (now - m_lastKeyTime > kTypeAheadMs)
        taken.Empty();
    m_lastKeyTime = now;
    const long listener = m_list ? m_list->GetListListener() : 0;
    const bool ctrl = Held(data, VK_CONTROL, -1, -3);
    int first, page, last;
    VisibleWindow(first, page, last);
    const int count = Count(), current = CurrentIndex();
    if (message == WM_KEYDOWN) {
        int target, scroll = kNoScroll;
        switch (key) {
        case VK_BACK:
        case VK_RETURN:
        case VK_ESCAPE:
        case VK_LEFT:
        case VK_RIGHT:
        case VK_INSERT:
        case VK_DELETE:
        case VK_F5:
            // These keys leave the selection alone and go to the listener. The method returns
            // directly after the call, as the listener may have closed the list.
            if (listener)
                TellOutside(listener, EVT_CO_LIST_KEY, long(key));
            return 1;
        case VK_UP:
            target = current - 1;
            // A line outside the window becomes its top line.
            if (target < first || target > last)
                scroll = target;
            break;
        case VK_DOWN:
            target = current + 1;
            if (target < first || target > last)
                scroll = target - page + 1;
            break;
        case VK_PRIOR:
            target = std::max(current - page, 1);
            if (target < first || target > last)
                scroll = target;
            break;
        case VK_NEXT:
            target = std::min(current + page, count);
            if (target < first || target > last)
                scroll = std::min(current + 1, count - page + 1);
            break;
        case VK_HOME:
            scroll = target = 1;
            break;
        case VK_END:
            // The last page is shown full: 100 lines with 10 to a page scroll to 91.
            scroll = count - page + 1;
            target = count;
            break;
        default:
            if (key == 'A' && ctrl) {
                SelectAll(true);
                if (listener)
                    TellOutside(listener, EVT_CO_LIST_KEY, long('A'));
                return 1;
            }
            // Windows sends the key-down of a letter before its WM_CHAR. The prefix has to be put
            // back here, or each letter would start a new one.
            m_keys = taken;
            return 1;
        }
        // An empty list has no line to select, so only the scroll asked for by the key is carried
        // out.
        if (count > 0)
            ScrollAndKeySelect(target, scroll);
        else if (scroll != kNoScroll)
            ScrollTo(scroll);
        return 1;
    }
    if (message != WM_CHAR)
        return 1;
    // The listener had Backspace, Enter and Escape at their key-down; their characters must not
    // get into the prefix.
    if (key == '\b' || key == '\r' || key == 27)
        return 1;
    if (key == '\t') {
        const bool backwards = Held(data, VK_SHIFT, -2, -3);
        MoveFocusAlongChain(this, backwards ? m_prevName : m_nextName, backwards ? m_prevField : m_nextField,
                            backwards);
        return 1;
    }
    // Plus and minus toggle the tree only when no prefix is under way, so a text such as "C++" can
    // still be typed. If the toggle is not taken, the character goes on into the search.
    if ((key == '+' || key == '-') && taken.IsEmpty() && IsTree() && ToggleFromKey(char(key)))
        return 1;
    if (ctrl)
        return 1;
    m_keys = taken + CString(char(key));
    ListElementData* checked = nullptr;
    const int start = (m_factory ? m_factory->FirstCheckedAfter(0, &checked) : 0) + (taken.IsEmpty() ? 1 : 0);
    const int found = SearchIndexFromText(m_keys, start, nullptr);
    if (!found) {
        // Only a first letter without a match beeps. A longer prefix that fails stays in m_keys
        // and leaves the selection where it is.
        if (taken.IsEmpty())
            MessageBeep(MB_OK);
        return 1;
    }
    int scroll = kNoScroll;
    // A match outside the window is shown with two lines above it where there is room. With 100
    // lines and 10 to a page, a match below the window at 50 scrolls to 48, and one at 97 to 91,
    // the start of the last full page.
    if (found < first)
        scroll = std::min(std::max(found - 2, 1), count - page);
    else if (found > last)
        scroll = std::min(std::max(found - 2, 1), count - page + 1);
    ScrollAndKeySelect(found, scroll);
    return 1;
}

COTreeViewList::COTreeViewList(CommonObjectEventManager* manager) : COStandardList(manager) {}

ListElementStandardFactory* COTreeViewList::CreateFactory(const char* fontName, long normal, long selected, long hover,
                                                          long hoverSelected, bool multipleSelection,
                                                          long shortenedHover, long overlayFrame)
{
    // Init recognises this factory by its type and gives it the tree pictures.
    return new ListElementTreeViewFactory(GetManager(), fontName, normal, selected, hover, hoverSelected,
                                          multipleSelection, shortenedHover, overlayFrame);
}

void COTreeViewList::SelectElement(ListElementData* data, bool scrollToLevel)
{
    // A line that is already selected causes no scrolling, neither down nor sideways.
    if (!data || data->GetChecked() || !GetFactory())
        return;
    // Scrolling the line into view tells the scroller, which may close the list, remove the line
    // or read the lines anew: the selection ends where the line or the list went.
    const ControlWatch watch(m_lifeline, this);
    const LineWatch line(data);
    COStandardList::SelectElement(GetFactory()->GetElementNr(data));
    if (!watch.Stays() || !line.Stays())
        return;
    auto* tree = dynamic_cast<ListElementTreeViewFactory*>(GetFactory());
    auto* node = dynamic_cast<ListElementTreeViewData*>(data);
    CommonObjectList* list = GetCOList();
    if (!scrollToLevel || !tree || !node || !list)
        return;
    ListElementTreeViewData* grand = node->GetParent() ? node->GetParent()->GetParent() : nullptr;
    // The view moves sideways only when its right edge lies left of the line's indentation. With
    // scroll 0, width 100 and an offset of 120 it scrolls to the grandparent's offset, which keeps
    // two levels above the line in view. A line without a grandparent does not move it.
    if (grand && list->GetScrollPosX() + list->GetWidth() < tree->GetLevelOffset(data))
        list->ScrollToX(tree->GetLevelOffset(grand), true);
}

ListElementData* COTreeViewList::IsTreeExpanded(int n, bool* expanded)
{
    ListElementData* data = GetNthElement(n);
    auto* tree = dynamic_cast<ListElementTreeViewFactory*>(GetFactory());
    // The output is optional and is false for a number outside the list; the element is returned
    // whether it is expanded or not.
    if (expanded)
        *expanded = tree && data && tree->IsTreeExpanded(data);
    return data;
}

int COTreeViewList::RemoveTreeChilds(ListElementData* data, bool arrange)
{
    auto* tree = dynamic_cast<ListElementTreeViewFactory*>(GetFactory());
    // The number 0 means that the element is not in the chain, so there is nothing below it to
    // walk.
    if (!tree || tree->GetElementNr(data) == 0)
        return 0;
    // The factory reports its removals through the callback, which passes them on to the list so
    // that its line numbers keep matching the chain.
    const int removed = tree->RemoveDescendants(data, [this](int index, int count) { NoteRemoved(index, count); });
    // RemoveElement passes false for `arrange` and leaves the arranging to its own caller.
    if (arrange && removed > 0) {
        CommonObjectList::MeasureOnce scope(GetCOList());
        ArrangeList();
        Arrange();
    }
    return removed;
}

bool COTreeViewList::RemoveElement(ListElementData* data)
{
    auto* tree = dynamic_cast<ListElementTreeViewFactory*>(GetFactory());
    if (!data || !tree || tree->GetElementNr(data) == 0)
        return false;
    // A plain line (the tree's inherited AddData makes them) holds no lines, has no parent and
    // no flag to hand on: it goes alone.
    auto* node = dynamic_cast<ListElementTreeViewData*>(data);
    if (!node)
        return COStandardList::RemoveElement(data);
    RemoveTreeChilds(data, false);
    const int level = node->GetLevel();
    // A deeper tree line still following means that some descendants remain. The node then stays
    // as their parent and the removal fails.
    if (ListElementData* next = tree->NextTreeLine(data); next && next->TreeLevel() > level)
        return false;
    // The node's flag, number, parent and predecessor are read now, since the node may not be used
    // once it has been removed.
    const bool hadNext = node->HasNextSameLevel();
    const int index = tree->GetElementNr(data);
    ListElementTreeViewData* parent = node->GetParent();
    // Found through the order tree, past plain lines: the open folders before the line are not
    // walked.
    ListElementData* before = tree->LastNotDeeperBefore(data, level);
    if (!tree->RemoveElement(data))
        return false;
    NoteRemoved(index, 1);
    // The sibling before the node takes over its flag: of A, B and C, removing C leaves B without
    // a next sibling, while removing B leaves A with one. If the line found is on a higher level,
    // the node was the first child and no flag changes.
    if (auto* sibling = dynamic_cast<ListElementTreeViewData*>(before); sibling && sibling->GetLevel() == level)
        sibling->SetHasNextSameLevel(hadNext);
    if (parent && tree->GetElementNr(parent) != 0) {
        // If the next tree line is not deeper than the parent, the node was its last child. The
        // parent loses its mark and its line is built anew to show that.
        ListElementData* after = tree->NextTreeLine(parent);
        if (!after || after->TreeLevel() <= parent->GetLevel()) {
            parent->SetHasChilds(false);
            tree->ReCreateElement(parent);
        }
    }
    return true;
}

void COTreeViewList::RemoveAllData()
{
    COStandardList::RemoveAllData();
    // The header element must not go on pointing to a line that has just been removed.
    if (auto* tree = dynamic_cast<ListElementTreeViewFactory*>(GetFactory()))
        tree->SetHeaderElement(nullptr);
}

ListElementData* COTreeViewList::GetElementFromText(const char* text, bool ignoreCase, ListElementData* parent)
{
    if (!text || !GetFactory())
        return nullptr;
    // Without a parent the first line serves as the root: it is tested itself, and then the lines
    // directly under it.
    if (!parent) {
        parent = GetNthElement(1);
        if (!parent)
            return nullptr;
        if (std::strcmp(parent->GetText(), text) == 0)
            return parent;
    }
    auto* tree = dynamic_cast<ListElementTreeViewFactory*>(GetFactory());
    // The parent has to be in the chain, or the walk below would not meet its end line.
    if (!tree || tree->GetElementNr(parent) == 0)
        return nullptr;
    ListElementData* end = tree->EndOfLinesUnder(parent);
    const int level = parent->TreeLevel();
    for (ListElementData* data = parent->GetNext(); data != end; data = data->GetNext()) {
        // Only direct children count: under a parent on level 1 the lines on level 2 are compared,
        // and those on level 3 are passed over.
        if (data->TreeLevel() != level + 1)
            continue;
        const bool same = ignoreCase ? utilStrICmp(data->GetText(), text) == 0 : std::strcmp(data->GetText(), text) == 0;
        if (same)
            return data;
    }
    return nullptr;
}

bool COTreeViewList::OnKeyBoardMessageToggleTree(char key)
{
    auto* tree = dynamic_cast<ListElementTreeViewFactory*>(GetFactory());
    CommonObjectList* list = GetCOList();
    ListElementData* checked = nullptr;
    const int index = tree ? tree->FirstCheckedAfter(0, &checked) : 0;
    if (!checked || !list)
        return false;
    const bool expanded = tree->IsTreeExpanded(checked);
    // Plus applies only to a collapsed line and minus only to an expanded one. In the other cases
    // the result is false and the character goes to the text search.
    if (!((!expanded && key == '+') || (expanded && key == '-')))
        return false;
    const long listener = list->GetListListener();
    // The tree is not changed here: the listener gets the number of the first selected line, and a
    // nonzero answer means that it took the key.
    return listener && TellOutside(listener, EVT_CO_LIST_TREE_TOGGLE, long(index)) != 0;
}

void COTreeViewList::RedrawList()
{
    COStandardList::RedrawList();
    // The mask width is set after the lines have been arranged; ArrangeList keeps the same order.
    if (CommonObjectList* list = GetCOList())
        list->ChangeMaskWidth();
}

void COTreeViewList::ArrangeList()
{
    // The outer scope also covers the mask change, which runs after the inherited method has
    // closed its own scope.
    CommonObjectList::MeasureOnce scope(GetCOList());
    COStandardList::ArrangeList();
    if (CommonObjectList* list = GetCOList())
        list->ChangeMaskWidth();
}
