// Interface wrappers: resolving, releasing and sharing interfaces; pins and filters; the call
// convention with and without thrown errors; the stream configuration, sample grabber, media
// control and seeking wrappers against a scripted object; the callback base; time texts.
#include "media/CaptureWrappers.h"
#include "media/ReferenceTime.h"
#include "media/xSampleGrabber.h"

#include "tests/platform/dshow/FakeFilters.h"
#include "tests/platform/dshow/filters/MediaFiles.h"

#include "platform/dshow/MediaType.h"
#include "platform/dshow/filters/Compressor.h"
#include "platform/dshow/filters/FilterUuids.h"

#include <cstring>

namespace {

using namespace DirectShow;
using fake::GraphTest;

// An object answering media control, seeking, stream configuration and sample grabbing with
// scripted results.
class Scripted final : public IMediaControl, public IMediaSeeking, public IAMStreamConfig, public ISampleGrabber {
public:
    // IUnknown
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        // Each of the four bases brings its own IUnknown, so a plain cast to IUnknown would be
        // ambiguous. IID_IUnknown is answered with the IMediaControl part every time, as COM
        // requires one identity pointer per object. The casts in the branches select the matching
        // part.
        if (riid == IID_IUnknown || riid == IID_IMediaControl)
            return tlx::com::GiveInterface(static_cast<IMediaControl*>(this), ppv);
        if (riid == IID_IMediaSeeking)
            return tlx::com::GiveInterface(static_cast<IMediaSeeking*>(this), ppv);
        if (riid == IID_IAMStreamConfig)
            return tlx::com::GiveInterface(static_cast<IAMStreamConfig*>(this), ppv);
        if (riid == IID_ISampleGrabber)
            return tlx::com::GiveInterface(static_cast<ISampleGrabber*>(this), ppv);
        *ppv = nullptr;
        // An unsupported interface clears the output pointer. IBaseFilter is among those refused,
        // which the sample grabber test relies on.
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    // Reaching zero does not delete anything: the tests keep this object on the stack and may read
    // the count afterwards.
    ULONG Release() override { return --refs; }
    // IDispatch
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
    // IMediaControl
    HRESULT Run() override { return runResult; }
    HRESULT Pause() override { return S_OK; }
    HRESULT Stop() override { return S_OK; }
    HRESULT GetState(LONG, OAFilterState* pfs) override {
        *pfs = 1;
        // The state is written even when stateResult is a failure, so a test can tell whether the
        // wrapper ignores it.
        return stateResult;
    }
    HRESULT RenderFile(BSTR) override { return E_NOTIMPL; }
    HRESULT AddSourceFilter(BSTR, IDispatch**) override { return E_NOTIMPL; }
    HRESULT get_FilterCollection(IDispatch**) override { return E_NOTIMPL; }
    HRESULT get_RegFilterCollection(IDispatch**) override { return E_NOTIMPL; }
    HRESULT StopWhenReady() override { return E_NOTIMPL; }
    // IMediaSeeking
    HRESULT GetCapabilities(DWORD* c) override {
        *c = 5;
        return S_OK;
    }
    HRESULT CheckCapabilities(DWORD*) override { return E_NOTIMPL; }
    // One time format is supported and all others get S_FALSE. That is a success code, so a caller
    // that tests only for failure would take every format as supported.
    HRESULT IsFormatSupported(const GUID* f) override { return *f == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE; }
    HRESULT QueryPreferredFormat(GUID*) override { return E_NOTIMPL; }
    HRESULT GetTimeFormat(GUID*) override { return E_NOTIMPL; }
    HRESULT IsUsingTimeFormat(const GUID*) override { return E_NOTIMPL; }
    HRESULT SetTimeFormat(const GUID*) override { return E_NOTIMPL; }
    HRESULT GetDuration(LONGLONG* d) override {
        *d = duration;
        return S_OK;
    }
    HRESULT GetStopPosition(LONGLONG*) override { return E_NOTIMPL; }
    HRESULT GetCurrentPosition(LONGLONG* p) override {
        *p = position;
        return S_OK;
    }
    HRESULT ConvertTimeFormat(LONGLONG*, const GUID*, LONGLONG, const GUID*) override { return E_NOTIMPL; }
    HRESULT SetPositions(LONGLONG* current, DWORD flags, LONGLONG* stop, DWORD stopFlags) override {
        // Records the request before returning seekResult, so a refused seek is visible too. The
        // expectations below fail the running test if a wrapper passes a stop position along with
        // the seek.
        seekedTo = *current;
        seekFlags = flags;
        EXPECT_EQ(stop, nullptr);
        EXPECT_EQ(stopFlags, static_cast<DWORD>(AM_SEEKING_NoPositioning));
        return seekResult;
    }
    HRESULT GetPositions(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
    HRESULT GetAvailable(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
    HRESULT SetRate(double) override { return E_NOTIMPL; }
    HRESULT GetRate(double*) override { return E_NOTIMPL; }
    HRESULT GetPreroll(LONGLONG*) override { return E_NOTIMPL; }
    // IAMStreamConfig
    HRESULT SetFormat(AM_MEDIA_TYPE* pmt) override {
        // Keeps its own copy, so the test can inspect the chosen format after the caller has freed
        // its one.
        chosen.Set(pmt);
        return S_OK;
    }
    // Hands out a newly allocated copy that the caller has to free, as IAMStreamConfig prescribes.
    // GetStreamCaps does the same.
    HRESULT GetFormat(AM_MEDIA_TYPE** ppmt) override {
        *ppmt = CreateMediaType(&current);
        return S_OK;
    }
    // On failure a misleading count is left behind and size is not touched, so a wrapper must
    // check the result before it uses either. The size of 16 is the number of bytes GetStreamCaps
    // clears.
    HRESULT GetNumberOfCapabilities(int* count, int* size) override {
        if (capsResult < 0) {
            *count = 77; // garbage on failure
            return capsResult;
        }
        *count = static_cast<int>(caps.size());
        *size = 16;
        return S_OK;
    }
    HRESULT GetStreamCaps(int index, AM_MEDIA_TYPE** ppmt, BYTE* scc) override {
        // The capability buffer is cleared before the index is checked, so it must hold 16 bytes
        // even for a call that fails.
        std::memset(scc, 0, 16);
        // The negative test comes first because the index is cast to an unsigned size below, where
        // -1 would become a huge number.
        if (index < 0 || index >= static_cast<int>(caps.size()))
            return E_INVALIDARG;
        *ppmt = CreateMediaType(&caps[static_cast<size_t>(index)]);
        return S_OK;
    }
    // ISampleGrabber
    HRESULT SetOneShot(BOOL) override { return S_OK; }
    HRESULT SetMediaType(const AM_MEDIA_TYPE*) override { return S_OK; }
    HRESULT GetConnectedMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT SetBufferSamples(BOOL) override { return S_OK; }
    // Works in two calls: without a buffer it reports the size, with one it copies the frame if
    // the caller's size is large enough.
    HRESULT GetCurrentBuffer(long* size, long* buffer) override {
        if (!buffer) {
            if (sizeQueryFails)
                return E_FAIL;
            *size = static_cast<long>(frame.size());
            // The frame doubles after its old size has been reported. A caller that allocates 64
            // bytes then meets a frame of 128 and gets E_OUTOFMEMORY from the second call.
            if (growAfterQuery)
                frame.resize(frame.size() * 2, 0xEE);
            return S_OK;
        }
        if (*size < static_cast<long>(frame.size()))
            return E_OUTOFMEMORY;
        std::memcpy(buffer, frame.data(), frame.size());
        *size = static_cast<long>(frame.size());
        return S_OK;
    }
    HRESULT GetCurrentSample(IMediaSample**) override { return E_NOTIMPL; }
    HRESULT SetCallback(ISampleGrabberCB*, long) override { return S_OK; }

    // Starts at 1 for the test's own hold on the object, so a balanced set of wrappers brings it
    // back to 1.
    ULONG refs = 1;
    HRESULT runResult = S_OK, stateResult = S_OK, seekResult = S_OK, capsResult = S_OK;
    // Times are in units of 100 ns, so the duration is 10 seconds. The -1 in seekedTo stands for
    // no seek so far, as 0 would be a valid target.
    LONGLONG duration = 100000000, position = 0, seekedTo = -1;
    DWORD seekFlags = 0;
    std::vector<DirectShow::xMediaType> caps;
    DirectShow::xMediaType current, chosen;
    std::vector<BYTE> frame;
    bool sizeQueryFails = false, growAfterQuery = false;
};

// Builds a 16-bit stereo PCM type whose block size is chosen separately from its contents. Four
// bytes per sample frame give the byte rate, for example 44100 * 4 = 176400.
DirectShow::xMediaType Audio(int rate, ULONG blockSize, const GUID& format = FORMAT_WaveFormatEx) {
    std::vector<BYTE> block(blockSize, 0);
    WAVEFORMATEX wfx{WAVE_FORMAT_PCM, 2, static_cast<DWORD>(rate), static_cast<DWORD>(rate * 4), 4, 16, 0};
    // Copies no more than fits. A 12-byte block ends after the byte rate and lacks the rest of the
    // 18-byte structure, while a 30-byte block has 12 zero bytes behind it.
    std::memcpy(block.data(), &wfx, std::min<size_t>(blockSize, sizeof(wfx)));
    AM_MEDIA_TYPE raw{};
    raw.majortype = MEDIATYPE_Audio;
    raw.subtype = MEDIASUBTYPE_PCM;
    raw.formattype = format;
    raw.cbFormat = blockSize;
    raw.pbFormat = block.data();
    DirectShow::xMediaType mt;
    // Set has to copy the block, since the vector goes away on return.
    mt.Set(&raw);
    return mt;
}

class Wrappers : public GraphTest {};

TEST_F(Wrappers, ResolveReleaseAndShare) {
    // The test holds its own reference to the renderer throughout. The inner scope destroys the
    // wrappers first, so the last line gives up just that reference.
    IBaseFilter* renderer = fake::NewRenderer();
    {
        iMediaSeeking missing(renderer); // a plain filter has no seeking here
        iBasicAudio noAudio(renderer);
        EXPECT_FALSE(noAudio.IsValid());
        EXPECT_EQ(noAudio.Get(), nullptr);
        // Calls on an empty wrapper don't reach through a null pointer: a setter returns false and
        // a getter returns 0.
        EXPECT_FALSE(noAudio.put_Volume(-100));
        EXPECT_EQ(noAudio.get_Volume(), 0);
        EXPECT_FALSE(noAudio.Release()); // nothing held
        EXPECT_FALSE(noAudio.Release());

        iBaseFilter a(renderer);
        EXPECT_TRUE(a.IsValid());
        iBaseFilter b;
        // Assign makes a second holder of the same object. Releasing the first one must leave the
        // second usable, which the next lines check.
        b.Assign(a);
        EXPECT_EQ(b.Get(), a.Get());
        EXPECT_TRUE(a.Release());
        EXPECT_FALSE(a.IsValid()); // the source went with the release
        EXPECT_TRUE(b.IsValid());  // still holds its own reference
        EXPECT_EQ(b.GetName(), "");

        a.Attach(renderer);
        // The wrapper holds an object in both calls, so the argument alone decides the answer.
        EXPECT_TRUE(a.IsValidAnd(true));
        EXPECT_FALSE(a.IsValidAnd(false));
    }
    renderer->Release();
}

TEST_F(Wrappers, PinsOfAFilter) {
    // Each inner list describes one output pin, so this source has two outputs and no input. The
    // renderer is the opposite case, with an input and no output.
    fake::FakeSource* source = fake::NewSource({{fake::kYv12}, {fake::kPcm}});
    IBaseFilter* renderer = fake::NewRenderer();
    {
        iBaseFilter src(static_cast<IBaseFilter*>(source));
        iBaseFilter ren(renderer);
        EXPECT_FALSE(src.GetInputPin(0).IsValid());
        EXPECT_TRUE(src.GetOutputPin(1).IsValid());
        // An index past the last pin gives an empty wrapper, so callers have to test IsValid and
        // can't rely on an error.
        EXPECT_FALSE(src.GetOutputPin(2).IsValid());
        EXPECT_TRUE(ren.GetInputPin(0).IsValid());
        EXPECT_FALSE(ren.GetOutputPin(0).IsValid());

        iPin out = src.GetOutputPin(0);
        EXPECT_EQ(out.QueryDirection(), PINDIR_OUTPUT);
        // The pin leads back to the very filter it came from, compared by interface pointer.
        EXPECT_EQ(out.GetFilter().Get(), static_cast<IBaseFilter*>(source));
        EXPECT_EQ(out.GetMediaType(false).subtype, MEDIASUBTYPE_YV12);
        // An empty pin answers -1, which lies outside the two direction values 0 and 1.
        EXPECT_EQ(iPin().QueryDirection(), -1);

        iPin audio;
        // The pin is delivered through the first argument. Since the result is true even without a
        // match, the pin itself has to be checked, as the text case below does.
        EXPECT_TRUE(src.FindOutputPin(audio, MEDIATYPE_Audio));
        EXPECT_EQ(audio.GetMediaType(true).majortype, MEDIATYPE_Audio);
        iPin text;
        EXPECT_TRUE(src.FindOutputPin(text, MEDIATYPE_Text)); // no match is not a failure
        EXPECT_FALSE(text.IsValid());
    }
    static_cast<IBaseFilter*>(source)->Release();
    renderer->Release();
}

TEST_F(Wrappers, MediaTypeOfAPinSkipsUnsetSubtypes) {
    // The pin offers a single type and its subtype is unset, so a search for a set subtype finds
    // nothing and has to fall back.
    AM_MEDIA_TYPE unset = fake::Type(MEDIATYPE_Video, GUID_NULL);
    fake::FakeSource* source = fake::NewSource({{unset}});
    {
        iBaseFilter src(static_cast<IBaseFilter*>(source));
        DirectShow::xMediaType t = src.GetOutputPin(0).GetMediaType(true);
        EXPECT_EQ(t.majortype, MEDIATYPE_Video); // all unset: the first one
        EXPECT_EQ(t.subtype, GUID_NULL);
    }
    static_cast<IBaseFilter*>(source)->Release();
}

TEST_F(Wrappers, ErrorsThrowOnlyWhenSwitchedOn) {
    Scripted s;
    s.runResult = VFW_E_NOT_CONNECTED;
    iMediaControl control(static_cast<IMediaControl*>(&s));
    EXPECT_FALSE(control.Run());
    // This switch is shared by all wrappers. It has to be turned off again at the end, because
    // other tests expect failures to come back as false.
    ThrowErrors = true;
    try {
        // The same failing call that returned false above must now throw. The line after it is
        // reached only if it doesn't.
        control.Run();
        ADD_FAILURE() << "no error thrown";
    } catch (const xDXError& e) {
        EXPECT_EQ(e.m_hr, VFW_E_NOT_CONNECTED);
        EXPECT_STREQ(e.m_name, "VFW_E_NOT_CONNECTED");
        EXPECT_FALSE(e.m_logged);
        EXPECT_TRUE(e.m_extra.IsEmpty());
    }
    // E_NOINTERFACE is exempt: even with throwing switched on, it is reported by the return value.
    s.runResult = E_NOINTERFACE;
    EXPECT_NO_THROW(EXPECT_FALSE(control.Run()));
    ThrowErrors = false;
    EXPECT_STREQ(GetDXErrorName(E_POINTER), "E_POINTER");
}

TEST_F(Wrappers, StateAndSeeking) {
    Scripted s;
    iMediaControl control(static_cast<IMediaControl*>(&s));
    EXPECT_EQ(control.GetState(0), 1);
    // VFW_S_STATE_INTERMEDIATE is a success code, so the state written beside it counts. A real
    // failure below gives -1, the same answer as an empty wrapper.
    s.stateResult = VFW_S_STATE_INTERMEDIATE;
    EXPECT_EQ(control.GetState(0), 1);
    s.stateResult = E_FAIL; // the state written beside a failure is not taken
    EXPECT_EQ(control.GetState(0), -1);
    EXPECT_EQ(iMediaControl().GetState(0), -1);

    // The wrapper is given the media control part and has to find the seeking part through
    // QueryInterface.
    iMediaSeeking seeking(static_cast<IMediaControl*>(&s));
    // The ratio is scaled by the duration: 0.5 * 100000000 = 50000000, sent as an absolute
    // position.
    EXPECT_TRUE(seeking.SeekToRatio(0.5));
    EXPECT_EQ(s.seekedTo, 50000000);
    EXPECT_EQ(s.seekFlags, static_cast<DWORD>(AM_SEEKING_AbsolutePositioning));
    s.seekResult = E_FAIL;
    EXPECT_FALSE(seeking.SeekToRatio(0.25)); // a refused seek is reported
    EXPECT_FALSE(iMediaSeeking().SeekToRatio(0.5));

    EXPECT_EQ(seeking.GetPositionRatio(), 0);
    s.position = s.duration;
    EXPECT_EQ(seeking.GetPositionRatio(), 1.0);
    EXPECT_EQ(seeking.GetCapabilities(), 5u);
    // Every flag starts as the opposite of its expected answer, so one that is never written fails
    // the test.
    bool f[6] = {true, true, true, true, true, false};
    seeking.GetTimeFormats(&f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
    EXPECT_FALSE(f[0] || f[1] || f[2] || f[3] || f[4]);
    EXPECT_TRUE(f[5]);
}

TEST_F(Wrappers, StreamCapabilitiesAndAudioFormats) {
    Scripted s;
    iAMStreamConfig config(static_cast<IMediaControl*>(&s));
    // The starting values of -5 show that both outputs are really written, in the failing case as
    // well.
    int count = -5, size = -5;
    config.GetNumberOfCapabilities(&count, &size);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(size, 16);
    s.capsResult = E_FAIL;
    config.GetNumberOfCapabilities(&count, &size);
    EXPECT_EQ(count, 0); // a failure counts as no capabilities
    EXPECT_EQ(size, 0);
    s.capsResult = S_OK;

    // Four capabilities, of which two qualify. Index 1 has a 12-byte block, too short for a
    // WAVEFORMATEX, and index 3 carries a video format GUID. The 30-byte block at index 2 is
    // longer than needed and is accepted.
    s.caps = {Audio(44100, 18), Audio(22050, 12), Audio(48000, 30), Audio(32000, 18, FORMAT_VideoInfo)};
    s.current = s.caps[2];
    xAudioFormats formats;
    ASSERT_TRUE(config.GetAudioFormats(formats, true));
    ASSERT_EQ(formats.GetCount(), 2); // the short block and the non-audio block are left out
    // The key is the capability index and not the place in the list. Index 2 is the second entry,
    // so its key is 2 while its position is 1. SetFormat expects the capability index.
    EXPECT_EQ(formats.GetKeyAt(0), 0);
    EXPECT_EQ(formats.GetKeyAt(1), 2);
    EXPECT_EQ(formats.GetAt(1).nSamplesPerSec, 48000u);
    EXPECT_EQ(formats.GetPos(), 1); // the current format is the current entry

    // Indexes outside 0 to 3 succeed without selecting one of the capabilities, so chosen is still
    // empty afterwards.
    EXPECT_TRUE(config.SetFormat(-1));
    EXPECT_TRUE(config.SetFormat(4));
    EXPECT_EQ(s.chosen.majortype, GUID_NULL);
    EXPECT_TRUE(config.SetFormat(0));
    EXPECT_EQ(reinterpret_cast<WAVEFORMATEX*>(s.chosen.pbFormat)->nSamplesPerSec, 44100u);
    EXPECT_FALSE(iAMStreamConfig().GetAudioFormats(formats, true));
}

TEST_F(Wrappers, CurrentBufferOfTheGrabber) {
    Scripted s;
    iSampleGrabber grabber(static_cast<IMediaControl*>(&s));
    // The fill value makes the last byte recognizable, so checking bytes[63] shows that the whole
    // frame was copied.
    s.frame.assign(64, 0x11);
    xOwnedBuffer buffer;
    ASSERT_TRUE(grabber.GetCurrentBuffer(buffer));
    EXPECT_EQ(buffer.size, 64u);
    EXPECT_EQ(buffer.bytes[63], 0x11);

    s.growAfterQuery = true; // a bigger frame arrives between the two calls
    // The size query answers 64 and the frame then grows to 128, so the copy is refused. The
    // wrapper has to report that failure instead of handing over a partly filled buffer.
    EXPECT_FALSE(grabber.GetCurrentBuffer(buffer));
    s.growAfterQuery = false;
    // Here the first of the two calls fails, so there is no size to allocate for.
    s.sizeQueryFails = true;
    EXPECT_FALSE(grabber.GetCurrentBuffer(buffer));
}

TEST_F(Wrappers, SampleGrabberPartsShareAnExistingObject) {
    Scripted s;
    {
        xSampleGrabber grabber;
        // Create succeeds although the object offers only one of the two parts: the grabber
        // interface is found, the filter interface is not.
        EXPECT_TRUE(grabber.Create(static_cast<IMediaControl*>(&s)));
        EXPECT_TRUE(grabber.iSampleGrabber::IsValid());
        EXPECT_FALSE(grabber.iBaseFilter::IsValid());
        // The first release lets go of what was held, the second finds nothing and says so.
        EXPECT_TRUE(grabber.Release());
        EXPECT_FALSE(grabber.Release());
        EXPECT_FALSE(grabber.Create(nullptr)); // no grabber class in this table
    }
    // Checked after the grabber is destroyed: each reference taken by Create was given back,
    // leaving the test's own.
    EXPECT_EQ(s.refs, 1u);
}

TEST(GrabberCallback, AnswersWithoutCounting) {
    // OnGrabberBuffer is the hook that the base class calls from BufferCB. This version records
    // the time and length it receives.
    struct Counting : iSampleGrabberCB {
        void OnGrabberBuffer(double t, BYTE*, long n) override {
            time = t;
            length = n;
        }
        double time = 0;
        long length = 0;
    } cb;
    void* out = &cb;
    EXPECT_EQ(cb.QueryInterface(IID_ISampleGrabberCB, &out), S_OK);
    EXPECT_EQ(out, static_cast<ISampleGrabberCB*>(&cb));
    // A recognizable non-null value shows that a refused request leaves the output pointer alone,
    // unlike Scripted above, which clears it.
    out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(cb.QueryInterface(IID_IBaseFilter, &out), E_NOINTERFACE);
    EXPECT_EQ(out, reinterpret_cast<void*>(0x1));
    // The object is a local variable, so its lifetime must not depend on these calls.
    EXPECT_EQ(cb.AddRef(), 2u);
    EXPECT_EQ(cb.Release(), 1u);
    BYTE b[4] = {};
    EXPECT_EQ(cb.BufferCB(1.5, b, 4), S_OK);
    EXPECT_EQ(cb.time, 1.5);
    EXPECT_EQ(cb.length, 4);
}

// Values are in units of 100 ns: 36610000000 / 10000000 = 3661 seconds, or 01:01:01. Hours neither
// wrap at 24 nor stop at two digits, since 360000 seconds print as 100:00:00.
TEST(ReferenceTimeText, FormatsSpans) {
    struct Case {
        LONGLONG value;
        const char* text;
    } cases[] = {{36610000000LL, "01:01:01"}, {0, "00:00:00"}, {3600000000000LL, "100:00:00"}};
    for (const Case& c : cases)
        EXPECT_STREQ(ReferenceTime(c.value).Format(), c.text);
    ReferenceTime now;
    now.SetNow();
    // The clock counts from 1601, and the number is the distance from there to 1970. A time
    // counted from 1970 would be far below it.
    EXPECT_GT(now.m_value, 116444736000000000LL); // after 1970
}

} // namespace

namespace {

TEST(CaptureWrappers, StandardNamesAndAnUnattachedTuner) {
    using DirectShow::AnalogVideoStandards;
    EXPECT_EQ(AnalogVideoStandards.GetCount(), 20);
    struct Case {
        long flag;
        const char* name;
    } cases[] = {{0x1, "NTSC_M"},     {0x4, "NTSC_433"},     {0x10, "PAL_B"},          {0x800, "PAL_60"},
                 {0x1000, "SECAM_B"}, {0x80000, "SECAM_L1"}, {0x100000, "PAL_N_COMBO"}};
    for (const Case& c : cases) {
        // A missing entry ends the test here, because the next line dereferences the result. The
        // name is added to the message to tell which row failed.
        ASSERT_NE(AnalogVideoStandards.Find(c.flag), nullptr) << c.name;
        EXPECT_STREQ(*AnalogVideoStandards.Find(c.flag), c.name);
    }
    // 0x8 falls between two listed flags, so a lookup must match exactly and must not take the
    // nearest entry.
    EXPECT_EQ(AnalogVideoStandards.Find(0x8), nullptr);

    // Wrappers without an object can be created, queried, released and destroyed, and the tuner's
    // channel limit starts at 0.
    DirectShow::iAMTVTuner tuner;
    EXPECT_FALSE(tuner.IsValid());
    EXPECT_FALSE(tuner.Release());
    EXPECT_EQ(tuner.m_channelMin, 0);
    DirectShow::iAMCrossbar crossbar;
    DirectShow::iAMAnalogVideoDecoder decoder;
    EXPECT_FALSE(crossbar.IsValid() || decoder.IsValid());
}

} // namespace

namespace {

class CompressorFormats : public media::MediaGraphTest {};

// Each audio compressor's output, fed a 48 kHz stereo file, lists through the wrapper one format
// per bit rate it offers (PCM offers none), keyed by its capability index, the current one selected; a format
// chosen through the wrapper becomes the current one.
TEST_F(CompressorFormats, AudioCompressorsListTheirBitRates) {
    const std::string wav = media::MakeFile(media::FormatNamed("tone"));
    for (const tlx::dshow::CompressorInfo& info : tlx::dshow::AudioCompressors()) {
        // Adds the compressor's name to any failure inside the loop, which would otherwise not
        // show which one was being tested.
        SCOPED_TRACE(info.name);
        // Each compressor gets a fresh graph. The inner scope makes the smart pointers and
        // wrappers drop their references before the graph itself is released.
        IGraphBuilder* graph = NewGraph();
        {
            IBaseFilter* source = nullptr;
            // The converted name needs a variable of its own, so that the pointer passed to
            // AddSourceFilter stays valid during the call.
            std::u16string name = media::Ole(wav);
            ASSERT_EQ(graph->AddSourceFilter(reinterpret_cast<LPCWSTR>(name.c_str()), nullptr, &source), S_OK);
            tlx::dshow::ComPtr<IBaseFilter> parser = media::AddFilter(graph, CLSID_WAVEParser, u"parser");
            tlx::dshow::ComPtr<IBaseFilter> compressor = media::AddFilter(graph, *info.clsid, u"compressor");
            EXPECT_EQ(media::Link(graph, source, 0, parser.Get(), 0), S_OK);
            // Gives back the reference AddSourceFilter returned; the graph keeps the filter alive
            // with its own.
            source->Release();
            ASSERT_EQ(media::Link(graph, parser.Get(), 0, compressor.Get(), 0), S_OK);
            // PinOf returns a reference that this test has to release, which happens after both
            // branches.
            IPin* out = fake::PinOf(compressor.Get(), PINDIR_OUTPUT);
            if (info.bitRates.empty()) { // uncompressed sound: the input's format, nothing to choose
                EXPECT_FALSE(iAMStreamConfig(out).IsValid());
            } else {
                iAMStreamConfig config(out);
                xAudioFormats formats;
                ASSERT_TRUE(config.GetAudioFormats(formats, true));
                ASSERT_EQ(formats.GetCount(), int(info.bitRates.size()));
                for (int i = 0; i < formats.GetCount(); ++i) {
                    // Keys run without gaps because every capability of these compressors is an
                    // audio format that qualifies, so index and position agree here.
                    EXPECT_EQ(formats.GetKeyAt(i), i);
                    EXPECT_EQ(formats.GetAt(i).nSamplesPerSec, 48000u);
                    EXPECT_EQ(formats.GetAt(i).nChannels, 2);
                    // Bit rates are in bits per second and the format counts bytes: 128000 bits
                    // would be 16000 bytes.
                    EXPECT_EQ(formats.GetAt(i).nAvgBytesPerSec, DWORD(info.bitRates[size_t(i)] / 8));
                }
                EXPECT_EQ(formats.GetPos(), 0); // the first bit rate is the current one
                const int last = formats.GetCount() - 1;
                EXPECT_TRUE(config.SetFormat(last));
                // The list has to be read again, since the position in it was set when it was
                // filled and doesn't follow SetFormat.
                ASSERT_TRUE(config.GetAudioFormats(formats, true));
                EXPECT_EQ(formats.GetPos(), last);
            }
            out->Release();
        }
        graph->Release();
    }
}

} // namespace
