/*
 * Exercises xNotifyMap, an xMap that serves as a list model: views attach to it and are told about
 * counts, selection and changed items, while the elements supply texts, properties and their own
 * stored form. A recording view turns each notification into a word, so a test compares a whole
 * sequence as one string and empties the log between steps. Lists are stored as one block named
 * "content" in an xArchive. A load can be deferred, in which case the list keeps the bytes and
 * reads them when it is changed or told to complete.
 */
#include "foundation/xNotifyMap.h"

#include "TestStreams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A list item of the tests' own: a name shown in column 0, a length in column 1, a
// detail list of its own for master-detail views.
struct Item : iDisplayItem {
    CString name;
    int length = 0;
    double seconds = 0;
    int activated = 0;
    int madeCurrent = 0;
    CString GetDisplayText(int column) override {
        if (column == 0)
            return name;
        char s[16];
        // Zero padding makes the byte order of the texts agree with the order of the numbers: 20
        // gives "00020" and 100 gives "00100". Without it "100" would sort before "20".
        std::snprintf(s, sizeof(s), "%05d", length);
        return CString(s);
    }
    void Activate(int argument) override { activated = argument; }
    void Reserved5(int a, int b) override {
        // The list calls this with 1 and 0 when it makes the item current; other argument pairs
        // are not counted.
        if (a == 1 && b == 0)
            ++madeCurrent;
    }
    BOOL GetProperty(PropertyValue* out, int id) override {
        if (id != PROPERTY_LENGTH_SECONDS)
            return FALSE;
        // Hands out the address of the member and no copy, so the caller reads the item's own
        // storage. The type stays as the caller set it.
        out->value = &seconds;
        return TRUE;
    }
    BOOL UpdateData(int) override { return length > 100; }
    void Serialize(iArchive* ar) override {
        // One method serves both directions, so names and sizes must match in the two branches.
        // Only the name and the length are stored; the other members keep their defaults after a
        // load.
        if (ar->IsStoring()) {
            ar->SetString("name", name);
            ar->SetData("length", &length, 4);
        } else {
            ar->GetString("name", name);
            ar->GetData("length", &length, 4);
        }
    }
};

typedef xNotifyMap<CString, LPCSTR, Item, const Item&> ItemList;
typedef xNotifyMap<LONG, LONG, Item, const Item&> ClipList;

// Records every notification as one word.
struct Recorder : iMapClient {
    std::vector<std::string> log;
    void OnSelect(int p) override { log.push_back("select" + std::to_string(p)); }
    void OnCount(int c) override { log.push_back("count" + std::to_string(c)); }
    void Refresh() override { log.push_back("refresh"); }
    void OnItemChanged(int p) override { log.push_back("changed" + std::to_string(p)); }
    // Returns the words recorded since the last call, joined by spaces, and clears the log.
    // Calling it without using the result discards notifications a test does not care about.
    std::string Take() {
        std::string s;
        for (auto& w : log)
            s += (s.empty() ? "" : " ") + w;
        log.clear();
        return s;
    }
};

// An item that is also a list model (master-detail lists).
struct Folder : iDisplayItem, ItemList {
    // Both bases bring a Serialize, so the element has to choose: a folder stores the list it
    // contains.
    void Serialize(iArchive* ar) override { ItemList::Serialize(ar); }
};

void AddItems(ItemList& list, std::initializer_list<const char*> names) {
    for (const char* n : names) {
        // operator[] creates the element and tells attached views the new count before the name is
        // filled in.
        Item& it = list[n];
        it.name = n;
    }
}

TEST(xNotifyMapViews, AttachDetachAndCountNotifications) {
    Recorder v1, v2, never; // views outlive the model they are attached to
    ItemList list;
    AddItems(list, {"a", "b", "c"});
    EXPECT_TRUE(list.Attach(&v1, true));
    EXPECT_EQ(v1.Take(), "count3 refresh");
    EXPECT_EQ(v1.m_pModel, &list);
    // Attaching a view again repeats the first notifications but does not register it twice, as
    // the view count of 1 shows.
    EXPECT_TRUE(list.Attach(&v1, true));
    EXPECT_EQ(v1.Take(), "count3 refresh");
    EXPECT_EQ(list.GetViewCount(), 1);
    list.Attach(&v2, true);
    v2.Take();

    list["d"].name = "d";
    EXPECT_EQ(v1.Take(), "count4");
    EXPECT_EQ(v2.Take(), "count4");
    list["a"];
    EXPECT_EQ(v1.Take(), "") << "an existing key tells nobody";

    // Remembers the pointer as it is instead of assuming a value: detaching a view that was never
    // attached must return FALSE and leave it untouched.
    iMapServer* before = never.m_pModel;
    EXPECT_FALSE(list.Attach(&never, false));
    EXPECT_EQ(never.m_pModel, before);
    // With false a known view is detached: the call reports success, and the view no longer points
    // to the model.
    EXPECT_TRUE(list.Attach(&v2, false));
    EXPECT_EQ(v2.m_pModel, nullptr);

    list.NotifyAll();
    EXPECT_EQ(v1.Take(), "count4 refresh");
    list.ActivateItem(1, 7);
    EXPECT_EQ(list.GetAt(1).activated, 7);
    EXPECT_EQ(v1.Take(), "changed1");
    // Clearing the list sends a single count and no word for each element.
    list.RemoveAll();
    EXPECT_EQ(v1.Take(), "count0");
}

TEST(xNotifyMapViews, DestroyingTheModelDetachesItsViews) {
    Recorder v;
    {
        ItemList list;
        list.Attach(&v, true);
    }
    // The list's destructor has run at the end of the scope and cleared the pointer. Otherwise the
    // view, which lives on, would keep the address of a destroyed model.
    EXPECT_EQ(v.m_pModel, nullptr);
    // A map of lists (as the device categories): destroying it detaches the inner lists' views.
    Recorder inner;
    {
        xMap<int, int, ItemList, const ItemList&> categories;
        categories[1].Attach(&inner, true);
    }
    EXPECT_EQ(inner.m_pModel, nullptr);
}

TEST(xNotifyMapSelection, SelectAndRangesWithTheirNotifications) {
    Recorder v;
    ItemList list;
    AddItems(list, {"a", "b", "c", "d", "e", "f", "g"});
    list.Attach(&v, true);
    v.Take();
    EXPECT_TRUE(list.Select(2, true, 0));
    EXPECT_FALSE(list.Select(2, true, 0));
    EXPECT_EQ(v.Take(), "select2 select2") << "told before the change, even when nothing changes";
    // The bounds may come in either order: 5 and 2 select positions 2 to 5, four elements in all.
    // The repeated call returns FALSE because nothing changes.
    EXPECT_TRUE(list.SelectRange(5, 2, true, 0));
    EXPECT_EQ(list.GetSelectedCount(), 4);
    EXPECT_FALSE(list.SelectRange(2, 5, true, 0));
    EXPECT_TRUE(list.SelectRange(0, 0xFFFFFFFF, false, 0)) << "a range to the end is clamped";
    EXPECT_EQ(list.GetSelectedCount(), 0);
    // Range changes send no notification, unlike Select above, so a view has to be refreshed by
    // other means.
    EXPECT_EQ(v.Take(), "");

    ItemList empty;
    // An empty list has no last position to clamp to, so the range must be refused before it is
    // used.
    EXPECT_FALSE(empty.SelectRange(0, 0xFFFFFFFF, true, 0));
    EXPECT_FALSE(empty.Select(0, true, 0));
    EXPECT_FALSE(empty.IsSelected(0));
}

TEST(xNotifyMapSelection, RemoveSelectedUnlinksEachNodeEvenWithRepeatedKeys) {
    Recorder v;
    ClipList clips; // every clip under key 0
    for (const char* n : {"c0", "c1", "c2", "c3"})
        clips.Add(0, Item())->value.name = n;
    // With the table present, each removal must also take the node out of its bucket chain. All
    // four clips share key 0, so a removal by key could take "c0" when "c1" is meant.
    ASSERT_NE(clips.Find(0), nullptr); // builds the bucket table
    clips.Select(1, true, 0);
    clips.Select(3, true, 0);
    clips.Attach(&v, true);
    v.Take();
    EXPECT_TRUE(clips.RemoveSelected(0));
    EXPECT_EQ(v.Take(), "count2");
    ASSERT_EQ(clips.GetCount(), 2);
    EXPECT_STREQ(clips.GetAt(0).name, "c0");
    EXPECT_STREQ(clips.GetAt(1).name, "c2");
    EXPECT_EQ(clips.GetSelectedCount(), 0);
    // No element is current after the removal; the list does not choose a neighbour.
    EXPECT_EQ(clips.GetCurrent(), nullptr);
    EXPECT_NE(clips.Find(0), nullptr);

    EXPECT_TRUE(clips.RemoveSelected(0));
    EXPECT_EQ(v.Take(), "count2") << "nothing selected still tells the count";
}

TEST(xNotifyMapPositions, CurrentPositionNextPrevAndMasterDetail) {
    Recorder detail;
    xNotifyMap<CString, LPCSTR, Folder, const Folder&> masters; // each element is itself a list
    masters["one"];
    masters["two"];
    EXPECT_EQ(masters.GetPos(), -1) << "unknown until the index is built";
    masters.GetItem(0);
    EXPECT_EQ(masters.GetPos(), 1) << "the last added element is current";
    EXPECT_TRUE(masters.SetPos(0, 0));
    // The detail view attaches to the list inside the first folder. When another folder becomes
    // current, the outer list moves the view over to that folder's list, and the first one is left
    // without views.
    masters.GetAt(0).Attach(&detail, true);
    EXPECT_TRUE(masters.SetPos(1, 0));
    EXPECT_EQ(detail.m_pModel, &masters.GetAt(1)) << "the detail view follows the current element";
    EXPECT_EQ(masters.GetAt(0).GetViewCount(), 0);
    // Moving the views of a list to itself is refused.
    EXPECT_FALSE(masters.MoveClientsTo(&masters));
    EXPECT_FALSE(masters.SetPos(2, 0));

    ItemList list;
    AddItems(list, {"a", "b", "c"});
    list.UpdateIndex(true);
    // With no current element Next starts at position 0. The item is told once that it became
    // current, which madeCurrent records.
    list.SetCurrent(nullptr);
    EXPECT_TRUE(list.Next());
    EXPECT_EQ(list.GetPos(), 0);
    EXPECT_EQ(list.GetAt(0).madeCurrent, 1);
    // Prev at the first position and Next at the last one return FALSE instead of wrapping round.
    EXPECT_FALSE(list.Prev());
    list.SetPos(2, 0);
    EXPECT_FALSE(list.Next());
    EXPECT_TRUE(list.Prev());
    EXPECT_EQ(list.GetPos(), 1);
}

TEST(xNotifyMapItems, SortPropertiesAndUpdates) {
    ItemList list;
    AddItems(list, {"x", "y", "z"});
    list.GetAt(0).length = 300;
    list.GetAt(1).length = 20;
    list.GetAt(2).length = 100;
    list.GetAt(0).seconds = 1.5;
    list.GetAt(1).seconds = 2.0;
    list.GetAt(2).seconds = 2.5;
    // The lengths 300, 20 and 100 give the shown order y, z, x, while the keys stay in the list as
    // they were added.
    list.SortByColumn(1);
    EXPECT_STREQ(list.GetItemText(0, 0), "y");
    EXPECT_STREQ(list.GetItemText(2, 0), "x");
    // The new element drops the index, and the reference stays usable. Its length must be set
    // before the next access by position, because that access sorts it: 50 lands between 20 and
    // 100.
    Item& w = list["w"]; // takes its sorted place at the next build
    w.length = 50;
    w.name = "w";
    EXPECT_STREQ(list.GetItemText(1, 0), "w");
    list.RemoveKey("w");

    // Values are added to what the accumulator already holds: 10 + 1.5 + 2.0 + 2.5 = 16. A caller
    // who wants a plain sum must start from 0.
    double total = 10.0;
    PropertyValue acc;
    acc.value = &total;
    acc.type = PropertyValue::Double;
    EXPECT_TRUE(list.dispGetPropertyBig(&acc, PROPERTY_LENGTH_SECONDS, 0, 0));
    EXPECT_DOUBLE_EQ(total, 16.0);
    list.Select(1, true, 0); // shown second: z (2.5 s)
    total = 0;
    // The last argument limits the sum to selected items, here z alone with 2.5.
    EXPECT_TRUE(list.dispGetPropertyBig(&acc, PROPERTY_LENGTH_SECONDS, 0, 1));
    EXPECT_DOUBLE_EQ(total, 2.5);
    // Returns FALSE when no item answers the property, which also covers the empty list below.
    EXPECT_FALSE(list.dispGetPropertyBig(&acc, PROPERTY_SIZE_BYTES, 0, 0));
    ItemList empty;
    EXPECT_FALSE(empty.dispGetPropertyBig(&acc, PROPERTY_LENGTH_SECONDS, 0, 0));

    EXPECT_TRUE(list.UpdateData(0, 0));  // x is longer than 100
    EXPECT_FALSE(list.UpdateData(0, 1)); // only z is selected
    // The request names the column. The text comes back both as the result and in the request
    // itself; row 0 shows y with length 20.
    xTextRequest req;
    req.column = 1;
    EXPECT_STREQ(list.FillItemText(0, &req), "00020");
    EXPECT_STREQ(req.text, "00020");
}

// An item with a size in bytes and a picture size.
struct Sized : iDisplayItem {
    LONGLONG bytes = 0;
    int size[2] = {0, 0};
    BOOL GetProperty(PropertyValue* out, int id) override {
        // Answers only when the caller's type fits as well, so the pointer handed out matches what
        // the caller will read through it.
        if (id == PROPERTY_SIZE_BYTES && out->type == PropertyValue::Int64)
            out->value = &bytes;
        else if (id == 7 && out->type == PropertyValue::WidthHeight)
            out->value = size;
        else
            return FALSE;
        return TRUE;
    }
};

TEST(xNotifyMapItems, SizesSumAsSixtyFourBitsAndPicturesTakeTheMaximum) {
    xNotifyMap<LONG, LONG, Sized, const Sized&> list;
    // 3 << 31 is 6442450944, already too large for 32 bits, so a sum kept in an int anywhere on
    // the way would show.
    list[1].bytes = 3LL << 31;
    list[2].bytes = 5LL << 31;
    list[1].size[0] = 720;
    list[1].size[1] = 480;
    list[2].size[0] = 352;
    list[2].size[1] = 576;
    LONGLONG total = 1;
    PropertyValue acc;
    acc.value = &total;
    acc.type = PropertyValue::Int64;
    EXPECT_TRUE(list.dispGetPropertyBig(&acc, PROPERTY_SIZE_BYTES, 0, 0));
    EXPECT_EQ(total, (8LL << 31) + 1);
    // Each component takes its own maximum, with the starting value included: width 720 from the
    // first item, height 576 from the second. The result need not be the size of any single
    // picture.
    int pic[2] = {100, 500};
    acc.value = pic;
    acc.type = PropertyValue::WidthHeight;
    EXPECT_TRUE(list.dispGetPropertyBig(&acc, 7, 0, 0));
    EXPECT_EQ(pic[0], 720);
    EXPECT_EQ(pic[1], 576);
}

// An item that answers the size with a 32-bit value of its own type.
struct NarrowSize : iDisplayItem {
    int32_t bytes = 5;
    int32_t next = 1; // whatever lies behind the variable
    BOOL GetProperty(PropertyValue* out, int id) override {
        if (id != PROPERTY_SIZE_BYTES)
            return FALSE;
        out->value = &bytes;
        out->type = PropertyValue::Int32;
        return TRUE;
    }
};

TEST(xNotifyMapItems, AValueOfAnotherTypeIsNotReadAsTheAccumulatorsType) {
    xNotifyMap<LONG, LONG, NarrowSize, const NarrowSize&> list;
    list[1];
    // The item answers with 4 bytes while the accumulator holds 8. Reading 8 bytes at that address
    // would take in the neighbouring member as well, so the value is left out and the total stays
    // 100.
    LONGLONG total = 100;
    PropertyValue acc;
    acc.value = &total;
    acc.type = PropertyValue::Int64;
    EXPECT_TRUE(list.dispGetPropertyBig(&acc, PROPERTY_SIZE_BYTES, 0, 0)) << "the item answered";
    EXPECT_EQ(total, 100);
    // With matching types the same item is added: 1 + 5 = 6.
    int32_t small = 1;
    acc.value = &small;
    acc.type = PropertyValue::Int32;
    EXPECT_TRUE(list.dispGetPropertyBig(&acc, PROPERTY_SIZE_BYTES, 0, 0));
    EXPECT_EQ(small, 6);
}

TEST(xNotifyMapItems, DefaultCompareIsByUnsignedBytes) {
    struct Text : iDisplayItem {
        CString t;
        CString GetDisplayText(int) override { return t; }
    } a, b;
    // The result is exactly -1, 0 or 1. The pair with \xE4 shows the unsigned comparison: 228 is
    // greater than 'z' (122), but as a signed char it would be -28 and sort first.
    struct Case {
        const char* a;
        const char* b;
        int result;
    } cases[] = {{"abc", "abd", -1}, {"abd", "abc", 1}, {"abc", "abc", 0}, {"a\xE4", "az", 1}, {"", "a", -1}};
    for (const Case& c : cases) {
        a.t = c.a;
        b.t = c.b;
        EXPECT_EQ(a.Compare(&b, 0), c.result) << c.a << " " << c.b;
    }
}

TEST(xNotifyMapContent, RoundTripsByteForByte) {
    ItemList list;
    AddItems(list, {"first", "second", "third"});
    list.GetAt(2).length = 33;
    list.Select(2, true, 0);
    list.SetPos(1, 0);
    // An archive is released through its own Close, so the pointer carries that as its deleter
    // instead of using delete.
    std::unique_ptr<xArchive, void (*)(xArchive*)> a(xArchive::Open(nullptr), [](xArchive* p) { p->Close(); });
    a->SetStoring(1);
    list.Serialize(a.get());
    // A null buffer with size 0 only asks for the stored size.
    int size = a->GetData("content", nullptr, 0);
    ASSERT_GT(size, 0);
    Bytes content(a->GetDataPtr("content"), a->GetDataPtr("content") + size);
    // The block begins with a two-byte count, 3, and a four-byte current position, 1.
    EXPECT_EQ(Bytes(content.begin(), content.begin() + 6), (Bytes{0x03, 0x00, 0x01, 0x00, 0x00, 0x00}));

    Recorder v;
    ItemList back;
    // Old elements with a selection make sure that loading replaces both: afterwards only the
    // stored selection may be counted.
    AddItems(back, {"old1", "old2"});
    back.Select(0, true, 0);
    back.Attach(&v, true);
    v.Take();
    a->SetStoring(0);
    back.Serialize(a.get());
    EXPECT_EQ(v.Take(), "count0") << "the owner tells the new count after loading";
    ASSERT_EQ(back.GetCount(), 3);
    EXPECT_STREQ(back.GetKeyAt(0), "first");
    EXPECT_STREQ(back.GetAt(2).name, "third");
    EXPECT_EQ(back.GetAt(2).length, 33);
    EXPECT_EQ(back.GetSelectedCount(), 1);
    EXPECT_TRUE(back.IsSelected(2));
    EXPECT_STREQ(back.GetCurrent()->key, "second");
    EXPECT_EQ(back.GetPos(), 1);

    std::unique_ptr<xArchive, void (*)(xArchive*)> again(xArchive::Open(nullptr), [](xArchive* p) { p->Close(); });
    again->SetStoring(1);
    back.Serialize(again.get());
    EXPECT_EQ(Bytes(again->GetDataPtr("content"), again->GetDataPtr("content") + size), content);

    // Right after loading there is no bucket table: removal works through the list itself.
    EXPECT_FALSE(back.HasHashTable());
    EXPECT_TRUE(back.RemoveSelected(0));
    EXPECT_EQ(back.GetCount(), 2);
    // "second" was current and is still in the list, but RemoveSelected leaves no current element
    // even when only others are removed.
    EXPECT_EQ(back.GetCurrent(), nullptr);
    EXPECT_EQ(back.Find("third"), nullptr);
    EXPECT_NE(back.Find("second"), nullptr);
}

TEST(xNotifyMapContent, MissingContentLoadsEmptyAndDamagedContentThrows) {
    ItemList list;
    AddItems(list, {"a"});
    std::unique_ptr<xArchive, void (*)(xArchive*)> a(xArchive::Open(nullptr), [](xArchive* p) { p->Close(); });
    list.Serialize(a.get()); // loading: nothing stored under "content"
    EXPECT_EQ(list.GetCount(), 0);

    // Announces two elements, but the bytes end inside the first one, after its key "k".
    BYTE damaged[] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 'k', 0x05, 0x00};
    a->SetData("content", damaged, sizeof(damaged));
    bool threw = false;
    try {
        list.Serialize(a.get());
    } catch (CException* e) {
        // MFC exceptions are caught by pointer and must be freed with Delete.
        e->Delete();
        threw = true;
    }
    EXPECT_TRUE(threw);
    EXPECT_EQ(list.GetCount(), 0) << "an element cut short is not one of the list's";
}

namespace {

typedef std::unique_ptr<xArchive, void (*)(xArchive*)> ArchivePtr;

ArchivePtr NewArchive() {
    return ArchivePtr(xArchive::Open(nullptr), [](xArchive* p) { p->Close(); });
}

Bytes ContentOf(xArchive& a) {
    const int size = a.GetData("content", nullptr, 0);
    // A missing or empty block gives an empty vector, so no pointer is read when there is nothing
    // behind it.
    return size > 0 ? Bytes(a.GetDataPtr("content"), a.GetDataPtr("content") + size) : Bytes();
}

// "first", "second" (selected), "third" (current), stored.
ArchivePtr StoredThree() {
    ItemList list;
    AddItems(list, {"first", "second", "third"});
    list.Select(1, true, 0);
    list.SetPos(2, 0);
    ArchivePtr a = NewArchive();
    a->SetStoring(1);
    list.Serialize(a.get());
    // Switches the archive to loading, so that the next Serialize on it reads.
    a->SetStoring(0);
    return a;
}

} // namespace

// A load told to wait keeps the stored bytes: the list is empty to its views and stores exactly what was
// read; reading it whole gives the stored list and tells the views.
TEST(xNotifyMapDeferred, AWaitingListStoresWhatWasReadAndCompletesWhole) {
    ArchivePtr stored = StoredThree();
    const Bytes content = ContentOf(*stored);
    Recorder v;
    ItemList list;
    list.Attach(&v, true);
    // Has to come before Serialize, since it decides whether that load reads the elements or only
    // keeps the bytes.
    list.DeferLoads(true);
    list.Serialize(stored.get());
    EXPECT_TRUE(list.LoadPending());
    EXPECT_EQ(list.GetCount(), 0);
    v.Take();

    ArchivePtr saved = NewArchive();
    saved->SetStoring(1);
    list.Serialize(saved.get());
    EXPECT_EQ(ContentOf(*saved), content);

    EXPECT_TRUE(list.CompleteLoading());
    EXPECT_FALSE(list.LoadPending());
    EXPECT_EQ(v.Take(), "count3 refresh");
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_TRUE(list.IsSelected(1));
    EXPECT_STREQ(list.GetCurrent()->key, "third");
    // Now the bytes are built from the elements instead of being passed through, and they must
    // still equal what was read.
    list.Serialize(saved.get());
    EXPECT_EQ(ContentOf(*saved), content);

    // Loads no longer deferred read at once again (from an archive of their own: the deferred load took
    // the bytes it kept).
    list.DeferLoads(false);
    stored = StoredThree();
    list.Serialize(stored.get());
    EXPECT_FALSE(list.LoadPending());
    EXPECT_EQ(list.GetCount(), 3);
}

// Every change through the list model reads the waiting elements first, so none is lost or overwritten.
TEST(xNotifyMapDeferred, EveryChangeReadsTheWaitingListFirst) {
    const struct {
        const char* change;
        std::function<void(ItemList&)> make;
        std::vector<std::string> keys;
    } cases[] = {
        {"add", [](ItemList& l) { AddItems(l, {"fourth"}); }, {"first", "second", "third", "fourth"}},
        {"add a stored key", [](ItemList& l) { l["first"].length = 5; }, {"first", "second", "third"}},
        {"remove the selected", [](ItemList& l) { l.RemoveSelected(0); }, {"first", "third"}},
        {"select and move",
         [](ItemList& l) {
             // "second" is already selected in the stored list, so with "first" added two elements
             // move behind "third". Had the waiting bytes not been read first, there would be
             // nothing to select.
             l.Select(0, true, 0);
             l.MoveSelected(3);
         },
         {"third", "first", "second"}},
        {"select a range",
         [](ItemList& l) {
             // Selects all three stored elements, so the removal leaves nothing.
             l.SelectRange(0, 2, true, 0);
             l.RemoveSelected(0);
         },
         {}},
        {"make current", [](ItemList& l) { l.SetPos(0, 0); }, {"first", "second", "third"}},
        {"sort", [](ItemList& l) { l.SortByColumn(0); }, {"first", "second", "third"}},
        {"remove all", [](ItemList& l) { l.RemoveAll(); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        ArchivePtr stored = StoredThree();
        ItemList list;
        list.DeferLoads(true);
        list.Serialize(stored.get());
        c.make(list);
        EXPECT_FALSE(list.LoadPending());
        std::vector<std::string> keys;
        // Follows the links directly, which shows list order: the case that sorts therefore
        // expects the stored order.
        for (auto* p = list.GetHead(); p; p = p->pNext)
            keys.emplace_back(static_cast<LPCSTR>(p->key));
        EXPECT_EQ(keys, c.keys);
    }
}

// Damage in the waiting bytes is found when they are read: the load itself succeeded, the list is empty,
// and it says so until its next load.
TEST(xNotifyMapDeferred, DamageFoundWhenReadLeavesTheListEmpty) {
    ArchivePtr stored = StoredThree();
    Bytes content = ContentOf(*stored);
    content.resize(content.size() - 4); // the last element is cut
    stored->SetData("content", content.data(), static_cast<int>(content.size()));
    ItemList list;
    list.DeferLoads(true);
    EXPECT_NO_THROW(list.Serialize(stored.get()));
    // The deferred load could not notice the cut, so CompleteLoading is where an owner learns of
    // it. FALSE stays the answer until another load succeeds.
    EXPECT_FALSE(list.CompleteLoading());
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_FALSE(list.CompleteLoading()) << "still told to an owner that asks later";
    ArchivePtr whole = StoredThree();
    list.DeferLoads(false);
    list.Serialize(whole.get());
    EXPECT_TRUE(list.CompleteLoading());
}

// A list whose stored form passes the limit is refused as a whole: the archive keeps the list stored
// before, and loading it gives that list, never an empty or a cut one.
TEST(xNotifyMapContent, AListLargerThanTheLimitKeepsTheContentStoredBefore) {
    ItemList list;
    AddItems(list, {"first", "second"});
    std::unique_ptr<xArchive, void (*)(xArchive*)> a(xArchive::Open(nullptr), [](xArchive* p) { p->Close(); });
    a->SetStoring(1);
    list.Serialize(a.get());
    const int before = a->GetData("content", nullptr, 0);
    const Bytes stored(a->GetDataPtr("content"), a->GetDataPtr("content") + before);

    AddItems(list, {"third"});
    // A second archive measures the size of the longer list, so the limit can be set to one byte
    // less and the first archive stays as it was.
    std::unique_ptr<xArchive, void (*)(xArchive*)> probe(xArchive::Open(nullptr), [](xArchive* p) { p->Close(); });
    probe->SetStoring(1);
    list.Serialize(probe.get());
    const int needed = probe->GetData("content", nullptr, 0);
    ASSERT_GT(needed, before);

    list.LimitStoredSize(static_cast<size_t>(needed) - 1);
    // Starts at a value that is no expected cause, so the check also fails when nothing is thrown.
    int cause = -1;
    try {
        list.Serialize(a.get());
    } catch (CArchiveException* e) {
        cause = e->m_cause;
        e->Delete();
    }
    EXPECT_EQ(cause, CArchiveException::bufferFull);
    // The refused store must leave the earlier block byte for byte, so the new form cannot be
    // written straight over it.
    EXPECT_EQ(Bytes(a->GetDataPtr("content"), a->GetDataPtr("content") + a->GetData("content", nullptr, 0)), stored);
    ItemList back;
    a->SetStoring(0);
    back.Serialize(a.get());
    EXPECT_EQ(back.GetCount(), 2);

    list.LimitStoredSize(static_cast<size_t>(needed)); // exactly the limit is stored
    a->SetStoring(1);
    list.Serialize(a.get());
    EXPECT_EQ(a->GetData("content", nullptr, 0), needed);
}

TEST(xNotifyMapContent, LongKeysAreStoredAsFourBytes) {
    ClipList clips;
    clips[7].name = "clip";
    std::unique_ptr<xArchive, void (*)(xArchive*)> a(xArchive::Open(nullptr), [](xArchive* p) { p->Close(); });
    a->SetStoring(1);
    clips.Serialize(a.get());
    const BYTE* c = a->GetDataPtr("content");
    // Compares only the first ten bytes: two for the count, four for the position and four for the
    // key 7, lowest byte first. The item's own data follow and are not looked at.
    EXPECT_EQ(Bytes(c, c + 10), (Bytes{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00}));
}

} // namespace
