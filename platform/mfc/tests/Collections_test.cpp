/*
 * Exercises the list, map and array classes, above all what a caller may do while iterating. A
 * fetch from a list or map returns the current element and moves the position on, with null
 * marking the end, so the loops here can remove what they just fetched. Arrays are reached by
 * index and throw std::out_of_range for a bad one.
 */
#include "mfc/CArray.h"
#include "mfc/CList.h"
#include "mfc/CMap.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

std::string Join(const CStringList& list)
{
    std::string out;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        out += std::string(list.GetNext(pos)) + ' ';
    return out;
}

TEST(CList, CurrentElementMayBeRemovedWhileIteratingWithGetNext)
{
    CStringList list;
    for (const char* s : {"a", "b", "c", "d", "e"})
        list.AddTail(s);
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        // GetNext moves pos on, so the element's own position has to be saved first; by the time
        // it is removed, pos no longer refers to it.
        POSITION at = pos;
        CString s = list.GetNext(pos);
        // Covers the head, a middle element and the tail, where the links to mend differ.
        if (s == "a" || s == "c" || s == "e")
            list.RemoveAt(at);
    }
    EXPECT_EQ(Join(list), "b d ");
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetHead(), "b");
    EXPECT_EQ(list.GetTail(), "d");
}

TEST(CList, PositionsInsertFindAndIndex)
{
    CStringList list;
    POSITION b = list.AddTail("b");
    list.AddHead("a");
    list.InsertAfter(b, "d");
    list.InsertBefore(list.Find("d"), "c");
    // A null position means the end of the list on that side: the head for InsertBefore, the tail
    // for InsertAfter.
    list.InsertBefore(nullptr, "head");
    list.InsertAfter(nullptr, "tail");
    EXPECT_EQ(Join(list), "head a b c d tail ");
    EXPECT_EQ(list.GetAt(list.FindIndex(3)), "c");
    // Six elements have the indexes 0 to 5.
    EXPECT_EQ(list.FindIndex(6), nullptr);
    EXPECT_EQ(list.Find("b", list.Find("b")), nullptr) << "searching starts after the given position";

    CStringList front;
    front.AddTail("x");
    front.AddTail("y");
    // The added list keeps its own order, so x comes out before y.
    list.AddHead(&front);
    EXPECT_EQ(list.RemoveHead(), "x");
    EXPECT_EQ(list.RemoveHead(), "y");
    EXPECT_EQ(list.RemoveTail(), "tail");

    POSITION back = list.GetTailPosition();
    EXPECT_EQ(list.GetPrev(back), "d");
    EXPECT_EQ(list.GetAt(back), "c");
}

TEST(CMap, LookupSetAndRemove)
{
    CMapStringToPtr map;
    int one = 1, two = 2;
    void* value = nullptr;
    EXPECT_FALSE(map.Lookup("one", value));
    map.SetAt("one", &one);
    map["two"] = &two;
    // Setting a key that exists replaces its value, and the count stays at two.
    map.SetAt("one", &two);
    EXPECT_EQ(map.GetCount(), 2);
    ASSERT_TRUE(map.Lookup("one", value));
    EXPECT_EQ(value, &two);
    EXPECT_FALSE(map.Lookup("ONE", value)) << "keys compare byte for byte";
    EXPECT_TRUE(map.RemoveKey("one"));
    EXPECT_FALSE(map.RemoveKey("one"));
    EXPECT_FALSE(map.Lookup("one", value));
    EXPECT_EQ(map.GetCount(), 1);
}

TEST(CMap, EveryEntryMayBeRemovedWhileIteratingAndEachIsSeenOnce)
{
    CMapStringToOb map;
    std::set<std::string> keys;
    for (int i = 0; i < 500; ++i) {
        std::string key = "key" + std::to_string(i);
        keys.insert(key);
        map.SetAt(key.c_str(), nullptr);
    }
    EXPECT_EQ(map.GetCount(), 500);
    std::set<std::string> seen;
    POSITION pos = map.GetStartPosition();
    while (pos) {
        CString key;
        CObject* value;
        map.GetNextAssoc(pos, key, value);
        // The insert reports false if the iteration returns a key twice.
        EXPECT_TRUE(seen.insert(std::string(key)).second);
        EXPECT_TRUE(map.RemoveKey(key));
    }
    EXPECT_EQ(seen, keys);
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetStartPosition(), nullptr);
}

TEST(CPtrArray, GrowsAndChecksIndexes)
{
    CPtrArray array;
    // The second argument is the growth step; the size stays 0, so the first Add returns index 0.
    array.SetSize(0, 25);
    int a = 0, b = 0, c = 0;
    EXPECT_EQ(array.Add(&a), 0);
    // Grows the array from one element to four, with null at indexes 1 and 2.
    array.SetAtGrow(3, &b);
    EXPECT_EQ(array.GetSize(), 4);
    EXPECT_EQ(array[1], nullptr);
    EXPECT_EQ(array[3], &b);
    // Gives a, c, c, null, null, b; removing the first three then leaves b at index 2.
    array.InsertAt(1, &c, 2);
    EXPECT_EQ(array.GetSize(), 6);
    EXPECT_EQ(array[2], &c);
    array.RemoveAt(0, 3);
    EXPECT_EQ(array.GetSize(), 3);
    EXPECT_EQ(array[2], &b);
    EXPECT_THROW(array.GetAt(3), std::out_of_range);
    EXPECT_THROW(array.SetAt(-1, nullptr), std::out_of_range);
    // Index 2 exists, but two elements from there would pass the size of 3.
    EXPECT_THROW(array.RemoveAt(2, 2), std::out_of_range);
}

} // namespace
