/*
 * Loads, holds and frees the data of a scroll list, which Activate later turns into a control.
 * Serialize fills the fields from an archive, while the setters fill them from code; both ways the
 * object owns its strings, colours, pictures and enter sequence, and the destructor frees them.
 * Names are kept as sources and evaluated only when a getter is called with a page, so the same
 * description can give different texts for different pages.
 */
#include "pages/DynaScrollList.h"

#include "core/SimpString.h"
#include "pages/DescriptionFields.h"

#include "mfc/CArchive.h"

#include <cstring>

IMPLEMENT_ARCHIVED(DynaScrollList, CObject, 1)

short DynaScrollList::s_schema = -1;
SchemaVersionRegistry DynaScrollList::s_schemaRegistry(&DynaScrollList::s_schema);

namespace {

// Strings are given up through Release, not delete, and this overload is preferred to the template
// below for them. Setting the pointer already held must not release it, or the field would be left
// dangling.
void Replace(SimpString*& field, SimpString* source)
{
    if (field != source)
        SimpString::Release(field);
    field = source;
}

// Deletes the old part unless it is the one being set. T must be a complete type here for its
// destructor to run.
template <class T> void Replace(T*& field, T* part)
{
    if (field != part)
        delete field;
    field = part;
}

// A presence byte, then three colours when it is set.
DynaScrollList::Colors* ReadColors(CArchive& ar)
{
    // Null means that the record has no colours, and Activate then falls back to its own defaults.
    if (!ReadFlagField(ar))
        return nullptr;
    DWORD inactive = 0, active = 0, focus = 0;
    ar >> inactive >> active >> focus;
    return new DynaScrollList::Colors(inactive, active, focus);
}

// A presence byte, then three picture names when it is set. The record is kept before its
// names are read, so a stream that ends among them leaves nothing behind.
void ReadPics(CArchive& ar, DynaScrollList::ScrollerPics*& field)
{
    if (!ReadFlagField(ar))
        return;
    field = new DynaScrollList::ScrollerPics;
    field->SetInactPic(SimpString::ReadSource(ar));
    field->SetActPic(SimpString::ReadSource(ar));
    field->SetFocusPic(SimpString::ReadSource(ar));
}

} // namespace

DynaScrollList::ScrollerPics::~ScrollerPics()
{
    for (SimpString* s : {m_inactive, m_active, m_focus})
        SimpString::Release(s);
}

void DynaScrollList::ScrollerPics::SetInactPic(SimpString* name) { Replace(m_inactive, name); }
void DynaScrollList::ScrollerPics::SetActPic(SimpString* name) { Replace(m_active, name); }
void DynaScrollList::ScrollerPics::SetFocusPic(SimpString* name) { Replace(m_focus, name); }
CString DynaScrollList::ScrollerPics::GetInactPic(Page* page) const { return SimpString::Char(m_inactive, page, nullptr); }
CString DynaScrollList::ScrollerPics::GetActPic(Page* page) const { return SimpString::Char(m_active, page, nullptr); }
CString DynaScrollList::ScrollerPics::GetFocusPic(Page* page) const { return SimpString::Char(m_focus, page, nullptr); }

DynaScrollList::DynaScrollList(const char* name) : m_ownName(name)
{
    // The name is either pooled or the text of m_ownName, so the destructor does not free it.
    m_name = name ? static_cast<const char*>(m_ownName) : nullptr;
}

DynaScrollList::~DynaScrollList()
{
    for (Colors* c : {m_normal, m_pressed, m_grayed})
        delete c;
    for (ScrollerPics* p : {m_scrollerTop, m_scrollerTile, m_scrollerBottom})
        delete p;
    for (SimpString* s : {m_textName, m_scrollerButtonName, m_nextEntryField, m_prevEntryField})
        SimpString::Release(s);
    for (SimpString* s : m_buttons)
        SimpString::Release(s);
    delete m_enterSeq;
}

// Expects a freshly constructed object, because owned fields are overwritten without freeing what
// they held. Fields added by later schemas stand at the front of the record, newest first, so the
// order of these reads is the format. A schema 5 record starts with the bubble colours and leaves
// m_iconSpacing at 32 and m_treeList false.
void DynaScrollList::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    const short schema = SchemaVersionRegistry::Read(ar, s_schema, 0, 1, 7);
    if (schema >= 7)
        m_treeList = ReadFlagField(ar);
    if (schema >= 6)
        ar >> m_iconSpacing;
    if (schema >= 5) {
        // The record holds ints while the members are long, so the values are read through locals
        // of the stored type.
        int back = 0, frame = 0;
        ar >> back >> frame;
        m_bubbleBackColor = back;
        m_bubbleFrameColor = frame;
    }
    // Top, bottom, left, right, the index order that the margin setters use.
    if (schema >= 3)
        for (int& margin : m_scrollerMargins)
            ar >> margin;
    if (schema >= 2) {
        m_nextEntryField = SimpString::ReadSource(ar);
        m_prevEntryField = SimpString::ReadSource(ar);
        m_multipleSelection = ReadFlagField(ar);
        m_enterSeq = ReadSequenceField(ar);
    }
    m_name = SimpString::LoadPooled(ar);
    // Read as an int first, so that a value outside the enum never reaches the member: anything
    // but Left becomes Right.
    int align = Right;
    ar >> align;
    m_scrollerAlign = align == Left ? Left : Right;
    ar >> m_linespacing;
    m_textName = SimpString::ReadSource(ar);
    m_scrollerButtonName = SimpString::ReadSource(ar);
    if (schema >= 4) {
        ar >> m_width >> m_height >> m_x >> m_y;
    } else {
        // Before schema 4 the same four values were 16 bits wide. Reading them through a SHORT
        // consumes the right number of bytes and keeps the sign, so a stored -5 stays -5.
        for (int* field : {&m_width, &m_height, &m_x, &m_y}) {
            SHORT value = 0;
            ar >> value;
            *field = value;
        }
    }
    for (int& margin : m_margins)
        ar >> margin;
    // The button list has no count; a null source ends it.
    while (SimpString* button = SimpString::ReadSource(ar))
        m_buttons.push_back(button);
    m_normal = ReadColors(ar);
    m_pressed = ReadColors(ar);
    m_grayed = ReadColors(ar);
    // The field itself is passed, so the destructor can free a record whose reading was cut short.
    ReadPics(ar, m_scrollerTop);
    ReadPics(ar, m_scrollerTile);
    ReadPics(ar, m_scrollerBottom);
}

CString DynaScrollList::GetTextName(Page* page) { return SimpString::Char(m_textName, page, nullptr); }
CString DynaScrollList::GetScrollerYButtonName(Page* page) const { return SimpString::Char(m_scrollerButtonName, page, nullptr); }
CString DynaScrollList::GetNextEntryField(Page* page) const { return SimpString::Char(m_nextEntryField, page, nullptr); }
CString DynaScrollList::GetPrevEntryField(Page* page) const { return SimpString::Char(m_prevEntryField, page, nullptr); }

std::vector<CString> DynaScrollList::GetButtonNames(Page* page) const
{
    std::vector<CString> names;
    for (SimpString* s : m_buttons)
        names.push_back(SimpString::Char(s, page, nullptr));
    return names;
}

bool DynaScrollList::IsNamed(const char* name)
{
    // The comparison is case-sensitive, and a list without a name matches nothing, not even a null
    // name.
    return m_name && name && std::strcmp(m_name, name) == 0;
}

// Each of these setters takes ownership of its argument, so one part must not be given to two
// fields or lists. Null clears the field.
void DynaScrollList::SetNormalColors(Colors* colors) { Replace(m_normal, colors); }
void DynaScrollList::SetPressedColors(Colors* colors) { Replace(m_pressed, colors); }
void DynaScrollList::SetGrayedColors(Colors* colors) { Replace(m_grayed, colors); }
void DynaScrollList::SetTextName(SimpString* name) { Replace(m_textName, name); }
void DynaScrollList::SetEnterSeq(DynaSeq* sequence) { Replace(m_enterSeq, sequence); }
void DynaScrollList::SetScrollerYButtonName(SimpString* name) { Replace(m_scrollerButtonName, name); }
void DynaScrollList::SetScrollerYTopPics(ScrollerPics* pictures) { Replace(m_scrollerTop, pictures); }
void DynaScrollList::SetScrollerYTilePics(ScrollerPics* pictures) { Replace(m_scrollerTile, pictures); }
void DynaScrollList::SetScrollerYBottomPics(ScrollerPics* pictures) { Replace(m_scrollerBottom, pictures); }
void DynaScrollList::SetNextEntryField(SimpString* name) { Replace(m_nextEntryField, name); }
void DynaScrollList::SetPrevEntryField(SimpString* name) { Replace(m_prevEntryField, name); }

void DynaScrollList::SetSize(int width, int height)
{
    m_width = width;
    m_height = height;
}

void DynaScrollList::SetPos(int x, int y)
{
    m_x = x;
    m_y = y;
}

void DynaScrollList::AddButton(SimpString* name)
{
    // Null is dropped, since it marks the end of the list in an archive. Repeated names are kept,
    // and the list releases each entry when it is destroyed.
    if (name)
        m_buttons.push_back(name);
}
