/*
 * Exercises xMap, a map whose elements also form a doubly linked list in insertion order. Two
 * structures on top of that list are built on demand: a bucket table for lookup by key and an
 * index for access by position, which a comparator may sort. Some calls drop one or the other, so
 * many checks look at the state before and after the call that rebuilds it. Two helpers turn a map
 * into a string of its keys, one along the list links and one through the index, which tells list
 * order from shown order. The stored form is checked byte by byte and loaded back.
 */
#include "foundation/xMap.h"

#include "TestStreams.h"

#include <gtest/gtest.h>

#include <map>
#include <cstring>
#include <random>
#include <set>
#include <string>

namespace {

typedef xMap<CString, LPCSTR, int, int> TextMap;
typedef xMap<int, int, int, int> IntMap;

// Walks the pNext links from the head, so the string shows the list itself, whatever order a
// comparator gives the index.
template <class MAP> std::string Order(MAP& m) {
    std::string s;
    for (auto* p = m.GetHead(); p; p = p->pNext)
        s += std::string(p->key);
    return s;
}

// Asks for each key by position, so a comparator set on the map decides the order seen here.
std::string IndexOrder(TextMap& m) {
    std::string s;
    for (int i = 0; i < m.GetCount(); ++i)
        s += std::string(m.GetKeyAt(i));
    return s;
}

TEST(xMapLookup, KeepsInsertionOrderAndExactTextKeys) {
    TextMap m;
    m["b"] = 1;
    m["a"] = 2;
    m["c"] = 3;
    m["A"] = 4; // another key: texts compare case-sensitively
    EXPECT_EQ(m.GetCount(), 4);
    EXPECT_EQ(Order(m), "bacA");
    EXPECT_EQ(*m.Find("a"), 2);
    EXPECT_EQ(*m.Find("A"), 4);
    EXPECT_EQ(m.Find("B"), nullptr);
    EXPECT_EQ(m.GetCount(), 4) << "Find adds nothing";

    // The value -1 stands for "before the first element": the first GetNextAssoc call delivers the
    // head, and the call that delivers the last element sets pos to null, which ends the loop.
    POSITION pos = reinterpret_cast<POSITION>(-1);
    CString key;
    int value = 0;
    std::string seen;
    while (pos) {
        m.GetNextAssoc(pos, key, value);
        seen += std::string(key) + std::to_string(value);
    }
    EXPECT_EQ(seen, "b1a2c3A4");
    TextMap empty;
    EXPECT_EQ(empty.GetStartPosition(), nullptr);
}

TEST(xMapLookup, ExistingKeyGivesTheSameValueAndDropsTheIndex) {
    TextMap m;
    m["x"] = 5;
    m["y"] = 6;
    // Keeps the address of the value to show that a later lookup returns the same storage and not
    // a copy.
    int* first = &m["x"];
    EXPECT_EQ(m.GetAt(0), 5); // builds the index
    EXPECT_TRUE(m.HasIndex());
    EXPECT_EQ(&m["x"], first);
    EXPECT_EQ(m.GetCount(), 2);
    // operator[] drops the index even when the key exists and nothing is added, so the next access
    // by position has to build it again.
    EXPECT_FALSE(m.HasIndex());
    // Starts as true so that the check below proves the call writes false for a key it finds.
    bool created = true;
    EXPECT_EQ(&m.GetOrAddAssoc("y", &created)->value, m.Find("y"));
    EXPECT_FALSE(created);
    m.GetOrAddAssoc("z", &created);
    EXPECT_TRUE(created);
    EXPECT_EQ(m.GetCurrent()->key, "z") << "a new element becomes current";
}

TEST(xMapLookup, IntegerAndPointerKeysThatShareLowBitsStayApart) {
    // The keys are all different because k * 16 leaves room for the low four bits: k = 1 gives 17,
    // and k = -1 gives -16 + 15 = -1.
    IntMap m;
    for (int k = -64; k < 64; ++k) // -1 and 15 and 0 all shift to small buckets
        m[k * 16 + (k & 15)] = k;
    for (int k = -64; k < 64; ++k)
        ASSERT_EQ(*m.Find(k * 16 + (k & 15)), k);
    xMap<void*, void*, int, int> pm;
    // Neighbouring cells have addresses one apart. A hash that shifts low bits away puts several
    // of them into one bucket, where only the comparison of the whole key separates them.
    static char cells[64];
    for (int i = 0; i < 64; ++i)
        pm[&cells[i]] = i;
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(*pm.Find(&cells[i]), i);
}

TEST(xMapLookup, AValuePointerLeadsToItsNode) {
    // The virtual destructor and the CString give the value a layout that is not plain data, and
    // the way back from a value's address to its node must still be exact.
    struct Polymorphic {
        virtual ~Polymorphic() = default;
        CString text;
    };
    xMap<CString, LPCSTR, Polymorphic, const Polymorphic&> m;
    for (const char* k : {"a", "b", "c"})
        m[k].text = k;
    Polymorphic* value = m.Find("b");
    auto* node = decltype(m)::AssocFromValue(value);
    EXPECT_EQ(node, m.GetAssocAt("b"));
    EXPECT_STREQ(node->key, "b");
}

TEST(xMapTable, BuiltLazilyAndReleasedWhenEmpty) {
    TextMap m;
    EXPECT_FALSE(m.HasHashTable());
    // A new map reports a size of 17 although no table exists yet. The first lookup replaces it
    // with a size worked out from the element count.
    EXPECT_EQ(m.GetHashTableSize(), 17u);
    EXPECT_EQ(m.Find("a"), nullptr);
    EXPECT_EQ(m.GetHashTableSize(), 1u) << "0 elements * 1.25 + 1";
    m["a"] = 1;
    m["b"] = 2;
    EXPECT_TRUE(m.RemoveKey("a"));
    EXPECT_FALSE(m.RemoveKey("a"));
    EXPECT_TRUE(m.RemoveKey("b"));
    EXPECT_EQ(m.GetCount(), 0);
    // Removing the last element releases the table and sets its size to 0, so the next Find has to
    // build one before it can pick a bucket.
    EXPECT_FALSE(m.HasHashTable());
    EXPECT_EQ(m.GetHashTableSize(), 0u);
    EXPECT_EQ(m.Find("a"), nullptr);
    EXPECT_EQ(m.GetHashTableSize(), 1u);
    m["again"] = 3; // node storage was given back; a new block serves
    EXPECT_EQ(*m.Find("again"), 3);
}

TEST(xMapTable, GrowsGeometricallyWhileFillingByLookup) {
    IntMap m;
    // Collects each distinct table size. Growth by a factor passes few of them (doubling from 1
    // needs fewer than 20 for this load), while growth by a small fixed step would pass far more
    // than 25.
    std::set<UINT> sizes;
    for (int i = 0; i < 100000; ++i) {
        m[i] = i;
        sizes.insert(m.GetHashTableSize());
        // Bounds the load at roughly 0.7 elements per bucket. The added 1 lets the smallest table
        // hold an element: with size 1 the limit is 1.7.
        ASSERT_LT(static_cast<double>(m.GetCount()), m.GetHashTableSize() * 0.7 + 1);
    }
    EXPECT_LT(sizes.size(), 25u) << "the table must not be rebuilt on every insertion";
    for (int i = 0; i < 100000; i += 997)
        ASSERT_EQ(*m.Find(i), i);
}

TEST(xMapTable, AddAndNewAssocAppendWithoutSearchAndStayFindable) {
    TextMap m;
    m["k"] = 1;
    EXPECT_TRUE(m.HasHashTable());
    // Add does not look for the key, so "k" is now in the list twice. The table is dropped and the
    // next Find builds it again; which of the two nodes that Find returns is left open.
    m.Add("k", 2);
    EXPECT_FALSE(m.HasHashTable());
    EXPECT_EQ(m.GetHashTableSize(), 0u);
    EXPECT_EQ(m.GetCount(), 2);
    int v = *m.Find("k");
    EXPECT_TRUE(v == 1 || v == 2);

    ASSERT_NE(m.Find("k"), nullptr); // the table exists again
    // The node is in the list before its key is written, so a table filled by the Find above
    // cannot lead to "fresh". The next lookup must work from the list as it is then.
    auto* node = m.NewAssoc();
    node->key = "fresh";
    node->value = 9;
    ASSERT_NE(m.Find("fresh"), nullptr) << "a node appended without search must be found later";
    EXPECT_EQ(*m.Find("fresh"), 9);
}

TEST(xMapSelection, CountsFollowRemovalOfSelectedElements) {
    TextMap m;
    for (const char* k : {"a", "b", "c", "d"})
        m[k] = 0;
    m.SetSelected(m.GetAssocAt("a"), true);
    m.SetSelected(m.GetAssocAt("b"), true);
    m.SetSelected(m.GetAssocAt("b"), true); // already selected: no double count
    m.SetSelected(m.GetAssocAt("c"), true);
    EXPECT_EQ(m.GetSelectedCount(), 3);
    EXPECT_TRUE(m.RemoveKey("b"));
    EXPECT_EQ(m.GetSelectedCount(), 2);
    // "d" was never selected, so its removal must leave the count at 2.
    EXPECT_TRUE(m.RemoveKey("d"));
    EXPECT_EQ(m.GetSelectedCount(), 2);
    m.RemoveAll();
    EXPECT_EQ(m.GetCount(), 0);
    EXPECT_EQ(m.GetSelectedCount(), 0);
    EXPECT_EQ(m.GetCurrent(), nullptr);
}

// Random insertions and removals checked against a reference map.
TEST(xMapLookup, MatchesAReferenceUnderRandomChanges) {
    xMap<CString, LPCSTR, CString, LPCSTR> m;
    std::map<std::string, std::string> ref;
    // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    std::mt19937 rng(7);
    for (int step = 0; step < 20000; ++step) {
        // Only 500 keys for 20000 steps, so most steps meet a key used before and exercise
        // overwriting, removal and adding again.
        std::string key = "key" + std::to_string(rng() % 500);
        if (rng() % 3 == 0) {
            // Both sides say whether the key was present: RemoveKey by its BOOL, std::map::erase
            // by the number of elements removed.
            EXPECT_EQ(m.RemoveKey(key.c_str()) != FALSE, ref.erase(key) == 1);
        } else {
            std::string value = "value of some length " + std::to_string(step);
            m[key.c_str()] = value.c_str();
            ref[key] = value;
        }
    }
    ASSERT_EQ(m.GetCount(), static_cast<int>(ref.size()));
    for (auto& [k, v] : ref)
        ASSERT_STREQ(*m.Find(k.c_str()), v.c_str());
}

// Positive when b is larger, which puts larger values first. The subtraction suits the tests'
// small values; far apart ints would overflow.
int ByValueDescending(int* a, int* b, LPARAM) {
    return *b - *a;
}
int AllEqual(int*, int*, LPARAM) {
    return 0;
}
int calls = 0;
int CountingCompare(int* a, int* b, LPARAM) {
    ++calls;
    return *a - *b;
}

TEST(xMapIndex, PositionsFollowListOrderOrTheComparator) {
    TextMap m;
    const char* keys[] = {"a", "b", "c", "d", "e"};
    for (int i = 0; i < 5; ++i)
        m[keys[i]] = i;
    EXPECT_FALSE(m.SetPos(5));
    EXPECT_FALSE(m.SetPos(-1));
    EXPECT_TRUE(m.SetPos(1));
    EXPECT_EQ(m.GetCurrent()->key, "b");
    EXPECT_EQ(m.GetCurPos(), 1);
    m.SetValueComparator(ByValueDescending, 0);
    // Setting a comparator makes the position unknown (-1) until the index is built again. The
    // current element stays "b", whose value 1 puts it at position 3 of "edcba".
    EXPECT_EQ(m.GetCurPos(), -1);
    EXPECT_EQ(IndexOrder(m), "edcba");
    EXPECT_EQ(m.GetCurPos(), 3);
    EXPECT_EQ(Order(m), "abcde") << "sorting leaves the list alone";

    // The sort starts from list order and not from the previous index, so with all elements equal
    // "edcba" turns back into "abcde".
    m.SetValueComparator(AllEqual, 0);
    EXPECT_EQ(IndexOrder(m), "abcde") << "the sort is stable";

    TextMap one;
    one["x"] = 1;
    calls = 0;
    one.SetValueComparator(CountingCompare, 0);
    EXPECT_EQ(one.GetAt(0), 1);
    EXPECT_EQ(calls, 0);
}

TEST(xMapIndex, KeyComparatorSortsWhenNoValueComparatorIsSet) {
    TextMap m;
    for (const char* k : {"pear", "apple", "fig", "banana", "cherry", "date", "elder"})
        m[k] = 0;
    m.SetKeyComparator([](CString* a, CString* b, LPARAM) { return a->Compare(*b); }, 0);
    EXPECT_EQ(IndexOrder(m), "applebananacherrydateelderfigpear");
}

// Builds [A, B, C, D] with the marked ones selected.
void Fill(TextMap& m, const char* spec) {
    // A letter adds an element under that key, and a star selects the element of the letter before
    // it: "AB*C" gives A, B, C with B selected.
    for (const char* p = spec; *p; ++p) {
        if (*p == '*')
            continue;
        char key[2] = {*p, 0};
        m[key] = 0;
        if (p[1] == '*')
            m.SetSelected(m.GetAssocAt(key), true);
    }
}

TEST(xMapMove, SelectedElementsMoveAsOneBlock) {
    // A position names the element to insert in front of, counted before the move: "A*BCD" with 2
    // puts A before C. Positions past the end append, -1 among them since it becomes a huge UINT.
    // A position that holds a selected element is refused, while a map with nothing selected
    // reports success unchanged.
    struct Case {
        const char* before;
        int position;
        bool moved;
        const char* after;
    } cases[] = {
        {"AB*CD*", 0, true, "BDAC"}, {"A*BCD", 2, true, "BACD"},  {"AB*CD", 1, false, "ABCD"},
        {"A*BC*", -1, true, "BAC"},  {"A*BC*", 99, true, "BAC"},  {"A*", 0, false, "A"},
        {"ABC", 1, true, "ABC"},     {"A*B*CD", 4, true, "CDAB"}, {"AB*C*D", 0, true, "BCAD"},
    };
    for (const Case& c : cases) {
        TextMap m;
        Fill(m, c.before);
        int selected = m.GetSelectedCount();
        EXPECT_EQ(m.MoveSelected(static_cast<UINT>(c.position)) != FALSE, c.moved) << c.before << " " << c.position;
        EXPECT_EQ(Order(m), c.after) << c.before << " " << c.position;
        EXPECT_EQ(m.GetSelectedCount(), selected);
        EXPECT_STREQ(m.GetTail()->key, std::string(1, c.after[std::strlen(c.after) - 1]).c_str());
        // Checks the backward links too: each successor must point back to its predecessor, and
        // the last node must be the tail.
        for (auto* p = m.GetHead(); p; p = p->pNext)
            EXPECT_EQ(p->pNext ? p->pNext->pPrev : m.GetTail(), p);
    }
}

TEST(xMapMove, DropPositionOfASortedListMeansTheElementShownThere) {
    TextMap m;
    Fill(m, "A*BCD");
    int v = 0;
    // Gives A to D the values 0 to 3, so the descending comparator shows them in reverse.
    for (auto* p = m.GetHead(); p; p = p->pNext)
        p->value = v++;
    m.SetValueComparator(ByValueDescending, 0); // shown as D C B A
    ASSERT_EQ(IndexOrder(m), "DCBA");
    EXPECT_TRUE(m.MoveSelected(1)); // in front of C as shown
    EXPECT_EQ(Order(m), "BACD");
    EXPECT_FALSE(m.MoveSelected(3)) << "row 3 shows A, which is selected";
}

TEST(xMapStoredForm, RecordsWithCurrentPositionAndFlags) {
    IntMap m;
    m[7] = 70;
    m[-1] = 10;
    m.SetSelected(m.GetAssocAt(-1), true);
    // Makes the key 7 current. Without this call it would be the element added last, and the
    // stored position would differ.
    m.SetPos(0);
    Bytes bytes = StoreBytes([&](CArchive& ar) { m.Serialize(ar); });
    EXPECT_EQ(bytes, (Bytes{0x02, 0x00, 0x00, 0,    0,  0,                // count, current position
                            0x07, 0,    0,    0,    70, 0, 0, 0, 0x00,    // 7 -> 70, not selected
                            0xFF, 0xFF, 0xFF, 0xFF, 10, 0, 0, 0, 0x01})); // -1 -> 10, selected
    IntMap back;
    LoadBytes(bytes, [&](CArchive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.GetSelectedCount(), 1);
    EXPECT_EQ(back.GetCurrent()->key, 7);
    EXPECT_EQ(*back.Find(-1), 10);

    // An empty map stores only the two count bytes and no position. Loading them clears what the
    // map held.
    IntMap empty;
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { empty.Serialize(ar); }), (Bytes{0, 0}));
    LoadBytes(Bytes{0, 0}, [&](CArchive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.GetCount(), 0);
    EXPECT_EQ(back.GetCurrent(), nullptr);
}

TEST(xMapStoredForm, StoredPositionChoosesTheCurrentElement) {
    struct Case {
        int stored;
        const char* current;
        int curPosAfterBuild;
    } cases[] = {{1, "b", 1}, {-1, "c", 2}, {5, "c", 2}};
    for (const Case& c : cases) {
        TextMap m;
        m["a"] = 1;
        m["b"] = 2;
        m["c"] = 3;
        Bytes bytes = StoreBytes([&](CArchive& ar) { m.Serialize(ar); });
        // Overwrites the four position bytes, which follow the two count bytes. Positions outside
        // 0 to 2 make the last element current.
        std::memcpy(&bytes[2], &c.stored, 4);
        TextMap back;
        back["old"] = 0;
        LoadBytes(bytes, [&](CArchive& ar) { back.Serialize(ar); });
        EXPECT_EQ(Order(back), "abc");
        EXPECT_STREQ(back.GetCurrent()->key, c.current);
        EXPECT_EQ(back.GetCurPos(), c.stored) << "kept until the index is built";
        EXPECT_EQ(back.GetAt(0), 1);
        EXPECT_EQ(back.GetCurPos(), c.curPosAfterBuild);
        EXPECT_EQ(*back.Find("c"), 3);
    }
}

} // namespace
