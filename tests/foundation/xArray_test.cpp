/*
 * Pins down how the growable array allocates, moves its elements and stores itself. The growth
 * tests read GetCapacity after appends and resizes, since the step decides when the buffer is
 * replaced. The element tests then force such replacements with texts and with records that point
 * into themselves, where a copy of raw bytes would leave stale pointers. The stored form is a
 * count followed by the elements, and loading replaces what the array held.
 */
#include "foundation/xArray.h"

#include "TestStreams.h"

#include <gtest/gtest.h>

namespace {

typedef xArray<int, int> IntArray;
typedef xArray<CString, LPCSTR> TextArray;

TEST(xArrayGrowth, AppendingOneByOneGrowsByFourThenByAnEighth) {
    IntArray a;
    std::vector<int> capacities;
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(a.Add(i), i);
        // Only changes of the capacity are recorded, one for each new buffer.
        if (capacities.empty() || capacities.back() != a.GetCapacity())
            capacities.push_back(a.GetCapacity());
    }
    // The step is size / 8 but at least 4. At size 37 that is still 4, giving 41; at 41 it becomes
    // 5, giving 46 and then 51.
    EXPECT_EQ(capacities, (std::vector<int>{1, 5, 9, 13, 17, 21, 25, 29, 33, 37, 41, 46, 51}));
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(a[i], i);
}

TEST(xArrayGrowth, StepIsAnEighthOfTheSizeClampedTo4And1024) {
    struct Case {
        int size;
        // The sizes sit on both sides of the clamps: 39 / 8 = 4 and 40 / 8 = 5, then 8191 / 8 =
        // 1023 and 8192 / 8 = 1024. For 20000 the eighth would be 2500, so 1024 is added.
        int capacityAfterAppend;
    } cases[] = {{1, 5}, {39, 43}, {40, 45}, {100, 112}, {8191, 9214}, {8192, 9216}, {20000, 21024}};
    for (const Case& c : cases) {
        IntArray a;
        a.SetSize(c.size);
        ASSERT_EQ(a.GetCapacity(), c.size);
        a.Add(7);
        EXPECT_EQ(a.GetCapacity(), c.capacityAfterAppend) << "size " << c.size;
        EXPECT_EQ(a[c.size], 7);
        EXPECT_EQ(a[c.size - 1], 0) << "new slots start zeroed";
    }
}

TEST(xArrayGrowth, FixedStepOfTenOrTheRequestedSize) {
    IntArray a;
    // The second argument sets a fixed step that replaces the rule of the eighth. From 11 a
    // request for 12 gives 11 + 10 = 21, and from 40 a request for 41 gives 50.
    a.SetSize(0, 10);
    a.Add(1);
    EXPECT_EQ(a.GetCapacity(), 1); // the first allocation takes exactly the requested size
    a.Add(2);
    EXPECT_EQ(a.GetCapacity(), 11);
    a.SetSize(12);
    EXPECT_EQ(a.GetCapacity(), 21);
    a.SetSize(40); // does not fit in 21 + 10
    EXPECT_EQ(a.GetCapacity(), 40);
    a.SetSize(41);
    EXPECT_EQ(a.GetCapacity(), 50);
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(a[1], 2);
}

TEST(xArrayBounds, NegativeSizesAndIndexesMeanZero) {
    IntArray a;
    a.SetAtGrow(-1, 42);
    ASSERT_EQ(a.GetSize(), 1);
    EXPECT_EQ(a[0], 42);
    for (int i = 0; i < 20; ++i)
        a.Add(i);
    // Size zero also releases the buffer, so the capacity drops to 0 and GetData gives null.
    a.SetSize(-5);
    EXPECT_EQ(a.GetSize(), 0);
    EXPECT_EQ(a.GetCapacity(), 0);
    EXPECT_EQ(a.GetData(), nullptr);
    a.SetAtGrow(3, 9); // past the end: grows to index + 1
    EXPECT_EQ(a.GetSize(), 4);
    EXPECT_EQ(a[3], 9);
}

TEST(xArrayElements, ShrinkingTextsDestroysThemAndGrowingGivesEmptyTexts) {
    TextArray a;
    const char* long1 = "a text long enough to live on the heap, not inline";
    a.Add(long1);
    a.Add("second text long enough to live on the heap as well");
    a.Add("third text long enough to live on the heap as well...");
    // Cutting to one element and growing back to three must show empty texts in the last two
    // places, not the earlier ones.
    a.SetSize(1);
    a.SetSize(3);
    EXPECT_STREQ(a[0], long1);
    EXPECT_TRUE(a[1].IsEmpty());
    EXPECT_TRUE(a[2].IsEmpty());
    for (int i = 0; i < 100; ++i) // several reallocations moving the texts
        a.Add("another text long enough to live on the heap as well");
    EXPECT_STREQ(a[0], long1);
    EXPECT_EQ(a.GetSize(), 103);
}

// A record with a member that points into the record itself must be moved by its own move
// operation when the buffer grows, not copied as bytes.
struct SelfRef {
    // The invariant is self == &value in each object. The copy constructor sets the pointer anew
    // and assignment leaves it alone. Declaring them suppresses the implicit move, so a move runs
    // the copy constructor too.
    int value = 0;
    int* self = &value;
    SelfRef() = default;
    SelfRef(const SelfRef& o) : value(o.value), self(&value) {}
    SelfRef& operator=(const SelfRef& o) {
        value = o.value;
        return *this;
    }
};

TEST(xArrayElements, RecordsWithInnerPointersSurviveGrowth) {
    xArray<SelfRef, const SelfRef&> a;
    for (int i = 0; i < 300; ++i) {
        SelfRef r;
        r.value = i;
        a.Add(r);
    }
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(a[i].self, &a[i].value);
        ASSERT_EQ(*a[i].self, i);
    }
}

// Appending a copy of an element of the same array while the buffer grows: the value is
// read from the old element before that element moves.
TEST(xArrayElements, AppendingOneOfItsOwnElementsWhileGrowing) {
    TextArray byText; // passed as a pointer into the element's own (short, inline) text
    byText.Add("short");
    // The capacity is 1 here, so this append replaces the buffer while the argument still points
    // into the old one.
    byText.Add(byText[0]);
    ASSERT_EQ(byText.GetSize(), 2);
    EXPECT_STREQ(byText[1], "short");

    xArray<CString, const CString&> byRef;
    byRef.Add(CString("a text long enough to live on the heap, not inline"));
    // The capacity goes from 1 to 41 in steps of 4, so ten of these appends move element 0 while
    // it is being copied.
    for (int i = 0; i < 40; ++i) // several reallocations, each copying element 0
        byRef.Add(byRef[0]);
    EXPECT_STREQ(byRef[40], "a text long enough to live on the heap, not inline");

    xArray<SelfRef, const SelfRef&> records;
    records.SetSize(1);
    records[0].value = 7;
    // Index 9 needs ten slots where one exists, so the source element moves during the call.
    records.SetAtGrow(9, records[0]);
    EXPECT_EQ(records[9].value, 7);
    EXPECT_EQ(records[9].self, &records[9].value);
}

TEST(xArrayStoredForm, SmallArraysUseTheShortCount) {
    IntArray a;
    a.Add(1);
    a.Add(-2);
    Bytes bytes = StoreBytes([&](CArchive& ar) { a.Serialize(ar); });
    // A 16-bit count and then the elements as little-endian 32-bit values; -2 is FE FF FF FF.
    EXPECT_EQ(bytes, (Bytes{0x02, 0x00, 0x01, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));
    IntArray empty;
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { empty.Serialize(ar); }), (Bytes{0x00, 0x00}));
}

TEST(xArrayStoredForm, SeventyThousandIntegersUseTheLongCountAndComeBack) {
    IntArray a;
    for (int i = 0; i < 70000; ++i)
        a.Add(i * 3);
    Bytes bytes = StoreBytes([&](CArchive& ar) { a.Serialize(ar); });
    ASSERT_EQ(bytes.size(), 2u + 4u + 280000u);
    // From 65535 elements on, FF FF stands in the short count and 32 bits follow: 70000 is
    // 0x00011170, written 70 11 01 00.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 6), (Bytes{0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}));
    IntArray b;
    // This element must be gone after the load, which replaces the content instead of appending.
    b.Add(5);
    LoadBytes(bytes, [&](CArchive& ar) { b.Serialize(ar); });
    ASSERT_EQ(b.GetSize(), 70000);
    for (int i = 0; i < 70000; ++i)
        ASSERT_EQ(b[i], i * 3);
}

TEST(xArrayStoredForm, TextsAnd64BitTimesRoundTrip) {
    TextArray t;
    t.Add("");
    t.Add("C:\\video\\a.mpg");
    Bytes tb = StoreBytes([&](CArchive& ar) { t.Serialize(ar); });
    TextArray t2;
    LoadBytes(tb, [&](CArchive& ar) { t2.Serialize(ar); });
    ASSERT_EQ(t2.GetSize(), 2);
    EXPECT_STREQ(t2[0], "");
    EXPECT_STREQ(t2[1], "C:\\video\\a.mpg");

    xArray<LONGLONG, LONGLONG> times;
    times.Add(0x0102030405060708LL);
    Bytes bytes = StoreBytes([&](CArchive& ar) { times.Serialize(ar); });
    EXPECT_EQ(bytes, (Bytes{0x01, 0x00, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}));
}

TEST(xArrayStoredForm, EmptyCountEmptiesAndShortStreamsThrow) {
    IntArray a;
    a.Add(1);
    LoadBytes(Bytes{0, 0}, [&](CArchive& ar) { a.Serialize(ar); });
    EXPECT_EQ(a.GetSize(), 0);
    EXPECT_EQ(a.GetData(), nullptr);
    // A count of four billion elements with six bytes behind it.
    EXPECT_TRUE(
        LoadFails(Bytes{0xFF, 0xFF, 0x00, 0x00, 0x00, 0x7F, 1, 2, 3, 4, 5, 6}, [&](CArchive& ar) { a.Serialize(ar); }));
    // Three elements need 12 bytes and only 4 follow the count, so the second read runs out.
    EXPECT_TRUE(LoadFails(Bytes{0x03, 0x00, 1, 0, 0, 0}, [&](CArchive& ar) { a.Serialize(ar); }));
}

} // namespace
