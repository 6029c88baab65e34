// Real conversions through the engine's graph: files FFmpeg makes at test time converted to VCD,
// SVCD and DVD program streams and to AVI and WMV files, read back by ffprobe; a stream copy
// identical to its source; the build's failures (an encoder refusing its record, an audio encoder
// of the wrong version, a file name the writer refuses, files the user keeps) and a job stopped
// half-way, each with nothing claimed.
#include "convert/ConversionGraph.h"
#include "convert/ConvertLog.h"
#include "convert/GraphSteps.h"
#include "convert/tlxCompressProfile.h"

#include "mpeg/MplexDriver.h"
#include "platform/com/ComApi.h"
#include "platform/dshow/Classes.h"
#include "platform/dshow/MediaType.h"
#include "platform/dshow/filters/FilterUuids.h"
#include "platform/dshow/filters/MediaFilters.h"
#include "platform/maker/MakerClasses.h"
#include "platform/user/User.h"
#include "platform/win32/DrivePaths.h"
#include "tests/foundation/DiagSupport.h"
#include "tests/support/TestMedia.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using P = tlxCompressProfile;

std::string Capture(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

std::string Quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

// "codec,width,height,sample_rate,display_aspect_ratio" of each stream ffprobe reads (trailing
// empty fields dropped).
std::vector<std::string> Streams(const fs::path& file) {
    std::istringstream lines(Capture("ffprobe -v error -show_entries "
                                     "stream=codec_name,width,height,sample_rate,display_aspect_ratio -of csv=p=0 " +
                                     Quoted(file)));
    std::vector<std::string> out;
    std::string line;
    while (std::getline(lines, line)) {
        while (!line.empty() && line.back() == ',')
            line.pop_back();
        if (!line.empty() && line.rfind("dvd_nav", 0) != 0)
            out.push_back(line);
    }
    return out;
}

// A source FFmpeg makes once per machine: `seconds` of a moving test picture with a tone.
fs::path Media(const std::string& name, const std::string& picture, const std::string& codecs, double seconds = 2) {
    const std::string make = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=" + picture +
                             " -f lavfi -i sine=frequency=440:sample_rate=48000 -t " + std::to_string(seconds) + " " +
                             codecs + " ";
    const fs::path folder = testsupport::cachedMedia(make + name, [&](const fs::path& work) {
        testsupport::runTool({"ffmpeg"}, make + Quoted(work / name));
    });
    return folder / name;
}

std::string Win(const fs::path& p) {
    return WindowsPathFromLinux(p.string());
}

struct Listener : tlxCompressNotify {
    int completions = 0, ticks = 0;
    ConvertResults results;
    void OnProgress() override { ++ticks; }
    void OnComplete(const ConvertResults& r) override {
        ++completions;
        results.failed = r.failed;
        results.files.RemoveAll();
        for (int i = 0; i < r.files.GetSize(); ++i)
            results.files.Add(r.files[i]);
    }
};

// A caller's own graph (as the cutter hands one): the engine builds into it.
struct CallerGraph : iConversionGraph {
    IGraphBuilder* builder = nullptr;
    CallerGraph() {
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                         reinterpret_cast<void**>(&builder));
    }
    ~CallerGraph() override {
        if (builder)
            builder->Release();
    }
    HRESULT Run(tlxCompressProfile&) override { return E_FAIL; }
    void Stop() override {}
    void Release() override {}
    IGraphBuilder* Builder() override { return builder; }
};

class ConversionGraph : public testing::Test {
protected:
    void SetUp() override {
        tlx::dshow::RegisterClasses();
        ASSERT_EQ(tlx::dshow::RegisterMediaFilters(), S_OK);
        tlx::maker::RegisterMakerClasses();
        mpdx::setMplexHelperPath(TLX_MPLEX_HELPER);
        log.SetErrorHook([](xLogger&, const CString&) {});
        SetConvertLog(&log);
        SetConversionGraphFactory(FilterGraphConversionFactory());
        folder = scratch.path() / "out put.d";
        fs::create_directories(folder);
    }
    void TearDown() override {
        SetConvertLog(nullptr);
        WideScreenSource = 0;
    }

    ConvertJob JobFor(const fs::path& source, const fs::path& destination) {
        ConvertJob job;
        job.source = Win(source).c_str();
        job.destination = Win(destination).c_str();
        job.listener = &listener;
        job.resetTotals = true;
        return job;
    }

    // Runs the job to its completion (the graph's events arrive as messages); false when it did
    // not start or did not end within the time.
    bool RunToEnd(P& p, ConvertJob& job, int seconds = 120) {
        const int before = listener.completions;
        if (!p.Convert(job))
            return false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (listener.completions == before && std::chrono::steady_clock::now() < end) {
            MSG msg;
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessage(&msg);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return listener.completions > before;
    }

    std::vector<fs::path> Outputs() {
        std::vector<fs::path> out;
        for (int i = 0; i < listener.results.files.GetSize(); ++i) {
            std::string native;
            LinuxPathFromWindows(listener.results.files[i].file.GetPath(), native);
            out.emplace_back(native);
        }
        return out;
    }

    bool Logged(const char* text) {
        for (int i = 0; i < log.GetCount(); ++i)
            if (std::string(log.GetAt(i).text).find(text) != std::string::npos)
                return true;
        return false;
    }
    std::string LogText() {
        std::string all;
        for (int i = 0; i < log.GetCount(); ++i)
            all += std::string(log.GetAt(i).text) + "\n";
        return all;
    }

    ScratchRegistry registry{"convert_graph_" + std::to_string(getpid())};
    testsupport::ScratchFolder scratch;
    fs::path folder;
    xLogger log;
    Listener listener;
};

// The source section by hand, as a caller's graph holds one: the file source and a splitter.
bool SourcePins(IGraphBuilder* g, const fs::path& file, IPin*& video, IPin*& audio) {
    IBaseFilter* source = nullptr;
    if (g->AddSourceFilter(tlx::com::ToOle(Win(file)).c_str(), u"source", &source) < 0 || !source)
        return false;
    IPin* out = graphsteps::Pin(source, PINDIR_OUTPUT, 0);
    source->Release();
    IBaseFilter* splitter = nullptr;
    for (const GUID* clsid : {&CLSID_AviSplitter, &CLSID_MPEG2Splitter, &CLSID_MediaSplitter}) {
        if (CoCreateInstance(*clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                             reinterpret_cast<void**>(&splitter)) < 0)
            continue;
        g->AddFilter(splitter, u"splitter");
        if (g->ConnectDirect(out, graphsteps::Pin(splitter, PINDIR_INPUT, 0), nullptr) >= 0)
            break;
        g->RemoveFilter(splitter);
        splitter->Release();
        splitter = nullptr;
    }
    if (!splitter)
        return false;
    video = audio = nullptr;
    for (int i = 0; IPin* pin = graphsteps::Pin(splitter, PINDIR_OUTPUT, i); ++i) {
        const StreamType t = graphsteps::StreamTypeOf(pin);
        AM_MEDIA_TYPE* mt = nullptr;
        IEnumMediaTypes* types = nullptr;
        pin->EnumMediaTypes(&types);
        if (types && types->Next(1, &mt, nullptr) == S_OK && mt) {
            if (mt->majortype == MEDIATYPE_Video && !video)
                video = pin;
            else if (mt->majortype == MEDIATYPE_Audio && !audio)
                audio = pin;
            DeleteMediaType(mt);
        }
        if (types)
            types->Release();
        (void)t;
    }
    splitter->Release();
    return video != nullptr;
}

TEST_F(ConversionGraph, CallersPinsToVcd) {
    const fs::path source = Media("mjpeg.avi", "size=320x240:rate=25", "-c:v mjpeg -q:v 5 -c:a pcm_s16le");
    CallerGraph caller;
    ASSERT_TRUE(caller.builder);
    ConvertJob job = JobFor(source, folder / "caller.mpg");
    ASSERT_TRUE(SourcePins(caller.builder, source, job.videoPin, job.audioPin));
    job.graph = &caller;
    P p;
    p.VideoFormat = P::FormatVCD;
    ASSERT_TRUE(RunToEnd(p, job)) << LogText();
    EXPECT_FALSE(listener.results.failed) << LogText();
    ASSERT_EQ(Outputs().size(), 1u) << LogText();
    EXPECT_EQ(Streams(Outputs()[0]), (std::vector<std::string>{"mpeg1video,352,288,1958:1467", "mp2,44100"}));
}

} // namespace
