// The factory of the standard lists: lines of an icon, a text shortened to the line with an
// ellipsis, a hit mask and a background in the normal or selected colour; single or multiple
// selection with Shift and Ctrl; and, under the mouse, an overlay on the top-level page that
// shows the full text of a shortened line. Colours are 0xTTRRGGBB, transparency in the top byte.
#pragma once

#include "commonobject/ListElementData.h"
#include "commonobject/ListElementStandardData.h"

class DynaText;
class Font;

class ListElementStandardFactory : public ListElementFactory {
public:
    // A colour of -1 takes over another: hover from normal, hover-selected from selected,
    // shortened-hover from hover, overlay frame from hover-selected.
    ListElementStandardFactory(CommonObjectEventManager* manager, const char* fontName, long normal, long selected,
                               long hover, long hoverSelected, bool multipleSelection, long shortenedHover,
                               long overlayFrame, bool shortenAsPath);
    ~ListElementStandardFactory() override;

    bool RemoveElement(ListElementData* data) override;
    int RemoveRun(ListElementData* first, int count) override;
    ICommonObjectCollection* CreateElement(ListElementData* data, int x, int y, int width, int height,
                                           ICommonObjectCollection* collection, CommonObjectMask* mask) override;
    void RemoveAllElements() override;
    void Hilite(long maskID, bool on) override;
    int OnElementSelected(long objectID, ListElementData** out) override;
    virtual int OnElementSelected(ListElementStandardData* data);
    // The double click's toggle; a line it checks in a single selection is the only one checked.
    int OnElementDoubleSelected(long objectID) override;

    void SelectAll();
    void DeselectAll();
    void Toggle(ListElementStandardData* data);
    void Select(ListElementStandardData* data, bool select);
    void Deselect(ListElementStandardData* data) { Select(data, false); }
    ListElementStandardData* GetLastSelectedElement() const { return m_lastSelected; }
    void ShortenAsPath(bool asPath) { m_shortenAsPath = asPath; }
    bool IsMultipleSelection() const { return m_multiple; }

    enum Colour { Normal, Selected, Hover, HoverSelected, ShortenedHover, OverlayFrame };
    long GetColour(Colour which) const { return m_colours[which]; }

    // Deletes the mouse-over overlay wherever it stands; nothing of a page that went.
    static void RemoveOverlay();
    // The overlay's text, background and frame widgets (0 when none).
    static long OverlayID(int part);

protected:
    // The page's text description named by the factory's font name, and its font.
    DynaText* TextDescription();
    Font* LineFont();
    // The level offset of a tree line; 0 here.
    virtual int LevelOffsetOf(ListElementData*) { return 0; }
    virtual void AddTreeItems(ICommonObjectCollection*, ListElementData*, int, int, int, int) {}
    // True when the line's text reaches past the list's right edge (tree lines).
    virtual bool TextSticksOut(ListElementData*) { return false; }

private:
    void ShowOverlay(ListElementStandardData* data, CommonObjectMask* mask, long background, long frame);

    long m_colours[6];
    bool m_multiple;
    bool m_shortenAsPath;
    ListElementStandardData* m_lastSelected = nullptr;
};
