/*
 * Turns an editing timeline into a source filter with one output pin for each group.
 * ReadTimelineLayout copies groups, tracks and clips into a plain TimelineLayout, and the pins
 * work from their copies of it without asking the timeline again. Each pin keeps a frame or sample
 * counter on the timeline's clock: OnSegmentStart sets it and FillBuffer moves it on. For each
 * position FillBuffer finds the clip with ClipAt, maps the time into the clip's file with
 * MediaTimeAt and reads through a decoder kept for that file; gaps and unreadable files come out
 * as black or silence.
 */
#include "platform/dshow/filters/TimelineSource.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComApi.h"
#include "platform/dshow/filters/TimelineReaders.h"
#include "platform/win32/DrivePaths.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

// {92EEC99F-65ED-42A7-90AB-08876C41DDD4}
DEFINE_GUID(CLSID_TimelineSource, 0x92EEC99F, 0x65ED, 0x42A7, 0x90, 0xAB, 0x08, 0x87, 0x6C, 0x41, 0xDD, 0xD4);

namespace tlx::dshow {

namespace {

constexpr REFERENCE_TIME kSecond = 10000000;

// a * b / c without overflow, rounded down (all non-negative).
int64_t Scale(int64_t a, int64_t b, int64_t c) {
    return c > 0 ? int64_t(static_cast<__int128>(a) * b / c) : 0;
}

// The media time shown at timeline time t of the clip.
REFERENCE_TIME MediaTimeAt(const TimelineClip& clip, REFERENCE_TIME t) {
    // An empty clip would make the division below one by zero.
    if (clip.stop <= clip.start)
        return clip.mediaStart;
    // Linear, so media and timeline lengths may differ: with a clip at 10 to 20 s showing media 0
    // to 20 s, t = 12 s gives 4 s. The product is formed first, in 128 bits, to keep the fraction.
    return clip.mediaStart + REFERENCE_TIME(static_cast<__int128>(t - clip.start) * (clip.mediaStop - clip.mediaStart) /
                                            (clip.stop - clip.start));
}

bool IsRgbSubtype(const GUID& subtype) {
    return subtype == MEDIASUBTYPE_RGB24 || subtype == MEDIASUBTYPE_RGB32 || subtype == MEDIASUBTYPE_RGB565 ||
           subtype == MEDIASUBTYPE_RGB555;
}

// Fills `out` from the group's media type. Once GetMediaType has succeeded, errors are kept in hr
// instead of returned at once, so that the format block is freed at the end.
HRESULT ReadGroupType(IAMTimelineGroup* group, double defaultFps, TimelineGroupLayout& out) {
    AM_MEDIA_TYPE mt{};
    HRESULT hr = group->GetMediaType(&mt);
    if (FAILED(hr))
        return hr;
    hr = S_OK;
    if (mt.majortype == MEDIATYPE_Video) {
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
        // The order matters: the header's fields are read only after the format type, pointer and
        // size have been checked. Height may be negative (top-down) but not 0.
        if (mt.formattype != FORMAT_VideoInfo || !vih || mt.cbFormat < sizeof(VIDEOINFOHEADER) ||
            !IsRgbSubtype(mt.subtype) || vih->bmiHeader.biWidth <= 0 || vih->bmiHeader.biHeight == 0) {
            hr = VFW_E_INVALIDMEDIATYPE;
        } else {
            out.video = true;
            out.subtype = mt.subtype;
            out.width = vih->bmiHeader.biWidth;
            out.height = vih->bmiHeader.biHeight;
            out.bits = vih->bmiHeader.biBitCount;
            double fps = 0;
            group->GetOutputFPS(&fps);
            out.fps = fps > 0 ? fps : defaultFps;
        }
    } else if (mt.majortype == MEDIATYPE_Audio) {
        // A group that names 16-bit PCM of one or two channels gets it; any other gets the default.
        const auto* wfx = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
        // 16 bytes reach through wBitsPerSample, the last field read here, so a format block
        // without cbSize is accepted too.
        if (mt.formattype == FORMAT_WaveFormatEx && wfx && mt.cbFormat >= 16 && wfx->wFormatTag == WAVE_FORMAT_PCM &&
            wfx->wBitsPerSample == 16 && (wfx->nChannels == 1 || wfx->nChannels == 2) && wfx->nSamplesPerSec >= 8000 &&
            wfx->nSamplesPerSec <= 192000) {
            out.sampleRate = int(wfx->nSamplesPerSec);
            out.channels = wfx->nChannels;
        }
    } else {
        hr = VFW_E_INVALIDMEDIATYPE;
    }
    FreeMediaType(mt);
    return hr;
}

// Appends the track's audible or visible clips in the order the track gives them; clips that are
// muted, empty or not sources are left out.
void ReadTrack(IAMTimelineTrack* track, std::vector<TimelineClip>& clips) {
    ComPtr<IAMTimelineObj> node;
    while (true) {
        ComPtr<IAMTimelineObj> next;
        // A null node asks for the first source; after that each call goes on from the one before.
        if (track->GetNextSrcEx(node.Get(), &next) != S_OK || !next)
            return;
        // Moved on before any check, so that a skipped source cannot be returned again and loop
        // forever.
        node = next;
        BOOL muted = FALSE;
        node->GetMuted(&muted);
        ComPtr<IAMTimelineSrc> source = node.As<IAMTimelineSrc>(IID_IAMTimelineSrc);
        if (muted || !source)
            continue;
        TimelineClip clip;
        node->GetStartStop(&clip.start, &clip.stop);
        source->GetMediaTimes(&clip.mediaStart, &clip.mediaStop);
        source->GetStretchMode(&clip.stretchMode);
        BSTR name = nullptr;
        if (SUCCEEDED(source->GetMediaName(&name)) && name) {
            // Names are in the system's Windows form; one without a folder on disk stays as it is
            // and fails when it is opened.
            clip.file = tlx::com::FromOle(name);
            std::string native;
            if (LinuxPathFromWindows(clip.file.c_str(), native))
                clip.file = native;
        }
        SysFreeString(name);
        if (clip.stop > clip.start)
            clips.push_back(std::move(clip));
    }
}

// ---- the pins

class TimelinePin : public CSourceStream {
public:
    TimelinePin(CBaseFilter* filter, const std::u16string& name, const TimelineGroupLayout& group,
                REFERENCE_TIME duration)
        : CSourceStream(filter, name, duration), m_group(group) {}

    // The pin offers a single type and takes exactly that one. GetMediaType is the derived pin's,
    // and the copy it allocates has to be freed here.
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* pmt) override {
        AM_MEDIA_TYPE mine{};
        if (!pmt || GetMediaType(0, &mine) != S_OK)
            return E_FAIL;
        const bool same = SameMediaType(*pmt, mine);
        FreeMediaType(mine);
        return same ? S_OK : S_FALSE;
    }

protected:
    // Sets the sample's times, made relative to the segment start (never before it).
    void Stamp(IMediaSample* sample, REFERENCE_TIME start, REFERENCE_TIME stop) {
        // A frame can begin before the segment does: one shown from 1.00 to 1.04 s after a seek to
        // 1.01 s is stamped 0 to 0.03 s. The stop is held at or after the start.
        REFERENCE_TIME s = std::max<REFERENCE_TIME>(start - SeekStart(), 0), e = std::max(stop - SeekStart(), s);
        sample->SetTime(&s, &e);
        // Samples are uncompressed, so a reader can begin at any of them.
        sample->SetSyncPoint(TRUE);
    }
    // The next place on any track where a clip starts after t (the end of a gap).
    REFERENCE_TIME NextClipStart(REFERENCE_TIME t) const {
        // With no later clip the gap runs to the timeline's end.
        REFERENCE_TIME next = m_duration;
        for (const auto& track : m_group.tracks)
            for (const TimelineClip& clip : track)
                if (clip.start > t)
                    next = std::min(next, clip.start);
        return next;
    }

    TimelineGroupLayout m_group;
};

class TimelineVideoPin final : public TimelinePin {
public:
    TimelineVideoPin(CBaseFilter* filter, const std::u16string& name, const TimelineGroupLayout& group,
                     REFERENCE_TIME duration)
        : TimelinePin(filter, name, group, duration), m_painter(group.subtype, group.width, group.height) {}

    HRESULT GetMediaType(int position, AM_MEDIA_TYPE* pmt) override {
        if (position != 0)
            return VFW_S_NO_MORE_ITEMS;
        *pmt = AM_MEDIA_TYPE{};
        // The format block must come from the COM task allocator, because FreeMediaType releases
        // it.
        auto* vih = static_cast<VIDEOINFOHEADER*>(CoTaskMemAlloc(sizeof(VIDEOINFOHEADER)));
        if (!vih)
            return E_OUTOFMEMORY;
        std::memset(vih, 0, sizeof *vih);
        vih->AvgTimePerFrame = REFERENCE_TIME(double(kSecond) / m_group.fps + 0.5);
        BITMAPINFOHEADER& bih = vih->bmiHeader;
        bih.biSize = sizeof(BITMAPINFOHEADER);
        bih.biWidth = m_group.width;
        // The sign is kept, since the painter was built with the same height and lays out its rows
        // by it.
        bih.biHeight = m_group.height;
        bih.biPlanes = 1;
        bih.biBitCount = WORD(m_group.bits);
        bih.biSizeImage = DWORD(m_painter.FrameSize());
        // Capped at the largest DWORD; converting a larger double would be undefined.
        vih->dwBitRate = DWORD(std::min(double(bih.biSizeImage) * 8 * m_group.fps, 4294967295.0));
        pmt->majortype = MEDIATYPE_Video;
        pmt->subtype = m_group.subtype;
        pmt->formattype = FORMAT_VideoInfo;
        pmt->bFixedSizeSamples = TRUE;
        pmt->lSampleSize = bih.biSizeImage;
        pmt->cbFormat = sizeof(VIDEOINFOHEADER);
        pmt->pbFormat = reinterpret_cast<BYTE*>(vih);
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES*) override {
        ALLOCATOR_PROPERTIES want{3, m_painter.FrameSize(), 1, 0}, actual{};
        HRESULT hr = alloc->SetProperties(&want, &actual);
        // An allocator may grant less than was asked, and a buffer smaller than one frame is of no
        // use.
        return FAILED(hr) ? hr : actual.cbBuffer < want.cbBuffer ? E_FAIL : S_OK;
    }
    // The small addition makes up for rounded frame times. At 29.97 fps frame 1 starts at 333667,
    // which multiplies back to 0.999999999 and would otherwise be cut to frame 0.
    void OnSegmentStart(REFERENCE_TIME start) override {
        // The frame showing at the start.
        m_next = int64_t(double(start) * m_group.fps / double(kSecond) + 1e-6);
        // Steps back if the estimate is a frame that starts after the segment does.
        while (m_next > 0 && FrameTime(m_next) > start)
            --m_next;
    }
    HRESULT FillBuffer(IMediaSample* sample) override {
        // The stop is the next frame's own start, so neighbouring samples meet without gap or
        // overlap.
        const REFERENCE_TIME start = FrameTime(m_next), stop = FrameTime(m_next + 1);
        if (start >= m_duration || start >= SeekStop())
            return S_FALSE;
        BYTE* data = nullptr;
        if (FAILED(sample->GetPointer(&data)) || sample->GetSize() < m_painter.FrameSize())
            return E_FAIL;
        // Stays false in a gap, for a file without pictures and when the conversion fails; the
        // buffer is then blacked, as it may still hold an earlier frame.
        bool painted = false;
        if (const TimelineClip* clip = m_group.ClipAt(start)) {
            // Clips of the same file share one reader. A reader whose open failed stays in the map
            // too, so the file is not tried again for every frame.
            std::unique_ptr<VideoReader>& reader = m_readers[clip->file];
            if (!reader) {
                reader = std::make_unique<VideoReader>();
                reader->Open(clip->file); // a file without pictures shows black
            }
            if (const AVFrame* picture = reader->PictureAt(MediaTimeAt(*clip, start)))
                painted = m_painter.Paint(picture, clip->stretchMode, reader->Rotation(), data);
        }
        if (!painted)
            m_painter.Black(data);
        sample->SetActualDataLength(m_painter.FrameSize());
        // The last frame is cut short where the timeline ends between two frame times.
        Stamp(sample, start, std::min(stop, m_duration));
        ++m_next;
        return S_OK;
    }

private:
    // Worked out from the frame number rather than by adding a rounded length, so errors do not
    // build up: 15 fps gives 0, 666667, 1333333, 2000000.
    REFERENCE_TIME FrameTime(int64_t n) const {
        return REFERENCE_TIME(double(n) * double(kSecond) / m_group.fps + 0.5);
    }

    PicturePainter m_painter;
    std::map<std::string, std::unique_ptr<VideoReader>> m_readers;
    // Number of the next frame, counted from the timeline's start and not from the segment's.
    int64_t m_next = 0;
};

class TimelineAudioPin final : public TimelinePin {
public:
    // A chunk is a tenth of a second: 4410 sample frames at 44100 Hz.
    TimelineAudioPin(CBaseFilter* filter, const std::u16string& name, const TimelineGroupLayout& group,
                     REFERENCE_TIME duration)
        : TimelinePin(filter, name, group, duration), m_rate(group.sampleRate), m_channels(group.channels),
          m_chunk(group.sampleRate / 10) {}

    HRESULT GetMediaType(int position, AM_MEDIA_TYPE* pmt) override {
        if (position != 0)
            return VFW_S_NO_MORE_ITEMS;
        *pmt = AM_MEDIA_TYPE{};
        auto* wfx = static_cast<WAVEFORMATEX*>(CoTaskMemAlloc(sizeof(WAVEFORMATEX)));
        if (!wfx)
            return E_OUTOFMEMORY;
        *wfx = WAVEFORMATEX{};
        wfx->wFormatTag = WAVE_FORMAT_PCM;
        wfx->nChannels = WORD(m_channels);
        wfx->nSamplesPerSec = DWORD(m_rate);
        wfx->wBitsPerSample = 16;
        wfx->nBlockAlign = WORD(m_channels * 2);
        wfx->nAvgBytesPerSec = wfx->nSamplesPerSec * wfx->nBlockAlign;
        pmt->majortype = MEDIATYPE_Audio;
        pmt->subtype = MEDIASUBTYPE_PCM;
        pmt->formattype = FORMAT_WaveFormatEx;
        pmt->bFixedSizeSamples = TRUE;
        pmt->lSampleSize = wfx->nBlockAlign;
        pmt->cbFormat = sizeof(WAVEFORMATEX);
        pmt->pbFormat = reinterpret_cast<BYTE*>(wfx);
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES*) override {
        // For 44100 Hz stereo this asks for four buffers of 17640 bytes.
        ALLOCATOR_PROPERTIES want{4, long(m_chunk) * m_channels * 2, 1, 0}, actual{};
        HRESULT hr = alloc->SetProperties(&want, &actual);
        return FAILED(hr) ? hr : actual.cbBuffer < want.cbBuffer ? E_FAIL : S_OK;
    }
    void OnSegmentStart(REFERENCE_TIME start) override { m_next = Scale(start, m_rate, kSecond); }
    // Fills one chunk, which may span several clips and gaps. It is worked through in runs, each
    // taken from one clip or left silent.
    HRESULT FillBuffer(IMediaSample* sample) override {
        const int64_t end = std::min(Scale(m_duration, m_rate, kSecond), Scale(SeekStop(), m_rate, kSecond));
        if (m_next >= end)
            return S_FALSE;
        // The last chunk is shorter when the end is less than a tenth of a second away.
        const int count = int(std::min<int64_t>(m_chunk, end - m_next));
        BYTE* data = nullptr;
        if (FAILED(sample->GetPointer(&data)) || sample->GetSize() < count * m_channels * 2)
            return E_FAIL;
        auto* out = reinterpret_cast<int16_t*>(data);
        // Silence first, so that gaps and the part of a run past a clip's media need no writing of
        // their own.
        std::memset(out, 0, size_t(count) * size_t(m_channels) * 2);
        for (int64_t s = m_next; s < m_next + count;) {
            const REFERENCE_TIME t = SampleTime(s);
            const TimelineClip* clip = m_group.ClipAt(t);
            // A run goes to the end of the clip, or in a gap to the next clip on any track.
            int64_t runEnd = Scale(clip ? clip->stop : NextClipStart(t), m_rate, kSecond);
            // At least one sample, or the loop could stand still: a clip that stops at 100 units
            // (10 µs) scales to sample 0 at 44100 Hz, where s already is. At most, the run fills
            // the chunk.
            runEnd = std::clamp<int64_t>(runEnd, s + 1, m_next + count);
            if (clip) {
                // Read at the clip's own pace; past its media stop there is silence.
                const int64_t media = Scale(MediaTimeAt(*clip, t), m_rate, kSecond);
                const int64_t mediaEnd = Scale(clip->mediaStop, m_rate, kSecond);
                // Both lengths are in sample frames at the output rate. The result is zero or less
                // once the media is used up, and the run then stays silent.
                const int64_t n = std::min(runEnd - s, mediaEnd - media);
                if (n > 0)
                    ReaderFor(clip->file).Read(media, int(n), out + (s - m_next) * m_channels);
            }
            s = runEnd;
        }
        sample->SetActualDataLength(count * m_channels * 2);
        // Stamped before m_next moves on, since both times are counted from the chunk's first
        // sample.
        Stamp(sample, SampleTime(m_next), SampleTime(m_next + count));
        m_next += count;
        return S_OK;
    }

private:
    REFERENCE_TIME SampleTime(int64_t s) const { return Scale(s, kSecond, m_rate); }
    // Gives the file's reader, making it on first use at this pin's rate and channel count, so its
    // samples go into the buffer without further conversion.
    AudioReader& ReaderFor(const std::string& file) {
        std::unique_ptr<AudioReader>& reader = m_readers[file];
        if (!reader) {
            reader = std::make_unique<AudioReader>(m_rate, m_channels);
            reader->Open(file); // a file without sound is silent
        }
        return *reader;
    }

    int m_rate, m_channels, m_chunk;
    std::map<std::string, std::unique_ptr<AudioReader>> m_readers;
    int64_t m_next = 0;
};

class TimelineSource final : public CSource {
public:
    // Pins follow the order of the groups and are named from 0 ("Output 0"). All of them get the
    // whole timeline's duration, even where a group's own clips end sooner.
    explicit TimelineSource(const TimelineLayout& layout) : CSource(CLSID_TimelineSource) {
        for (size_t i = 0; i < layout.groups.size(); ++i) {
            const std::u16string name = u"Output " + tlx::com::ToOle(std::to_string(i));
            const TimelineGroupLayout& group = layout.groups[i];
            if (group.video)
                m_pins.Add(new TimelineVideoPin(this, name, group, layout.duration));
            else
                m_pins.Add(new TimelineAudioPin(this, name, group, layout.duration));
        }
    }
};

} // namespace

// Searches from the last track to the first, so a later track covers the earlier ones. A clip
// holds its start but not its stop: where one ends at 5 s and the next starts there, 5 s belongs
// to the second. The pointer is into this layout's own vectors and lasts only while they are
// unchanged.
const TimelineClip* TimelineGroupLayout::ClipAt(REFERENCE_TIME t) const {
    for (auto track = tracks.rbegin(); track != tracks.rend(); ++track)
        for (const TimelineClip& clip : *track)
            if (clip.start <= t && t < clip.stop)
                return &clip;
    return nullptr;
}

HRESULT ReadTimelineLayout(IAMTimeline* timeline, double defaultFps, TimelineLayout& layout) {
    if (!timeline)
        return E_POINTER;
    // Anything the caller had in the layout is dropped first. After a failure it may hold just the
    // groups read so far.
    layout = TimelineLayout{};
    long groups = 0;
    HRESULT hr = timeline->GetGroupCount(&groups);
    if (FAILED(hr))
        return hr;
    if (FAILED(hr = timeline->GetDuration(&layout.duration)))
        return hr;
    for (long g = 0; g < groups; ++g) {
        ComPtr<IAMTimelineObj> node;
        if (FAILED(hr = timeline->GetGroup(&node, g)))
            return hr;
        // The type comes through one interface and the tracks through the other, so a group must
        // offer both.
        ComPtr<IAMTimelineGroup> group = node.As<IAMTimelineGroup>(IID_IAMTimelineGroup);
        ComPtr<IAMTimelineComp> comp = node.As<IAMTimelineComp>(IID_IAMTimelineComp);
        if (!group || !comp)
            return E_NOINTERFACE;
        TimelineGroupLayout out;
        // 15 frames per second stands in when the caller's default is not positive; it matters
        // only to a video group that names no rate.
        if (FAILED(hr = ReadGroupType(group.Get(), defaultFps > 0 ? defaultFps : 15.0, out)))
            return hr;
        // Start at 0, so that a count that is not delivered leaves the group without tracks: black
        // or silent throughout.
        long tracks = 0, withComps = 0;
        comp->GetCountOfType(&tracks, &withComps, TIMELINE_MAJOR_TYPE_TRACK);
        for (long i = 0; i < tracks; ++i) {
            ComPtr<IAMTimelineObj> layer;
            // A track that cannot be fetched is passed over; the group is still read.
            if (FAILED(comp->GetRecursiveLayerOfType(&layer, i, TIMELINE_MAJOR_TYPE_TRACK)) || !layer)
                continue;
            BOOL muted = FALSE;
            layer->GetMuted(&muted);
            ComPtr<IAMTimelineTrack> track = layer.As<IAMTimelineTrack>(IID_IAMTimelineTrack);
            // A muted track keeps an empty entry, in which ClipAt finds nothing, so the tracks
            // below it show through.
            out.tracks.emplace_back();
            if (track && !muted)
                ReadTrack(track.Get(), out.tracks.back());
        }
        layout.groups.push_back(std::move(out));
    }
    return S_OK;
}

IBaseFilter* CreateTimelineSource(const TimelineLayout& layout) {
    return new TimelineSource(layout);
}

} // namespace tlx::dshow
