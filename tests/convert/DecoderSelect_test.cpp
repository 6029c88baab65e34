// Decoder selection: the merit steps and their bounds, the merit patch refusing filter data it does
// not know while leaving it intact, and the dialog driven like a user over registrations written by
// each test: the list in the mapper's order, Higher and Lower reselecting the same filter, a failed
// change logged, and the chosen decoder then taken by intelligent connection. Pictures in both languages.
#include "convert/CDecoderSelectDlg.h"
#include "convert/FilterMerit.h"

#include "tests/convert/EngineLog.h"
#include "resources/UiLanguage.h"
#include "resources/resource.h"
#include "tests/platform/comctl/DialogScript.h"
#include "tests/platform/dshow/FakeFilters.h"
#include "tests/support/TestPaths.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/FilterData.h"
#include "platform/user/Render.h"
#include "platform/win32/Registry.h"

#include <gtest/gtest.h>

namespace {

using namespace fake;
using tlx::test::DialogScript;
using tlx::test::Press;
using tlx::test::TextOf;

// Registers two fake MPEG-2 decoders and an AC-3 entry at chosen merits, changes those merits
// directly or through the dialog, and reads back what the registry and a filter graph make of it.
// RegisterDecoders sets the scene, MeritOf reads the registry, and ConnectedDecoder asks a new
// graph which decoder wins. Dialog tests build their DialogScript before DoModal; its steps run
// inside the modal loop and store control texts in locals, which are checked once the dialog has
// closed. Engine errors gather in the fixture's errors list through a hook that TearDown must
// replace.
DEFINE_GUID(CLSID_StockDecoder, 0xB0000001, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8);
// The text form used further down follows from these numbers: the bytes 1 and 2 make the fourth
// group and 3 to 8 the last, giving {B0000002-0000-0000-0102-030405060708}.
DEFINE_GUID(CLSID_QuorvaneDecoder, 0xB0000002, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8);
// SetUp registers no class object for this one. It is there to be listed under another media type,
// not to be created.
DEFINE_GUID(CLSID_Ac3Decoder, 0xB0000003, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8);

// Both MPEG-2 decoders take exactly this type, so they compete for the same connection and their
// merits decide between them.
const AM_MEDIA_TYPE kMpeg2 = Type(MEDIATYPE_Video, MEDIASUBTYPE_MPEG2_VIDEO);
const AM_MEDIA_TYPE kAc3 = Type(MEDIATYPE_Audio, MEDIASUBTYPE_DOLBY_AC3);
const AM_MEDIA_TYPE kPcmOut = Type(MEDIATYPE_Audio, MEDIASUBTYPE_PCM);

// The two names share "MPEG-2" and differ in the first word, which lets a test search for an
// ambiguous text as well as for a unique one.
const char kStock[] = "Stock MPEG-2 Decoder";
const char kQuorvane[] = "Quorvane MPEG-2 Decoder";

class DecoderSelect : public GraphTest {
protected:
    // The base fixture is set up first, then the language is fixed to English so that a test does
    // not depend on the one before it.
    void SetUp() override {
        GraphTest::SetUp();
        InitCommonControls();
        ApplyUiLanguage(UiLanguage::English);
        EngineLog().SetErrorHook([this](xLogger&, const CString& text) { errors.emplace_back(text.GetString()); });
        using tlx::com::RegisterClassObject;
        // A new converter is made for each request, so graphs do not share a filter. The cast
        // through IBaseFilter settles which base the IUnknown pointer is taken from.
        RegisterClassObject(CLSID_StockDecoder, []() -> IUnknown* {
            return static_cast<IBaseFilter*>(new FakeConverter(CLSID_StockDecoder, kMpeg2, kRgb24));
        });
        RegisterClassObject(CLSID_QuorvaneDecoder, []() -> IUnknown* {
            return static_cast<IBaseFilter*>(new FakeConverter(CLSID_QuorvaneDecoder, kMpeg2, kRgb24));
        });
    }
    // The hook from SetUp captures this fixture, so it is replaced before the fixture goes away; a
    // later log line would otherwise reach a destroyed errors list. The language is put back here
    // too, which covers a test that ended early in German.
    void TearDown() override {
        EngineLog().SetErrorHook([](xLogger&, const CString&) {});
        ApplyUiLanguage(UiLanguage::English);
        GraphTest::TearDown();
    }
    // The higher merit comes first in the mapper's order, so the arguments also decide the
    // dialog's line numbers. The AC-3 entry keeps MERIT_NORMAL in each test and serves as the
    // filter that must stay out of the MPEG-2 list.
    void RegisterDecoders(DWORD stockMerit, DWORD quorvaneMerit) {
        RegisterFilter(CLSID_StockDecoder, kStock, stockMerit, kMpeg2, &kRgb24);
        RegisterFilter(CLSID_QuorvaneDecoder, kQuorvane, quorvaneMerit, kMpeg2, &kRgb24);
        RegisterFilter(CLSID_Ac3Decoder, "AC-3 Decoder", MERIT_NORMAL, kAc3, &kPcmOut);
    }
    // The merit the mapper reads now.
    static DWORD MeritOf(const GUID& clsid) {
        // The category is read again on each call, so a merit changed a moment ago is seen without
        // any cached list in between.
        for (const tlx::dshow::RegisteredFilter& f : tlx::dshow::ReadCategory(CLSID_LegacyAmFilterCategory))
            if (f.clsid == clsid)
                return f.merit;
        // Zero stands for a filter that was not found. The tests compare with merits above zero,
        // so a lost registration fails them.
        return 0;
    }
    // The filter intelligent connection puts between an MPEG-2 video source and a renderer.
    std::string ConnectedDecoder() {
        // The graph starts with just the two ends. Whatever Connect adds to join them is found
        // afterwards as the name that is neither "Src" nor "Ren"; the result stays empty if
        // nothing was inserted.
        IGraphBuilder* graph = NewGraph();
        FakeSource* src = NewSource({{kMpeg2}});
        FakeRenderer* ren = NewRenderer();
        graph->AddFilter(src, u"Src");
        graph->AddFilter(ren, u"Ren");
        IPin* out = PinOf(src, PINDIR_OUTPUT);
        IPin* in = PinOf(ren, PINDIR_INPUT);
        // EXPECT is used because ASSERT cannot return from a function with a result, and because
        // the releases below must still run after a failure.
        EXPECT_EQ(graph->Connect(out, in), S_OK);
        std::string decoder;
        for (const std::string& name : FilterNames(graph))
            if (name != "Src" && name != "Ren")
                decoder = name;
        // PinOf, NewSource, NewRenderer and NewGraph each leave a reference with this function.
        // The pins are given back before their filters and the graph goes last.
        out->Release();
        in->Release();
        src->Release();
        ren->Release();
        graph->Release();
        return decoder;
    }
    // Returns the list box's texts from top to bottom. LB_GETTEXT takes no buffer length, so
    // filter names in these tests have to stay below 256 characters.
    static std::vector<std::string> Lines(HWND dlg) {
        std::vector<std::string> lines;
        for (int i = 0, n = int(SendDlgItemMessage(dlg, IDC_DECODER_LIST, LB_GETCOUNT, 0, 0)); i < n; ++i) {
            char text[256] = "";
            SendDlgItemMessage(dlg, IDC_DECODER_LIST, LB_GETTEXT, i, LPARAM(text));
            lines.emplace_back(text);
        }
        return lines;
    }
    // LB_GETCURSEL gives LB_ERR, which is -1, when no line is selected; one test relies on that
    // value.
    static int Current(HWND dlg) { return int(SendDlgItemMessage(dlg, IDC_DECODER_LIST, LB_GETCURSEL, 0, 0)); }
    // LB_SETCURSEL does not notify the parent window. The step therefore sends LBN_SELCHANGE
    // itself, as a click would, or the dialog would go on with the earlier line.
    static DialogScript::Step ChooseLine(int at) {
        return [at](HWND dlg) {
            SendDlgItemMessage(dlg, IDC_DECODER_LIST, LB_SETCURSEL, at, 0);
            SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDC_DECODER_LIST, LBN_SELCHANGE),
                        LPARAM(GetDlgItem(dlg, IDC_DECODER_LIST)));
        };
    }
    // The combo box is as silent as the list box when set by message, so CBN_SELCHANGE is sent by
    // hand to make the dialog refill its list. The item is a position in the combo box: here 3
    // gives the AC-3 list and 4 the list of all types.
    static DialogScript::Step ChooseType(int item) {
        return [item](HWND dlg) {
            SendDlgItemMessage(dlg, IDC_DECODER_MEDIATYPE, CB_SETCURSEL, item, 0);
            SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDC_DECODER_MEDIATYPE, CBN_SELCHANGE),
                        LPARAM(GetDlgItem(dlg, IDC_DECODER_MEDIATYPE)));
        };
    }
    // Texts the engine log reported as errors since SetUp, in order; an empty list means the
    // dialog's changes went through without one.
    std::vector<std::string> errors;
};

// A step is 0x01000000 and the result stays between 1 and 0xFFFFFFFF. Up from 0xFEFFFFFF lands
// exactly on the top, while 0xFF000000 would wrap to 0 and is held there. Down from 0x01000001
// gives 1; 0x01000000 would give 0 and 0x00600000 would wrap to 0xFF600000, so both are held at 1.
TEST(MeritStep, HeldWithinBoundsNeverWrapping) {
    struct Case {
        uint32_t merit;
        bool up;
        uint32_t stepped;
    } cases[] = {
        {0x00600000, true, 0x01600000}, {0xFEFFFFFF, true, 0xFFFFFFFF},  {0xFF000000, true, 0xFFFFFFFF},
        {0xFFFFFFFF, true, 0xFFFFFFFF}, {0x02000000, false, 0x01000000}, {0x01000001, false, 1},
        {0x01000000, false, 1},         {0x00600000, false, 1},          {1, false, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StepMerit(c.merit, c.up), c.stepped) << std::hex << c.merit << (c.up ? " up" : " down");
}

TEST_F(DecoderSelect, MeritPatchChangesOnlyTheMeritOfKnownFilterData) {
    RegisterDecoders(MERIT_NORMAL, MERIT_NORMAL - 1);
    // The registration lives under the category in a key named by the class identifier. The test
    // opens it directly so that it can compare raw bytes without going through the code being
    // tested.
    const std::string key = tlx::dshow::CategoryInstancePath(CLSID_LegacyAmFilterCategory) + "\\" +
                            tlx::com::GuidToString(CLSID_StockDecoder);
    // Reads into a buffer larger than the record and then cuts it to the size the registry
    // reports, so that comparing two vectors also compares their lengths. The value's type comes
    // back through the pointer.
    auto read = [&](DWORD* type) {
        std::vector<BYTE> data(1024);
        DWORD size = DWORD(data.size());
        HKEY k = nullptr;
        EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
        EXPECT_EQ(RegQueryValueEx(k, "FilterData", nullptr, type, data.data(), &size), ERROR_SUCCESS);
        RegCloseKey(k);
        data.resize(size);
        return data;
    };
    // Replaces the raw value, including its type. ASSERT leaves this lambda alone, not the test
    // around it.
    auto write = [&](DWORD type, const std::vector<BYTE>& data) {
        HKEY k = nullptr;
        ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_WRITE, &k), ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueEx(k, "FilterData", 0, type, data.data(), DWORD(data.size())), ERROR_SUCCESS);
        RegCloseKey(k);
    };
    DWORD type = 0;
    std::vector<BYTE> before = read(&type);
    // Zero means the merit was written; -1 is the refusal checked further down.
    ASSERT_EQ(SetFilterMerit(CLSID_StockDecoder, 0x12345678), 0);
    std::vector<BYTE> after = read(&type);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(type, DWORD(REG_BINARY));
    // The merit occupies bytes 4 to 7 with the lowest byte first, so 0x12345678 is stored as 78 56
    // 34 12.
    EXPECT_EQ(std::vector<BYTE>(after.begin() + 4, after.begin() + 8), (std::vector<BYTE>{0x78, 0x56, 0x34, 0x12}));
    // The new merit bytes are copied into the old record. Any difference left between the two is
    // then a byte the patch had no business changing.
    std::copy(after.begin() + 4, after.begin() + 8, before.begin() + 4);
    EXPECT_EQ(after, before) << "nothing but the merit changes";
    EXPECT_EQ(MeritOf(CLSID_StockDecoder), 0x12345678u);

    // The rest of the record stays valid, so a refusal can rest on the first byte alone.
    std::vector<BYTE> version1 = after;
    version1[0] = 1;
    // Each case breaks one condition. The 12-byte record still contains the merit at bytes 4 to 7,
    // so it has to be refused for its length and not because there is nothing to patch.
    struct Bad {
        const char* what;
        DWORD type;
        std::vector<BYTE> data;
    } bad[] = {{"version 1", REG_BINARY, version1},
               {"shorter than 16 bytes", REG_BINARY, std::vector<BYTE>(after.begin(), after.begin() + 12)},
               {"not binary", REG_SZ, std::vector<BYTE>{'2', 0}}};
    // Both the bytes and the value type must survive the refused call, since a filter with damaged
    // data would be lost to the mapper. Each round overwrites the previous bad record.
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        write(b.type, b.data);
        EXPECT_EQ(SetFilterMerit(CLSID_StockDecoder, 0x00400000), -1);
        DWORD kept = 0;
        EXPECT_EQ(read(&kept), b.data);
        EXPECT_EQ(kept, b.type);
    }
    EXPECT_EQ(SetFilterMerit(CLSID_ConvBack, 1), -1) << "not registered";
    // The same patch reached through the identifier's text form, with its braces. It uses the
    // Quorvane decoder because the stock decoder's record is still the last bad one.
    EXPECT_EQ(SetFilterMeritByClsidString("{B0000002-0000-0000-0102-030405060708}", 7), 0);
    EXPECT_EQ(MeritOf(CLSID_QuorvaneDecoder), 7u);
}

TEST_F(DecoderSelect, ChosenDecoderIsTakenByIntelligentConnection) {
    RegisterDecoders(MERIT_NORMAL, MERIT_NORMAL - 1);
    // The starting point: the stock decoder leads by a merit of just 1, which is enough to win the
    // connection.
    ASSERT_EQ(ConnectedDecoder(), kStock);

    CDecoderSelectDlg dlg;
    EXPECT_TRUE(dlg.EnumFilters());
    // Three filters are registered and two are counted: the dialog's initial media type leaves the
    // AC-3 entry out.
    ASSERT_EQ(dlg.Count(), 2);
    // A search without a match also leaves the selection where it was, on the first filter.
    EXPECT_FALSE(dlg.SelectFilter("quorvane")) << "the search is case-sensitive";
    EXPECT_EQ(dlg.GetSelectedFilter(), kStock);
    EXPECT_TRUE(dlg.SelectFilter("MPEG-2")) << "the first in the mapper's order wins";
    EXPECT_EQ(dlg.GetSelectedFilter(), kStock);
    ASSERT_TRUE(dlg.SelectFilter("Quorvane"));
    // Records count from zero in the mapper's order, so the lower-merit Quorvane decoder is record
    // 1.
    EXPECT_EQ(dlg.Record(1).clsidText, "{B0000002-0000-0000-0102-030405060708}");

    std::vector<std::string> linesBefore, linesAfter;
    int lineBefore = -1, lineAfter = -1;
    std::string meritBefore, meritAfter, nameAfter;
    // The same controls are read before and after the button is pressed, because Higher refills
    // the list while the dialog stays open.
    DialogScript script({[&](HWND d) {
                             linesBefore = Lines(d);
                             lineBefore = Current(d);
                             meritBefore = TextOf(GetDlgItem(d, IDC_DECODER_MERIT));
                         },
                         Press(IDC_DECODER_HIGHER),
                         [&](HWND d) {
                             linesAfter = Lines(d);
                             lineAfter = Current(d);
                             meritAfter = TextOf(GetDlgItem(d, IDC_DECODER_MERIT));
                             nameAfter = TextOf(GetDlgItem(d, IDC_DECODER_NAME));
                         },
                         Press(IDOK)});
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(linesBefore, (std::vector<std::string>{kStock, kQuorvane}));
    EXPECT_EQ(lineBefore, 1);
    // MERIT_NORMAL is 0x00600000, and one less is shown as eight hexadecimal digits.
    EXPECT_EQ(meritBefore, "005FFFFF");
    // The list follows the mapper's new order and the raised filter stays selected.
    EXPECT_EQ(linesAfter, (std::vector<std::string>{kQuorvane, kStock}));
    EXPECT_EQ(lineAfter, 0);
    // 0x005FFFFF plus the step of 0x01000000 is 0x015FFFFF. That passes the stock decoder's
    // 0x00600000, which is why the two lines changed places.
    EXPECT_EQ(meritAfter, "015FFFFF");
    EXPECT_EQ(nameAfter, kQuorvane);
    EXPECT_EQ(dlg.GetSelectedFilter(), kQuorvane);
    EXPECT_TRUE(errors.empty());

    EXPECT_EQ(MeritOf(CLSID_QuorvaneDecoder), 0x015FFFFFu);
    // A second graph is built after the change, so this result comes from the stored merit and not
    // from a choice made earlier.
    EXPECT_EQ(ConnectedDecoder(), kQuorvane);
}

// A decoder that takes many media types (as the system's own video decoder does) has a long filter
// record; "Higher" raises it all the same and the list shows it.
TEST_F(DecoderSelect, HigherRaisesADecoderOfManyMediaTypes) {
    // Registers the usual three first; the Quorvane entry is then written again under the same
    // instance name with the longer record.
    RegisterDecoders(MERIT_NORMAL, MERIT_NORMAL - 1);
    tlx::dshow::RegisteredFilter many;
    many.instance = tlx::com::GuidToString(CLSID_QuorvaneDecoder);
    many.friendlyName = kQuorvane;
    many.clsid = CLSID_QuorvaneDecoder;
    many.merit = MERIT_NORMAL - 1;
    // MPEG-2 video stays among the types, otherwise the decoder would not appear in the list the
    // dialog opens with.
    tlx::dshow::RegisteredPin in{0, {{MEDIATYPE_Video, MEDIASUBTYPE_MPEG2_VIDEO}}};
    // The identifiers run from C0000000 to C000003B, so no two of the 60 types are equal.
    for (uint32_t i = 0; i < 60; ++i) // other compressed pictures, each with a type of its own
        in.types.emplace_back(MEDIATYPE_Video, GUID{0xC0000000u + i, 0, 0x10, {0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71}});
    many.pins = {in, {REG_PINFLAG_B_OUTPUT, {{MEDIATYPE_Video, MEDIASUBTYPE_RGB24}}}};
    // Makes sure the record really is a long one; with a short one the test would pass without
    // showing anything.
    ASSERT_GT(tlx::dshow::EncodeFilterData(many.merit, many.pins).size(), 2048u);
    ASSERT_EQ(tlx::dshow::WriteRegistration(CLSID_LegacyAmFilterCategory, many), S_OK);

    CDecoderSelectDlg dlg;
    ASSERT_TRUE(dlg.EnumFilters());
    ASSERT_TRUE(dlg.SelectFilter("Quorvane"));
    std::string meritBefore, meritAfter;
    std::vector<std::string> linesAfter;
    // The dialog is closed with Cancel on purpose. Higher writes the merit at once, so the raised
    // value must be in the registry although OK was never pressed.
    DialogScript script({[&](HWND d) { meritBefore = TextOf(GetDlgItem(d, IDC_DECODER_MERIT)); },
                         Press(IDC_DECODER_HIGHER),
                         [&](HWND d) {
                             meritAfter = TextOf(GetDlgItem(d, IDC_DECODER_MERIT));
                             linesAfter = Lines(d);
                         },
                         Press(IDCANCEL)});
    dlg.DoModal();
    EXPECT_EQ(meritBefore, "005FFFFF");
    EXPECT_EQ(meritAfter, "015FFFFF");
    EXPECT_EQ(linesAfter, (std::vector<std::string>{kQuorvane, kStock}));
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
    EXPECT_EQ(MeritOf(CLSID_QuorvaneDecoder), 0x015FFFFFu);
}

TEST_F(DecoderSelect, BoundsMediaTypesAndNoSelection) {
    // Quorvane at 0xFF800000 is listed first and stock second. One step up would wrap the first to
    // 0x00800000, and one step down would wrap the second to 0xFF600000.
    RegisterDecoders(0x00600000, 0xFF800000);
    // The texts expected to be empty begin as "x", so an empty result proves that the step ran and
    // read an empty control.
    std::string topMerit, bottomMerit, emptyName = "x", emptyMerit = "x";
    std::vector<std::string> afterLower, ac3Lines, allLines;
    int ac3Line = 0;
    DialogScript script({ChooseLine(0), Press(IDC_DECODER_HIGHER),
                         [&](HWND d) { topMerit = TextOf(GetDlgItem(d, IDC_DECODER_MERIT)); }, ChooseLine(1),
                         Press(IDC_DECODER_LOWER),
                         [&](HWND d) {
                             bottomMerit = TextOf(GetDlgItem(d, IDC_DECODER_MERIT));
                             afterLower = Lines(d);
                         },
                         ChooseType(3),
                         [&](HWND d) {
                             ac3Lines = Lines(d);
                             ac3Line = Current(d);
                             emptyName = TextOf(GetDlgItem(d, IDC_DECODER_NAME));
                             emptyMerit = TextOf(GetDlgItem(d, IDC_DECODER_MERIT));
                         },
                         Press(IDC_DECODER_HIGHER), // no line: nothing changes
                         ChooseType(4), [&](HWND d) { allLines = Lines(d); }, ChooseType(3), Press(IDOK)});
    CDecoderSelectDlg dlg;
    dlg.EnumFilters();
    ASSERT_TRUE(dlg.SelectFilter(kStock));
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(topMerit, "FFFFFFFF") << "raising the top merit stays at the top";
    EXPECT_EQ(bottomMerit, "00000001") << "lowering a small merit neither wraps nor drops the filter";
    EXPECT_EQ(afterLower, (std::vector<std::string>{kQuorvane, kStock}));
    EXPECT_EQ(ac3Lines, std::vector<std::string>{"AC-3 Decoder"});
    EXPECT_EQ(ac3Line, -1) << "the chosen position is past the shorter list";
    EXPECT_EQ(emptyName, "");
    EXPECT_EQ(emptyMerit, "");
    // Pressing Higher without a selected line must not fall back to the one filter that was
    // visible.
    EXPECT_EQ(MeritOf(CLSID_Ac3Decoder), DWORD(MERIT_NORMAL));
    // A lower bound is enough here: the list for all types holds at least the three filters
    // registered by this test.
    EXPECT_GE(allLines.size(), 3u);
    EXPECT_EQ(dlg.GetSelectedFilter(), "") << "OK without a line keeps the earlier position, past the list";
    EXPECT_EQ(MeritOf(CLSID_QuorvaneDecoder), 0xFFFFFFFFu);
    EXPECT_EQ(MeritOf(CLSID_StockDecoder), 1u);
}

TEST_F(DecoderSelect, FailedChangeIsLoggedAndShowsTheUnchangedMerit) {
    // Registered under an instance name other than its class identifier: the patch cannot find it.
    tlx::dshow::RegisteredFilter f;
    f.instance = "stock decoder";
    f.friendlyName = kStock;
    f.clsid = CLSID_StockDecoder;
    f.merit = MERIT_NORMAL;
    f.pins.push_back({0, {{kMpeg2.majortype, kMpeg2.subtype}}});
    ASSERT_EQ(tlx::dshow::WriteRegistration(CLSID_LegacyAmFilterCategory, f), S_OK);
    std::string merit;
    std::vector<std::string> lines;
    // EnumFilters and SelectFilter are not called beforehand, so opening the dialog has to fill
    // the list and select its first line by itself.
    DialogScript script({Press(IDC_DECODER_HIGHER),
                         [&](HWND d) {
                             merit = TextOf(GetDlgItem(d, IDC_DECODER_MERIT));
                             lines = Lines(d);
                         },
                         Press(IDCANCEL)});
    CDecoderSelectDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(merit, "00600000");
    EXPECT_EQ(lines, std::vector<std::string>{kStock});
    // One failed press gives one error line, which names the filter and the merit that was wanted:
    // 0x00600000 plus 0x01000000 is 01600000. The dialog itself goes on showing the merit that is
    // still registered.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(kStock), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("01600000"), std::string::npos) << errors[0];
}

TEST_F(DecoderSelect, RenderedInBothLanguages) {
    RegisterDecoders(MERIT_NORMAL, MERIT_NORMAL - 1);
    // The in-process server of the Quorvane decoder, shown as its path.
    const char server[] = "C:\\Program Files\\Quorvane\\qdec.ax";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE,
                             "Software\\Classes\\CLSID\\{B0000002-0000-0000-0102-030405060708}\\InprocServer32", 0,
                             nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size counts the terminating zero, as a REG_SZ value should. The key has no value name
    // because the server path is the default value of InprocServer32.
    RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(server), sizeof server);
    RegCloseKey(key);
    struct Shown {
        UiLanguage language;
        const char *caption, *priority, *higher, *file;
    } shown[] = {{UiLanguage::English, "Select Decoder Filter", "Priority:", "Higher", "decoders_en.png"},
                 {UiLanguage::German, "Decoder-Filter wählen", "Priorität:", "Höher", "decoders_de.png"}};
    for (const Shown& s : shown) {
        ApplyUiLanguage(s.language);
        CDecoderSelectDlg dlg;
        std::string caption, priority, higher, type, path;
        DialogScript script({ChooseLine(1),
                             [&](HWND d) {
                                 caption = TextOf(d);
                                 priority = TextOf(GetDlgItem(d, IDC_DECODER_MERIT_LABEL));
                                 higher = TextOf(GetDlgItem(d, IDC_DECODER_HIGHER));
                                 type = TextOf(GetDlgItem(d, IDC_DECODER_MEDIATYPE));
                                 path = TextOf(GetDlgItem(d, IDC_DECODER_PATH));
                                 // Pending painting is finished first, so that the picture shows
                                 // the line just chosen.
                                 UpdateWindow(d);
                                 const std::string png = std::string(TLX_TEST_BINARY_DIR) + "/" + s.file;
                                 EXPECT_TRUE(tlx::user::RenderWindowToPng(d, png.c_str()));
                             },
                             Press(IDCANCEL)});
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(caption, s.caption);
        EXPECT_EQ(priority, s.priority);
        EXPECT_EQ(higher, s.higher);
        EXPECT_EQ(type, "MPEG2_VIDEO");
        EXPECT_EQ(path, server);
        EXPECT_EQ(dlg.GetSelectedFilter(), kStock) << "Cancel keeps the choice";
    }
}

} // namespace
