// The data of a list's lines and the factory that keeps them and builds their widgets. The
// elements form a doubly linked chain in display order; beside it the factory keeps an index
// (mask IDs, line collections, checked lines) and an order tree over the chain, so that counting,
// numbering, finding the nth line, sorted insertion, insertion anywhere and removal in a long
// list cost the logarithm of its length and never walk the chain. The order tree is a treap whose
// in-order walk is the chain: each element is a node that counts the elements under it, so a
// line's number is found by climbing to the root and the nth line by descending from it. Each
// node also keeps the least tree level under it, so that the nearest line before or after another
// that is not deeper than it is found the same way, however many deeper lines lie between.
#pragma once

#include <climits>
#include <cstddef>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CommonObjectEventManager;
class CommonObjectMask;
class ICommonObject;
class ICommonObjectCollection;
class ListElementFactory;

class ListElementData {
public:
    ListElementData(const char* text, const char* iconName, bool checked);
    virtual ~ListElementData();
    ListElementData(const ListElementData&) = delete;
    ListElementData& operator=(const ListElementData&) = delete;

    // True when this element goes before `other`: its text is less than or equal, without case.
    virtual bool IsLess(ListElementData* other);
    // Elements of one family compare by one total order, so a chain sorted by IsLess can be
    // searched by halves; 0 for an order the factory must walk. A class that changes IsLess
    // changes its family too.
    virtual int OrderFamily() const { return 1; }
    // The line's level in a tree. A line of no tree has none (NoTreeLevel, deeper than every
    // level): it holds no lines, and the searches by level below look past it.
    static constexpr int NoTreeLevel = INT_MAX;
    virtual int TreeLevel() const { return NoTreeLevel; }

    const char* GetText() const { return m_text; }
    void SetText(const char* text);
    void SetIcon(const char* iconName);
    // The icon name ("" for none); the flag is not used.
    const char* GetIconName(bool = false) const { return m_icon; }
    bool HasIcon() const { return m_icon[0] != '\0'; }
    long GetMaskID() const { return m_maskID; }
    void SetMaskID(long id);
    bool GetChecked() const { return m_checked; }
    void SetChecked(bool checked);
    void ToggleCheck() { SetChecked(!m_checked); }
    ListElementData* GetPrev() const { return m_prev; }
    void SetPrev(ListElementData* prev) { m_prev = prev; }
    ListElementData* GetNext() const { return m_next; }
    void SetNext(ListElementData* next) { m_next = next; }
    ICommonObjectCollection* GetCollection() const { return m_collection; }
    void SetCollection(ICommonObjectCollection* collection);
    // The object under the mask ID when it is a mask, else null.
    CommonObjectMask* GetMask() const;

private:
    friend class ListElementFactory;
    friend class LineWatch;

    long m_maskID = 0;
    char* m_text;
    char* m_icon;
    bool m_checked;
    ListElementData* m_prev = nullptr;
    ListElementData* m_next = nullptr;
    ICommonObjectCollection* m_collection = nullptr;
    // The factory whose chain holds the element; its index follows the element's changes.
    ListElementFactory* m_owner = nullptr;
    // The element's node in the owner's order tree.
    ListElementData* m_up = nullptr;
    ListElementData* m_left = nullptr;
    ListElementData* m_right = nullptr;
    unsigned m_weight = 0;   // the elements of the subtree, this one included
    unsigned m_checkedBelow = 0; // the checked elements of the subtree, this one included
    unsigned m_priority = 0; // a parent's is never below its children's
    int m_shallowest = 0;    // the least TreeLevel of the subtree
    // Made by the first watch on the element, set when the element is deleted.
    std::shared_ptr<bool> m_gone;
};

// A watch on an element across a call into outside code (a listener told of its line, a scroller
// told of a scroll), which may remove the element or read the whole list anew. Stays() is false
// once the element was deleted: what the caller was doing with it ends there.
class LineWatch {
public:
    explicit LineWatch(ListElementData* data);

    bool Stays() const { return m_gone && !*m_gone; }

private:
    std::shared_ptr<const bool> m_gone;
};

class ListElementFactory {
public:
    ListElementFactory(CommonObjectEventManager* manager, const char* fontName);
    // Deletes the chain.
    virtual ~ListElementFactory();
    ListElementFactory(const ListElementFactory&) = delete;
    ListElementFactory& operator=(const ListElementFactory&) = delete;

    // Links data after `after`, at the head when `after` is null; returns data (null when data is
    // null or already in a chain, or `after` is not in this one).
    virtual ListElementData* AddData(ListElementData* data, ListElementData* after);
    // Before the first element that data IsLess than; null data gives null.
    virtual ListElementData* AddDataSorted(ListElementData* data);
    // Unlinks, empties its line collection and deletes it; false when not in the chain.
    virtual bool RemoveElement(ListElementData* data);
    virtual ICommonObjectCollection* CreateElement(ListElementData* data, int x, int y, int width, int height,
                                                   ICommonObjectCollection* collection, CommonObjectMask* mask);
    virtual void ReCreateElement(ListElementData* data);
    virtual void RemoveAllElements();
    virtual void Hilite(long maskID, bool on);
    // A click on a line: returns its index (0 when the ID names no line) and the element.
    virtual int OnElementSelected(long objectID, ListElementData** out);
    virtual int OnElementRSelected(long objectID);
    virtual int OnElementDoubleSelected(long objectID);
    virtual int OnElementDoubleRSelected(long objectID);
    virtual int GetCountElements();
    // 1-based; null for n <= 0 or beyond the end.
    virtual ListElementData* GetNthElement(int n);
    // Null for negative IDs.
    virtual ListElementData* GetElementByID(long maskID);
    // 1-based; 0 when absent.
    virtual int GetElementNr(ListElementData* data);
    // The element whose line collection `line` is; null for none.
    ListElementData* GetElementByLine(ICommonObject* line);
    virtual void SetIconSpacing(int spacing) { m_iconSpacing = spacing; }
    virtual bool IsTreeView() { return false; }
    virtual const char* GetGurrentFont() { return m_fontName; }
    virtual void SetFont(const char* fontName);

    ListElementData* GetFirstElement() const { return m_first; }
    CommonObjectEventManager* GetManager() const { return m_manager; }
    int GetIconSpacing() const { return m_iconSpacing; }
    // The checked elements in chain order.
    std::vector<ListElementData*> CheckedElements();
    // The first checked element with an index above `after`, and its index (0 for none).
    int FirstCheckedAfter(int after, ListElementData** out);
    // True while the chain is sorted by IsLess in a family that orders by text alone, without case
    // (1: plain elements, 3: standard lines without icon): then no line after one whose text sorts
    // after a prefix starts with that prefix. Lines with icons, directory lines, mixed families and
    // unsorted insertions answer false.
    bool InTextOrder() const;
    // The line of the element as its collection stands: position less the group offset, size.
    static bool LineRect(ListElementData* data, int& x, int& y, int& width, int& height);
    // A line's widgets go; the element's collection and mask ID are cleared everywhere.
    virtual void ForgetLines();
    // RemoveElement for `count` elements from `first` on in chain order (fewer where the chain
    // ends) as one run: unlinked together, then their lines go. Returns the number removed.
    // (Declared after the factory's older operations, whose places in the virtual table stay.)
    virtual int RemoveRun(ListElementData* first, int count);
    // The nearest element before `data` whose TreeLevel is `level` or less, null for none: found
    // through the order tree, which keeps each subtree's least level, without visiting the deeper
    // lines between (a long open folder before the line costs nothing).
    ListElementData* LastNotDeeperBefore(ListElementData* data, int level)
    {
        return NotDeeperBeside(data, level, false);
    }
    // The nearest element after `data` whose TreeLevel is `level` or less, null for none; found
    // the same way.
    ListElementData* FirstNotDeeperAfter(ListElementData* data, int level)
    {
        return NotDeeperBeside(data, level, true);
    }
    // The line number (1-based) the element linked last got, found without renumbering.
    int LastLinkedNr() const { return m_lastLinked; }
    // The lines built again in place since they were last taken (their size may have changed),
    // each once however often it was built; a line that left its element is not among them.
    void TakeRebuiltLines(std::vector<ICommonObjectCollection*>& lines);

protected:
    // Empties the line collection (the mask is taken out first) and builds it again at the
    // rectangle; `lineHeight` < 0 keeps the collection's height.
    void Rebuild(ListElementData* data, int lineHeight);
    // A line built again in place, kept for TakeRebuiltLines.
    void NoteRebuilt(ICommonObjectCollection* line);
    // The ascent and descent of the factory's font, 0 without one.
    void FontMetrics(int& ascent, int& descent);

private:
    friend class ListElementData;

    // Links data after `after` (at the head when null) in the chain and the order tree.
    void Link(ListElementData* data, ListElementData* after);
    // Takes data out of the chain, the order tree and the index.
    void Unlink(ListElementData* data);
    // The element leaves the index (not the chain).
    void Unindex(ListElementData* data);
    // The order tree: `by` hangs where `node` hung under `up` (the root when `up` is null).
    void Replace(ListElementData* up, ListElementData* node, ListElementData* by);
    // The order tree: `child` takes its parent's place, the parent going down on the other side.
    void RotateUp(ListElementData* child);
    // Data leaves the order tree.
    void Detach(ListElementData* data);
    // The 1-based line number of a linked element, and the element of a line number (1..count).
    static int Rank(const ListElementData* data);
    static unsigned Weigh(const ListElementData* node);
    static unsigned CheckedIn(const ListElementData* node);
    static int Shallowest(const ListElementData* node);
    // The element of the subtree whose TreeLevel is `level` or less, null for none: the leftmost
    // one for a search `after` an element, else the rightmost.
    static ListElementData* NotDeeperIn(ListElementData* node, int level, bool after);
    // The nearest element after or before `data` whose TreeLevel is `level` or less.
    ListElementData* NotDeeperBeside(ListElementData* data, int level, bool after);
    // The element's own weight, checked count and least level from its children's.
    static void Reweigh(ListElementData* node);
    // Sortedness: whether the neighbours `a` then `b` break the order (different or no family, or
    // b before a), and the count of such neighbours kept as the chain changes.
    static bool Breaks(ListElementData* a, ListElementData* b);
    void CountPair(ListElementData* a, ListElementData* b, int sign);
    // Around an element whose text or icon changes: its two pairs leave the count, then return.
    void ElementChanging(ListElementData* data);
    void ElementChanged(ListElementData* data);
    bool Sorted() const { return m_unordered == 0; }
    int Family() const { return m_first ? m_first->OrderFamily() : 0; }
    ListElementData* Select(int line) const;
    ListElementData* LastElement() const;

    char* m_fontName;
    ListElementData* m_first = nullptr;
    CommonObjectEventManager* m_manager;
    int m_iconSpacing = 32;

    ListElementData* m_root = nullptr; // of the order tree
    unsigned m_seed = 0x9E3779B9u;     // draws the nodes' priorities
    // The neighbouring pairs out of order: the chain is sorted (each element IsLess its successor,
    // all of one family) while none is.
    long m_unordered = 0;
    int m_lastLinked = 0;
    std::unordered_set<ICommonObjectCollection*> m_rebuiltLines;
    std::unordered_map<long, ListElementData*> m_byMask;
    std::unordered_map<ICommonObject*, ListElementData*> m_byLine; // by line collection
    std::set<ListElementData*> m_checked;
};
