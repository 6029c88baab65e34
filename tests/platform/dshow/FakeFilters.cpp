/*
 * Supplies small DirectShow filters with predictable behaviour and the fixture that runs graph
 * tests on them. A source stream stamps each sample with its time and writes its stream position
 * into the first 8 bytes, a converter copies those bytes on under another subtype, and a renderer
 * logs the start times that arrive. SetUp must run before a graph is built, because it points the
 * registry at the test's own folder and fills the class table. TearDown then compares the live
 * object count with the one SetUp stored.
 */
#include "FakeFilters.h"
#include "tests/support/TestPaths.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/Classes.h"
#include "platform/dshow/FilterData.h"
#include "platform/win32/Registry.h"

#include <cstdlib>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <thread>

namespace fake {

// The zeroed struct leaves the format block and pUnk null, so these types can be copied by plain
// assignment with nothing to free. The sample size of 64 matches the buffers asked for in
// DecideBufferSize.
AM_MEDIA_TYPE Type(const GUID& major, const GUID& sub) {
    AM_MEDIA_TYPE mt{};
    mt.majortype = major;
    mt.subtype = sub;
    mt.formattype = FORMAT_None;
    mt.bFixedSizeSamples = TRUE;
    mt.lSampleSize = 64;
    return mt;
}

// These are set by a function call during static initialisation, so a static initialiser in
// another source file must not rely on them.
const AM_MEDIA_TYPE kYv12 = Type(MEDIATYPE_Video, MEDIASUBTYPE_YV12);
const AM_MEDIA_TYPE kRgb24 = Type(MEDIATYPE_Video, MEDIASUBTYPE_RGB24);
const AM_MEDIA_TYPE kI420 = Type(MEDIATYPE_Video, MEDIASUBTYPE_IYUV);
const AM_MEDIA_TYPE kPcm = Type(MEDIATYPE_Audio, MEDIASUBTYPE_PCM);

std::atomic<int> FakeStream::threadsInFill{0};

FakeStream::FakeStream(CBaseFilter* filter, const std::u16string& name, const StreamSpec& spec)
    : CSourceStream(filter, name, spec.duration), m_spec(spec) {}

// Refusal is S_FALSE, which is not a failure code, so callers must compare with S_OK instead of
// using FAILED.
HRESULT FakeStream::CheckMediaType(const AM_MEDIA_TYPE* pmt) {
    return pmt->majortype == m_spec.type.majortype && pmt->subtype == m_spec.type.subtype ? S_OK : S_FALSE;
}

HRESULT FakeStream::GetMediaType(int position, AM_MEDIA_TYPE* pmt) {
    return position == 0 ? CopyMediaType(pmt, &m_spec.type) : S_FALSE;
}

HRESULT FakeStream::DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES*) {
    // Two buffers of 64 bytes, alignment 1, no prefix; FillBuffer uses 8 bytes of each.
    ALLOCATOR_PROPERTIES want{2, 64, 1, 0}, actual{};
    return alloc->SetProperties(&want, &actual);
}

void FakeStream::OnSegmentStart(REFERENCE_TIME start) {
    // Rounds down to a key frame: with keyEvery 5000000, a start of 12000000 gives 10000000. Zero
    // means no key frames and also avoids dividing by zero. m_delivered is not reset here, so
    // failAfter counts samples across seeks.
    m_next = m_spec.keyEvery ? start - start % m_spec.keyEvery : start;
}

HRESULT FakeStream::FillBuffer(IMediaSample* sample) {
    // Every branch below runs on to the single decrement at the end; an early return would leave
    // the count raised and fail TearDown.
    ++threadsInFill;
    HRESULT hr = S_OK;
    if (m_spec.stall)
        WaitForStopRequest();
    // The order of these tests matters: a stalled stream ends without a sample once released, and
    // a due failure wins over the end of the stream. failAfter 0 fails on the first call, -1
    // never.
    if (m_spec.stall)
        hr = S_FALSE;
    else if (m_spec.failAfter >= 0 && m_delivered >= m_spec.failAfter)
        hr = E_FAIL;
    else if (m_next >= SeekStop())
        hr = S_FALSE;
    else {
        // Times count from the segment start, so a sample from a key frame before the seek
        // position gets a negative start: 10000000 - 12000000 = -2000000. The end is not clipped
        // to the stop position.
        REFERENCE_TIME start = m_next - SeekStart(), end = start + kFrame;
        sample->SetTime(&start, &end);
        sample->SetActualDataLength(8);
        BYTE* p = nullptr;
        sample->GetPointer(&p);
        // The payload is the absolute stream position, unlike the time stamp, so it still
        // identifies the frame after a seek.
        std::memcpy(p, &m_next, 8);
        m_next += kFrame;
        ++m_delivered;
    }
    --threadsInFill;
    return hr;
}

FakeSource::FakeSource(const CLSID& clsid, const std::vector<StreamSpec>& streams) : CSource(clsid) {
    int n = 0;
    for (const StreamSpec& s : streams)
        m_pins.Add(new FakeStream(this, u"Out" + std::u16string(1, char16_t(u'0' + n++)), s));
}

HRESULT FakeSource::QueryExtraInterface(REFIID riid, void** ppv) {
    // The cast selects the IFileSourceFilter base, whose method table differs from that of
    // CSource.
    if (riid == IID_IFileSourceFilter)
        return GiveInterface(static_cast<IFileSourceFilter*>(this), ppv);
    return CSource::QueryExtraInterface(riid, ppv);
}

// Nothing is opened, so any name succeeds; a null type keeps the earlier loadedType.
HRESULT FakeSource::Load(LPCOLESTR name, const AM_MEDIA_TYPE* pmt) {
    file = tlx::com::FromOle(name);
    if (pmt)
        loadedType = *pmt;
    return S_OK;
}

HRESULT FakeSource::GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* pmt) {
    *name = tlx::com::TaskMemString(file);
    if (pmt)
        *pmt = loadedType;
    return S_OK;
}

FakeConverter::FakeConverter(const CLSID& clsid, const AM_MEDIA_TYPE& in, const AM_MEDIA_TYPE& out)
    : CTransformFilter(clsid), m_in(in), m_out(out) {}

HRESULT FakeConverter::CheckInputType(const AM_MEDIA_TYPE* mt) {
    return mt->subtype == m_in.subtype ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// Only the output subtype is judged here; the input is left to CheckInputType.
HRESULT FakeConverter::CheckTransform(const AM_MEDIA_TYPE*, const AM_MEDIA_TYPE* mt) {
    return mt->subtype == m_out.subtype ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT FakeConverter::GetMediaType(int position, AM_MEDIA_TYPE* pmt) {
    return position == 0 ? CopyMediaType(pmt, &m_out) : S_FALSE;
}

HRESULT FakeConverter::DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES*) {
    ALLOCATOR_PROPERTIES want{2, 64, 1, 0}, actual{};
    return alloc->SetProperties(&want, &actual);
}

HRESULT FakeConverter::Transform(IMediaSample* in, IMediaSample* out) {
    BYTE *a = nullptr, *b = nullptr;
    in->GetPointer(&a);
    out->GetPointer(&b);
    // The output buffer must hold the input's actual length, not its full buffer size.
    std::memcpy(b, a, size_t(in->GetActualDataLength()));
    return out->SetActualDataLength(in->GetActualDataLength());
}

FakeRenderer::FakeRenderer(const CLSID& clsid, const GUID& accepts) : CBaseRenderer(clsid), m_accepts(accepts) {}

HRESULT FakeRenderer::CheckMediaType(const AM_MEDIA_TYPE* pmt) {
    return pmt->subtype == m_accepts ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT FakeRenderer::DoRenderSample(IMediaSample* sample) {
    REFERENCE_TIME s = 0, e = 0;
    sample->GetTime(&s, &e);
    // Samples may arrive on a streaming thread while the test reads the lists.
    std::lock_guard<std::mutex> lock(m_lock);
    m_rendered.push_back(s);
    return S_OK;
}

void FakeRenderer::OnPrerolled(IMediaSample* sample) {
    REFERENCE_TIME s = 0, e = 0;
    sample->GetTime(&s, &e);
    std::lock_guard<std::mutex> lock(m_lock);
    m_prerolled.push_back(s);
}

std::vector<REFERENCE_TIME> FakeRenderer::Rendered() {
    // The copy is made under the lock, so the caller can walk it while samples keep coming.
    std::lock_guard<std::mutex> lock(m_lock);
    return m_rendered;
}

std::vector<REFERENCE_TIME> FakeRenderer::Prerolled() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_prerolled;
}

HRESULT FakeAudioRenderer::QueryExtraInterface(REFIID riid, void** ppv) {
    if (riid == IID_IBasicAudio)
        return GiveInterface(static_cast<IBasicAudio*>(this), ppv);
    return FakeRenderer::QueryExtraInterface(riid, ppv);
}

FakeSource* NewSource(const std::vector<StreamSpec>& streams) {
    return new FakeSource(CLSID_FakeSource, streams);
}

FakeRenderer* NewRenderer(const GUID& accepts) {
    return new FakeRenderer(CLSID_FakeRenderer, accepts);
}

void GraphTest::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_dir = std::string(TLX_TEST_BINARY_DIR) + "/dshow registry/" + info->test_suite_name() + "." + info->name();
    // Clears what an earlier run of the same test left behind.
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
    // The folder must exist and the variable must name it before the registry state is dropped and
    // the classes are registered.
    setenv("TALVIX_REGISTRY_DIR", m_dir.c_str(), 1);
    tlx::win32::ForgetRegistry();
    RegisterClasses();
    using tlx::com::RegisterClassObject;
    // The cast goes through IBaseFilter because FakeSource reaches IUnknown by more than one base,
    // which makes a direct conversion ambiguous.
    RegisterClassObject(CLSID_FakeSource,
                        []() -> IUnknown* { return static_cast<IBaseFilter*>(NewSource({{kYv12}})); });
    RegisterClassObject(CLSID_FakeFileSource, []() -> IUnknown* {
        return static_cast<IBaseFilter*>(new FakeSource(CLSID_FakeFileSource, {{kYv12}, {kPcm}}));
    });
    RegisterClassObject(CLSID_FakeRenderer, []() -> IUnknown* { return static_cast<IBaseFilter*>(NewRenderer()); });
    RegisterClassObject(CLSID_FakeAudioRenderer,
                        []() -> IUnknown* { return static_cast<IBaseFilter*>(new FakeAudioRenderer); });
    // ConvLow and ConvHigh convert alike, so only the class id and the registered merit tell them
    // apart.
    RegisterClassObject(CLSID_ConvLow, []() -> IUnknown* {
        return static_cast<IBaseFilter*>(new FakeConverter(CLSID_ConvLow, kYv12, kRgb24));
    });
    RegisterClassObject(CLSID_ConvHigh, []() -> IUnknown* {
        return static_cast<IBaseFilter*>(new FakeConverter(CLSID_ConvHigh, kYv12, kRgb24));
    });
    // Its I420 output is refused by the default RGB24 renderer; ConvBack turns it into YV12 again,
    // so the two can form a loop.
    RegisterClassObject(CLSID_ConvDeadEnd, []() -> IUnknown* {
        return static_cast<IBaseFilter*>(new FakeConverter(CLSID_ConvDeadEnd, kYv12, kI420));
    });
    RegisterClassObject(CLSID_ConvBack, []() -> IUnknown* {
        return static_cast<IBaseFilter*>(new FakeConverter(CLSID_ConvBack, kI420, kYv12));
    });
    // Taken last, so that objects made by the registrations above belong to the baseline.
    m_live = tlx::com::LiveObjects();
}

void GraphTest::TearDown() {
    EXPECT_EQ(tlx::com::LiveObjects(), m_live) << "reference counts do not balance";
    EXPECT_EQ(FakeStream::threadsInFill.load(), 0);
}

void GraphTest::RegisterFilter(const CLSID& clsid, const char* name, DWORD merit, const AM_MEDIA_TYPE& in,
                               const AM_MEDIA_TYPE* out, bool renderer) {
    RegisteredFilter f;
    f.instance = tlx::com::GuidToString(clsid);
    f.friendlyName = name;
    f.clsid = clsid;
    f.merit = merit;
    RegisteredPin input;
    input.flags = renderer ? REG_PINFLAG_B_RENDERER : 0;
    input.types.emplace_back(in.majortype, in.subtype);
    f.pins.push_back(input);
    // `out` alone decides whether there is an output pin; `renderer` only flags the input pin.
    if (out) {
        RegisteredPin output;
        output.flags = REG_PINFLAG_B_OUTPUT;
        output.types.emplace_back(out->majortype, out->subtype);
        f.pins.push_back(output);
    }
    ASSERT_EQ(WriteRegistration(CLSID_LegacyAmFilterCategory, f), S_OK);
}

// The caller releases the graph. A failed creation marks the test as failed but does not stop it.
IGraphBuilder* GraphTest::NewGraph() {
    IGraphBuilder* graph = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph)),
              S_OK);
    return graph;
}

std::string GraphTest::TempPath(const std::string& name) {
    return m_dir + "/" + name;
}

std::vector<std::string> FilterNames(IGraphBuilder* graph) {
    std::vector<std::string> names;
    IEnumFilters* e = nullptr;
    graph->EnumFilters(&e);
    IBaseFilter* f = nullptr;
    while (e->Next(1, &f, nullptr) == S_OK) {
        FILTER_INFO info;
        f->QueryFilterInfo(&info);
        // QueryFilterInfo adds a reference to the graph it reports, which would otherwise upset
        // the count in TearDown.
        if (info.pGraph)
            info.pGraph->Release();
        names.push_back(tlx::com::FromOle(info.achName));
        f->Release();
    }
    e->Release();
    return names;
}

IPin* PinOf(IBaseFilter* filter, PIN_DIRECTION dir, int n) {
    IEnumPins* e = nullptr;
    filter->EnumPins(&e);
    IPin* p = nullptr;
    IPin* found = nullptr;
    while (!found && e->Next(1, &p, nullptr) == S_OK) {
        PIN_DIRECTION d;
        p->QueryDirection(&d);
        // n drops only on pins of the wanted direction. For pins in, out, in and n = 1, the first
        // input lowers n to 0, the output is skipped and the last input is found. Its reference
        // passes to the caller; null means too few pins.
        if (d == dir && n-- == 0)
            found = p;
        else
            p->Release();
    }
    e->Release();
    return found;
}

// All filters are added first, since the graph connects only pins of filters it holds. After a
// failure, earlier additions and connections stay in place.
HRESULT AddChain(IGraphBuilder* graph, const std::vector<std::pair<IBaseFilter*, const char16_t*>>& chain) {
    for (auto& [filter, name] : chain)
        if (HRESULT hr = graph->AddFilter(filter, name); FAILED(hr))
            return hr;
    // Writing i + 1 < size keeps an empty chain from wrapping the unsigned size; three filters
    // give two connections.
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        IPin* out = PinOf(chain[i].first, PINDIR_OUTPUT);
        IPin* in = PinOf(chain[i + 1].first, PINDIR_INPUT);
        // The result is kept until both pins are released, so a failed connection leaks no
        // reference.
        HRESULT hr = out && in ? graph->ConnectDirect(out, in, nullptr) : E_FAIL;
        if (out)
            out->Release();
        if (in)
            in->Release();
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

} // namespace fake
