/*
 * Lays a formatted text out as a stack of paragraph layouts and derives the picture's box and hot
 * spot from them. An edit notification builds new layouts for the touched paragraphs, books their
 * sizes through Count, lets Reshape fit the box, and then tells the listeners. Tops count
 * downwards from the first row, while redraw areas count rows from the bottom, so conversions go
 * through m_height, which must be current. Paragraphs from m_movedFrom on have stale tops until
 * SettleMoves runs, at once or at EndUpdate. A listener may replace the text or end the picture,
 * so after a false from Tell or Reshape no member may be used.
 */
#include "text/FormattedTextPicture.h"

#include "TraceLogStd.h"
#include "commonobject/ComFilterPicture.h"
#include "runtime/ActiveObject.h"
#include "runtime/AnimTime.h"
#include "text/LiveFont.h"

#include <algorithm>
#include <cstring>

namespace {

// Called when the bound object dies. The comparison leaves a binding to another object untouched.
void ClearBinding(void* user, ActiveObject* dying, bool, void*)
{
    auto* picture = static_cast<FormattedTextPicture*>(user);
    if (picture->GetActiveObject() == dying)
        picture->SetActiveObject(nullptr);
}

} // namespace

FormattedTextPicture::FormattedTextPicture(FormattedTextApplication* application)
{
    Init();
    m_text = new FormattedText(application);
    m_ownsText = true;
    m_text->AddDisplayer(this);
    Relayout();
    SetChanged();
}

// Shows a text without claiming it: m_ownsText is not set here, so this constructor does not hand
// over deletion of the text. A null text gives a picture with no paragraphs.
FormattedTextPicture::FormattedTextPicture(FormattedText* text, int width, int height, Align align,
    bool allowSpecialBreaks, int maximumLines)
{
    Init();
    // The base call only stores the size. The class's own SetOrigSize would lay out before the
    // text and the settings below are in place.
    Picture::SetOrigSize(width, height);
    m_align = align;
    m_allowSpecialBreaks = allowSpecialBreaks;
    m_maximumLines = maximumLines;
    m_text = text;
    if (m_text)
        m_text->AddDisplayer(this);
    Relayout();
    SetChanged();
}

void FormattedTextPicture::Init()
{
    Picture::SetOrigSize(100, 100);
    m_width = m_height = 100;
}

FormattedTextPicture::~FormattedTextPicture()
{
    FreeLayout();
    CRectWithZOrder::KillAll(&m_dirtyRects);
    // Must come before the text is deleted or left to its owner, which would otherwise keep a
    // displayer that is gone.
    if (m_text)
        m_text->RemoveDisplayer(this);
    // Withdraws the kill callback, which carries a pointer to this picture.
    SetActiveObject(nullptr);
    if (m_ownsText)
        delete m_text;
    delete m_unscaledText;
}

// The old object's callback is withdrawn before the new one is set, so only the currently bound
// object holds a pointer to this picture. Null just unbinds.
void FormattedTextPicture::SetActiveObject(ActiveObject* object)
{
    if (m_activeObject)
        m_activeObject->ClearKillCallback(ClearBinding, this);
    m_activeObject = object;
    if (m_activeObject)
        m_activeObject->SetKillCallback(ClearBinding, this);
}

// Takes ownership of both texts. `text` must not be null, `unscaled` may be. An old text that is
// not owned is only detached. Listeners are not told from here; a Tell in progress notices the
// swap by comparing m_text.
void FormattedTextPicture::ReplaceText(FormattedText* text, FormattedText* unscaled)
{
    if (m_text) {
        m_text->RemoveDisplayer(this);
        if (m_ownsText)
            delete m_text;
    }
    delete m_unscaledText;
    m_unscaledText = unscaled;
    m_text = text;
    m_ownsText = true;
    // A bracket the old text opened is never closed now.
    m_updateDepth = 0;
    // A size change still owed belonged to the old text's bracket; Relayout below measures the box
    // anew.
    m_sizeChangePending = false;
    m_scaleCorrection = 1.0;
    m_widestLine = 0;
    m_text->AddDisplayer(this);
    // Cleared before EnsureLastCR, which only ever adds to the flag.
    m_addedLastCR = false;
    // An editor needs the empty last paragraph it types into.
    if (m_displaysCursors)
        EnsureLastCR();
    Relayout();
    SetChanged();
}

void FormattedTextPicture::EnsureLastCR()
{
    if (!m_text)
        return;
    FormattedText::Absatz* last = m_text->GetPar(m_text->GetNumOfPars() - 1);
    // Decided before the call below, after which the last paragraph can no longer show whether it
    // was empty by itself. A text "ab" in one paragraph sets the flag; two paragraphs with an
    // empty last one do not. An earlier true is kept, since a repeated call finds the paragraph
    // added the first time.
    m_addedLastCR = m_addedLastCR || (last && last->GetNumOfChars() > 0) || m_text->GetNumOfPars() == 1;
    m_text->EnsureLastCR(true);
}

void FormattedTextPicture::SetText(const char* rtf, bool finish, const char* fontName, int size, double sizeFactor)
{
    // Read before ReplaceText, which may delete the old text.
    FormattedTextApplication* application = m_text ? m_text->GetApplication() : nullptr;
    auto* text = new FormattedText(application, rtf, finish, nullptr, false, fontName, size, sizeFactor);
    FormattedText* unscaled = nullptr;
    m_sizeFactor = 1.0;
    // A factor of 1.5 yields two texts, the scaled one for the layout and one at 1.0 kept beside
    // it. With 1.0, zero or a negative factor there is no second text and m_sizeFactor stays 1.0.
    if (sizeFactor > 0 && sizeFactor != 1.0) {
        unscaled = new FormattedText(application, rtf, finish, nullptr, false, fontName, size, 1.0);
        m_sizeFactor = sizeFactor;
    }
    ReplaceText(text, unscaled);
}

void FormattedTextPicture::SetText(const char* text, FormattedText::Font font, FormattedText::Absatz* format)
{
    FormattedTextApplication* application = m_text ? m_text->GetApplication() : nullptr;
    m_sizeFactor = 1.0;
    ReplaceText(new FormattedText(application, text, font, format), nullptr);
}

// Extraction works on the marked range, so everything is marked for the moment and marker 0 is put
// back afterwards. Marker notifications are inhibited around this, so that listeners do not see
// the selection jump.
KwString FormattedTextPicture::GetText()
{
    if (!m_text)
        return KwString();
    FormattedText::Marker saved = m_text->GetMarker(0);
    m_text->InhibitNotifyMarkerChanged();
    m_text->MarkAll();
    const bool rtf = m_text->IsRTF();
    KwString out = rtf ? m_text->ExtractRTFText() : m_text->ExtractPlainText();
    m_text->SetMarker(saved, 0);
    m_text->ResetInhibitNotifyMarkerChanged();
    // Takes back the line end that came with the added paragraph: "ab\n" is returned as "ab". Once
    // something has been typed into that paragraph it counts as text and the line end stays. RTF
    // is returned as extracted.
    if (!rtf && m_addedLastCR) {
        FormattedText::Absatz* last = m_text->GetPar(m_text->GetNumOfPars() - 1);
        const int length = out.GetLength();
        if (last && last->GetNumOfChars() == 0 && length > 0 && out[length - 1] == '\n')
            out = out.Left(length - 1);
    }
    return out;
}

void FormattedTextPicture::SetOrigSize(int width, int height)
{
    // The given height does not last, because Relayout replaces it by the height of the text or
    // the minimum height. Asking for 200 by 50 with text 80 rows high ends at 200 by 80, so the
    // comparison is made with the final size.
    const int oldWidth = m_origWidth, oldHeight = m_origHeight;
    Picture::SetOrigSize(width, height);
    Relayout();
    if (m_origWidth != oldWidth || m_origHeight != oldHeight)
        SetChanged();
}

void FormattedTextPicture::AllowSpecialCharsAsWordBreaks(bool allow)
{
    if (allow == m_allowSpecialBreaks)
        return;
    m_allowSpecialBreaks = allow;
    Relayout();
    SetChanged();
}

void FormattedTextPicture::SetSpecialCharsAsWordBreaks(const char* characters)
{
    const char* given = characters ? characters : "";
    // Compares only as many characters as the field can hold, so a longer string that differs
    // beyond that point counts as unchanged. Null is taken as an empty string.
    if (std::strncmp(given, m_wordBreakChars, sizeof m_wordBreakChars - 1) == 0)
        return;
    std::strncpy(m_wordBreakChars, given, sizeof m_wordBreakChars - 1);
    // strncpy writes no terminator when the source fills the whole length.
    m_wordBreakChars[sizeof m_wordBreakChars - 1] = 0;
    Relayout();
    SetChanged();
}

// The empty last paragraph is not added here: ReplaceText adds it for later texts, and for the
// present one EnsureLastCR has to be called.
void FormattedTextPicture::SetDisplaysCursors(bool displays)
{
    m_displaysCursors = displays;
    if (displays)
        Relayout();
}

void FormattedTextPicture::SetGlobalLink(bool global)
{
    if (global == m_globalLink)
        return;
    m_globalLink = global;
    SetChanged();
}

void FormattedTextPicture::SetMinimumHeight(int height)
{
    m_minimumHeight = height;
    // The paragraphs do not depend on the minimum height, so fitting the box is enough and no
    // layout is rebuilt.
    Reshape();
}

// Fits box, hot spot and recorded areas to the present sums without touching the paragraph
// layouts. Returns false when a listener replaced the text or ended the picture; the caller must
// then leave without using a member.
bool FormattedTextPicture::Reshape()
{
    int left, width;
    Extent(left, width);
    const int height = static_cast<int>(std::min<int64_t>(m_layoutHeight, INT32_MAX));
    const int oldHotX = m_hotX, oldHotY = m_hotY, oldWidth = m_width, oldHeight = m_height;
    m_width = std::max(width, 1);
    m_height = std::max(height, 1);
    m_heightPad = 0;
    if (m_height < m_minimumHeight) {
        // Text 30 rows high under a minimum of 50 gives a pad of 20 and a height of 50.
        m_heightPad = m_minimumHeight - m_height;
        m_height = m_minimumHeight;
    }
    // Needs the final m_height, from which the vertical hot spot is computed.
    UpdateHotspot(left);
    if (m_height != oldHeight) {
        Picture::SetOrigSize(m_origWidth, m_height);
        // Recorded areas follow the rows they cover, which count from the bottom.
        const int shift = m_height - oldHeight;
        for (POSITION pos = m_dirtyRects.GetHeadPosition(); pos;) {
            CRectWithZOrder* r = m_dirtyRects.GetNext(pos);
            // When the height grows from 100 to 120, an area starting at row 10 now starts at row
            // 30 and still covers the same text.
            r->bottom += shift;
            r->top += shift;
        }
    }
    // The old box in the new rows. When the text moved on the screen everything is redrawn,
    // else only what the old box held beyond the new one.
    const int dy = m_hotY - oldHotY;
    CRectWithZOrder old(-oldHotX, dy, -oldHotX + oldWidth - 1, dy + oldHeight - 1, 0);
    CRectWithZOrder now(-m_hotX, 0, -m_hotX + m_width - 1, m_height - 1, 0);
    // Compares the distance from the hot spot to the upper edge. In the top row it stays 1 (100 -
    // 99 and 120 - 119), so the text has not moved. With the hot spot in row 0 it changes from 100
    // to 120, and everything is redrawn.
    if (m_height - m_hotY != oldHeight - oldHotY) {
        InvalidateRows(std::min(old.left, now.left), std::min(old.bottom, now.bottom), std::max(old.right, now.right),
            std::max(old.top, now.top));
    } else {
        CRectWithZOrder pieces[4];
        // Shrinking from 120 to 100 under a fixed top leaves the old box in rows -20 to 99, so
        // rows -20 to -1 are the piece to clear. Growth leaves no piece.
        const int n = old.PiecesOutside(now, pieces);
        for (int i = 0; i < n; ++i)
            InvalidateRows(pieces[i].left, pieces[i].bottom, pieces[i].right, pieces[i].top);
    }
    // Listeners hear of height changes only; a change of width alone ends here.
    if (m_height == oldHeight)
        return true;
    if (m_updateDepth > 0) {
        m_sizeChangePending = true;
        return true;
    }
    return Tell(&MarkerChangeListener::OnSizeChanged);
}

bool FormattedTextPicture::Tell(void (MarkerChangeListener::*what)())
{
    // Both the watch and the text pointer are taken before the listeners run. Afterwards the watch
    // is asked first, because m_text may be read only while the picture still exists.
    const LifeWatch watch(m_lifeline);
    const FormattedText* text = m_text;
    m_listeners.ForEach([what](MarkerChangeListener* listener) { (listener->*what)(); });
    return watch.Alive() && m_text == text;
}

LiveFont* FormattedTextPicture::FontOfEntry(FormattedText* text, int index)
{
    FormattedText::Font* font = text ? text->FontEntry(index) : nullptr;
    if (!font || font->inherited != 0)
        return nullptr;
    return LiveFont::Get(&font->logFont);
}

// Only sizes the lists to the font tables; KeptFont fills each slot on first use.
void FormattedTextPicture::LoadFonts()
{
    m_fonts.assign(m_text ? static_cast<size_t>(m_text->GetNumOfFonts()) : 0, nullptr);
    m_unscaledFonts.assign(m_unscaledText ? static_cast<size_t>(m_unscaledText->GetNumOfFonts()) : 0, nullptr);
    m_fontsEpoch = LiveFont::GetCacheEpoch();
}

LiveFont* FormattedTextPicture::KeptFont(std::deque<LiveFont*>& fonts, FormattedText* text, int index)
{
    // Kept pointers hold only for the cache epoch they were fetched in. Both lists are emptied
    // together because they share one epoch value.
    if (m_fontsEpoch != LiveFont::GetCacheEpoch()) {
        std::fill(m_fonts.begin(), m_fonts.end(), nullptr);
        std::fill(m_unscaledFonts.begin(), m_unscaledFonts.end(), nullptr);
        m_fontsEpoch = LiveFont::GetCacheEpoch();
    }
    if (index < 0 || static_cast<size_t>(index) >= fonts.size())
        return nullptr;
    LiveFont*& kept = fonts[static_cast<size_t>(index)];
    if (!kept)
        kept = FontOfEntry(text, index); // none for an entry that inherits
    return kept;
}

void FormattedTextPicture::FreeLayout()
{
    for (ParagraphLayout* p : m_paragraphs)
        delete p;
    // The height sum and the edge counts go with the layouts, since Count only adds to or
    // subtracts from them. INT32_MAX in m_movedTop means that no paragraph waits for its top.
    m_paragraphs.clear();
    m_layoutHeight = 0;
    m_leftEdges.clear();
    m_rightEdges.clear();
    m_movedFrom = 0;
    m_movedTop = INT32_MAX;
}

// Adds a layout to the sums (sign 1) or takes it out (-1). The edges are counted per value, so
// removing the widest paragraph reveals the next without a search: right edges 80, 80 and 120 are
// held as 80 twice and 120 once, and without the 120 the greatest key is 80. A layout must be
// taken out with the same height and edges it was added with, and before it is deleted.
void FormattedTextPicture::Count(const ParagraphLayout* layout, int sign)
{
    m_layoutHeight += sign * static_cast<int64_t>(layout->height);
    for (auto [edges, edge] : { std::pair(&m_leftEdges, layout->minLeft), std::pair(&m_rightEdges, layout->maxRight) }) {
        const int32_t n = ((*edges)[edge] += sign);
        if (n == 0)
            edges->erase(edge);
    }
}

// Sends the colour through the filter chain and tests whether the resulting alpha is below 255.
// Without a filter the answer is false.
bool FormattedTextPicture::FilterMakesOpaque(ColorRGBA color)
{
    if (!m_filterPicture)
        return false;
    ColorRGBA transformed = color;
    m_filterPicture->TransformColorThroughChain(transformed);
    return RGBA_A(static_cast<long>(transformed)) < 255;
}

void FormattedTextPicture::Extent(int& left, int& width)
{
    left = m_origWidth;
    // When the test holds, the box reaches at least to the original width. With width 100 and text
    // from 10 to 80, the box is 90 wide instead of 70.
    int right = FilterMakesOpaque(0xFF000000u) ? m_origWidth : 0;
    if (!m_leftEdges.empty())
        left = std::min(left, m_leftEdges.begin()->first);
    if (!m_rightEdges.empty())
        right = std::max(right, m_rightEdges.rbegin()->first);
    // Without paragraphs left stays at the original width and right at 0, which gives a box one
    // wide at 0. A width of 0 can still come out of the other branch, so the callers raise it to
    // 1.
    if (right < left) {
        left = 0;
        width = 1;
    } else {
        width = right - left;
    }
}

// Rebuilds everything from the text and restarts the caret's blinking. It tells no listener and
// records no changed area; callers that need a redraw call SetChanged themselves.
void FormattedTextPicture::Relayout()
{
    m_caretVisible = true;
    m_blinkStart = static_cast<uint32_t>(animTimeGetTime());
    m_dirtyReported = false;
    m_dirtyBaseVersion = -1;
    LoadFonts();
    FreeLayout();
    int height = 0, lines = 0;
    const int paragraphs = m_text ? m_text->GetNumOfPars() : 0;
    for (int i = 0; i < paragraphs; ++i) {
        // Passes on the lines still allowed: with a limit of 5 and 3 laid out, 2. The break below
        // ends the loop before the remainder could reach 0, the value passed when there is no
        // limit.
        ParagraphLayout* layout = LayoutParagraph(i, m_maximumLines > 0 ? m_maximumLines - lines : 0);
        layout->top = height;
        height += layout->height;
        m_paragraphs.push_back(layout);
        Count(layout, 1);
        lines += static_cast<int>(layout->lines.size());
        if (m_maximumLines > 0 && lines >= m_maximumLines)
            break;
    }
    // All tops have just been set, so no paragraph waits.
    m_movedFrom = m_paragraphs.size();
    int left;
    Extent(left, m_width);
    m_width = std::max(m_width, 1);
    m_heightPad = 0;
    m_height = std::max(height, 1);
    if (m_height < m_minimumHeight) {
        m_heightPad = m_minimumHeight - m_height;
        m_height = m_minimumHeight;
    }
    // The class's own SetOrigSize would call Relayout again without end.
    Picture::SetOrigSize(m_origWidth, m_height);
    UpdateHotspot(left);
}

// Puts the vertical hot spot in the top row for 0, on the first line's base line for 1 and in the
// bottom row for 2; other values leave it as it is. For 1, a height of 100 and an ascent of 12
// give row 88, and without a line it falls to row 0.
void FormattedTextPicture::UpdateHotspot(int left)
{
    int hotY = m_hotY;
    switch (m_align) {
    case 0:
        hotY = m_height - 1;
        break;
    case 1:
        if (!m_paragraphs.empty() && !m_paragraphs.front()->lines.empty()) {
            hotY = m_height - m_paragraphs.front()->lines.front().ascent;
            break;
        }
        hotY = 0;
        break;
    case 2:
        hotY = 0;
        break;
    default:
        break;
    }
    // Text starting at -5 gives a horizontal hot spot of 5, which keeps the text's x 0 at the hot
    // spot.
    SetHotspot(-left, hotY);
    SetOrigHotspot(-left, hotY);
}

// Document reactions.

void FormattedTextPicture::BeginUpdate()
{
    // Only the outermost bracket is announced. If a listener replaced the text or ended the
    // picture, the depth is not raised: the bracket belonged to the old text.
    if (m_updateDepth == 0 && !Tell(&MarkerChangeListener::OnBeginUpdate))
        return;
    ++m_updateDepth;
}

void FormattedTextPicture::EndUpdate()
{
    // Settles the tops once for all edits of the bracket, before listeners can ask for positions.
    SettleMoves();
    // The depth may already be 0 here, since ReplaceText resets it inside an open bracket.
    if (m_updateDepth > 0)
        --m_updateDepth;
    if (m_updateDepth == 0) {
        if (m_sizeChangePending) {
            // Cleared before telling, because afterwards the picture may no longer exist.
            m_sizeChangePending = false;
            if (!Tell(&MarkerChangeListener::OnSizeChanged))
                return;
        }
        Tell(&MarkerChangeListener::OnEndUpdate);
    }
}

// Notes that paragraphs from `index` on need new tops and that rows from y downwards need
// redrawing. Several edits merge by taking the smaller values: (7, 200) and (3, 80) leave 3 and
// 80.
void FormattedTextPicture::Moved(int index, int y)
{
    m_movedFrom = std::min(m_movedFrom, static_cast<size_t>(index));
    m_movedTop = std::min(m_movedTop, y);
}

void FormattedTextPicture::SettleMoves()
{
    if (m_movedTop == INT32_MAX)
        return;
    int top = 0;
    // The paragraph before the first waiting one has a valid top, so the new tops continue from
    // its lower edge.
    if (m_movedFrom > 0 && m_movedFrom <= m_paragraphs.size()) {
        const ParagraphLayout* before = m_paragraphs[m_movedFrom - 1];
        top = before->top + before->height;
    }
    for (size_t i = m_movedFrom; i < m_paragraphs.size(); ++i) {
        m_paragraphs[i]->top = top;
        top += m_paragraphs[i]->height;
    }
    int left, width;
    Extent(left, width);
    // Covers everything from m_movedTop to the bottom: with a height of 200 and a moved top of 80,
    // rows 0 to 119. Reshape must have run before, so that m_height is the new height.
    InvalidateRows(std::min(left, 0), 0, std::max(left + width, m_origWidth), m_height - m_movedTop - 1);
    m_movedFrom = m_paragraphs.size();
    m_movedTop = INT32_MAX;
}

void FormattedTextPicture::ParagraphInserted(int index)
{
    ParagraphsInserted(index, 1);
}

bool FormattedTextPicture::ParagraphsInserted(int first, int count)
{
    // Paragraphs past those laid out (a picture of limited lines stops early) stay unlaid; a run
    // longer than the text has is taken as far as the text goes.
    const int laid = static_cast<int>(m_paragraphs.size());
    if (first < 0 || count <= 0 || first > laid || !m_text)
        return true;
    count = std::min(count, m_text->GetNumOfPars() - first);
    if (count <= 0)
        return true;
    std::vector<ParagraphLayout*> run;
    run.reserve(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k)
        run.push_back(LayoutParagraph(first + k, 0));
    // Below paragraphs that wait for their tops they wait too; the area of the moved paragraphs
    // covers them.
    const size_t at = static_cast<size_t>(first);
    if (at <= m_movedFrom) {
        int top = at > 0 ? m_paragraphs[at - 1]->top + m_paragraphs[at - 1]->height : 0;
        for (ParagraphLayout* layout : run) {
            layout->top = top;
            top += layout->height;
        }
        // The run has its tops already, so waiting begins behind it. With five settled paragraphs
        // and two inserted at index 2, it begins at 4, where the former paragraph 2 now stands.
        m_movedFrom = at + run.size();
        Moved(first + count, run.front()->top);
    }
    m_paragraphs.insert(m_paragraphs.begin() + first, run.begin(), run.end());
    for (const ParagraphLayout* layout : run)
        Count(layout, 1);
    // The paragraph list and the sums are complete before this call, since listeners may run
    // inside it.
    if (!Reshape())
        return true;
    if (m_updateDepth == 0)
        SettleMoves();
    Tell(&MarkerChangeListener::OnTextChanged);
    return true;
}

void FormattedTextPicture::ParagraphDeleted(int index)
{
    ParagraphsDeleted(index, 1);
}

bool FormattedTextPicture::ParagraphsDeleted(int first, int count)
{
    const int laid = static_cast<int>(m_paragraphs.size());
    if (first < 0 || first >= laid || count <= 0)
        return true;
    count = std::min(count, laid - first);
    const auto from = m_paragraphs.begin() + first, to = from + count;
    // Reads the top before the layout is deleted. If the first deleted paragraph was itself
    // waiting, its top is stale and the area noted earlier already reaches down over it.
    if (static_cast<size_t>(first) < m_movedFrom)
        Moved(first, (*from)->top);
    for (auto it = from; it != to; ++it) {
        Count(*it, -1);
        delete *it;
    }
    m_paragraphs.erase(from, to);
    if (!Reshape())
        return true;
    if (m_updateDepth == 0)
        SettleMoves();
    Tell(&MarkerChangeListener::OnTextChanged);
    return true;
}

void FormattedTextPicture::ParagraphModified(ParagraphModifiedKind kind, int paragraph, int, int)
{
    // False stands both for a paragraph that is not laid out and for a text or picture gone
    // meanwhile; in neither case is there anything to tell.
    if (!LayOutAgain(paragraph))
        return;
    Tell(kind == FormatChanged ? &MarkerChangeListener::OnParagraphFormatChanged : &MarkerChangeListener::OnTextChanged);
}

bool FormattedTextPicture::LayOutAgain(int paragraph)
{
    if (paragraph < 0 || paragraph >= static_cast<int>(m_paragraphs.size()) || paragraph >= m_text->GetNumOfPars())
        return false;
    // A paragraph that waits for its top lies in the moved paragraphs' area, old place and new.
    const bool placed = static_cast<size_t>(paragraph) < m_movedFrom;
    // Records the old place with the old height; if the height changes, Reshape shifts this area
    // along with the others.
    if (placed)
        InvalidateBand(paragraph);
    ParagraphLayout*& slot = m_paragraphs[static_cast<size_t>(paragraph)];
    ParagraphLayout* old = slot;
    ParagraphLayout* layout = LayoutParagraph(paragraph, 0);
    layout->top = old->top;
    slot = layout;
    Count(old, -1);
    Count(layout, 1);
    // Paragraphs below move only when the height differs. At top 100, going from 20 to 32 rows,
    // redrawing starts at 120; the rows above are covered by the two band calls.
    if (placed && layout->height != old->height)
        Moved(paragraph + 1, layout->top + std::min(layout->height, old->height));
    delete old;
    if (!Reshape())
        return false;
    // Records the new place, which can be computed only now that m_height is updated.
    if (placed)
        InvalidateBand(paragraph);
    if (m_updateDepth == 0)
        SettleMoves();
    return true;
}

void FormattedTextPicture::ParagraphRedraw(int paragraph)
{
    // The fonts of its characters changed, and with them their widths: the paragraph is laid
    // out again, not only redrawn.
    LayOutAgain(paragraph);
}

void FormattedTextPicture::FontInserted(short)
{
    // Entries are appended; the lists catch up with the tables.
    while (m_text && static_cast<int>(m_fonts.size()) < m_text->GetNumOfFonts())
        m_fonts.push_back(FontOfEntry(m_text, static_cast<int>(m_fonts.size())));
    while (m_unscaledText && static_cast<int>(m_unscaledFonts.size()) < m_unscaledText->GetNumOfFonts())
        m_unscaledFonts.push_back(FontOfEntry(m_unscaledText, static_cast<int>(m_unscaledFonts.size())));
}

void FormattedTextPicture::FontModified(short index)
{
    // Lets the list catch up first, since the modified entry may not have a slot yet.
    FontInserted(index);
    if (index >= 0 && static_cast<size_t>(index) < m_fonts.size())
        m_fonts[static_cast<size_t>(index)] = FontOfEntry(m_text, index);
}

// Changed areas.

void FormattedTextPicture::InvalidateRows(int left, int bottom, int right, int top)
{
    SetChanged(CRectWithZOrder(left, bottom, right, top, 0));
}

void FormattedTextPicture::InvalidateParagraphs(int first, int last)
{
    first = std::max(first, 0);
    // Stops before the paragraphs with stale tops; SettleMoves redraws those.
    last = std::min(last, static_cast<int>(std::min(m_movedFrom, m_paragraphs.size())) - 1);
    if (first > last)
        return;
    const ParagraphLayout* a = m_paragraphs[static_cast<size_t>(first)];
    const ParagraphLayout* b = m_paragraphs[static_cast<size_t>(last)];
    if (b->top + b->height <= a->top)
        return;
    int left, width;
    Extent(left, width);
    // In a picture 200 high, paragraphs from top 40 to a last one at 60 with 20 rows give rows 120
    // to 159.
    InvalidateRows(std::min(left, 0), m_height - b->top - b->height, std::max(left + width, m_origWidth),
        m_height - a->top - 1);
}

void FormattedTextPicture::InvalidateBand(int paragraph)
{
    const ParagraphLayout* p = GetParagraphLayout(paragraph);
    if (!p || p->height <= 0)
        return;
    // Uses the paragraph's own edges, widened to the original box, so text hanging out on either
    // side is redrawn too.
    InvalidateRows(std::min(p->minLeft, 0), m_height - p->top - p->height, std::max(p->maxRight, m_origWidth),
        m_height - p->top - 1);
}
