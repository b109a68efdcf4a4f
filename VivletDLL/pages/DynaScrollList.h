// The description of a scroll list of a page: its place and size, the page text description
// whose font and depth it takes, line spacing, colours, margins, an optional vertical scroller of
// named pictures, scroll buttons from the page's button descriptions, selection and tree mode,
// and its neighbours in the keyboard field chain. The page activates it like an edit field, into
// a standard or tree list whose field face it keeps in its edit list.
#pragma once

#include "core/ArchivedClass.h"
#include "core/DObject.h"
#include "core/SchemaVersionRegistry.h"
#include "pages/DynaEditField.h"
#include "pages/DynaElement.h"

#include "mfc/CString.h"

#include <vector>

class DynaSeq;
class Page;
class SimpString;
class TextEdit;

class DynaScrollList : public CObject, public DObject, public DynaElement, public DynaEditField {
    DECLARE_ARCHIVED(DynaScrollList)
public:
    enum Align : int { Left = 0, Right = 1 };

    // Three colours, 0xTTRRGGBB each (transparency in the top byte).
    class Colors {
    public:
        Colors(unsigned long inactive = 0, unsigned long active = 0, unsigned long focus = 0)
            : m_inactive(inactive), m_active(active), m_focus(focus) {}
        void SetInactColor(unsigned long colour) { m_inactive = colour; }
        void SetActColor(unsigned long colour) { m_active = colour; }
        void SetFocusColor(unsigned long colour) { m_focus = colour; }
        unsigned long GetInactColor() const { return m_inactive; }
        unsigned long GetActColor() const { return m_active; }
        unsigned long GetFocusColor() const { return m_focus; }

    private:
        unsigned long m_inactive, m_active, m_focus;
    };

    // Three picture names; each setter takes the source and frees the one it replaces.
    class ScrollerPics {
    public:
        ScrollerPics() = default;
        ~ScrollerPics();
        ScrollerPics(const ScrollerPics&) = delete;
        ScrollerPics& operator=(const ScrollerPics&) = delete;
        void SetInactPic(SimpString* name);
        void SetActPic(SimpString* name);
        void SetFocusPic(SimpString* name);
        // Evaluated for the page; empty for none.
        CString GetInactPic(Page* page) const;
        CString GetActPic(Page* page) const;
        CString GetFocusPic(Page* page) const;

    private:
        SimpString* m_inactive = nullptr;
        SimpString* m_active = nullptr;
        SimpString* m_focus = nullptr;
    };

    DynaScrollList() = default;
    // Keeps a copy of the name.
    explicit DynaScrollList(const char* name);
    ~DynaScrollList() override;

    void Serialize(CArchive& ar) override;
    const char* GetElementName() override { return m_name; }

    bool IsFormatted() override { return true; }
    DynaSeq* GetEnterSeq() override { return m_enterSeq; }
    CString GetTextName(Page* page) override;
    // The list on the page; its field face.
    TextEdit* Activate(Page* page) override;
    bool IsNamed(const char* name) override;

    // Setters of owned parts free the part they replace.
    void SetNormalColors(Colors* colors);
    void SetPressedColors(Colors* colors);
    void SetGrayedColors(Colors* colors);
    void SetLinespacing(int spacing) { m_linespacing = spacing; }
    void SetTextName(SimpString* name);
    void SetSize(int width, int height);
    void SetPos(int x, int y);
    void SetEnterSeq(DynaSeq* sequence);
    void SetMultipleSelection(bool multiple) { m_multipleSelection = multiple; }
    void SetTreeList(bool tree) { m_treeList = tree; }
    void SetTopMargin(int margin) { m_margins[0] = margin; }
    void SetBottomMargin(int margin) { m_margins[1] = margin; }
    void SetLeftMargin(int margin) { m_margins[2] = margin; }
    void SetRightMargin(int margin) { m_margins[3] = margin; }
    void SetScrollerYTopMargin(int margin) { m_scrollerMargins[0] = margin; }
    void SetScrollerYBottomMargin(int margin) { m_scrollerMargins[1] = margin; }
    void SetScrollerYLeftMargin(int margin) { m_scrollerMargins[2] = margin; }
    void SetScrollerYRightMargin(int margin) { m_scrollerMargins[3] = margin; }
    void SetScrollerYAlign(Align align) { m_scrollerAlign = align; }
    void SetScrollerYButtonName(SimpString* name);
    void SetScrollerYTopPics(ScrollerPics* pictures);
    void SetScrollerYTilePics(ScrollerPics* pictures);
    void SetScrollerYBottomPics(ScrollerPics* pictures);
    void SetNextEntryField(SimpString* name);
    void SetPrevEntryField(SimpString* name);
    void SetBubblebackColor(long colour) { m_bubbleBackColor = colour; }
    void SetBubbleframeColor(long colour) { m_bubbleFrameColor = colour; }
    void SetIconSpacing(int spacing) { m_iconSpacing = spacing; }
    void AddButton(SimpString* name);

    const char* GetName() const { return m_name; }
    const Colors* GetNormalColors() const { return m_normal; }
    const Colors* GetPressedColors() const { return m_pressed; }
    const Colors* GetGrayedColors() const { return m_grayed; }
    long GetBubblebackColor() const { return m_bubbleBackColor; }
    long GetBubbleframeColor() const { return m_bubbleFrameColor; }
    int GetLinespacing() const { return m_linespacing; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    bool GetMultipleSelection() const { return m_multipleSelection; }
    bool GetTreeList() const { return m_treeList; }
    int GetIconSpacing() const { return m_iconSpacing; }
    // Top, bottom, left, right.
    const int* GetMargins() const { return m_margins; }
    const int* GetScrollerYMargins() const { return m_scrollerMargins; }
    Align GetScrollerYAlign() const { return m_scrollerAlign; }
    const ScrollerPics* GetScrollerYTopPics() const { return m_scrollerTop; }
    const ScrollerPics* GetScrollerYTilePics() const { return m_scrollerTile; }
    const ScrollerPics* GetScrollerYBottomPics() const { return m_scrollerBottom; }
    // Evaluated for the page; empty for none.
    CString GetScrollerYButtonName(Page* page) const;
    CString GetNextEntryField(Page* page) const;
    CString GetPrevEntryField(Page* page) const;
    // The scroll-button names in archive order, evaluated for the page.
    std::vector<CString> GetButtonNames(Page* page) const;

    static short s_schema;

private:
    CString m_ownName;
    const char* m_name = nullptr; // pooled, or m_ownName's text
    Colors* m_normal = nullptr;
    Colors* m_pressed = nullptr;
    Colors* m_grayed = nullptr;
    long m_bubbleBackColor = -1;
    long m_bubbleFrameColor = -1;
    int m_linespacing = 0;
    SimpString* m_textName = nullptr;
    int m_width = 0, m_height = 0, m_x = 0, m_y = 0;
    bool m_multipleSelection = false;
    DynaSeq* m_enterSeq = nullptr;
    int m_margins[4] = {};
    int m_scrollerMargins[4] = {};
    Align m_scrollerAlign = Right;
    SimpString* m_scrollerButtonName = nullptr;
    ScrollerPics* m_scrollerTop = nullptr;
    ScrollerPics* m_scrollerTile = nullptr;
    ScrollerPics* m_scrollerBottom = nullptr;
    SimpString* m_nextEntryField = nullptr;
    SimpString* m_prevEntryField = nullptr;
    int m_iconSpacing = 32;
    bool m_treeList = false;
    std::vector<SimpString*> m_buttons;

    static SchemaVersionRegistry s_schemaRegistry;
};
