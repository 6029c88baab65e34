// The mapper and device enumeration over the registry: merit order, a merit changed in the
// registry, empty categories, stable display names, binding by display name, and first-start
// registration that keeps a changed merit.
#include "FakeFilters.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/FilterData.h"
#include "platform/win32/Registry.h"

namespace fake {
namespace {

using tlx::com::ComPtr;

// Drains the enumerator one moniker at a time until Next stops answering S_OK, so it is left at
// its end and a second pass needs a new one. Each name is freed and each moniker released here,
// but the enumerator stays the caller's to release. It must not be null, as it is after
// CreateClassEnumerator answers S_FALSE.
std::vector<std::string> DisplayNames(IEnumMoniker* e) {
    std::vector<std::string> names;
    IMoniker* m = nullptr;
    while (e->Next(1, &m, nullptr) == S_OK) {
        LPOLESTR name = nullptr;
        m->GetDisplayName(nullptr, nullptr, &name);
        names.push_back(tlx::com::FromOle(name));
        CoTaskMemFree(name);
        m->Release();
    }
    return names;
}

// Spells out the expected name independently of the enumerator: the category's GUID text, a
// backslash, then the CLSID text, which is also the instance name of registrations that give no
// other.
std::string Display(const GUID& category, const GUID& clsid) {
    return "@device:sw:" + tlx::com::GuidToString(category) + "\\" + tlx::com::GuidToString(clsid);
}

class Mapper : public GraphTest {
protected:
    // Asks a mapper made anew for each call, so a result cannot come from an earlier mapper
    // object. The default minimum is one above MERIT_DO_NOT_USE, which leaves out filters
    // registered at exactly that merit.
    std::vector<std::string> Matching(const AM_MEDIA_TYPE& in, DWORD minMerit = MERIT_DO_NOT_USE + 1) {
        IFilterMapper2* mapper = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                   reinterpret_cast<void**>(&mapper)),
                  S_OK);
        // Major type and subtype form one pair, so the count passed below is 1 although the array
        // holds two GUIDs. Neither a renderer nor an output pin is asked for, so a filter
        // registered with an input pin alone can match.
        GUID types[2] = {in.majortype, in.subtype};
        IEnumMoniker* e = nullptr;
        EXPECT_EQ(mapper->EnumMatchingFilters(&e, 0, TRUE, minMerit, TRUE, 1, types, nullptr, nullptr, FALSE, FALSE, 0,
                                              nullptr, nullptr, nullptr),
                  S_OK);
        // No match still gives S_OK and an empty enumerator here, unlike an empty category in
        // CreateClassEnumerator, so the enumerator is used without a test for null.
        auto names = DisplayNames(e);
        e->Release();
        mapper->Release();
        return names;
    }
};

TEST_F(Mapper, MatchesByTypeInMeritOrderAndFollowsTheRegistry) {
    RegisterFilter(CLSID_ConvLow, "Low", MERIT_NORMAL, kYv12, &kRgb24);
    RegisterFilter(CLSID_ConvHigh, "High", MERIT_PREFERRED, kYv12, &kRgb24);
    // Has the highest merit of the four but takes RGB24, so a YV12 query must leave it out by
    // type.
    RegisterFilter(CLSID_FakeRenderer, "Renderer", MERIT_PREFERRED + 5, kRgb24, nullptr, true);
    // Takes YV12 like the first two, so only its merit, one below the default minimum, keeps it
    // out of the results.
    RegisterFilter(CLSID_ConvDeadEnd, "Unwanted", MERIT_DO_NOT_USE, kYv12, &kI420);
    const std::string low = Display(CLSID_LegacyAmFilterCategory, CLSID_ConvLow);
    const std::string high = Display(CLSID_LegacyAmFilterCategory, CLSID_ConvHigh);
    // High was registered second but comes first: MERIT_PREFERRED (0x800000) outranks MERIT_NORMAL
    // (0x600000).
    EXPECT_EQ(Matching(kYv12), (std::vector<std::string>{high, low}));
    EXPECT_EQ(Matching(kPcm), std::vector<std::string>{});

    // The program changes a merit in the registry: the next query sees it.
    std::vector<RegisteredFilter> all = ReadCategory(CLSID_LegacyAmFilterCategory);
    // The whole record is read, changed and written back, so that the pins and name survive the
    // new merit.
    for (RegisteredFilter& f : all)
        if (f.clsid == CLSID_ConvLow) {
            // One above High's merit, just enough to swap the two.
            f.merit = MERIT_PREFERRED + 1;
            ASSERT_EQ(WriteRegistration(CLSID_LegacyAmFilterCategory, f), S_OK);
        }
    EXPECT_EQ(Matching(kYv12), (std::vector<std::string>{low, high}));
    // The minimum is inclusive: Low sits exactly on it and stays, while High is one below and
    // drops out.
    EXPECT_EQ(Matching(kYv12, MERIT_PREFERRED + 1), std::vector<std::string>{low});
}

TEST_F(Mapper, DeviceEnumerationNamesAndBinds) {
    RegisterFilter(CLSID_ConvHigh, "High", MERIT_PREFERRED, kYv12, &kRgb24);
    RegisterFilter(CLSID_ConvLow, "Low", MERIT_NORMAL, kYv12, &kRgb24);
    ICreateDevEnum* devices = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                               reinterpret_cast<void**>(&devices)),
              S_OK);
    // Starts as a non-null junk value, so the null check below proves that the call itself clears
    // the pointer. S_FALSE passes a SUCCEEDED test, so callers must compare with S_OK or check the
    // pointer.
    IEnumMoniker* e = reinterpret_cast<IEnumMoniker*>(1);
    EXPECT_EQ(devices->CreateClassEnumerator(CLSID_VideoCompressorCategory, &e, 0), S_FALSE);
    EXPECT_EQ(e, nullptr);

    ASSERT_EQ(devices->CreateClassEnumerator(CLSID_LegacyAmFilterCategory, &e, 0), S_OK);
    auto first = DisplayNames(e);
    e->Release();
    ASSERT_EQ(devices->CreateClassEnumerator(CLSID_LegacyAmFilterCategory, &e, 0), S_OK);
    EXPECT_EQ(DisplayNames(e), first); // the same names in the same order every time
    e->Release();
    // Key order: the instance names sort by CLSID text, whatever the merit.
    EXPECT_EQ(first, (std::vector<std::string>{Display(CLSID_LegacyAmFilterCategory, CLSID_ConvLow),
                                               Display(CLSID_LegacyAmFilterCategory, CLSID_ConvHigh)}));

    // A display name parses back into a moniker whose bag and object are the registration's.
    IBindCtx* bc = nullptr;
    CreateBindCtx(0, &bc);
    IMoniker* m = nullptr;
    ULONG eaten = 0;
    // Index 1 is High, because the names come in CLSID order and not in merit order; the friendly
    // name, merit and class checked below depend on that.
    std::u16string name = tlx::com::ToOle(first[1]);
    ASSERT_EQ(MkParseDisplayName(bc, name.c_str(), &eaten, &m), S_OK);
    // The whole name must be consumed, counted in UTF-16 units and without the terminator.
    EXPECT_EQ(eaten, name.size());
    IPropertyBag* bag = nullptr;
    ASSERT_EQ(m->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)), S_OK);
    VARIANT v;
    // Read looks at the incoming type to decide on a conversion; VT_EMPTY asks for the value as it
    // is stored.
    VariantInit(&v);
    ASSERT_EQ(bag->Read(u"FriendlyName", &v, nullptr), S_OK);
    EXPECT_EQ(tlx::com::FromOle(v.bstrVal), "High");
    // Frees the string and sets the type back to VT_EMPTY, so the same variant can receive the
    // byte array next.
    VariantClear(&v);
    ASSERT_EQ(bag->Read(u"FilterData", &v, nullptr), S_OK);
    // The type is checked before parray is touched, since that member of the union means something
    // only for an array.
    ASSERT_EQ(v.vt, VT_ARRAY | VT_UI1);
    DWORD merit = 0;
    std::vector<RegisteredPin> pins;
    ASSERT_TRUE(
        DecodeFilterData(static_cast<BYTE*>(v.parray->pvData), v.parray->rgsabound[0].cElements, &merit, &pins));
    EXPECT_EQ(merit, DWORD(MERIT_PREFERRED));
    EXPECT_EQ(static_cast<BYTE*>(v.parray->pvData)[4], 0x00); // the merit is the little-endian word at offset 4
    // 0x00800000 is stored as 00 00 80 00 in bytes 4 to 7, so the 0x80 lands in byte 6.
    EXPECT_EQ(static_cast<BYTE*>(v.parray->pvData)[6], 0x80);
    VariantClear(&v);
    EXPECT_EQ(bag->Read(u"DevicePath", &v, nullptr), E_INVALIDARG);
    bag->Release();
    IBaseFilter* filter = nullptr;
    ASSERT_EQ(m->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter)), S_OK);
    CLSID made;
    filter->GetClassID(&made);
    EXPECT_EQ(made, CLSID_ConvHigh);
    filter->Release();
    m->Release();
    // The category part is not a GUID, so the name fails as syntax before any filter could be
    // looked up.
    EXPECT_EQ(MkParseDisplayName(bc, u"@device:sw:{not a guid}\\x", &eaten, &m), MK_E_SYNTAX);
    bc->Release();
    devices->Release();
}

TEST_F(Mapper, FirstStartRegistrationKeepsAChangedMerit) {
    RegisteredFilter f;
    f.instance = tlx::com::GuidToString(CLSID_ConvLow);
    f.friendlyName = "Low";
    f.clsid = CLSID_ConvLow;
    f.merit = MERIT_NORMAL;
    // Flags of 0 make an input pin; REG_PINFLAG_B_OUTPUT marks the other as an output.
    f.pins = {{0, {{MEDIATYPE_Video, MEDIASUBTYPE_YV12}}},
              {REG_PINFLAG_B_OUTPUT, {{MEDIATYPE_Video, MEDIASUBTYPE_RGB24}}}};
    ASSERT_EQ(EnsureRegistration(CLSID_LegacyAmFilterCategory, f), S_OK);
    auto read = ReadCategory(CLSID_LegacyAmFilterCategory);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].merit, DWORD(MERIT_NORMAL));
    EXPECT_EQ(read[0].pins.size(), 2u);
    read[0].merit = MERIT_DO_NOT_USE; // the user turns the filter off
    // WriteRegistration replaces the existing record, whereas EnsureRegistration leaves one that
    // is already there.
    ASSERT_EQ(WriteRegistration(CLSID_LegacyAmFilterCategory, read[0]), S_OK);
    // The record passed still says MERIT_NORMAL, so overwriting would show up in the merit read
    // back below.
    ASSERT_EQ(EnsureRegistration(CLSID_LegacyAmFilterCategory, f), S_OK); // the next start
    read = ReadCategory(CLSID_LegacyAmFilterCategory);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].merit, DWORD(MERIT_DO_NOT_USE));
}

TEST_F(Mapper, RegisterFilterWritesWhatEnumerationFinds) {
    IFilterMapper2* mapper = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                               reinterpret_cast<void**>(&mapper)),
              S_OK);
    REGPINTYPES types[] = {{&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM}};
    REGFILTERPINS2 pins[] = {{0, 1, 1, types, 0, nullptr, nullptr},
                             {REG_PINFLAG_B_OUTPUT, 1, 1, types, 0, nullptr, nullptr}};
    REGFILTER2 reg{2, MERIT_DO_NOT_USE, 2, pins};
    IMoniker* made = nullptr;
    // No instance name is given, so the key is named after the CLSID, as the display name checked
    // below shows. The moniker handed back is the caller's to release.
    ASSERT_EQ(
        mapper->RegisterFilter(CLSID_ConvLow, u"Audio Squeezer", &made, &CLSID_AudioCompressorCategory, nullptr, &reg),
        S_OK);
    ASSERT_NE(made, nullptr);
    made->Release();
    // A version 1 structure is refused outright. ConvHigh would otherwise land in the legacy
    // category, which is the default when none is given and is found empty below.
    REGFILTER2 wrongVersion{1, MERIT_NORMAL, 0, nullptr};
    EXPECT_EQ(mapper->RegisterFilter(CLSID_ConvHigh, u"Old", nullptr, nullptr, nullptr, &wrongVersion), E_INVALIDARG);
    mapper->Release();

    ICreateDevEnum* devices = nullptr;
    CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                     reinterpret_cast<void**>(&devices));
    IEnumMoniker* e = nullptr;
    ASSERT_EQ(devices->CreateClassEnumerator(CLSID_AudioCompressorCategory, &e, 0), S_OK);
    EXPECT_EQ(DisplayNames(e), std::vector<std::string>{Display(CLSID_AudioCompressorCategory, CLSID_ConvLow)});
    e->Release();
    // Not in the legacy category, and do-not-use besides: the mapper offers it to no one.
    EXPECT_EQ(devices->CreateClassEnumerator(CLSID_LegacyAmFilterCategory, &e, 0), S_FALSE);
    devices->Release();
    EXPECT_EQ(Matching(kPcm), std::vector<std::string>{});
}

// Records whose making is costly wait until something reads the registry: the mapper's first look
// writes them (once), and a registration the mapper writes first is not overwritten by them later.
int g_deferredWrites = 0;
// A failure code here is what the deferred function reports; S_OK lets the real result through.
// Both globals outlive a test, so the test that uses them resets them first.
HRESULT g_deferredResult = S_OK;

// Handed to DeferRegistrations, it reports through the globals. It counts before it writes, so
// failed runs count too, and a forced failure changes only the answer: the write has been
// attempted by then.
HRESULT WriteConvLowForVideo() {
    ++g_deferredWrites;
    RegisteredFilter f;
    f.instance = tlx::com::GuidToString(CLSID_ConvLow);
    f.friendlyName = "Low";
    f.clsid = CLSID_ConvLow;
    f.merit = MERIT_NORMAL;
    f.pins = {{0, {{MEDIATYPE_Video, MEDIASUBTYPE_YV12}}}, {REG_PINFLAG_B_OUTPUT, {{MEDIATYPE_Video, GUID_NULL}}}};
    // Ensure, not Write: a record already stored under this CLSID stays as it is, which the sound
    // registration below relies on.
    const HRESULT written = EnsureRegistration(CLSID_LegacyAmFilterCategory, f);
    return FAILED(g_deferredResult) ? g_deferredResult : written;
}

TEST_F(Mapper, DeferredRecordsAreWrittenAtTheFirstLookOnceAndNeverOverALaterRegistration) {
    g_deferredWrites = 0;
    g_deferredResult = S_OK;
    const std::string path = CategoryInstancePath(CLSID_LegacyAmFilterCategory);
    DeferRegistrations(WriteConvLowForVideo);
    HKEY key = nullptr;
    // The category key itself must be absent, which shows that deferring touched neither the
    // registry nor the counter.
    EXPECT_NE(RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(g_deferredWrites, 0);
    EXPECT_EQ(Matching(kYv12), std::vector<std::string>{Display(CLSID_LegacyAmFilterCategory, CLSID_ConvLow)});
    // A second query finds the same record without running the function again; the counter stays
    // at 1.
    EXPECT_EQ(Matching(kYv12).size(), 1u);
    EXPECT_EQ(g_deferredWrites, 1);
    EXPECT_EQ(CompletePendingRegistrations(), S_OK); // nothing waits any more
    EXPECT_EQ(g_deferredWrites, 1);

    // The mapper registers the same filter for sound while the video record still waits.
    RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_ALL_ACCESS, &key);
    // Removes the first half's record, so that what is found afterwards comes from this half
    // alone.
    RegDeleteKey(key, tlx::com::GuidToString(CLSID_ConvLow).c_str());
    RegCloseKey(key);
    DeferRegistrations(WriteConvLowForVideo);
    IFilterMapper2* mapper = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                               reinterpret_cast<void**>(&mapper)),
              S_OK);
    REGPINTYPES types[] = {{&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM}};
    REGFILTERPINS2 pins[] = {{0, 1, 1, types, 0, nullptr, nullptr}};
    REGFILTER2 reg{2, MERIT_NORMAL, 1, pins};
    ASSERT_EQ(mapper->RegisterFilter(CLSID_ConvLow, u"Low", nullptr, nullptr, nullptr, &reg), S_OK);
    mapper->Release();
    // The count rises before any query is made, so going through the mapper to register also runs
    // what was waiting.
    EXPECT_EQ(g_deferredWrites, 2);
    EXPECT_EQ(Matching(kPcm), std::vector<std::string>{Display(CLSID_LegacyAmFilterCategory, CLSID_ConvLow)});
    // The record holds the sound type alone: the deferred video pins neither replace it nor get
    // merged into it.
    EXPECT_EQ(Matching(kYv12), std::vector<std::string>{});

    // A failed deferred write is the answer of the call that ran it, and is not run again.
    g_deferredResult = E_FAIL;
    DeferRegistrations(WriteConvLowForVideo);
    EXPECT_EQ(CompletePendingRegistrations(), E_FAIL);
    // The failed entry has left the queue, so a second call finds nothing to do and reports
    // success; the counter stays at 3.
    EXPECT_EQ(CompletePendingRegistrations(), S_OK);
    EXPECT_EQ(g_deferredWrites, 3);
}

// A decoder names every codec it takes, far more than a few kilobytes of record: the mapper
// reads the whole record and finds the filter by the last of them.
TEST_F(Mapper, AFilterOfHundredsOfTypesIsFoundByEach) {
    // Sized once and not grown, because the type entries keep pointers to its elements and a
    // reallocation would leave them dangling.
    std::vector<GUID> subtypes(400);
    std::vector<REGPINTYPES> types;
    for (size_t i = 0; i < subtypes.size(); ++i) {
        // Only the first field differs, from 0x30303030 up to 0x303031BF for i = 399; the rest is
        // the common tail of FourCC subtypes.
        subtypes[i] = GUID{DWORD(0x30303030 + i), 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
        types.push_back({&MEDIATYPE_Video, &subtypes[i]});
    }
    REGFILTERPINS2 pins[] = {{0, 1, 1, types.data(), 0, nullptr, nullptr}};
    // Replaces the 1 in the initializer, so that all 400 entries are registered.
    pins[0].nMediaTypes = UINT(types.size());
    REGFILTER2 reg{2, MERIT_NORMAL, 1, pins};
    ComPtr<IFilterMapper2> mapper;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                               reinterpret_cast<void**>(&mapper)),
              S_OK);
    ASSERT_EQ(mapper->RegisterFilter(CLSID_ConvLow, u"Many", nullptr, nullptr, nullptr, &reg), S_OK);
    AM_MEDIA_TYPE last{};
    last.majortype = MEDIATYPE_Video;
    // The 400th subtype, which a mapper that stopped partway through the record would miss.
    last.subtype = subtypes.back();
    EXPECT_EQ(Matching(last), std::vector<std::string>{Display(CLSID_LegacyAmFilterCategory, CLSID_ConvLow)});
}

TEST(FilterData, DamagedRecordsAreRefused) {
    std::vector<BYTE> good = EncodeFilterData(MERIT_NORMAL, {{0, {{MEDIATYPE_Video, MEDIASUBTYPE_YV12}}}});
    DWORD merit;
    std::vector<RegisteredPin> pins;
    // The intact record must decode, or the refusals below would prove nothing.
    ASSERT_TRUE(DecodeFilterData(good.data(), good.size(), &merit, &pins));
    // Every cut-short prefix, from a heap block of exactly that size.
    for (size_t n = 0; n < good.size(); ++n) {
        // A copy, not a shorter length over the good record, so reading too far leaves the
        // allocation instead of finding valid bytes. At n = 0 the pointer may be null, and the
        // decoder must still answer false.
        std::vector<BYTE> prefix(good.begin(), good.begin() + long(n));
        EXPECT_FALSE(DecodeFilterData(prefix.data(), prefix.size(), &merit, &pins)) << n;
    }
    std::vector<BYTE> badOffset = good;
    // Byte 48: a 16-byte header, 24 bytes for the single pin, then 8 into its type entry. The
    // offset becomes at least 240.
    badOffset[16 + 24 + 8] = 0xF0; // the major type points past the end
    EXPECT_FALSE(DecodeFilterData(badOffset.data(), badOffset.size(), &merit, &pins));
    std::vector<BYTE> manyPins = good;
    // Byte 8 is the low byte of the pin count, so the record now claims 255 pins while holding
    // one.
    manyPins[8] = 0xFF;
    EXPECT_FALSE(DecodeFilterData(manyPins.data(), manyPins.size(), &merit, &pins));
}

} // namespace
} // namespace fake
