// Graph building on files FFmpeg makes and on a DVD file set: the source section each file gets
// (its splitter, its pins, its log lines) running to the end; the Windows Media extensions in any
// letter case; the MPEG-2 retry with the demultiplexer, which first takes the splitter out; no
// retry for a source without pins; the automatic splitter skipping candidates that cannot be made
// or connected; long paths as filter names; the description of a graph; the DVD source section
// with one or two audio tracks and with or without a subpicture folder; a conversion-shaped graph
// to the maker's encoders. Branches that real files cannot reach (an interleaved DV pin, a source
// pin without types) run on scripted filters.
#include "media/DirectShowLog.h"
#include "platform/win32/LogSink.h"
#include "media/DvdTitleSource.h"
#include "media/xBaseFilter.h"
#include "media/xFilterGraph.h"

#include "tests/dvd/DvdTestSupport.h"
#include "tests/platform/dshow/filters/MediaFiles.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/FilterData.h"
#include "platform/dshow/filters/MediaFilters.h"
#include "maker/filters/MakerClasses.h"
#include "maker/filters/MakerInterfaces.h"
#include "maker/filters/MultiFileSource.h"
#include "platform/win32/Registry.h"
#include "resources/UiLanguage.h"

#include <filesystem>
#include <fstream>
#include <random>

namespace {

using namespace DirectShow;
using tlx::dshow::ComPtr;
namespace fs = std::filesystem;

// Graph building's lines ("media" lines of the log sink), with the log's levels (0 info, 1 warning, 2 error).
struct LogLines : tlx::iLogReceiver {
    struct Line {
        std::string text;
        int level;
    };
    std::vector<Line> lines;
    void Receive(const tlx::LogLine& line) override {
        if (std::string(line.component) == "media")
            lines.push_back({line.text, static_cast<int>(line.level) - static_cast<int>(tlx::LogLevel::Info)});
    }
    int Count(const std::string& text) const {
        int n = 0;
        for (const Line& l : lines)
            n += l.text == text;
        return n;
    }
    // The level of the first line starting with the text; -1 when there is none.
    int LevelOf(const std::string& start) const {
        for (const Line& l : lines)
            if (l.text.compare(0, start.size(), start) == 0)
                return l.level;
        return -1;
    }
    std::string All() const {
        std::string all;
        for (const Line& l : lines)
            all += std::to_string(l.level) + " " + l.text + "\n";
        return all;
    }
};

// ---- scripted filters: fixed pins and types, for the branches real files do not reach

AM_MEDIA_TYPE TypeOf(const GUID& major, const GUID& sub) {
    AM_MEDIA_TYPE mt{};
    mt.majortype = major;
    mt.subtype = sub;
    mt.bFixedSizeSamples = TRUE;
    mt.lSampleSize = 1;
    return mt;
}

struct Script {
    bool input = false;
    GUID accepts = GUID_NULL; // the input's major type
    std::vector<std::vector<AM_MEDIA_TYPE>> outputs;
    AM_MEDIA_TYPE curFile{}; // what GetCurFile reports
};

class ScriptedPin final : public tlx::dshow::CBasePin {
public:
    ScriptedPin(tlx::dshow::CBaseFilter* filter, PIN_DIRECTION dir, GUID accepts, std::vector<AM_MEDIA_TYPE> types)
        : CBasePin(filter, dir == PINDIR_INPUT ? u"In" : u"Out", dir), m_accepts(accepts), m_types(std::move(types)) {}
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* pmt) override {
        if (m_dir == PINDIR_INPUT)
            return pmt->majortype == m_accepts ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
        for (const AM_MEDIA_TYPE& t : m_types)
            if (t.majortype == pmt->majortype && t.subtype == pmt->subtype)
                return S_OK;
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT GetMediaType(int position, AM_MEDIA_TYPE* pmt) override {
        if (m_dir == PINDIR_INPUT || position < 0 || size_t(position) >= m_types.size())
            return VFW_S_NO_MORE_ITEMS;
        *pmt = m_types[size_t(position)];
        return S_OK;
    }

private:
    GUID m_accepts;
    std::vector<AM_MEDIA_TYPE> m_types;
};

class ScriptedFilter final : public tlx::dshow::CBaseFilter, public IFileSourceFilter {
public:
    ScriptedFilter(const CLSID& clsid, const Script& script) : CBaseFilter(clsid), m_script(script) {
        if (script.input)
            m_pins.push_back(
                std::make_unique<ScriptedPin>(this, PINDIR_INPUT, script.accepts, std::vector<AM_MEDIA_TYPE>{}));
        for (const auto& types : script.outputs)
            m_pins.push_back(std::make_unique<ScriptedPin>(this, PINDIR_OUTPUT, GUID_NULL, types));
    }
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return CBaseFilter::QueryInterface(riid, ppv); }
    ULONG AddRef() override { return CBaseFilter::AddRef(); }
    ULONG Release() override { return CBaseFilter::Release(); }
    int GetPinCount() override { return int(m_pins.size()); }
    tlx::dshow::CBasePin* GetPin(int n) override {
        return n >= 0 && size_t(n) < m_pins.size() ? m_pins[size_t(n)].get() : nullptr;
    }
    HRESULT Load(LPCOLESTR name, const AM_MEDIA_TYPE*) override {
        m_file = tlx::com::FromOle(name);
        return S_OK;
    }
    HRESULT GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* pmt) override {
        *name = tlx::com::TaskMemString(m_file);
        if (pmt)
            *pmt = m_script.curFile;
        return S_OK;
    }

protected:
    HRESULT QueryExtraInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IFileSourceFilter && !m_script.input)
            return tlx::dshow::GiveInterface(static_cast<IFileSourceFilter*>(this), ppv);
        return CBaseFilter::QueryExtraInterface(riid, ppv);
    }

private:
    Script m_script;
    std::vector<std::unique_ptr<ScriptedPin>> m_pins;
    std::string m_file;
};

// Each class a test scripts creates its filter from the script given here.
DEFINE_GUID(CLSID_ScriptedSource, 0xB0000001, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8);
DEFINE_GUID(CLSID_ScriptedAviSplitter, 0xB0000002, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8);
DEFINE_GUID(CLSID_Missing, 0xB0000003, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8);
Script g_source, g_aviSplitter, g_dvSplitter, g_mpeg2Splitter;

void RegisterScripted() {
    using tlx::com::RegisterClassObject;
    RegisterClassObject(CLSID_ScriptedSource, []() -> IUnknown* {
        return static_cast<IBaseFilter*>(new ScriptedFilter(CLSID_ScriptedSource, g_source));
    });
    RegisterClassObject(CLSID_ScriptedAviSplitter, []() -> IUnknown* {
        return static_cast<IBaseFilter*>(new ScriptedFilter(CLSID_ScriptedAviSplitter, g_aviSplitter));
    });
}

// ---- the fixture

class GraphBuilding : public media::MediaGraphTest {
protected:
    void SetUp() override {
        MediaGraphTest::SetUp();
        maker::filters::RegisterMakerClasses();
        RegisterScripted();
        ApplyUiLanguage(UiLanguage::English);
        previousReceiver = tlx::SetLogReceiver(&log);
    }
    void TearDown() override {
        tlx::SetLogReceiver(previousReceiver);
        UseWMSource = 0;
        MediaGraphTest::TearDown();
    }

    // The file's source section with both pins asked for.
    bool AddSource(xFilterGraph& graph, const std::string& path, iBaseFilter* source, iPin* video, iPin* audio) {
        return graph.AddSourceFile(path.c_str(), source, video, audio);
    }
    // Files named `name` holding the bytes of `from`.
    std::string CopyAs(const std::string& from, const std::string& name) {
        std::string to = TempPath(name);
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
        return to;
    }
    // The extension's source filter is the scripted source (by the registry's extension table).
    void ScriptExtension(const std::string& ext) {
        HKEY key = nullptr;
        std::string sub = "Media Type\\Extensions\\" + ext;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        std::string clsid = tlx::com::GuidToString(CLSID_ScriptedSource);
        RegSetValueEx(key, "Source Filter", 0, REG_SZ, reinterpret_cast<const BYTE*>(clsid.c_str()),
                      DWORD(clsid.size() + 1));
        RegCloseKey(key);
    }
    static GUID ClassOf(iBaseFilter& filter) {
        CLSID clsid = GUID_NULL;
        if (filter.Get())
            filter.Get()->GetClassID(&clsid);
        return clsid;
    }
    static int NamesLike(IGraphBuilder* graph, const std::string& name) {
        int n = 0;
        for (const std::string& f : fake::FilterNames(graph))
            n += f == name;
        return n;
    }

    LogLines log;
    tlx::iLogReceiver* previousReceiver = nullptr;
};

// Every kind of file the system takes gets its splitter, hands out the pins it has, and the
// graph behind them runs to its end.
TEST_F(GraphBuilding, EachFileKindGetsItsSourceSectionAndRuns) {
    struct Case {
        const char* format;
        const char* splitter; // the filter whose pins are handed out
        const char* line;     // a log line that shows the path taken
    };
    const Case cases[] = {
        {"mpeg2", "MPEG-2 Splitter", "MPEG-2 Splitter connected."},
        {"dvd", "MPEG-2 Splitter", "MPEG-2 Splitter connected."},
        {"mpeg1", "MPEG-I Stream Splitter", "Using splitter: MPEG-I Stream Splitter"},
        {"mjpeg", "AVI Splitter", "Using splitter: AVI Splitter"},
        {"dv", "AVI Splitter", "Using splitter: AVI Splitter"},
        {"raw dv", "DV Splitter", "Using splitter: DV Splitter"},
        {"tone", "Wave Parser", "Using splitter: Wave Parser"},
        {"windows media", "Windows Media Source", "Adding Windows Media Format Source (AsfReader)"},
        {"mpeg4", "Media Splitter", "Using splitter: Media Splitter"},
        {"dolby", "AC3 Splitter", "Maybe AC3?"},
        {"real", "RealMedia Splitter", "Detected RealMedia File"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        log.lines.clear();
        const media::Format& format = media::FormatNamed(c.format);
        const std::string file = media::MakeFile(format);
        {
            xFilterGraph graph;
            iBaseFilter source;
            iPin video, audio;
            ASSERT_TRUE(AddSource(graph, file, &source, &video, &audio)) << log.All();
            EXPECT_EQ(source.GetName(), c.splitter);
            EXPECT_EQ(video.IsValid(), format.video);
            EXPECT_EQ(audio.IsValid(), format.audio);
            EXPECT_EQ(log.Count(c.line), 1) << log.All();
            EXPECT_EQ(log.Count("No Video Pin Found!"), format.video ? 0 : 1);
            EXPECT_EQ(log.LevelOf("Could not find"), -1);
            for (iPin* pin : {&video, &audio}) {
                if (!pin->IsValid())
                    continue;
                auto renderer =
                    media::AddFilter(graph.Get(), CLSID_NullRenderer, pin == &video ? u"Video Null" : u"Audio Null");
                EXPECT_TRUE(graph.ConnectPinToFilter(pin->Get(), renderer.Get())) << log.All();
            }
            EXPECT_EQ(media::RunToEnd(graph.Get()), EC_COMPLETE);
        }
    }
}

TEST_F(GraphBuilding, WindowsMediaIsKnownByItsExtensionInAnyCase) {
    const std::string wmv = media::MakeFile(media::FormatNamed("windows media"));
    struct Case {
        const char* name;
        bool windowsMedia;
    };
    for (const Case& c : {Case{"upper.WMV", true}, Case{"mixed.Asf", true}, Case{"other.wmv2", false}}) {
        SCOPED_TRACE(c.name);
        log.lines.clear();
        xFilterGraph graph;
        iBaseFilter source;
        iPin video, audio;
        ASSERT_TRUE(AddSource(graph, CopyAs(wmv, c.name), &source, &video, &audio)) << log.All();
        EXPECT_EQ(log.Count("Adding Windows Media Format Source (AsfReader)"), c.windowsMedia ? 1 : 0);
        EXPECT_EQ(source.GetName(), c.windowsMedia ? "Windows Media Source" : "Media Splitter");
        EXPECT_EQ(ClassOf(source) == CLSID_WMAsfReader, c.windowsMedia);
        EXPECT_TRUE(video.IsValid() && audio.IsValid());
    }
    // The setting chooses the older source.
    UseWMSource = 1;
    log.lines.clear();
    xFilterGraph graph;
    iBaseFilter source;
    iPin video;
    ASSERT_TRUE(AddSource(graph, wmv, &source, &video, nullptr)) << log.All();
    EXPECT_EQ(log.Count("Adding Windows Media Format Source (WmSource)"), 1);
    EXPECT_TRUE(ClassOf(source) == CLSID_WMSourceOld);
}

TEST_F(GraphBuilding, WithoutOutputsNothingIsSearchedAndNothingRetried) {
    const std::string file = media::MakeFile(media::FormatNamed("mpeg2"));
    xFilterGraph graph;
    iBaseFilter source;
    EXPECT_FALSE(AddSource(graph, file, &source, nullptr, nullptr));
    EXPECT_EQ(log.Count("No Video or Audio Pin!"), 1);
    EXPECT_EQ(log.Count("MPEG-2 detected: Using default splitter: "), 1) << log.All();
    EXPECT_EQ(source.GetName(), "MPEG-2 Splitter");
    EXPECT_EQ(log.Count("Could not find any video or audio data."), 1);
    EXPECT_EQ(log.LevelOf("Could not find any video or audio data."), 1);
}

// A program stream the splitter finds nothing in: a pack header and then noise, as an encrypted
// or broken title looks. The demultiplexer is tried in the splitter's place and the call fails
// with the texts the user sees; no line claims a connection that did not happen.
TEST_F(GraphBuilding, AnUnreadableProgramStreamIsRetriedWithTheDemultiplexerAndFails) {
    std::vector<char> bytes(256 * 1024);
    std::mt19937 random(7);
    for (char& b : bytes)
        b = char(random());
    const char pack[] = {0, 0, 1, char(0xBA), 0x44};
    std::copy(pack, pack + sizeof pack, bytes.begin());
    for (const char* name : {"broken.vob", "broken.mpg"}) {
        SCOPED_TRACE(name);
        log.lines.clear();
        std::string path = TempPath(name);
        std::ofstream(path, std::ios::binary).write(bytes.data(), long(bytes.size()));
        xFilterGraph graph;
        iPin video, audio;
        EXPECT_FALSE(AddSource(graph, path, nullptr, &video, &audio));
        EXPECT_EQ(log.Count("MPEG-2 detected: Using default splitter: "), 2) << log.All();
        EXPECT_EQ(log.Count("No Video Pin Found!"), 2);
        EXPECT_EQ(log.Count("No Audio Pin Found!"), 2);
        EXPECT_EQ(log.Count("MPEG-2 Splitter connected."), 0);
        EXPECT_EQ(log.LevelOf("MPEG-2 Splitter could not be connected."), 2);
        EXPECT_EQ(log.LevelOf("Could not find any video or audio data."), 1);
        const bool vob = std::string(name).find(".vob") != std::string::npos;
        EXPECT_EQ(log.LevelOf("Maybe the file is encrypted or an incorrect decoder is installed."), vob ? 1 : -1);
        // The first splitter left before the demultiplexer came.
        EXPECT_EQ(NamesLike(graph.Get(), "MPEG-2 Splitter"), 1);
        EXPECT_FALSE(video.IsValid() || audio.IsValid());
    }
}

// The splitter connects but hands out no pins; the demultiplexer then takes the source's pin,
// which only works because the splitter left the graph first.
TEST_F(GraphBuilding, TheDemultiplexerTakesOverFromASplitterWithoutPins) {
    g_mpeg2Splitter = Script{true, MEDIATYPE_Stream, {}, {}};
    tlx::com::RegisterClassObject(CLSID_MPEG2Splitter, []() -> IUnknown* {
        return static_cast<IBaseFilter*>(new ScriptedFilter(CLSID_MPEG2Splitter, g_mpeg2Splitter));
    });
    const std::string file = media::MakeFile(media::FormatNamed("mpeg2"));
    {
        xFilterGraph graph;
        iBaseFilter source;
        iPin video, audio;
        ASSERT_TRUE(AddSource(graph, file, &source, &video, &audio)) << log.All();
        EXPECT_TRUE(ClassOf(source) == CLSID_MPEG2Demultiplexer);
        EXPECT_TRUE(video.IsValid() && audio.IsValid());
        EXPECT_EQ(log.Count("MPEG-2 Splitter connected."), 2) << log.All();
        EXPECT_EQ(log.Count("No Video Pin Found!"), 1);
        EXPECT_EQ(NamesLike(graph.Get(), "MPEG-2 Splitter"), 1);
    }
    ASSERT_EQ(tlx::dshow::RegisterMediaFilters(), S_OK);
}

// A Windows Media file that does not load leaves no source pin to analyse again: no retry, no
// splitter search, just the user's text.
TEST_F(GraphBuilding, ASourceWithoutPinsIsNotRetried) {
    std::string path = TempPath("empty.wmv");
    std::ofstream(path) << "not a Windows Media file";
    xFilterGraph graph;
    iPin video, audio;
    EXPECT_FALSE(AddSource(graph, path, nullptr, &video, &audio));
    EXPECT_EQ(log.Count("No Video Pin Found!"), 1) << log.All();
    EXPECT_EQ(log.Count("MPEG-2 detected: Using default splitter: "), 0);
    EXPECT_EQ(log.LevelOf("Error: Auto-find and add splitter"), -1);
    EXPECT_EQ(log.LevelOf("Could not find any video or audio data."), 1);
}

// Type-1 DV: the splitter hands out one interleaved pin; the DV splitter goes behind it and the
// search runs again on the DV splitter's pins.
TEST_F(GraphBuilding, AnInterleavedDvPinGetsTheDvSplitterAndASecondPass) {
    const AM_MEDIA_TYPE dv = TypeOf(MEDIATYPE_Interleaved, MEDIASUBTYPE_dvsd);
    g_source = Script{false, GUID_NULL, {{dv}}, {}};
    g_aviSplitter = Script{true, MEDIATYPE_Interleaved, {{dv}}, {}};
    g_dvSplitter = Script{true,
                          MEDIATYPE_Interleaved,
                          {{TypeOf(MEDIATYPE_Video, MEDIASUBTYPE_dvsd)}, {TypeOf(MEDIATYPE_Audio, MEDIASUBTYPE_PCM)}},
                          {}};
    tlx::com::RegisterClassObject(CLSID_DVSplitter, []() -> IUnknown* {
        return static_cast<IBaseFilter*>(new ScriptedFilter(CLSID_DVSplitter, g_dvSplitter));
    });
    RegisterFilter(CLSID_ScriptedAviSplitter, "Scripted AVI Splitter", MERIT_NORMAL, dv, &dv);
    ScriptExtension(".fdv");
    std::string path = TempPath("type1.fdv");
    std::ofstream(path) << "DV";
    {
        xFilterGraph graph;
        iBaseFilter source;
        iPin video, audio;
        ASSERT_TRUE(AddSource(graph, path, &source, &video, &audio)) << log.All();
        EXPECT_EQ(log.Count("No Video Pin Found!"), 1) << log.All();
        EXPECT_EQ(log.Count("Trying to connect to DV Splitter"), 1);
        EXPECT_TRUE(ClassOf(source) == CLSID_DVSplitter);
        EXPECT_EQ(source.GetName(), "DV Splitter");
        ASSERT_TRUE(video.IsValid() && audio.IsValid());
        EXPECT_TRUE(video.GetFilter().Get() == source.Get());
        EXPECT_EQ(log.Count("No Audio Pin Found!"), 0); // the second pass found it
    }
    ASSERT_EQ(tlx::dshow::RegisterMediaFilters(), S_OK);
}

// A source pin listing no type: the type comes from the loaded file; a type without subtype is
// tried as AC-3 except for extensions beginning with ".m" (and .vob and .avi).
TEST_F(GraphBuilding, ATypelessSourcePinTakesTheLoadedFilesType) {
    g_source = Script{false, GUID_NULL, {{}}, TypeOf(MEDIATYPE_Stream, GUID_NULL)};
    struct Case {
        const char* name;
        bool ac3;
    };
    for (const Case& c :
         {Case{"clip.mpg", false}, Case{"clip.m2v", false}, Case{"clip.xyz", true}, Case{"clip.avi", false}}) {
        SCOPED_TRACE(c.name);
        log.lines.clear();
        std::string name = c.name;
        ScriptExtension(name.substr(name.find('.')));
        std::string path = TempPath(name);
        std::ofstream(path) << "nothing";
        xFilterGraph graph;
        iPin video, audio;
        EXPECT_FALSE(AddSource(graph, path, nullptr, &video, &audio));
        EXPECT_EQ(log.Count("Maybe AC3?"), c.ac3 ? 1 : 0) << log.All();
        EXPECT_EQ(log.LevelOf("AutoAddSplitter for MEDIATYPE_Stream  {00000000-0000-0000-0000-000000000000}"), 0);
        EXPECT_EQ(log.LevelOf("Error: Auto-find and add splitter"), 2);
        // What was tried was taken out again, the source too.
        EXPECT_TRUE(fake::FilterNames(graph.Get()).empty());
    }
}

TEST_F(GraphBuilding, TheAutomaticSplitterSkipsWhatCannotBeMadeOrConnected) {
    const std::string avi = media::MakeFile(media::FormatNamed("mjpeg"));
    const AM_MEDIA_TYPE aviType = TypeOf(MEDIATYPE_Stream, MEDIASUBTYPE_Avi);
    // Above the real splitter: a class nobody can make, and a filter that refuses the stream.
    RegisterFilter(CLSID_Missing, "Missing Splitter", MERIT_PREFERRED + 2, aviType, nullptr);
    g_aviSplitter = Script{true, MEDIATYPE_Video, {}, {}};
    RegisterFilter(CLSID_ScriptedAviSplitter, "Refusing Splitter", MERIT_PREFERRED + 1, aviType, nullptr);
    xFilterGraph graph;
    iBaseFilter source = graph.AddSourceFilter(avi.c_str(), nullptr);
    ASSERT_TRUE(source.IsValid());
    xMediaType type = source.GetOutputPin(0).GetMediaType(true);
    xBaseFilter splitter;
    ASSERT_TRUE(graph.AutoAddSplitter(&type, &source, &splitter, false)) << log.All();
    EXPECT_EQ(splitter.FriendlyName, "AVI Splitter");
    EXPECT_EQ(log.LevelOf("Could not create splitter"), 2) << log.All();
    EXPECT_EQ(log.Count("Using splitter: Refusing Splitter"), 1);
    EXPECT_EQ(log.LevelOf("...failed"), 2);
    EXPECT_EQ(NamesLike(graph.Get(), "Refusing Splitter"), 0);
    EXPECT_EQ(fake::FilterNames(graph.Get()).size(), 2u);

    // Nothing registered for the type: nothing is added.
    xMediaType unknown;
    unknown.majortype = MEDIATYPE_Stream;
    unknown.subtype = MEDIASUBTYPE_RGB565;
    xBaseFilter none;
    EXPECT_FALSE(graph.AutoAddSplitter(&unknown, &source, &none, false));
    EXPECT_EQ(fake::FilterNames(graph.Get()).size(), 2u);
}

TEST_F(GraphBuilding, ALongPathNamesItsSourceByItsEnd) {
    const std::string file = media::MakeFile(media::FormatNamed("mpeg2"));
    fs::path folder = fs::path(TempPath("")) / std::string(150, 'f');
    fs::create_directories(folder);
    const std::string path = (folder / "clip.mpg").string();
    fs::copy_file(file, path);
    xFilterGraph graph;
    iPin video;
    ASSERT_TRUE(AddSource(graph, path, nullptr, &video, nullptr)) << log.All();
    bool found = false;
    for (const std::string& name : fake::FilterNames(graph.Get()))
        if (name.size() == MAX_FILTER_NAME - 1 && name == path.substr(path.size() - name.size()))
            found = true;
    EXPECT_TRUE(found);
}

TEST_F(GraphBuilding, DescriptionsListTheFiltersAndStopAt480Characters) {
    const std::string file = media::MakeFile(media::FormatNamed("mpeg2"));
    xFilterGraph graph;
    iPin video, audio;
    ASSERT_TRUE(AddSource(graph, file, nullptr, &video, &audio));
    CString text = "Graph:\n";
    graph.DescribeFilters(text);
    std::string described = static_cast<const char*>(text);
    EXPECT_EQ(described.compare(0, 7, "Graph:\n"), 0);
    for (const std::string& name : fake::FilterNames(graph.Get()))
        EXPECT_NE(described.find(name + "\n"), std::string::npos) << described;
    EXPECT_EQ(described.find("[...]"), std::string::npos);

    // Six filters of 100-character names: cut after 480 characters.
    std::string expected;
    for (int i = 0; i < 6; ++i) {
        std::string name = std::string(99, char('a' + i)) + char('0' + i);
        auto renderer = media::AddFilter(graph.Get(), CLSID_NullRenderer, media::Ole(name).c_str());
        expected += name + "\n";
    }
    CString all;
    graph.DescribeFilters(all);
    std::string cut = static_cast<const char*>(all);
    ASSERT_EQ(cut.size(), 480u + 7u);
    EXPECT_EQ(cut.substr(480), " [...] ");
}

TEST_F(GraphBuilding, ConnectionsAreLoggedAndFailuresAreErrors) {
    const std::string wav = media::MakeFile(media::FormatNamed("tone"));
    xFilterGraph graph;
    iPin audio;
    ASSERT_TRUE(AddSource(graph, wav, nullptr, nullptr, &audio));
    EXPECT_FALSE(graph.Connect(nullptr, audio.Get()));
    EXPECT_FALSE(graph.Connect(audio.Get(), nullptr));

    auto grabber = media::AddFilter(graph.Get(), CLSID_SampleGrabber, u"Grabber");
    ComPtr<IBaseFilter>(grabber).As<ISampleGrabber>(IID_ISampleGrabber)->SetMediaType(&fake::kRgb24);
    log.lines.clear();
    EXPECT_FALSE(graph.ConnectPinToFilter(audio.Get(), grabber.Get()));
    ASSERT_EQ(log.lines.size(), 2u) << log.All();
    EXPECT_EQ(log.lines[0].text, "Connecting: Wave Parser/Audio -> Grabber/XForm In");
    EXPECT_EQ(log.lines[1].text.compare(0, 17, "Connect failed. ("), 0);
    EXPECT_EQ(log.lines[1].level, 2);
    EXPECT_NE(std::string("89abcdef").find(log.lines[1].text[17]), std::string::npos) << "a failure code";

    EXPECT_TRUE(graph.FindFilterByInterface(IID_ISampleGrabber) == grabber.Get());
    EXPECT_EQ(graph.FindFilterByInterface(IID_IDvdSourceSettings), nullptr);
    auto renderer = media::AddFilter(graph.Get(), CLSID_NullRenderer, u"Null Renderer");
    EXPECT_TRUE(graph.ConnectPinToFilter(audio.Get(), renderer.Get()));
}

// The older Windows Media source's stream type, its compressed subtypes and the video handler.
DEFINE_GUID(kWmStream, 0x18056900, 0xC406, 0x11D0, 0xA5, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00);
DEFINE_GUID(kWmVideo, 0xBC19EFC0, 0x5B4D, 0x11CF, 0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B);
DEFINE_GUID(kWmAudio, 0xF8699E40, 0x5B4D, 0x11CF, 0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B);
DEFINE_GUID(kIcmHandler, 0xB9D1F322, 0xC401, 0x11D0, 0xA5, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00);

// The older Windows Media source's compressed streams go through their handlers, whose outputs
// are handed out; a handler that does not connect leaves the stream's own pin.
TEST_F(GraphBuilding, OldWindowsMediaStreamsGoThroughTheirHandlers) {
    // The older source (chosen by the setting) hands out the two compressed streams.
    g_source = Script{false, GUID_NULL, {{TypeOf(kWmStream, kWmVideo)}, {TypeOf(kWmStream, kWmAudio)}}, {}};
    tlx::com::RegisterClassObject(CLSID_WMSourceOld, []() -> IUnknown* {
        return static_cast<IBaseFilter*>(new ScriptedFilter(CLSID_WMSourceOld, g_source));
    });
    // Only the video handler is there.
    g_dvSplitter = Script{true, kWmStream, {{TypeOf(MEDIATYPE_Video, MEDIASUBTYPE_RGB24)}}, {}};
    tlx::com::RegisterClassObject(kIcmHandler, []() -> IUnknown* {
        return static_cast<IBaseFilter*>(new ScriptedFilter(kIcmHandler, g_dvSplitter));
    });
    UseWMSource = 1;
    {
        xFilterGraph graph;
        iPin video, audio;
        ASSERT_TRUE(AddSource(graph, TempPath("old.wmv"), nullptr, &video, &audio)) << log.All();
        EXPECT_EQ(video.GetFilter().GetName(), "WM ICM Handler");
        EXPECT_TRUE(video.GetMediaType(false).majortype == MEDIATYPE_Video);
        EXPECT_EQ(log.Count("Trying to connect WM ACM Handler"), 1);
        EXPECT_EQ(log.LevelOf("Connect Failed"), 2);
        EXPECT_EQ(audio.GetFilter().GetName(), "Windows Media Source"); // the stream's own pin
    }
    tlx::com::UnregisterClassObject(kIcmHandler);
    ASSERT_EQ(tlx::dshow::RegisterMediaFilters(), S_OK);
}

// A conversion-shaped graph: a file's source section on to the maker's MPEG encoders and
// elementary-stream writers, run to its end; FFmpeg reads the streams back.
TEST_F(GraphBuilding, ASourceSectionFeedsTheMakersEncodersToTheEnd) {
    const std::string file = media::MakeFile(media::FormatNamed("mjpeg"));
    const std::string m2v = TempPath("out.m2v"), mp2 = TempPath("out.mp2");
    {
        xFilterGraph graph;
        iPin video, audio;
        ASSERT_TRUE(AddSource(graph, file, nullptr, &video, &audio)) << log.All();
        auto videoEncoder = media::AddFilter(graph.Get(), CLSID_MakerMpegVideoEncoder, u"Video Encoder");
        auto audioEncoder = media::AddFilter(graph.Get(), CLSID_MakerMpegAudioEncoder, u"Audio Encoder");
        auto videoWriter = media::AddFilter(graph.Get(), CLSID_MakerEsFileWriter, u"Video Writer");
        auto audioWriter = media::AddFilter(graph.Get(), CLSID_MakerEsFileWriter, u"Audio Writer");
        videoWriter.As<IFileSinkFilter>(IID_IFileSinkFilter)->SetFileName(media::Ole(m2v).c_str(), nullptr);
        audioWriter.As<IFileSinkFilter>(IID_IFileSinkFilter)->SetFileName(media::Ole(mp2).c_str(), nullptr);
        ASSERT_TRUE(graph.ConnectPinToFilter(video.Get(), videoEncoder.Get())) << log.All();
        ASSERT_TRUE(graph.ConnectPinToFilter(audio.Get(), audioEncoder.Get())) << log.All();
        ASSERT_TRUE(graph.ConnectFilters(videoEncoder.Get(), videoWriter.Get(), 0, 0)) << log.All();
        ASSERT_TRUE(graph.ConnectFilters(audioEncoder.Get(), audioWriter.Get(), 0, 0)) << log.All();
        EXPECT_EQ(media::RunToEnd(graph.Get()), EC_COMPLETE);
    }
    auto codec = [](const std::string& path) {
        std::string out = media::Run({"ffprobe", "-v", "error", "-select_streams", "0", "-show_entries",
                                      "stream=codec_name", "-of", "default=nw=1:nk=1", path})
                              .out;
        return out.substr(0, out.find('\n'));
    };
    EXPECT_EQ(codec(m2v), "mpeg2video");
    EXPECT_EQ(codec(mp2), "mp2");
    EXPECT_EQ(media::ProbeFrameCount(m2v, "v"), media::ProbeFrameCount(file, "v"));
}

// ---- the DVD title

class DvdSection : public GraphBuilding {
protected:
    void SetUp() override {
        GraphBuilding::SetUp();
        const fs::path dvd = dvdtest::referenceSet(dvdtest::Reference::Pal) / "VIDEO_TS";
        title.listfile = TempPath("DVDSrc.lst");
        std::ofstream list(title.listfile, std::ios::binary);
        list << (dvd / "VTS_01_0.VOB").string() << "\r\n" << (dvd / "VTS_01_1.VOB").string() << "\r\n";
        title.title = 1;
        title.pgc = 0; // the first program chain, counted from 0 as the title window counts
        title.subtitleStreams = {0};
    }
    static maker::filters::MultiFileSource::Settings SettingsOf(xFilterGraph& graph) {
        IBaseFilter* f = graph.FindFilterByInterface(IID_IDvdSourceSettings);
        auto* source = dynamic_cast<maker::filters::MultiFileSource*>(f);
        return source ? source->Current() : maker::filters::MultiFileSource::Settings{};
    }
    DvdTitleSource title;
};

TEST_F(DvdSection, TheTitlesTracksAndSubpicturesReachTheSource) {
    const std::string ac3 = TempPath("title_128.ac3"), mp2 = TempPath("title_192.ac3");
    struct Case {
        std::vector<DvdTitleSource::AudioTrack> tracks;
        const char* folder;
        std::vector<std::pair<std::string, int>> audio, subpictures;
    };
    const std::string folder = TempPath("spu");
    const Case cases[] = {
        {{{128, ac3}}, nullptr, {}, {}},
        {{{128, ac3}, {0xC0, mp2}}, "", {{ac3, 128}, {mp2, 0xC0}}, {}},
        {{{128, ac3}}, folder.c_str(), {}, {{folder + "/DVD_0.spu", 0}}},
        {{}, nullptr, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tracks.size());
        log.lines.clear();
        title.audioTracks = c.tracks;
        xFilterGraph graph;
        iPin video, audio;
        ASSERT_TRUE(graph.AddDvdSource("Title 1", &video, &audio, &title, c.folder)) << log.All();
        maker::filters::MultiFileSource::Settings s = SettingsOf(graph);
        EXPECT_TRUE(s.chainMode);
        EXPECT_EQ(s.titleSet, 1);
        EXPECT_EQ(s.pgc, 0);
        EXPECT_EQ(s.audio, c.audio);
        EXPECT_EQ(s.subpictures, c.subpictures);
        EXPECT_EQ(log.Count("AddDvd: No Audio Track"), c.tracks.empty() ? 1 : 0);
        EXPECT_TRUE(video.IsValid() && audio.IsValid()) << log.All();
        for (const char* name :
             {"Quorvane Multiple Filesource-Filter", "MPEG-2 Splitter-Filter", "MPEG-2 Decoder Filter"})
            EXPECT_EQ(NamesLike(graph.Get(), name), 1) << name;
    }
}

// The title plays to its end through the decoder that waited in the graph, and with two tracks
// each is written to its own file as it passes.
TEST_F(DvdSection, TheTitleRunsThroughTheWaitingDecoder) {
    const std::string ac3 = TempPath("t_128.ac3"), mp2 = TempPath("t_192.mpa");
    title.audioTracks = {{128, ac3}, {0xC0, mp2}};
    {
        xFilterGraph graph;
        iPin video, audio;
        ASSERT_TRUE(graph.AddDvdSource("Title 1", &video, &audio, &title, nullptr));
        // Pictures as the frame grabber takes them: the video is decoded on the way.
        auto grabber = media::AddFilter(graph.Get(), CLSID_SampleGrabber, u"Grabber");
        xMediaType rgb;
        rgb.BuildVideoType(24, SIZE{0, 0});
        ComPtr<IBaseFilter>(grabber).As<ISampleGrabber>(IID_ISampleGrabber)->SetMediaType(&rgb);
        auto renderer = media::AddFilter(graph.Get(), CLSID_NullRenderer, u"Video Null");
        ASSERT_TRUE(graph.ConnectPinToFilter(video.Get(), grabber.Get())) << log.All();
        ASSERT_TRUE(graph.ConnectFilters(grabber.Get(), renderer.Get(), 0, 0));
        IPin* connected = nullptr;
        ASSERT_EQ(video.Get()->ConnectedTo(&connected), S_OK);
        iBaseFilter next = iPin(connected).GetFilter();
        EXPECT_EQ(next.GetName(), "MPEG-2 Decoder Filter");
        connected->Release();
        EXPECT_EQ(media::RunToEnd(graph.Get()), EC_COMPLETE);
    }
    EXPECT_GT(fs::file_size(ac3), 0u);
    EXPECT_GT(fs::file_size(mp2), 0u);
}

TEST_F(DvdSection, AListThatCannotBeReadFails) {
    title.listfile = TempPath("missing.lst");
    xFilterGraph graph;
    iPin video, audio;
    EXPECT_FALSE(graph.AddDvdSource("Title 1", &video, &audio, &title, nullptr));
    EXPECT_EQ(log.LevelOf("Could not add: "), 2) << log.All();
    EXPECT_TRUE(fake::FilterNames(graph.Get()).empty());
}

} // namespace
