// Filter creation and device enumeration over registrations written by each test: vendor
// refusal, choosing a device by index, path or name, what a failed search leaves, the device
// lists (enumerated once, sorted, searched exactly) and the filter mapper.
#include "media/MediaTrace.h"
#include "media/xBaseFilter.h"
#include "media/xSystemDeviceEnum.h"

#include "tests/platform/dshow/FakeFilters.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/DeviceMoniker.h"
#include "platform/dshow/FilterData.h"
#include "platform/win32/Registry.h"

#include "foundation/xArchive.h"
#include "platform/win32/LogSink.h"

namespace {

using namespace DirectShow;
using fake::GraphTest;

// The media layer's trace lines as the log sink carries them.
struct TraceLines : tlx::iLogReceiver {
    explicit TraceLines(std::vector<std::string>& lines) : lines(lines) {}
    void Receive(const tlx::LogLine& line) override {
        // A line from another component, or a media line of another level, is dropped, so
        // trace.back() in the tests is the latest media debug line.
        if (std::string(line.component) == "media" && line.level == tlx::LogLevel::Debug)
            lines.push_back(line.text);
    }
    // Held by reference and not owned: the vector has to outlive the receiver.
    std::vector<std::string>& lines;
};

class Devices : public GraphTest {
protected:
    // The base fixture is set up first. The receiver that was installed before is kept so that
    // TearDown can put it back.
    void SetUp() override {
        GraphTest::SetUp();
        previous = tlx::SetLogReceiver(&traceLines);
    }
    // Undoes SetUp in reverse. The old receiver must be back before the fixture is destroyed,
    // since traceLines is a member and the log sink would otherwise keep a dangling pointer.
    void TearDown() override {
        tlx::SetLogReceiver(previous);
        GraphTest::TearDown();
    }
    // A device of the category made by the fake renderer's class.
    void AddDevice(const GUID& category, const std::string& instance, const std::string& name,
                   const char* devicePath = nullptr) {
        // Every device gets the same class and merit, so the tests can tell them apart only by
        // instance, friendly name and device path.
        tlx::dshow::RegisteredFilter f;
        f.instance = instance;
        f.friendlyName = name;
        f.clsid = fake::CLSID_FakeRenderer;
        f.merit = MERIT_NORMAL;
        ASSERT_EQ(tlx::dshow::WriteRegistration(category, f), S_OK);
        // The instance key must exist by now: RegOpenKeyEx opens a key but does not create one, so
        // the registration is written first.
        if (devicePath) {
            HKEY key = nullptr;
            std::string path = tlx::dshow::CategoryInstancePath(category) + "\\" + instance;
            ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_WRITE, &key), ERROR_SUCCESS);
            // The size of a REG_SZ value counts the terminating null: "/dev/b" is stored as 7
            // bytes.
            RegSetValueEx(key, "DevicePath", 0, REG_SZ, reinterpret_cast<const BYTE*>(devicePath),
                          static_cast<DWORD>(strlen(devicePath) + 1));
            RegCloseKey(key);
        }
    }
    // Built from the category and the instance key alone; the friendly name has no part in it, so
    // two devices named "beta" still have different display names.
    std::string DisplayName(const GUID& category, const std::string& instance) {
        return "@device:sw:" + tlx::com::GuidToString(category) + "\\" + instance;
    }
    // Declared before traceLines, which refers to it: members are destroyed in reverse order, so
    // the receiver goes first.
    std::vector<std::string> trace;
    TraceLines traceLines{trace};
    tlx::iLogReceiver* previous = nullptr;
};

TEST_F(Devices, VendorFiltersAreRefusedByDisplayName) {
    const GUID& cat = CLSID_LegacyAmFilterCategory;
    // The capitals matter: the trace below reports the lower-case word "elecard", so the match
    // ignores case.
    AddDevice(cat, "d0", "Fake ELECARD Decoder");
    AddDevice(cat, "d1", "Personyfier"); // the word inside a longer one counts too
    AddDevice(cat, "d2", "Plain Renderer");

    xBaseFilter filter;
    EXPECT_FALSE(filter.CreateByDisplayName(DisplayName(cat, "d0").c_str()));
    EXPECT_FALSE(filter.IsValid());
    // Stops the test here if nothing was traced, because back() on an empty vector is undefined.
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), "Rejected Fake ELECARD Decoder [elecard]");
    EXPECT_FALSE(filter.CreateByDisplayName(DisplayName(cat, "d1").c_str()));
    EXPECT_EQ(trace.back(), "Rejected Personyfier [sony]");

    EXPECT_TRUE(filter.CreateByDisplayName(DisplayName(cat, "d2").c_str()));
    EXPECT_TRUE(filter.IsValid());
    EXPECT_EQ(filter.FriendlyName, "Plain Renderer");
    EXPECT_EQ(trace.back(), "Trying Plain Renderer = 0 (0=ok)");
    EXPECT_FALSE(filter.CreateByDisplayName("not a display name"));

    // The same device d0 that was refused by display name is created here: with false as the
    // second argument the vendor refusal does not apply.
    IMoniker* moniker = tlx::dshow::CreateDeviceMoniker(cat, "d0");
    EXPECT_TRUE(filter.CreateByMoniker(moniker, false));
    EXPECT_TRUE(filter.IsValid());
    // The test gives up its own reference; the filter made from the moniker stays usable, as the
    // copy below shows.
    moniker->Release();

    xBaseFilter copy;
    copy = filter;
    // Assignment shares the one underlying filter object instead of making a second instance.
    EXPECT_EQ(copy.Get(), filter.Get());
    EXPECT_EQ(copy.FriendlyName, "Fake ELECARD Decoder");
    EXPECT_TRUE(copy.Create(fake::CLSID_FakeSource)); // made again: the first filter is let go
    EXPECT_NE(copy.Get(), filter.Get());
    EXPECT_EQ(copy.FriendlyName, "Fake ELECARD Decoder"); // creation by class leaves the texts
}

// There are three devices, so indexes 5 and 9 are out of range: those cases can succeed only if
// the name or the path decides before the index is used.
TEST_F(Devices, ChoosingADeviceOfACategory) {
    const GUID& cat = CLSID_VideoCompressorCategory;
    AddDevice(cat, "d0", "First", "/dev/first");
    AddDevice(cat, "d1", "Second");
    AddDevice(cat, "d2", "Third", "/dev/third");
    struct Case {
        const char* path;
        const char* name;
        int index;
        const char* chosen;
    } cases[] = {{nullptr, nullptr, 2, "Third"},
                 {nullptr, "Second", 5, "Second"},
                 {"/dev/third", nullptr, 9, "Third"},
                 {nullptr, nullptr, 0, "First"}};
    // A new filter for each case, so a friendly name left by the case before cannot satisfy the
    // check.
    for (const Case& c : cases) {
        xBaseFilter filter;
        EXPECT_TRUE(filter.CreateByFriendlyName(&cat, c.path, c.name, c.index)) << c.chosen;
        EXPECT_TRUE(filter.IsValid());
        EXPECT_EQ(filter.FriendlyName, c.chosen);
    }
    // A search that finds nothing names no device.
    xBaseFilter filter;
    // "second" differs from the registered "Second" only in case, so this also shows that names
    // are compared exactly. Index 7 lies past the last device and gives no fallback.
    EXPECT_FALSE(filter.CreateByFriendlyName(&cat, "/dev/none", "second", 7));
    EXPECT_FALSE(filter.IsValid());
    EXPECT_EQ(filter.FriendlyName, "");
    EXPECT_EQ(filter.DevicePath, "");
    EXPECT_FALSE(filter.CreateByFriendlyName(&CLSID_AudioRendererCategory, nullptr, nullptr, 0)); // empty category
}

TEST_F(Devices, ListsAreEnumeratedOnceSortedAndSearchedExactly) {
    const GUID& cat = CLSID_AudioCompressorCategory;
    xSystemDeviceEnum devices;
    EXPECT_EQ(devices.GetCount(cat), 0); // before Create: as if empty
    EXPECT_EQ(devices.GetAt(cat, 0), nullptr);
    EXPECT_EQ(devices.Find(cat, nullptr, "x", nullptr), -1);
    EXPECT_FALSE(devices.Enumerate(cat));

    // Registered out of order and with a repeated name: sorted, the list is "Alpha", "beta",
    // "beta" at positions 0 to 2.
    AddDevice(cat, "d0", "beta", "/dev/b");
    AddDevice(cat, "d1", "Alpha");
    AddDevice(cat, "d2", "beta");
    ASSERT_TRUE(devices.Create());
    EXPECT_STREQ(devices.GetCategoryName(cat), "Audio Compressors");
    ASSERT_EQ(devices.GetCount(cat), 3);
    EXPECT_EQ(devices.GetAt(cat, 0), DisplayName(cat, "d1")); // "Alpha" sorts first
    EXPECT_EQ(devices.GetAt(cat, 3), nullptr);
    // With two devices of the same name, the first position is returned.
    EXPECT_EQ(devices.Find(cat, nullptr, "beta", nullptr), 1);
    // Compared with each other and not with a number, because d0 and d2 share a name and their
    // order is not fixed here.
    EXPECT_EQ(devices.Find(cat, "/dev/b", nullptr, nullptr),
              devices.Find(cat, nullptr, nullptr, DisplayName(cat, "d0").c_str()));
    EXPECT_EQ(devices.Find(cat, nullptr, "ALPHA", nullptr), -1);
    // No criterion at all matches nothing, not the first device.
    EXPECT_EQ(devices.Find(cat, nullptr, nullptr, nullptr), -1);

    iMapServer* list = devices.GetDevices(cat, DisplayName(cat, "d1").c_str());
    EXPECT_EQ(list->GetPos(), 0);
    EXPECT_EQ(list->GetItemText(2, 3), "beta"); // the friendly name in every column
    // The result is ignored on purpose: the category has one list object, so the pointer obtained
    // above shows the new position. An unknown display name clears the selection to -1.
    devices.GetDevices(cat, "@device:sw:nothing");
    EXPECT_EQ(list->GetPos(), -1);

    AddDevice(cat, "d3", "Gamma"); // installed later: not seen by this enumerator
    EXPECT_EQ(devices.GetCount(cat), 3);
    ASSERT_TRUE(devices.Create()); // again: the lists stay
    EXPECT_EQ(devices.GetCount(cat), 3);

    const GUID& empty = CLSID_AudioRendererCategory;
    EXPECT_EQ(devices.GetCount(empty), 0);
    EXPECT_EQ(devices.Find(empty, nullptr, "x", nullptr), -1);
    // An empty category still gives a list object, not null, so callers can ask it for its count.
    EXPECT_EQ(devices.GetDevices(empty, nullptr)->GetCount(), 0);
}

// Unlike a list with devices, which stays as first read, a result of zero is not kept: the device
// added after the first count is found by the second.
TEST_F(Devices, EmptyCategoryIsAskedAgain) {
    const GUID& cat = CLSID_AudioRendererCategory;
    xSystemDeviceEnum devices;
    ASSERT_TRUE(devices.Create());
    EXPECT_EQ(devices.GetCount(cat), 0);
    AddDevice(cat, "d0", "Speaker");
    EXPECT_EQ(devices.GetCount(cat), 1);
}

TEST_F(Devices, AReplacedMonikerIsReleased) {
    xSystemDeviceEnum::DEVICE device;
    // SetMoniker takes over the reference it is given; the test never releases either moniker
    // itself.
    device.SetMoniker(tlx::dshow::CreateDeviceMoniker(CLSID_LegacyAmFilterCategory, "a"));
    device.SetMoniker(tlx::dshow::CreateDeviceMoniker(CLSID_LegacyAmFilterCategory, "b"));
    // the fixture checks that the first moniker is gone when the test ends
}

TEST_F(Devices, MapperFindsMatchingFilters) {
    RegisterFilter(fake::CLSID_ConvLow, "Low", MERIT_NORMAL, fake::kYv12, &fake::kRgb24);
    // Made without true, the mapper has nothing to ask and the search returns false.
    FilterMapper none;
    IEnumMoniker* e = nullptr;
    // One input type is a pair of major type and subtype, so the count passed below is 1 although
    // the array holds two GUIDs.
    GUID types[2] = {MEDIATYPE_Video, MEDIASUBTYPE_YV12};
    EXPECT_FALSE(none.EnumMatchingFilters(&e, 0, TRUE, MERIT_DO_NOT_USE + 1, TRUE, 1, types, nullptr, nullptr, FALSE,
                                          FALSE, 0, nullptr, nullptr, nullptr));
    FilterMapper mapper(true);
    // The merit given is the lowest accepted: one above MERIT_DO_NOT_USE leaves out filters marked
    // so and lets the MERIT_NORMAL one through.
    ASSERT_TRUE(mapper.EnumMatchingFilters(&e, 0, TRUE, MERIT_DO_NOT_USE + 1, TRUE, 1, types, nullptr, nullptr, FALSE,
                                           FALSE, 0, nullptr, nullptr, nullptr));
    IMoniker* m = nullptr;
    ASSERT_EQ(e->Next(1, &m, nullptr), S_OK);
    EXPECT_EQ(tlx::dshow::FriendlyNameOf(m), "Low");
    // Both the moniker from Next and the enumerator carry a reference the caller must release.
    m->Release();
    e->Release();
}

} // namespace

namespace {

// A stored device list keeps its keys and, per device, an empty nested archive: devices store
// nothing of their own.
TEST_F(Devices, StoredDeviceListHoldsItsKeys) {
    const GUID& cat = CLSID_VideoCompressorCategory;
    AddDevice(cat, "d0", "Codec");
    xSystemDeviceEnum devices;
    ASSERT_TRUE(devices.Create());
    iMapServer* model = devices.GetDevices(cat, nullptr);
    // GetDevices returns the general list interface; the cast reaches the concrete list and gives
    // null if it is of another type.
    auto* list = dynamic_cast<xSystemDeviceEnum::DeviceList*>(model);
    ASSERT_NE(list, nullptr);
    xArchive archive;
    archive.SetStoring(TRUE);
    list->Serialize(&archive);
    EXPECT_GT(archive.GetData("content", nullptr, 0), 0);
    // The key is the display name, not the friendly name "Codec".
    EXPECT_STREQ(list->GetKeyAt(0), DisplayName(cat, "d0").c_str());
}

} // namespace
