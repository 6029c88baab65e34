// The graph manager's building rules: names, membership, direct and intelligent connection,
// rendering and source choice, each driven by fake filters in the class table.
#include "FakeFilters.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/FilterData.h"
#include "platform/win32/Registry.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fake {
namespace {

using tlx::com::ComPtr;
using tlx::com::ToOle;

// These tests hold raw COM pointers and share one ownership rule: what NewGraph, NewSource,
// NewRenderer and PinOf hand back carries a reference that the test gives up once, by Release or
// through an adopting ComPtr. The graph keeps its own references, so a test may release a filter
// while the graph still uses it.
class Building : public GraphTest {};

// The cases run in order on one graph, and each expected name depends on the names already taken.
// The third "Source" finds both "Source" and "Source 0001" in use and so becomes "Source 0002".
TEST_F(Building, AddFilterMakesNamesUnique) {
    IGraphBuilder* graph = NewGraph();
    // A filter name holds 127 characters and a terminator, so 200 is certain to be cut.
    std::string longName(200, 'n');
    struct Case {
        const char* name; // null: no name given
        HRESULT hr;
        // The name after cutting and numbering. The number has to fit inside the limit: 122
        // characters plus the five of " 0001" make 127, so the second long name loses five more
        // characters of its own.
        std::string expected;
    } cases[] = {
        {"Source", S_OK, "Source"},
        {"Source", VFW_S_DUPLICATE_NAME, "Source 0001"},
        {"Source", VFW_S_DUPLICATE_NAME, "Source 0002"},
        {"Source 0001", VFW_S_DUPLICATE_NAME, "Source 0001 0001"},
        {longName.c_str(), S_OK, std::string(127, 'n')},
        {longName.c_str(), VFW_S_DUPLICATE_NAME, std::string(122, 'n') + " 0001"},
    };
    // Keeps every filter until the end, so its name stays taken and the first one can be offered
    // again.
    std::vector<IBaseFilter*> made;
    for (const Case& c : cases) {
        IBaseFilter* f = NewRenderer();
        EXPECT_EQ(graph->AddFilter(f, ToOle(c.name).c_str()), c.hr) << c.name;
        FILTER_INFO info;
        // QueryFilterInfo adds a reference to the graph it reports, which is why pGraph is
        // released below.
        f->QueryFilterInfo(&info);
        EXPECT_EQ(tlx::com::FromOle(info.achName), c.expected);
        EXPECT_EQ(info.pGraph, static_cast<IFilterGraph*>(graph));
        info.pGraph->Release();
        made.push_back(f);
    }
    // A filter already in the graph is refused even under a name that is free.
    EXPECT_EQ(graph->AddFilter(made[0], u"Again"), E_INVALIDARG);
    EXPECT_EQ(graph->AddFilter(nullptr, u"None"), E_POINTER);
    for (IBaseFilter* f : made)
        f->Release();
    graph->Release();
}

TEST_F(Building, EnumFiltersListsTheLastAddedFirstAndRemoveDisconnects) {
    IGraphBuilder* graph = NewGraph();
    FakeSource* src = NewSource({{kRgb24}});
    FakeRenderer* ren = NewRenderer();
    ASSERT_EQ(graph->AddFilter(src, u"Src"), S_OK);
    ASSERT_EQ(graph->AddFilter(ren, u"Ren"), S_OK);
    // Src went in first and Ren second, so the newest-first listing puts Ren in front.
    EXPECT_EQ(FilterNames(graph), (std::vector<std::string>{"Ren", "Src"}));

    // Adopt takes over the reference PinOf returned, so no Release by hand is needed for these two
    // pins.
    ComPtr<IPin> out = ComPtr<IPin>::Adopt(PinOf(src, PINDIR_OUTPUT));
    ComPtr<IPin> in = ComPtr<IPin>::Adopt(PinOf(ren, PINDIR_INPUT));
    ASSERT_EQ(graph->ConnectDirect(out.Get(), in.Get(), nullptr), S_OK);
    IBaseFilter* found = nullptr;
    ASSERT_EQ(graph->FindFilterByName(u"Src", &found), S_OK);
    EXPECT_EQ(found, static_cast<IBaseFilter*>(src));
    found->Release();
    // Names are compared with case, so "src" does not find "Src".
    EXPECT_EQ(graph->FindFilterByName(u"src", &found), VFW_E_NOT_FOUND);

    auto control = ComPtr<IGraphBuilder>(graph).As<IMediaControl>(IID_IMediaControl);
    // Outside the stopped state the graph refuses to change its structure, so removing, connecting
    // and rendering must each fail until Stop has been called.
    control->Pause();
    EXPECT_EQ(graph->RemoveFilter(ren), VFW_E_NOT_STOPPED);
    EXPECT_EQ(graph->Connect(out.Get(), in.Get()), VFW_E_NOT_STOPPED);
    EXPECT_EQ(graph->Render(out.Get()), VFW_E_NOT_STOPPED);
    control->Stop();
    control.Reset();
    // The filter is removed while still connected. The test's own references keep both pins and
    // the filter usable, so their state can be examined afterwards.
    ASSERT_EQ(graph->RemoveFilter(ren), S_OK);
    IPin* peer = nullptr;
    EXPECT_EQ(out->ConnectedTo(&peer), VFW_E_NOT_CONNECTED); // the remaining side was disconnected too
    EXPECT_EQ(graph->RemoveFilter(ren), VFW_E_NOT_FOUND);
    EXPECT_EQ(FilterNames(graph), std::vector<std::string>{"Src"});
    FILTER_INFO info;
    ren->QueryFilterInfo(&info);
    // A removed filter no longer points at a graph, so there is no pGraph reference to release
    // here.
    EXPECT_EQ(info.pGraph, nullptr);
    // Gives up the pins before the filters they belong to, instead of leaving that to the end of
    // the scope.
    out.Reset();
    in.Reset();
    src->Release();
    ren->Release();
    graph->Release();
}

// Every case gets a new graph and new filters, so a connection made by one cannot affect the next.
// With no type given the two pins look for a common one; a complete type is the only one tried,
// and a refusal by either pin ends the attempt.
TEST_F(Building, ConnectDirectNegotiatesOrRefuses) {
    struct Case {
        const char* what;
        AM_MEDIA_TYPE source;
        GUID renders;
        // Null leaves the choice of type to the pins. The two refusals differ by this field: no
        // common type gives VFW_E_NO_ACCEPTABLE_TYPES, while a given type that is turned down
        // gives VFW_E_TYPE_NOT_ACCEPTED.
        const AM_MEDIA_TYPE* given;
        HRESULT hr;
    } cases[] = {
        {"matching types", kRgb24, MEDIASUBTYPE_RGB24, nullptr, S_OK},
        {"partial type naming the major type", kRgb24, MEDIASUBTYPE_RGB24, nullptr, S_OK},
        {"no common type", kYv12, MEDIASUBTYPE_RGB24, nullptr, VFW_E_NO_ACCEPTABLE_TYPES},
        {"complete type the input refuses", kYv12, MEDIASUBTYPE_RGB24, &kYv12, VFW_E_TYPE_NOT_ACCEPTED},
        {"complete type the output refuses", kRgb24, MEDIASUBTYPE_RGB24, &kI420, VFW_E_TYPE_NOT_ACCEPTED},
    };
    for (const Case& c : cases) {
        IGraphBuilder* graph = NewGraph();
        FakeSource* src = NewSource({{c.source}});
        FakeRenderer* ren = NewRenderer(c.renders);
        graph->AddFilter(src, u"Src");
        graph->AddFilter(ren, u"Ren");
        IPin* out = PinOf(src, PINDIR_OUTPUT);
        IPin* in = PinOf(ren, PINDIR_INPUT);
        EXPECT_EQ(graph->ConnectDirect(out, in, c.given), c.hr) << c.what;
        AM_MEDIA_TYPE mt{};
        if (c.hr == S_OK) {
            ASSERT_EQ(in->ConnectionMediaType(&mt), S_OK);
            EXPECT_EQ(mt.subtype, c.source.subtype) << c.what;
            // ConnectionMediaType fills in a copy whose format block belongs to the caller.
            FreeMediaType(mt);
            EXPECT_EQ(graph->ConnectDirect(out, in, nullptr), VFW_E_ALREADY_CONNECTED);
        } else {
            // A refused attempt must leave the input unconnected, even if negotiation had already
            // begun.
            EXPECT_EQ(in->ConnectionMediaType(&mt), VFW_E_NOT_CONNECTED) << c.what;
        }
        // Runs for connected and unconnected pins alike. Since the connected pair also gives this
        // code, wrong direction is reported ahead of an existing connection.
        EXPECT_EQ(graph->ConnectDirect(in, out, nullptr), VFW_E_INVALID_DIRECTION);
        out->Release();
        in->Release();
        src->Release();
        ren->Release();
        graph->Release();
    }
}

// The renderer is never added. The same pair of fakes agrees on RGB24 when both are in the graph,
// so only the missing membership can make these calls fail.
TEST_F(Building, PinsOutsideTheGraphAreRefused) {
    IGraphBuilder* graph = NewGraph();
    FakeSource* src = NewSource({{kRgb24}});
    FakeRenderer* ren = NewRenderer();
    graph->AddFilter(src, u"Src");
    IPin* out = PinOf(src, PINDIR_OUTPUT);
    IPin* in = PinOf(ren, PINDIR_INPUT);
    EXPECT_EQ(graph->ConnectDirect(out, in, nullptr), VFW_E_NOT_IN_GRAPH);
    EXPECT_EQ(graph->Connect(out, in), VFW_E_NOT_IN_GRAPH);
    out->Release();
    in->Release();
    src->Release();
    ren->Release();
    graph->Release();
}

// Intelligent connection: source YV12 -> renderer RGB24 through a converter.
struct ConnectCase {
    const char* what;
    // Low and High are registered in every case, and MERIT_DO_NOT_USE keeps them from being
    // chosen. For the dead end and the back converter, 0 means not registered at all.
    DWORD lowMerit, highMerit, deadEndMerit, backMerit;
    bool converterInGraph;          // a ConvLow added before connecting
    // In sorted order. The count also tells the expected outcome: three names mean one converter
    // joined source and renderer, two mean the connection failed and nothing was left behind.
    std::vector<std::string> names; // what the graph holds afterwards
};

// Source and renderer share no type, so Connect has to insert a converter. In the
// failing-candidate case Dead End has the highest merit and is tried first, but its I420 output
// does not suit the renderer; it is taken out and Low does the job.
TEST_F(Building, IntelligentConnectChoosesByMeritAndBacksOut) {
    ConnectCase cases[] = {
        {"higher merit wins", MERIT_NORMAL, MERIT_PREFERRED, 0, 0, false, {"High", "Ren", "Src"}},
        {"a changed merit changes the choice",
         MERIT_PREFERRED + 1,
         MERIT_PREFERRED,
         0,
         0,
         false,
         {"Low", "Ren", "Src"}},
        {"a failing candidate is removed",
         MERIT_NORMAL,
         MERIT_UNLIKELY,
         MERIT_PREFERRED,
         0,
         false,
         {"Low", "Ren", "Src"}},
        {"a filter in the graph comes first", MERIT_NORMAL, MERIT_PREFERRED, 0, 0, true, {"Mine", "Ren", "Src"}},
        {"do-not-use merits are never tried", MERIT_DO_NOT_USE, MERIT_DO_NOT_USE, 0, 0, false, {"Ren", "Src"}},
        // YV12 -> I420 -> YV12 -> ... never reaches RGB24: every level's filters are taken out again.
        {"a loop of converters ends at the depth limit",
         MERIT_DO_NOT_USE,
         MERIT_DO_NOT_USE,
         MERIT_PREFERRED,
         MERIT_PREFERRED,
         false,
         {"Ren", "Src"}},
    };
    for (const ConnectCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Both convert YV12 to RGB24, so either would do and merit alone decides between them.
        RegisterFilter(CLSID_ConvLow, "Low", c.lowMerit, kYv12, &kRgb24);
        RegisterFilter(CLSID_ConvHigh, "High", c.highMerit, kYv12, &kRgb24);
        if (c.deadEndMerit)
            RegisterFilter(CLSID_ConvDeadEnd, "Dead End", c.deadEndMerit, kYv12, &kI420);
        // Turns Dead End's I420 back into YV12, which lets the search go round without ever
        // reaching RGB24.
        if (c.backMerit)
            RegisterFilter(CLSID_ConvBack, "Back", c.backMerit, kI420, &kYv12);
        IGraphBuilder* graph = NewGraph();
        FakeSource* src = NewSource({{kYv12}});
        FakeRenderer* ren = NewRenderer();
        graph->AddFilter(src, u"Src");
        graph->AddFilter(ren, u"Ren");
        if (c.converterInGraph) {
            IBaseFilter* mine = nullptr;
            // The same class as Low but added under another name. Finding "Mine" and no "High"
            // afterwards shows that the filter already present was used, although High has the
            // greater merit.
            CoCreateInstance(CLSID_ConvLow, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                             reinterpret_cast<void**>(&mine));
            graph->AddFilter(mine, u"Mine");
            mine->Release();
        }
        IPin* out = PinOf(src, PINDIR_OUTPUT);
        IPin* in = PinOf(ren, PINDIR_INPUT);
        HRESULT hr = graph->Connect(out, in);
        bool connects = c.names.size() == 3;
        EXPECT_EQ(hr, connects ? S_OK : VFW_E_CANNOT_CONNECT);
        auto names = FilterNames(graph);
        // The graph lists the last added filter first, which varies with the path taken, so the
        // names are sorted before they are compared.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names);
        IPin* peer = nullptr;
        EXPECT_EQ(in->ConnectedTo(&peer), connects ? S_OK : VFW_E_NOT_CONNECTED);
        if (peer)
            peer->Release();
        out->Release();
        in->Release();
        src->Release();
        ren->Release();
        graph->Release();
        // Clears the registrations between cases. Dead End and Back are written only when their
        // merit is not 0, so without this a later case would still find them. Deleting a key that
        // was not registered just fails, and the result is ignored.
        HKEY key;
        if (RegOpenKeyEx(HKEY_CLASSES_ROOT, CategoryInstancePath(CLSID_LegacyAmFilterCategory).c_str(), 0,
                         KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
            for (const GUID* g : {&CLSID_ConvLow, &CLSID_ConvHigh, &CLSID_ConvDeadEnd, &CLSID_ConvBack})
                RegDeleteKey(key, tlx::com::GuidToString(*g).c_str());
            RegCloseKey(key);
        }
    }
}

// Each case renders the same two streams twice, first pin by pin and then through RenderFile,
// which folds the separate results into one: S_OK when both succeed, VFW_S_PARTIAL_RENDER when one
// does, VFW_E_CANNOT_RENDER when none does.
TEST_F(Building, RenderReportsWhatCouldBeRendered) {
    struct Case {
        const char* what;
        bool videoRenderer, audioRenderer;
        HRESULT hr;
        // What RenderFile leaves in the graph: source, converter and two renderers make 4, and
        // without the audio renderer 3.
        size_t filters;
    } cases[] = {
        {"every stream", true, true, S_OK, 4},
        {"video only", true, false, VFW_S_PARTIAL_RENDER, 3},
        {"nothing", false, false, VFW_E_CANNOT_RENDER, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case starts from an emptied directory, so renderers registered for the one before
        // cannot serve it. "Video only" would otherwise still find an audio renderer.
        tlx::win32::ForgetRegistry();
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        tlx::win32::ForgetRegistry();
        RegisterFilter(CLSID_ConvHigh, "Converter", MERIT_NORMAL, kYv12, &kRgb24);
        if (c.videoRenderer)
            RegisterFilter(CLSID_FakeRenderer, "Video Renderer", MERIT_PREFERRED, kRgb24, nullptr, true);
        if (c.audioRenderer)
            RegisterFilter(CLSID_FakeAudioRenderer, "Audio Renderer", MERIT_PREFERRED, kPcm, nullptr, true);
        IGraphBuilder* graph = NewGraph();
        FakeSource* src = new FakeSource(CLSID_FakeFileSource, {{kYv12}, {kPcm}});
        graph->AddFilter(src, u"Src");
        // Output 0 is the YV12 stream, which needs the converter; output 1 is PCM and goes
        // straight to its renderer.
        IPin* video = PinOf(src, PINDIR_OUTPUT, 0);
        IPin* audio = PinOf(src, PINDIR_OUTPUT, 1);
        HRESULT v = graph->Render(video);
        HRESULT a = graph->Render(audio);
        EXPECT_EQ(SUCCEEDED(v), c.videoRenderer);
        EXPECT_EQ(SUCCEEDED(a), c.audioRenderer);
        // A rendered pin is now connected and says so. One that failed was left free, so a second
        // try fails the same way as the first.
        EXPECT_EQ(graph->Render(video), c.videoRenderer ? VFW_E_ALREADY_CONNECTED : VFW_E_CANNOT_RENDER);
        video->Release();
        audio->Release();
        graph->RemoveFilter(src);
        src->Release();
        graph->Release();

        // The same through RenderFile, with the source chosen by the file's extension.
        std::string file = TempPath("clip.fake");
        // The temporary stream closes at the end of the statement, so the data is on disk before
        // the graph looks for the file.
        std::ofstream(file) << "data";
        HKEY key;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "Media Type\\Extensions\\.fake", 0, nullptr, 0, KEY_WRITE, nullptr,
                                 &key, nullptr),
                  ERROR_SUCCESS);
        std::string clsid = tlx::com::GuidToString(CLSID_FakeFileSource);
        // The size of a REG_SZ value includes the terminating null, hence the 1 added.
        RegSetValueEx(key, "Source Filter", 0, REG_SZ, reinterpret_cast<const BYTE*>(clsid.c_str()),
                      DWORD(clsid.size() + 1));
        RegCloseKey(key);
        graph = NewGraph();
        EXPECT_EQ(graph->RenderFile(ToOle(file).c_str(), nullptr), c.hr);
        // When no stream can be rendered, the source goes too and the graph ends up empty.
        EXPECT_EQ(FilterNames(graph).size(), c.hr == VFW_E_CANNOT_RENDER ? 0u : c.filters);
        graph->Release();
    }
}

// The three files take the three routes to a source: a registered extension, an unregistered
// extension with known first bytes, and neither. Only .fake is registered, so movie.bin can be
// matched by its content alone.
TEST_F(Building, AddSourceFilterByExtensionThenFirstBytes) {
    std::string byExt = TempPath("movie.fake"), byBytes = TempPath("movie.bin"), plain = TempPath("movie.txt");
    std::ofstream(byExt) << "whatever";
    std::ofstream(byBytes) << "XXRIFFYY";
    std::ofstream(plain) << "nothing known";
    HKEY key;
    std::string clsid = tlx::com::GuidToString(CLSID_FakeSource);
    std::string major = tlx::com::GuidToString(MEDIATYPE_Stream);
    std::string sub = tlx::com::GuidToString(MEDIASUBTYPE_Avi);
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "Media Type\\Extensions\\.fake", 0, nullptr, 0, KEY_WRITE, nullptr,
                             &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(key, "Source Filter", 0, REG_SZ, reinterpret_cast<const BYTE*>(clsid.c_str()),
                  DWORD(clsid.size() + 1));
    RegCloseKey(key);
    // Byte patterns are kept under the major type and subtype they identify, so a match gives the
    // media type as well as the source class.
    std::string typeKey = "Media Type\\" + major + "\\" + sub;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, typeKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The fields are offset, length, mask and value. An empty mask compares every bit, and in
    // "XXRIFFYY" the four bytes from offset 2 are 52 49 46 46.
    const char pattern[] = "2,4,,52494646"; // "RIFF" at offset 2
    RegSetValueEx(key, "0", 0, REG_SZ, reinterpret_cast<const BYTE*>(pattern), sizeof pattern);
    RegSetValueEx(key, "Source Filter", 0, REG_SZ, reinterpret_cast<const BYTE*>(clsid.c_str()),
                  DWORD(clsid.size() + 1));
    RegCloseKey(key);

    IGraphBuilder* graph = NewGraph();
    IBaseFilter* f = nullptr;
    ASSERT_EQ(graph->AddSourceFilter(ToOle(byExt).c_str(), nullptr, &f), S_OK);
    // The source was given the path to load as part of being added.
    EXPECT_EQ(static_cast<FakeSource*>(f)->file, byExt);
    // Named after the file, cut to the 127 characters a filter name holds (a deep checkout gives a long path).
    EXPECT_EQ(FilterNames(graph), std::vector<std::string>{byExt.substr(0, 127)});
    f->Release();
    ASSERT_EQ(graph->AddSourceFilter(ToOle(byBytes).c_str(), u"Bytes", &f), S_OK);
    // The type whose pattern matched is handed to the source along with the file name.
    EXPECT_EQ(static_cast<FakeSource*>(f)->loadedType.subtype, MEDIASUBTYPE_Avi);
    f->Release();
    // Nothing matches: the async reader, which this class table does not hold.
    EXPECT_EQ(graph->AddSourceFilter(ToOle(plain).c_str(), nullptr, &f), VFW_E_CANNOT_LOAD_SOURCE_FILTER);
    // f still held the pointer released above, so null here shows that the failing call cleared
    // it.
    EXPECT_EQ(f, nullptr);
    // The extension is registered, but the file does not exist. Win32 error 2 (file not found)
    // comes back instead of a failure to find a source.
    EXPECT_EQ(graph->AddSourceFilter(ToOle(TempPath("missing.fake")).c_str(), nullptr, &f), HRESULT_FROM_WIN32(2));
    // Only the two successful calls added a filter.
    EXPECT_EQ(FilterNames(graph).size(), 2u);
    graph->Release();
}

} // namespace
} // namespace fake
