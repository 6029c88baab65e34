/*
 * Checks the list, map and array classes for order, growth, removal and iteration, using standard
 * containers as the reference. The list and the map are walked with a POSITION that each step
 * advances and that becomes null at the end. The arrays are addressed by index and fill new slots
 * with empty strings or null pointers.
 */
#include "platform/mfc/CMapStringToString.h"
#include "platform/mfc/CPtrArray.h"
#include "platform/mfc/CStringArray.h"
#include "platform/mfc/CStringList.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// GetNext returns the item at pos and moves pos on, setting it to null after the last item, which
// ends the loop.
std::vector<std::string> Items(const CStringList& list) {
    std::vector<std::string> out;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        out.push_back(list.GetNext(pos).str());
    return out;
}

TEST(CStringList, OrderPositionsAndRemoval) {
    CStringList list;
    list.AddTail("b");
    list.AddHead("a");
    // The position stays valid while other items are added, so both inserts below can use it as
    // their anchor.
    POSITION c = list.AddTail(CString("c"));
    list.InsertBefore(c, "b2");
    list.InsertAfter(c, "d");
    EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "b", "b2", "c", "d"}));
    EXPECT_EQ(list.GetCount(), 5);

    POSITION found = list.Find("b2");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(list.Find("b2", found), nullptr); // search starts after the given position
    list.RemoveAt(found);
    EXPECT_EQ(list.RemoveHead(), "a");
    EXPECT_EQ(list.RemoveTail(), "d");
    EXPECT_EQ(Items(list), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(list.GetAt(list.FindIndex(1)), "c");
    EXPECT_EQ(list.FindIndex(2), nullptr);

    // GetPrev returns the current item before stepping back, so two calls visit c and b, and
    // stepping past the head leaves null.
    POSITION back = list.GetTailPosition();
    EXPECT_EQ(list.GetPrev(back), "c");
    EXPECT_EQ(list.GetPrev(back), "b");
    EXPECT_EQ(back, nullptr);

    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    list.AddTail("again");
    EXPECT_EQ(list.GetHead(), list.GetTail());
}

TEST(CMapStringToString, LookupIterationAndRemoval) {
    CMapStringToString map;
    std::map<std::string, std::string> reference;
    for (int i = 0; i < 500; ++i) { // enough to outgrow the initial table several times
        std::string key = "key" + std::to_string(i);
        map.SetAt(key.c_str(), std::to_string(i * 7).c_str());
        reference[key] = std::to_string(i * 7);
    }
    map["Key1"] = "case differs"; // keys compare exactly
    reference["Key1"] = "case differs";
    // Setting an existing key replaces its value without adding an entry. The count is therefore
    // 500 + 1 for Key1 - 1 for key10 = 500.
    map.SetAt("key3", "replaced");
    reference["key3"] = "replaced";
    EXPECT_TRUE(map.RemoveKey("key10"));
    EXPECT_FALSE(map.RemoveKey("key10"));
    reference.erase("key10");

    EXPECT_EQ(map.GetCount(), INT_PTR(reference.size()));
    CString value;
    EXPECT_TRUE(map.Lookup("key1", value));
    EXPECT_EQ(value, "7");
    EXPECT_FALSE(map.Lookup("key10", value));
    EXPECT_EQ(value, "7"); // untouched on a miss

    // The visiting order of the map is not relied on: pairs are collected in a sorted map and
    // compared as a whole. A failed emplace reveals a key that was visited twice.
    std::map<std::string, std::string> seen;
    for (POSITION pos = map.GetStartPosition(); pos;) {
        CString k, v;
        map.GetNextAssoc(pos, k, v);
        EXPECT_TRUE(seen.emplace(k.str(), v.str()).second) << "visited twice: " << k.str();
    }
    EXPECT_EQ(seen, reference);

    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetStartPosition(), nullptr);
}

TEST(CArrays, GrowInsertRemove) {
    CStringArray texts;
    texts.Add("a");
    texts.SetAtGrow(3, "d"); // the gap is filled with empty texts
    EXPECT_EQ(texts.GetSize(), 4);
    EXPECT_TRUE(texts[1].IsEmpty());
    // Two copies of x at index 1 turn the four items into a, x, x, empty, empty, d. Removing from
    // index 4 then drops the last two, which leaves four.
    texts.InsertAt(1, "x", 2);
    texts.RemoveAt(4, 10); // clamped to the end
    ASSERT_EQ(texts.GetSize(), 4);
    EXPECT_EQ(texts[0] + texts[1] + texts[2] + texts[3], "axx");
    texts.Add(texts[0]); // an element of the array itself
    EXPECT_EQ(texts.GetAt(4), "a");
    EXPECT_EQ(texts.GetUpperBound(), 4);
    texts.SetSize(2);
    EXPECT_EQ(texts.GetSize(), 2);
    texts.RemoveAll();
    EXPECT_TRUE(texts.IsEmpty());

    int a = 1, b = 2;
    CPtrArray ptrs;
    ptrs.Add(&a);
    // Inserting at 0 shifts the pointer to a up to index 1, and SetSize adds a null slot behind
    // it. The array holds bare addresses of locals and does not own them.
    ptrs.InsertAt(0, &b);
    ptrs.SetSize(3);
    EXPECT_EQ(ptrs[0], &b);
    EXPECT_EQ(ptrs[1], &a);
    EXPECT_EQ(ptrs[2], nullptr);
}

} // namespace
