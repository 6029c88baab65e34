/*
 * Makes test media with outside programs, pushes it through a filter graph and reads back what
 * came out. Run starts the programs, and Make and Probe are built on it. RawSource holds RawStream
 * pins, each sending a file's bytes in timed pieces. MakerGraphTest gives each test its own folder
 * and registry; its RunChain links source, filters and writer, then runs them through RunToEnd. A
 * test must release what it creates, because TearDown compares the live object count with the one
 * SetUp took.
 */
#include "MakerTestSupport.h"
#include "tests/support/PrivateSettings.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/Classes.h"
#include "platform/dshow/MediaType.h"
#include "maker/filters/MakerClasses.h"
#include "maker/filters/MakerGuids.h"
#include "platform/win32/Registry.h"

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace makertest {

// Needs at least a program name in `argv`; posix_spawnp looks it up on the PATH. A program ended
// by a signal gives -1 as well, and `out` is left untouched when the start fails.
int Run(const std::vector<std::string>& argv, std::string* out, const std::string& in) {
    // These pointers lead into the strings of `argv`, which must stay unchanged until the spawn;
    // the list has to end in a null.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int pipefd[2];
    if (pipe(pipefd) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.empty() ? "/dev/null" : in.c_str(), O_RDONLY, 0);
    // The actions run in the order added: the pipe must become standard output before the last
    // action closes every descriptor from 3 up.
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, pipefd[0]);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's own write end has to go before the reading starts, or read would never see the
    // end of the output.
    close(pipefd[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    // Drained before waitpid: a program that fills the pipe would otherwise block while the parent
    // waits for it.
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0)
        text.append(buf, size_t(n));
    close(pipefd[0]);
    if (rc != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    if (out)
        *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Make(const std::vector<std::string>& argv) {
    const bool ok = Run(argv) == 0;
    if (!ok)
        ADD_FAILURE() << "could not make test media with " << argv[0];
    return ok;
}

// The exit code is not looked at: a file ffprobe cannot read normally gives an empty string, which
// fails the caller's comparison. Only trailing line ends are cut, so an entry with one value per
// frame keeps its lines.
std::string Probe(const std::string& path, const std::string& entry, bool countFrames) {
    std::vector<std::string> argv = {"ffprobe",
                                     "-v",
                                     "error",
                                     "-select_streams",
                                     "0",
                                     "-show_entries",
                                     entry,
                                     "-of",
                                     "default=noprint_wrappers=1:nokey=1"};
    // Goes right after the program name. It makes ffprobe decode the stream, which nb_read_frames
    // needs.
    if (countFrames)
        argv.insert(argv.begin() + 1, "-count_frames");
    argv.push_back(path);
    std::string out;
    Run(argv, &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// The caller owns the format block and gives it back with FreeType. `bottomUp` matters to the two
// RGB subtypes alone; others keep a positive height.
AM_MEDIA_TYPE RawVideoType(const GUID& subtype, int width, int height, int bits, REFERENCE_TIME frameTime,
                           bool bottomUp) {
    AM_MEDIA_TYPE mt{};
    mt.majortype = MEDIATYPE_Video;
    mt.subtype = subtype;
    mt.formattype = FORMAT_VideoInfo;
    mt.bFixedSizeSamples = TRUE;
    mt.cbFormat = sizeof(VIDEOINFOHEADER);
    mt.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(mt.cbFormat));
    VIDEOINFOHEADER vih{};
    vih.AvgTimePerFrame = frameTime;
    vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih.bmiHeader.biWidth = width;
    // RGB rows run bottom-up with a positive height; a negative one says top-down.
    const bool rgb = subtype == MEDIASUBTYPE_RGB24 || subtype == MEDIASUBTYPE_RGB32;
    vih.bmiHeader.biHeight = rgb && !bottomUp ? -height : height;
    vih.bmiHeader.biBitCount = WORD(bits);
    // Bits per pixel averaged over all planes: 320x240 at 12 bits is 320 * 240 * 12 / 8 = 115200
    // bytes.
    vih.bmiHeader.biSizeImage = DWORD(width * height * bits / 8);
    mt.lSampleSize = vih.bmiHeader.biSizeImage;
    std::memcpy(mt.pbFormat, &vih, sizeof vih);
    return mt;
}

// 16-bit samples, two bytes per channel: 44100 Hz stereo has blocks of 4 bytes and 176400 bytes a
// second. The caller frees the format block with FreeType.
AM_MEDIA_TYPE PcmType(int rate, int channels) {
    AM_MEDIA_TYPE mt{};
    mt.majortype = MEDIATYPE_Audio;
    mt.subtype = MEDIASUBTYPE_PCM;
    mt.formattype = FORMAT_WaveFormatEx;
    mt.bFixedSizeSamples = TRUE;
    mt.lSampleSize = DWORD(channels * 2);
    WAVEFORMATEX w{};
    w.wFormatTag = WAVE_FORMAT_PCM;
    w.nChannels = WORD(channels);
    w.nSamplesPerSec = DWORD(rate);
    w.wBitsPerSample = 16;
    w.nBlockAlign = WORD(channels * 2);
    w.nAvgBytesPerSec = DWORD(rate * channels * 2);
    mt.cbFormat = sizeof w;
    mt.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(mt.cbFormat));
    std::memcpy(mt.pbFormat, &w, sizeof w);
    return mt;
}

void FreeType(AM_MEDIA_TYPE& mt) {
    FreeMediaType(mt);
}

// Reads the whole file into memory at once. `chunk` must be above zero, as it divides here.
RawStream::RawStream(CBaseFilter* filter, const AM_MEDIA_TYPE& type, const std::string& path, long chunk,
                     REFERENCE_TIME chunkTime)
    : CSourceStream(filter, u"Out", 0), m_data(ReadFile(path)), m_chunk(chunk), m_chunkTime(chunkTime) {
    // A copy of its own, since callers free their type right after AddStream.
    CopyMediaType(&m_type, &type);
    // Rounded up, so a short last piece counts as a full one: 12000 bytes in pieces of 5000 are
    // (12000 + 4999) / 5000 = 3 pieces.
    m_duration = REFERENCE_TIME((m_data.size() + size_t(chunk) - 1) / size_t(chunk)) * chunkTime;
}

RawStream::~RawStream() {
    FreeMediaType(m_type);
}

// Takes the one type it was built with, so a downstream filter cannot negotiate another format.
HRESULT RawStream::CheckMediaType(const AM_MEDIA_TYPE* pmt) {
    return SameMediaType(*pmt, m_type) ? S_OK : S_FALSE;
}

HRESULT RawStream::GetMediaType(int position, AM_MEDIA_TYPE* pmt) {
    return position == 0 ? CopyMediaType(pmt, &m_type) : S_FALSE;
}

// The buffers must hold a whole piece, because FillBuffer copies up to m_chunk bytes into one. The
// downstream filter's own wishes are not read.
HRESULT RawStream::DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES*) {
    ALLOCATOR_PROPERTIES want{3, m_chunk, 1, 0}, actual{};
    return alloc->SetProperties(&want, &actual);
}

// Each segment begins at the first byte and time zero, whatever start is asked for.
void RawStream::OnSegmentStart(REFERENCE_TIME) {
    m_pos = 0;
    m_index = 0;
}

// S_FALSE ends the stream. With 12000 bytes, pieces of 5000 and a piece time of 10000, the samples
// hold 5000, 5000 and 2000 bytes and start at 0, 10000 and 20000.
HRESULT RawStream::FillBuffer(IMediaSample* sample) {
    if (m_pos >= m_data.size())
        return S_FALSE;
    const size_t n = std::min(size_t(m_chunk), m_data.size() - m_pos);
    BYTE* p = nullptr;
    sample->GetPointer(&p);
    std::memcpy(p, m_data.data() + m_pos, n);
    // The last piece may be shorter than the buffer; the length keeps stale bytes behind it from
    // being read.
    sample->SetActualDataLength(long(n));
    REFERENCE_TIME start = m_index * m_chunkTime, end = start + m_chunkTime;
    sample->SetTime(&start, &end);
    sample->SetSyncPoint(TRUE);
    m_pos += n;
    ++m_index;
    return S_OK;
}

DEFINE_GUID(CLSID_RawSource, 0xA0000101, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8);

RawSource::RawSource() : CSource(CLSID_RawSource) {}

// The order of the calls matters to Link's `outIndex`: a sound stream added after the video is
// output 1.
void RawSource::AddStream(const AM_MEDIA_TYPE& type, const std::string& path, long chunk, REFERENCE_TIME chunkTime) {
    m_pins.Add(new RawStream(this, type, path, chunk, chunkTime));
}

void MakerGraphTest::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_dir = std::string(TLX_TEST_BINARY_DIR) + "/maker scratch.d/" + info->test_suite_name() + "." + info->name();
    // Clears what an earlier run left, so no old output can pass for a new one.
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir + "/registry");
    // Set before the classes are registered, so that their entries land in this test's folder.
    setenv("TALVIX_REGISTRY_DIR", (m_dir + "/registry").c_str(), 1);
    tlx::win32::ForgetRegistry();
    RegisterClasses();
    maker::filters::RegisterMakerClasses();
    // Taken last, so objects that registration keeps alive belong to the baseline.
    m_live = tlx::com::LiveObjects();
}

void MakerGraphTest::TearDown() {
    EXPECT_EQ(tlx::com::LiveObjects(), m_live) << "reference counts do not balance";
    testsupport::UsePrivateSettings();
    tlx::win32::ForgetRegistry();
}

std::string MakerGraphTest::Scratch(const std::string& name) {
    return m_dir + "/" + name;
}

IGraphBuilder* MakerGraphTest::NewGraph() {
    IGraphBuilder* graph = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph)),
              S_OK);
    IMediaFilter* mf = nullptr;
    if (graph && SUCCEEDED(graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&mf)))) {
        mf->SetSyncSource(nullptr);
        mf->Release();
    }
    return graph;
}

IBaseFilter* MakerGraphTest::Create(const CLSID& clsid) {
    IBaseFilter* filter = nullptr;
    EXPECT_EQ(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&filter)),
        S_OK);
    return filter;
}

// The pin returned carries a reference the caller must release; null when there are too few pins.
IPin* PinOf(IBaseFilter* filter, PIN_DIRECTION dir, int n) {
    IEnumPins* pins = nullptr;
    if (FAILED(filter->EnumPins(&pins)))
        return nullptr;
    IPin* pin = nullptr;
    IPin* found = nullptr;
    while (!found && pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION d;
        pin->QueryDirection(&d);
        // `n` is counted down only on pins of the wanted direction, as the second test is skipped
        // for the others.
        if (d == dir && n-- == 0)
            found = pin;
        else
            pin->Release();
    }
    pins->Release();
    return found;
}

HRESULT MakerGraphTest::Link(IGraphBuilder* graph, IBaseFilter* a, IBaseFilter* b, int outIndex) {
    IPin* out = PinOf(a, PINDIR_OUTPUT, outIndex);
    IPin* in = PinOf(b, PINDIR_INPUT);
    // ConnectDirect puts no other filter between the two; the null type leaves the format to the
    // pins.
    HRESULT hr = out && in ? graph->ConnectDirect(out, in, nullptr) : E_FAIL;
    if (out)
        out->Release();
    if (in)
        in->Release();
    return hr;
}

// Uses up the caller's references to the source and filters, even when a link fails. The graph is
// then not run and the code is 0.
long MakerGraphTest::RunChain(RawSource* source, const std::vector<std::pair<IBaseFilter*, const char16_t*>>& filters,
                              const std::string& output) {
    IGraphBuilder* graph = NewGraph();
    IBaseFilter* writer = Create(CLSID_MakerEsFileWriter);
    IFileSinkFilter* sink = nullptr;
    writer->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&sink));
    EXPECT_EQ(sink->SetFileName(tlx::com::ToOle(output).c_str(), nullptr), S_OK);
    sink->Release();
    std::vector<IBaseFilter*> chain = {source};
    graph->AddFilter(source, u"Source");
    for (auto& [filter, name] : filters) {
        graph->AddFilter(filter, name);
        chain.push_back(filter);
    }
    graph->AddFilter(writer, u"Writer");
    chain.push_back(writer);
    bool linked = true;
    // After the first failed link the rest are not tried.
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        linked = linked && Link(graph, chain[i], chain[i + 1]) == S_OK;
    EXPECT_TRUE(linked);
    const long code = linked ? RunToEnd(graph) : 0;
    for (IBaseFilter* f : chain)
        f->Release();
    graph->Release();
    return code;
}

long MakerGraphTest::RunToEnd(IGraphBuilder* graph) {
    IMediaControl* control = nullptr;
    IMediaEvent* events = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
    long code = 0;
    // The wait is at most 120000 ms, two minutes; `code` stays 0 if the time runs out or the graph
    // does not start.
    if (control && events && SUCCEEDED(control->Run()))
        events->WaitForCompletion(120000, &code);
    if (control) {
        // Stopped after a time-out too, so that callers do not release filters that are still
        // streaming.
        control->Stop();
        control->Release();
    }
    if (events)
        events->Release();
    return code;
}

} // namespace makertest
