// The picture that shows a formatted text. It breaks the paragraphs into lines, places every
// character at a quarter-pixel x, sizes itself to the laid-out text and, as the document's
// displayer, re-lays out only the paragraphs a change concerns and records the areas to redraw.
//
// Layout x is 0 at the layout origin (the paragraph box's left edge before indents) and lies at
// the picture's hotspot; positions and line widths are quarter pixels, everything vertical is
// pixels. The picture is bottom-up: a paragraph whose top lies `top` rows below the top edge and
// that is `height` rows tall covers rows H - top - height to H - top - 1 (its band, across from
// min(minLeft, 0) to max(maxRight, design width)). UI thread only.
#pragma once

#include "core/Lifeline.h"

#include "imaging/Picture.h"
#include "imaging/RGBA.h"
#include "text/FormattedText.h"
#include "text/FormattedTextDisplayer.h"

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <vector>

class ActiveObject;
class BitmapPicture;
class ComFilterPicture;
class CRect2;
class FormattedTextApplication;
class LiveFont;
struct LayoutScratch;

struct tagPOINT32 {
    int32_t x = 0;
    int32_t y = 0;
};

class FormattedTextPicture : public Picture, public FormattedTextDisplayer {
public:
    using Align = int32_t; // vertical anchor: 0 top row, 1 baseline of the first line, 2 bottom row

    struct LineLayout {
        int32_t width = 0;  // quarter pixels, without trailing spaces
        int32_t ascent = 0;
        int32_t descent = 0;
        int32_t top = 0;    // rows below the paragraph's top
        int32_t trailingSpaces = 0;
        int32_t first = 0;
        int32_t last = -1;
        int32_t unscaledWidth = 0;
        // Pen x of each character, then the pen after the last one (quarter pixels).
        std::vector<int32_t> positions;
    };

    struct ParagraphLayout {
        int32_t height = 0;
        // Inside an update bracket the tops of the paragraphs below the first one that moved
        // wait for its end (the picture's first moved paragraph).
        int32_t top = 0;
        // Held in one block the size of the line count: a paragraph of one line costs one line's
        // record, not a queue's first block.
        std::vector<LineLayout> lines;
        int32_t minLeft = 0;
        int32_t maxRight = 0;
    };

    class MarkerChangeListener {
    public:
        virtual void OnMarkerChanged() = 0;
        virtual void OnParagraphFormatChanged() = 0;
        virtual void OnTextChanged() = 0;
        virtual void OnBeginUpdate() = 0;
        virtual void OnEndUpdate() = 0;
        // Outside an update bracket at once, inside it at the last EndUpdate.
        virtual void OnSizeChanged() = 0;

    protected:
        ~MarkerChangeListener() = default;
    };

    // An empty text of its own for the application.
    explicit FormattedTextPicture(FormattedTextApplication* application);
    // Shows a text it does not own.
    FormattedTextPicture(FormattedText* text, int width, int height, Align align, bool allowSpecialBreaks,
        int maximumLines);
    FormattedTextPicture(const FormattedTextPicture&) = delete;
    FormattedTextPicture& operator=(const FormattedTextPicture&) = delete;
    ~FormattedTextPicture() override;

    // Picture.
    eChanged Changed(int& lastVersion, unsigned int& msToNextChange) override;
    bool IsPolled() const override { return true; }
    void SetChanged() override;
    void SetRects(UpdateRectList* list, UpdateRectList* ownRects, CRect2* placed, CPoint32 position, short z,
        CRect2* clip, eChanged change) override;
    void Clear() override { }
    void SetOrigSize(int width, int height) override;
    int IsPointWithinPixels(int x, int y, long mirror, CRect2* clip) override;

    // Own operations, in the order hosts know them.
    virtual KwString GetText();
    virtual double GetScaleCorrection() { return m_scaleCorrection; }
    virtual void SetShowSpecial(bool show) { m_showSpecial = show; }
    virtual void SetGlobalLink(bool global);
    virtual void SetHollowMarker(bool hollow);
    virtual FormattedText::Position GetPositionFromOffset(int x, int y, bool stopAtLineEnd);
    virtual tagPOINT32 GetOffsetFromPosition(FormattedText::Position position);
    virtual void SetActive();
    virtual void SetInactive();
    virtual bool IsActive() { return m_active; }
    virtual void SetChanged(const CRectWithZOrder& area);

    // The document's displayer.
    void BeginUpdate() override;
    void EndUpdate() override;
    void MarkerChanged(FormattedText::Marker old, bool notify) override;
    void NumOfMarkersChanging(int count) override;
    void FontDeleted(short) override { }
    void FontInserted(short index) override;
    void FontModified(short index) override;
    void ParagraphDeleted(int index) override;
    void ParagraphInserted(int index) override;
    // A run goes in or out of the layouts in one step, with one notice to the listeners.
    bool ParagraphsInserted(int first, int count) override;
    bool ParagraphsDeleted(int first, int count) override;
    void ParagraphModified(ParagraphModifiedKind kind, int paragraph, int position, int count) override;
    void ParagraphRedraw(int paragraph) override;
    void LinkAttributesChanged() override { SetChanged(); }

    // Replaces the text by one read from RTF; a factor above 0 other than 1 keeps a copy at
    // factor 1 whose widths decide the line breaks.
    void SetText(const char* rtf, bool finish, const char* fontName, int size, double sizeFactor);
    // Replaces the text by a plain text in one font and paragraph format.
    void SetText(const char* text, FormattedText::Font font, FormattedText::Absatz* format);
    FormattedText* GetFormattedText() { return m_text; }

    void AllowSpecialCharsAsWordBreaks(bool allow);
    void SetSpecialCharsAsWordBreaks(const char* characters);
    void SetMinimumHeight(int height);
    void SetMaximumLines(int lines) { m_maximumLines = lines; }
    void SetAlign(Align align) { m_align = align; }
    void SetNoWrap(bool noWrap) { m_noWrap = noWrap; }
    // Gives the text the empty final paragraph an editor types into, without a relayout; GetText
    // of a plain text leaves out the end mark added here.
    void EnsureLastCR();
    void SetDisplaysCursors(bool displays);
    bool GetDisplaysCursors() const { return m_displaysCursors; }
    void SetComFilterPicture(ComFilterPicture* filter) { m_filterPicture = filter; }
    void SetActiveObject(ActiveObject* object);
    ActiveObject* GetActiveObject() { return m_activeObject; }

    // Hit tests and caret moves.
    int GetLineIndex(FormattedText::Position position);
    int GetParagraphHeight(int paragraph);
    FormattedText::Marker GetLineMarker(FormattedText::Position position);
    void SetXPosOfMarker(FormattedText::Marker& marker);
    FormattedText::Position CursorUp(FormattedText::Marker marker);
    FormattedText::Position CursorDown(FormattedText::Marker marker);

    void SetMarkerChangeCallback(MarkerChangeListener* listener) { m_listeners.Add(listener); }
    void ClearMarkerChangeCallback(MarkerChangeListener* listener) { m_listeners.Remove(listener); }

    // For readers of the layout (the HTML writer, tests).
    int GetNumOfParagraphLayouts() const { return static_cast<int>(m_paragraphs.size()); }
    const ParagraphLayout* GetParagraphLayout(int i) const
    {
        return i >= 0 && i < GetNumOfParagraphLayouts() ? m_paragraphs[static_cast<size_t>(i)] : nullptr;
    }
    int GetHeightPad() const { return m_heightPad; }
    const UpdateRectList& GetDirtyRects() const { return m_dirtyRects; }

protected:
    void Blit_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows,
        void* param) override;
    void BlitInv_(BitmapPicture*, int, int, int, int, int, int, void*) override { }

private:
    void Init();
    void Relayout();
    void FreeLayout();
    void LoadFonts();
    LiveFont* FontOfEntry(FormattedText* text, int index);
    // The fonts of the entries: got when first drawn, and got again once the cache may have let
    // them go.
    LiveFont* KeptFont(std::deque<LiveFont*>& fonts, FormattedText* text, int index);
    // Lays a paragraph out in the scratch of the picture, so that laying out many paragraphs
    // allocates only what their layouts keep.
    ParagraphLayout* LayoutParagraph(int paragraph, int linesAllowed);
    // Replaces a paragraph's layout by a new one, shifting the paragraphs below; false when it
    // is not laid out.
    bool LayOutAgain(int paragraph);
    // The horizontal extent over every laid-out paragraph (left edge and width).
    void Extent(int& left, int& width);
    // Keeps the running height and edge counts of the laid-out paragraphs (sign 1 adds a
    // layout, -1 takes it away), so that a change costs nothing per other paragraph.
    void Count(const ParagraphLayout* layout, int sign);
    // The paragraphs from index on move, starting at row y from the top; their tops and one
    // area for all of them wait for the end of the update bracket (at once outside one).
    void Moved(int index, int y);
    // Gives the moved paragraphs their tops and records the area they cover, old places and
    // new: from the first moved row to the bottom, across the whole extent.
    void SettleMoves();
    bool FilterMakesOpaque(ColorRGBA color);
    void UpdateHotspot(int left);
    // New geometry after a change: the extent and the height of the laid-out paragraphs, the
    // height padded to the minimum; at least one pixel each way; the hotspot set again; the
    // design height following; what the old box showed beyond the new one recorded; a changed
    // height told.
    // False when a listener deleted the picture or gave it another text meanwhile.
    bool Reshape();
    void ReplaceText(FormattedText* text, FormattedText* unscaled);
    // The effective font of a character: its table entry, or for an inheriting entry the
    // resolved font (kept in scratch).
    const FormattedText::Font* FontAt(int paragraph, int index, FormattedText::Font& scratch);
    LiveFont* LiveFontAt(int paragraph, int index);
    LiveFont* UnscaledFontAt(int paragraph, int index, LiveFont* displayed);
    bool IsBreakChar(unsigned char c, bool afterBreak) const;

    void InvalidateBand(int paragraph);
    // One area over paragraphs first to last (those that wait for their tops are covered by the
    // moved paragraphs' area).
    void InvalidateParagraphs(int first, int last);
    void InvalidateRows(int left, int bottom, int right, int top);
    void InvalidateMarker(const FormattedText::Marker& marker, int lastParagraph);
    CRectWithZOrder CaretRect(FormattedText::Position position);
    const LineLayout* LineOf(FormattedText::Position position, int* lineIndex = nullptr);
    // Tells every listener; false when one deleted the picture or gave it another text
    // meanwhile: the caller stops at once.
    bool Tell(void (MarkerChangeListener::*what)());
    void Blink(unsigned int& wait);
    ColorRGBA Filtered(ColorRGBA color);
    int HalfGlyphWidth(int paragraph, int index, int position);
    int TargetInLine(int paragraph, const LineLayout& line, int xPos);

    // A listener may delete the picture (and with it the text it owns) from any notice.
    Lifeline m_lifeline;
    FormattedText* m_text = nullptr;
    bool m_ownsText = false;
    FormattedText* m_unscaledText = nullptr;
    std::vector<ParagraphLayout*> m_paragraphs;
    struct FreeScratch {
        void operator()(LayoutScratch* scratch) const;
    };
    std::unique_ptr<LayoutScratch, FreeScratch> m_scratch;
    // Running values over m_paragraphs: the summed height and how many layouts have each left
    // and right edge.
    int64_t m_layoutHeight = 0;
    std::map<int32_t, int32_t> m_leftEdges;
    std::map<int32_t, int32_t> m_rightEdges;
    // The first paragraph whose top waits for the bracket's end (the count when none does), and
    // the row from the top where the moved paragraphs start.
    size_t m_movedFrom = 0;
    int32_t m_movedTop = INT32_MAX;
    std::deque<LiveFont*> m_fonts;
    std::deque<LiveFont*> m_unscaledFonts;
    unsigned m_fontsEpoch = 0; // the cache's epoch when the fonts kept were got
    Align m_align = 2;
    ObserverList<MarkerChangeListener> m_listeners;
    int32_t m_dirtyBaseVersion = -1;
    UpdateRectList m_dirtyRects { 10 };
    bool m_showSpecial = false;
    bool m_dirtyReported = false;
    double m_sizeFactor = 1.0;
    double m_scaleCorrection = 1.0;
    int32_t m_widestLine = 0;
    bool m_active = false;
    bool m_caretVisible = false;
    uint32_t m_blinkStart = 0;
    ActiveObject* m_activeObject = nullptr;
    bool m_globalLink = false;
    bool m_hollowMarker = false;
    bool m_noWrap = false;
    bool m_displaysCursors = false;
    int32_t m_updateDepth = 0;
    bool m_sizeChangePending = false;
    int32_t m_minimumHeight = -1;
    int32_t m_heightPad = 0;
    int32_t m_maximumLines = 0;
    bool m_allowSpecialBreaks = false;
    char m_wordBreakChars[256] = {};
    ComFilterPicture* m_filterPicture = nullptr;

    // The last filter transform, reused while the colour repeats.
    ColorRGBA m_filterIn = 0;
    ColorRGBA m_filterOut = 0;
    bool m_filterCached = false;
    // GetText leaves out the end mark that EnsureLastCR added for an editor.
    bool m_addedLastCR = false;
};
