// A scroll collection that shows one line per element of its factory's chain: line n lies n line
// heights below the top of the content. Clicks on the lines become line indices, reported as list
// events to one listener (additional data "nLiNo").
// In a clip that shows its window, the lines far from the window are dormant on the screen: at
// each tick the list wakes the lines that may show and lays the others to rest, so that a tick
// walks the lines near the view, not every line (LiveScreen::SetDormant).
#pragma once

#include "commonobject/CommonObjectScrollCollection.h"
#include "commonobject/ListElementData.h"
#include "runtime/LiveScreen.h"

#include <climits>
#include <map>
#include <unordered_map>
#include <vector>

class CommonObjectList : public CommonObjectScrollCollection, private LiveScreen::DormancyKeeper {
public:
    // While one is open, an arrangement measures the lines once: the passes that follow find
    // them as the first left them, until the list's lines change, an event is delivered or the
    // content stops moving as a whole. The passes of an arrangement then cost one visit of each
    // line instead of one of each widget in it.
    class MeasureOnce {
    public:
        explicit MeasureOnce(CommonObjectList* list);
        ~MeasureOnce();
        MeasureOnce(const MeasureOnce&) = delete;
        MeasureOnce& operator=(const MeasureOnce&) = delete;

    private:
        CommonObjectList* m_list;
    };

    // The factory is owned; a line height of 0 becomes 1.
    CommonObjectList(CommonObjectEventManager* manager, ListElementFactory* factory, int lineHeight, int x, int y,
                     int width, int height);
    // Deletes the factory with its chain, then the lines.
    ~CommonObjectList() override;
    CommonObjectList(const CommonObjectList&) = delete;
    CommonObjectList& operator=(const CommonObjectList&) = delete;

    bool HandleEvent(COEvent* e) override;
    void SetPos(int x, int y) override;
    using CommonObjectScrollCollection::SetPos;
    void SetWidth(int width) override;
    void SetTransformMatrix(TransformMatrix* matrix) override;
    ICommonObject* AddChild(ICommonObject* child, ICommonObject* after) override;
    void Recalc() override;
    void Arrange() override;
    // Emptying the list forgets every element's line.
    void KillObject() override;
    void ExportObject() override;
    ICommonObject* ExportChild(ICommonObject* child) override;
    bool KillChild(ICommonObject* child) override;

    virtual void RedrawList();
    // Every line's mask and background as wide as the content or the window, whichever is wider,
    // each ending at that width from the content's left edge.
    // Placed lines are measured again where they stand, and while that width stays, only the
    // lines measured since the last change are visited.
    virtual void ChangeMaskWidth();
    virtual bool RequestListEvents(long listener);
    virtual void OnItemSelected(int index);
    virtual void OnItemKeySelected(int index);
    virtual void OnItemRSelected(int index);
    virtual void OnItemDoubleSelected(int index);
    virtual void OnItemDoubleRSelected(int index);
    // Deletes the old factory with its whole chain, then takes the new one.
    virtual void SetListElementFactory(ListElementFactory* factory);
    virtual ListElementFactory* GetFactory() { return m_factory; }

    // Moves built lines to their places and builds the missing ones. After changes told by
    // NoteLines alone, only the lines they moved are placed (the side of the list that moved
    // less), and only the new and moved-through lines are measured again.
    void ArrangeList();
    // Returns the previous value. Changed, the next arrangement places and measures every line.
    bool SetChanged(bool changed);
    // The chain changed at line `index` (1-based): `removed` elements left from there, or
    // `inserted` ones came in there. The lines stay as they stand until the next arrangement.
    void NoteLines(int index, int removed, int inserted);
    bool GetChanged() const { return m_changed; }
    void PassOnOnChildClicked() { m_passOn = true; }
    int FirstVisibleIndex();
    int NumberOfLines();
    // The current line is the line last selected by a click or a key, followed across changes
    // of the lines before it: its number now, or the number it had once it went.
    int GetCurrentIndex();
    // The line standing at the index becomes the current line.
    void SetCurrentIndex(int index);
    void SetCurrentLine(ListElementData* data, int index);
    int GetListLineHeight() const { return m_lineHeight; }
    long GetListListener() { return GetListener(); }

protected:
    void ArrangeChild(ICommonObject* child) override;
    bool OnChildDoubleClicked(long child, int x, int y) override;
    bool OnChildDoubleRClicked(long child, int x, int y) override;
    bool OnChildClicked(long child, int x, int y) override;
    bool OnChildRClicked(long child, int x, int y) override;
    bool OnChildMouseMoveIn(long child, int x, int y) override;
    bool OnChildMouseMoveOut(long child, int x, int y) override;

private:
    // The top-left corner of line 1 in the children's coordinates.
    POINT Origin();
    // The place of line `index` under the origin, computed in 64 bits and held within reach of
    // int arithmetic: a list of many lines of a large spacing piles its far lines at the limit
    // instead of wrapping them around.
    POINT LinePlace(POINT origin, int index) const;
    void BuildLine(ListElementData* data, POINT origin, int index);
    // Adds the element's new line to the children without walking them.
    void AddLine(ICommonObjectCollection* line, ListElementData* data);
    // Sends the event to the listener; false when the listener deleted the list meanwhile.
    bool Tell(unsigned code, int index);
    // Tells the listener of a selected line; the current line is then the selected one, found
    // after the notice (its listener may have changed the lines before it or selected another).
    void TellSelected(unsigned code, int index);
    // The selected line: the checked one of a single selection, else the line selected last.
    ListElementData* SelectedLine();
    // The scroll collection's arrangement, settling the lines' measure where it can.
    void ArrangeLines();
    // Every line at its place, each measured again.
    void PlaceAll();
    // Only the lines the noted changes moved; false (nothing done) when that cannot be told.
    bool PlaceNoted();
    void Unplace() { m_placed = false; }
    // Where the element's line stands: the corner of its mask, which the factory builds at the
    // line's place and keeps there when it builds the line again; false without a mask in it.
    static bool MaskPlace(ListElementData* data, POINT& place);
    // Where a placed line stands now: its mask's place, else its box's corner less its shape's;
    // false for a line not placed, or without a mask and with an empty box, which tells no place.
    bool StandingPlace(ICommonObjectCollection* line, POINT& place);
    // Moves the element's line to its place, by the distance from where it stands when it tells.
    void MoveLine(ListElementData* data, ICommonObjectCollection* line, POINT place);
    // A placed line measured again where it stands; false when it is not one.
    bool Remeasure(ICommonObjectCollection* line);
    // The line was measured: its mask may need widening.
    void Freshen(ICommonObjectCollection* line);
    // Each placed line's box relative to its place (the corner its line number gives), kept so
    // that the lines' box follows a partial placement without visiting every line.
    struct Shape {
        int left, bottom, right, top;
    };
    void Record(ICommonObject* line, POINT place);
    void Forget(ICommonObject* line);
    void ForgetShapes();
    // The box of all lines from their shapes, line 1's place under `origin`; false when a line's
    // shape is not known.
    bool BoxFromShapes(POINT origin, int count);
    // Dormancy. The lines from `first` to `last` may touch the clip's area from now on; false
    // when that cannot be told from the lines' places and shapes alone.
    bool LinesNearView(ActiveObject*& clip, int& first, int& last);
    // The clip's sprite, when the list stands right in a clip that clips it and moves with no matrix.
    ActiveObject* ViewClip();
    void KeepDormancy(LiveScreen* screen) override;
    void ScreenGone(LiveScreen* screen) override;
    // Keeps the lines' dormancy on the clip's screen from the next tick on.
    void KeepScreen();
    // Every line in the ticks again.
    void WakeAllLines();
    void ForgetDormancy();
    LiveScreen* m_keptBy = nullptr;
    bool m_allAwake = true;            // no line was told dormant since every line was woken
    bool m_killingChild = false;       // the child that leaves is deleted
    std::vector<long> m_awakeLines;    // the lines woken as near the view by the last keep (ids)
    std::vector<long> m_builtLines;    // lines built since (ids), awake until a keep tells
    unsigned long m_linesChanged = 0;  // counts what moved, built or numbered lines anew
    unsigned long m_keptChanged = 0;
    int m_keptFirst = 0, m_keptLast = -1;
    // How far the lines' measure stands in the open arrangement.
    enum Measure { Unmeasured, Recalculated, Settled };
    bool Measured(Measure level) const;
    void Unmeasure() { m_measure = Unmeasured; }

    int m_current = 1;
    ListElementData* m_currentLine = nullptr;
    LineWatch m_currentWatch{nullptr};
    int m_lineHeight;
    ListElementFactory* m_factory;
    bool m_changed = true;
    bool m_maskWidth = false;
    bool m_passOn = false;
    long m_lastLine = 0;
    int m_measureScopes = 0;
    Measure m_measure = Unmeasured;
    unsigned long m_measuredAt = 0; // the delivery count of the measure
    bool m_sizesKept = false;       // no line changed its size in the running arrangement pass
    // Since an arrangement placed every element's line, only changes told by NoteLines came: the
    // lines before m_zoneFirst stand where they stood, those after m_zoneLast stand together, the
    // ones between are new or moved; the chain should hold m_expectedCount elements.
    bool m_placed = false;
    int m_zoneFirst = INT_MAX;
    int m_zoneLast = 0;
    int m_expectedCount = 0;
    // The lines measured by partial placements since the masks were last widened; all of them
    // after a whole placement. Where the masks were made to end then, from the lines' origin.
    std::vector<ICommonObjectCollection*> m_fresh;
    bool m_allFresh = true;
    long long m_givenMaskRight = LLONG_MIN;
    bool m_appending = false;     // a line of the list's own comes in
    bool m_foreign = false;       // a child the list did not build came in
    std::unordered_map<ICommonObject*, Shape> m_shapes;
    std::map<int, int> m_lefts, m_bottoms, m_rights, m_tops; // how many shapes have each edge
};
