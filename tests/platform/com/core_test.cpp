// The COM core: GUID texts, the class table, task memory, BSTR and VARIANT.
#include "platform/com/ComApi.h"
#include "platform/com/Moniker.h"
#include "platform/com/Variant.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

DEFINE_GUID(CLSID_TestThing, 0x12345678, 0x9ABC, 0xDEF0, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF);
DEFINE_GUID(IID_ITestThing, 0x0FEDCBA9, 0x8765, 0x4321, 0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE);

struct ITestThing : IUnknown {
    virtual int Value() = 0;
};

class Thing final : public ITestThing {
public:
    // Both identifiers get the same pointer, as ITestThing derives singly from IUnknown. For
    // others the caller's pointer is nulled, so a failed query leaves nothing to release by
    // mistake.
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_ITestThing)
            return tlx::com::GiveInterface(static_cast<ITestThing*>(this), ppv);
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    TLX_COM_REFCOUNTED
    int Value() override { return 42; }

private:
    // Private, so a Thing can live neither on the stack nor under an outside delete; it goes away
    // through its reference count.
    ~Thing() = default;
    tlx::com::RefCount m_refs;
};

TEST(Guid, TextFormsRoundTrip) {
    // The text is 38 characters, made of 32 digits, four dashes and two braces, and the terminator
    // makes 39. One element less and nothing is converted, which the result 0 reports.
    OLECHAR text[39];
    ASSERT_EQ(StringFromGUID2(CLSID_TestThing, text, 39), 39);
    EXPECT_EQ(tlx::com::FromOle(text), "{12345678-9ABC-DEF0-0123-456789ABCDEF}");
    EXPECT_EQ(StringFromGUID2(CLSID_TestThing, text, 38), 0);

    CLSID back;
    ASSERT_EQ(CLSIDFromString(tlx::com::ToOle("{12345678-9abc-def0-0123-456789abcdef}").c_str(), &back), S_OK);
    EXPECT_EQ(back, CLSID_TestThing);

    LPOLESTR owned = nullptr;
    ASSERT_EQ(StringFromCLSID(IID_IUnknown, &owned), S_OK);
    EXPECT_EQ(tlx::com::FromOle(owned), "{00000000-0000-0000-C000-000000000046}");
    CoTaskMemFree(owned);
}

TEST(Guid, MalformedTextsAreRefused) {
    for (const char* bad : {"", "12345678-9ABC-DEF0-0123-456789ABCDEF", "{12345678-9ABC-DEF0-0123-456789ABCDEG}",
                            "{12345678-9ABC-DEF0-0123456789ABCDEF}", "{12345678-9ABC-DEF0-0123-456789ABCDEF}x"}) {
        // Starts as a real identifier, so the check for GUID_NULL proves that a refusal overwrites
        // the output instead of leaving it alone.
        CLSID out = CLSID_TestThing;
        EXPECT_EQ(CLSIDFromString(tlx::com::ToOle(bad).c_str(), &out), CO_E_CLASSSTRING) << bad;
        EXPECT_EQ(out, GUID_NULL) << bad;
    }
}

TEST(ClassTable, CreatesRegisteredClassesOnly) {
    // The count covers the whole process, so the checks compare against this starting value and
    // not against zero.
    long live = tlx::com::LiveObjects();
    // A non-null start value shows that the failing call itself nulls the pointer.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(CLSID_TestThing, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(p, nullptr);

    tlx::com::RegisterClassObject(CLSID_TestThing, []() -> IUnknown* { return new Thing; });
    ITestThing* thing = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_TestThing, nullptr, CLSCTX_INPROC_SERVER, IID_ITestThing,
                               reinterpret_cast<void**>(&thing)),
              S_OK);
    EXPECT_EQ(thing->Value(), 42);
    EXPECT_EQ(tlx::com::LiveObjects(), live + 1);
    EXPECT_EQ(thing->Release(), 0u);
    EXPECT_EQ(tlx::com::LiveObjects(), live);

    // The class exists but lacks this interface. An object made on the way to finding that out has
    // to be gone again, which the last count in this test checks.
    EXPECT_EQ(CoCreateInstance(CLSID_TestThing, nullptr, CLSCTX_INPROC_SERVER, IID_IStream, &p), E_NOINTERFACE);
    EXPECT_EQ(
        CoCreateInstance(CLSID_TestThing, reinterpret_cast<IUnknown*>(thing), CLSCTX_INPROC_SERVER, IID_IUnknown, &p),
        CLASS_E_NOAGGREGATION);
    // The class table outlives the test, so the entry is taken out again.
    tlx::com::UnregisterClassObject(CLSID_TestThing);
    EXPECT_EQ(tlx::com::LiveObjects(), live);
}

TEST(ClassTable, InitialisationCounts) {
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    CoUninitialize();
    CoUninitialize();
    // S_OK again, not S_FALSE, shows that two uninitialise calls brought the count of two back to
    // zero.
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
}

TEST(Bstr, LengthPrefixAndTerminator) {
    std::u16string text(u"Stre\0am", 7);
    // The length is passed because the text has a null in its middle: SysAllocString would stop
    // after four characters, while this keeps all seven.
    BSTR b = SysAllocStringLen(text.data(), 7);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringLen(b), 7u);
    EXPECT_EQ(SysStringByteLen(b), 14u);
    DWORD prefix;
    // The prefix sits in the four bytes before the pointer and counts bytes without the
    // terminator: 7 * 2 = 14.
    std::memcpy(&prefix, reinterpret_cast<BYTE*>(b) - 4, 4);
    EXPECT_EQ(prefix, 14u);
    EXPECT_EQ(b[7], 0);
    EXPECT_EQ(std::u16string(b, 7), text);
    SysFreeString(b);

    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    BSTR odd = SysAllocStringByteLen("abc", 3);
    EXPECT_EQ(SysStringByteLen(odd), 3u);
    // Three bytes hold one whole 16-bit character; the odd byte shows only in the byte length.
    EXPECT_EQ(SysStringLen(odd), 1u);
    SysFreeString(odd);
    SysFreeString(nullptr);
}

TEST(Variant, CopyAndClearOwnTheirContents) {
    VARIANT s, a, copy;
    // VariantCopy clears its destination first, so even the empty one needs a valid type before
    // the call.
    VariantInit(&s);
    VariantInit(&a);
    VariantInit(&copy);
    s.vt = VT_BSTR;
    s.bstrVal = SysAllocString(u"Friendly");
    a.vt = VT_ARRAY | VT_UI1;
    a.parray = SafeArrayCreateVector(VT_UI1, 0, 4);
    BYTE* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(a.parray, reinterpret_cast<void**>(&data)), S_OK);
    std::memcpy(data, "\x02\x00\x60\x00", 4);
    SafeArrayUnaccessData(a.parray);

    ASSERT_EQ(VariantCopy(&copy, &s), S_OK);
    // The copies must not share storage, because all three variants are cleared below and a shared
    // string or array would be freed twice.
    EXPECT_NE(copy.bstrVal, s.bstrVal);
    EXPECT_EQ(std::u16string(copy.bstrVal), u"Friendly");
    ASSERT_EQ(VariantCopy(&copy, &a), S_OK); // frees the string copy first
    EXPECT_EQ(copy.vt, VT_ARRAY | VT_UI1);
    LONG ub = 0;
    EXPECT_EQ(SafeArrayGetUBound(copy.parray, 1, &ub), S_OK);
    EXPECT_EQ(ub, 3);
    EXPECT_EQ(std::memcmp(copy.parray->pvData, "\x02\x00\x60\x00", 4), 0);
    EXPECT_NE(copy.parray, a.parray);

    for (VARIANT* v : {&s, &a, &copy}) {
        EXPECT_EQ(VariantClear(v), S_OK);
        EXPECT_EQ(v->vt, VT_EMPTY);
    }
}

TEST(Moniker, UnknownDisplayNamesDoNotParseAndTheTableIsAbsent) {
    IBindCtx* bc = nullptr;
    ASSERT_EQ(CreateBindCtx(0, &bc), S_OK);
    // This and the next two outputs start with values no failure should leave, so the checks show
    // that each is reset.
    IMoniker* mk = reinterpret_cast<IMoniker*>(1);
    ULONG eaten = 7;
    EXPECT_EQ(MkParseDisplayName(bc, u"@nothing:here", &eaten, &mk), MK_E_SYNTAX);
    EXPECT_EQ(mk, nullptr);
    EXPECT_EQ(eaten, 0u);
    IRunningObjectTable* rot = reinterpret_cast<IRunningObjectTable*>(1);
    EXPECT_TRUE(FAILED(bc->GetRunningObjectTable(&rot)));
    EXPECT_EQ(rot, nullptr);
    bc->Release();
}

} // namespace
