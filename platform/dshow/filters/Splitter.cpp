/*
 * Splits a container stream, read through FFmpeg, into DirectShow output pins. Connecting the
 * input pin, or loading a file name in the variant with its own file source, opens the reader and
 * builds a pin for each stream that can be used. Pausing from the stopped state starts a worker
 * thread that carries out a pending seek, announces the segment, then reads packets and queues
 * them as samples on the connected pins. Seeks and stops first end that thread, so the segment
 * times and the file position need no lock while it runs. The functions at the end differ only in
 * class id and in the stream subtypes they accept.
 */
#include "platform/dshow/filters/Splitter.h"

#include "platform/dshow/Errors.h"
#include "platform/dshow/SamplePacket.h"
#include "platform/dshow/filters/CodecTable.h"
#include "platform/dshow/filters/FileSource.h"
#include "platform/dshow/filters/FilterUuids.h"
#include "platform/dshow/filters/StreamTail.h"
#include "platform/com/ComApi.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tlx::dshow {
namespace {

constexpr REFERENCE_TIME kSeekMargin = 5000000; // half a second, a usual group of pictures
// Samples a pin keeps ahead: enough that a paused renderer holding its first sample does not
// starve the other streams of a file interleaved loosely.
constexpr long kQueuedSamples = 64;

// The first pin of a kind has the bare name and later ones a number: "Audio", then "Audio 2".
std::u16string PinName(const char16_t* kind, int n) {
    std::u16string name = kind;
    if (n > 1) {
        name += u' ';
        for (char c : std::to_string(n))
            name += char16_t(c);
    }
    return name;
}

} // namespace

// ---- input pin

CSplitterInputPin::CSplitterInputPin(CSplitter* splitter)
    : CBasePin(splitter, u"Input", PINDIR_INPUT), m_splitter(splitter) {}

HRESULT CSplitterInputPin::CheckMediaType(const AM_MEDIA_TYPE* pmt) {
    return pmt && m_splitter->Accepts(*pmt) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// The upstream pin has to offer IAsyncReader, since the container is read by position and not
// pushed. The output pins come into being here, so a graph must connect the input before it looks
// for them.
HRESULT CSplitterInputPin::CompleteConnect(IPin* pReceivePin) {
    auto reader = ComPtr<IPin>(pReceivePin).As<IAsyncReader>(IID_IAsyncReader);
    if (!reader)
        return E_NOINTERFACE;
    return m_splitter->OpenReader(reader.Get());
}

// The output pins depend on the open file, so they are disconnected and withdrawn together with
// the input.
void CSplitterInputPin::BreakConnect() {
    m_splitter->CloseReader();
}

// ---- output pins

CSplitterOutputPin::CSplitterOutputPin(CSplitter* splitter, const std::u16string& name, int stream,
                                       const AM_MEDIA_TYPE& mt, const PictureShape& shape)
    : CQueuedOutputPin(splitter, name, kQueuedSamples), m_splitter(splitter), m_stream(stream), m_shape(shape) {
    // The pin holds its own copy, because OpenReader frees its media type as soon as the pin is
    // built.
    CopyMediaType(&m_type, &mt);
}

CSplitterOutputPin::~CSplitterOutputPin() {
    FreeMediaType(m_type);
}

HRESULT CSplitterOutputPin::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IMediaSeeking)
        return GiveInterface(static_cast<IMediaSeeking*>(this), ppv);
    // Offered only when the shape is known, so a peer that gets this interface has a shape to
    // read.
    if (riid == IID_IPictureShapeSource && m_shape.Known())
        return GiveInterface(static_cast<IPictureShapeSource*>(this), ppv);
    return CQueuedOutputPin::QueryInterface(riid, ppv);
}

HRESULT CSplitterOutputPin::GetPictureShape(PictureShape* shape) {
    if (!shape)
        return E_POINTER;
    *shape = m_shape;
    return S_OK;
}

HRESULT CSplitterOutputPin::CheckMediaType(const AM_MEDIA_TYPE* pmt) {
    // Compares major type and subtype alone; a differing format block still passes. S_FALSE means
    // refusal yet counts as success for SUCCEEDED, so callers must compare with S_OK.
    return pmt && pmt->majortype == m_type.majortype && pmt->subtype == m_type.subtype ? S_OK : S_FALSE;
}

HRESULT CSplitterOutputPin::GetMediaType(int position, AM_MEDIA_TYPE* pmt) {
    return position == 0 ? CopyMediaType(pmt, &m_type) : VFW_S_NO_MORE_ITEMS;
}

// A packet larger than the size chosen here makes DeliverPacket abort the graph, so the estimates
// lean to the high side. The count of 68 is the 64 samples a queue may hold plus 4 beyond it.
HRESULT CSplitterOutputPin::DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props) {
    // A compressed picture rarely takes more than an uncompressed 4:2:0 one, a raw one its depth;
    // a second of audio.
    ALLOCATOR_PROPERTIES want{kQueuedSamples + 4, 64 * 1024, std::max(1L, props->cbAlign), 0}, actual{};
    if (const BITMAPINFOHEADER* bih = BitmapHeaderOf(m_type)) {
        const long bits =
            CodecOfSubtype(m_type.subtype) == AV_CODEC_ID_RAWVIDEO ? std::max<long>(12, bih->biBitCount) : 12;
        // The height is negative for top-down bitmaps, hence abs. For 1920x1080 at 12 bits:
        // 3110400 + 65536 = 3175936 bytes. For 320x240 the sum is 180736, so the floor of 262144
        // applies.
        want.cbBuffer = std::max<long>(256 * 1024, long(bih->biWidth) * std::abs(bih->biHeight) * bits / 8 + 65536);
    }
    if (const WAVEFORMATEX* wfx = WaveFormatOf(m_type))
        want.cbBuffer = std::max<long>(want.cbBuffer, long(wfx->nAvgBytesPerSec));
    if (props->cBuffers > want.cBuffers)
        want.cBuffers = props->cBuffers;
    return alloc->SetProperties(&want, &actual);
}

HRESULT CSplitterOutputPin::GetCapabilities(DWORD* pCapabilities) {
    if (!pCapabilities)
        return E_POINTER;
    *pCapabilities = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards | AM_SEEKING_CanSeekBackwards |
                     AM_SEEKING_CanGetCurrentPos | AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration;
    return S_OK;
}

HRESULT CSplitterOutputPin::GetDuration(LONGLONG* pDuration) {
    if (!pDuration)
        return E_POINTER;
    *pDuration = m_splitter->Duration();
    return S_OK;
}

HRESULT CSplitterOutputPin::GetStopPosition(LONGLONG* pStop) {
    if (!pStop)
        return E_POINTER;
    *pStop = m_splitter->SegmentStopTime();
    return S_OK;
}

HRESULT CSplitterOutputPin::GetCurrentPosition(LONGLONG* pCurrent) {
    if (!pCurrent)
        return E_POINTER;
    *pCurrent = m_splitter->CurrentPosition();
    return S_OK;
}

// Works out both ends of the segment first, and only then seeks. A graph sends the same seek to
// each of its renderers, so it arrives on several output pins: only the master pin carries it out,
// and the others check their arguments and report the times. Without this the worker would be
// restarted once for each pin.
HRESULT CSplitterOutputPin::SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop, DWORD dwStopFlags) {
    REFERENCE_TIME start = m_splitter->SegmentStartTime(), stop = m_splitter->SegmentStopTime();
    auto apply = [](REFERENCE_TIME& value, const LONGLONG* given, DWORD flags, REFERENCE_TIME current) -> HRESULT {
        switch (flags & AM_SEEKING_PositioningBitsMask) {
        case AM_SEEKING_NoPositioning:
            return S_OK;
        // A null pointer is an error only where the flags ask for its value; with no positioning
        // it is left alone.
        case AM_SEEKING_AbsolutePositioning:
            if (!given)
                return E_POINTER;
            value = *given;
            return S_OK;
        case AM_SEEKING_RelativePositioning:
            if (!given)
                return E_POINTER;
            value = current + *given;
            return S_OK;
        // Incremental positioning ends up here too and is refused.
        default:
            return E_INVALIDARG;
        }
    };
    if (HRESULT hr = apply(start, pCurrent, dwCurrentFlags, m_splitter->CurrentPosition()); FAILED(hr))
        return hr;
    // A relative stop counts from the old stop, whereas a relative start counts from the current
    // position.
    if (HRESULT hr = apply(stop, pStop, dwStopFlags, stop); FAILED(hr))
        return hr;
    // Start is limited first because it is the lower bound for stop, which keeps stop from falling
    // before start. With a duration of 60 s, a start of 70 s and a stop of 50 s both become 60 s.
    start = std::clamp<REFERENCE_TIME>(start, 0, m_splitter->Duration());
    stop = std::clamp<REFERENCE_TIME>(stop, start, m_splitter->Duration());
    HRESULT hr = S_OK;
    // A call that only asks for times back moves nothing and leaves the worker running.
    if ((dwCurrentFlags & AM_SEEKING_PositioningBitsMask) || (dwStopFlags & AM_SEEKING_PositioningBitsMask))
        if (m_splitter->IsMasterPin(this))
            hr = m_splitter->Seek(start, stop);
    if (pCurrent && (dwCurrentFlags & AM_SEEKING_ReturnTime))
        *pCurrent = start;
    if (pStop && (dwStopFlags & AM_SEEKING_ReturnTime))
        *pStop = stop;
    return hr;
}

HRESULT CSplitterOutputPin::GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) {
    if (pCurrent)
        *pCurrent = m_splitter->CurrentPosition();
    if (pStop)
        *pStop = m_splitter->SegmentStopTime();
    return S_OK;
}

HRESULT CSplitterOutputPin::GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) {
    if (pEarliest)
        *pEarliest = 0;
    if (pLatest)
        *pLatest = m_splitter->Duration();
    return S_OK;
}

// The worker queues its segments with a rate of 1.0, so no other rate can be honoured.
HRESULT CSplitterOutputPin::SetRate(double dRate) {
    return dRate == 1.0 ? S_OK : E_INVALIDARG;
}

// ---- the filter

CSplitter::CSplitter(const CLSID& clsid, std::vector<GUID> accepted, bool hasInput)
    : CBaseFilter(clsid), m_accepted(std::move(accepted)), m_hasInput(hasInput),
      m_subpictures(clsid == CLSID_MPEG2Splitter), m_input(this) {}

// The thread goes first because it reads the file and uses the pins. CloseReader then moves the
// live pins to m_retired, so the loop deletes these as well as pins of earlier files.
CSplitter::~CSplitter() {
    StopThread();
    CloseReader();
    for (CSplitterOutputPin* pin : m_retired)
        delete pin;
}

int CSplitter::GetPinCount() {
    return (m_hasInput ? 1 : 0) + int(m_outputs.size());
}

CBasePin* CSplitter::GetPin(int n) {
    if (m_hasInput && n == 0)
        return &m_input;
    // With an input pin the outputs start at 1, so n = 2 gives m_outputs[1]. A negative n turns
    // into a huge index here and is caught by the n >= 0 test.
    size_t k = size_t(n - (m_hasInput ? 1 : 0));
    return n >= 0 && k < m_outputs.size() ? m_outputs[k] : nullptr;
}

bool CSplitter::Accepts(const AM_MEDIA_TYPE& mt) const {
    if (mt.majortype != MEDIATYPE_Stream)
        return false;
    // An empty list accepts every stream subtype. GUID_NULL in a list admits a source that leaves
    // the subtype null.
    return m_accepted.empty() || std::find(m_accepted.begin(), m_accepted.end(), mt.subtype) != m_accepted.end();
}

// Replaces whatever was open before. The worker must not be running, since both the file and the
// pin list change.
HRESULT CSplitter::OpenReader(IAsyncReader* reader) {
    CloseReader();
    if (HRESULT hr = m_file.Open(reader); FAILED(hr))
        return hr;
    AVFormatContext* format = m_file.Format();
    m_duration = m_file.Duration();
    if (m_duration > 0 && format->duration_estimation_method == AVFMT_DURATION_FROM_PTS) {
        // Time stamps miss the last frames; a tail that reads much longer has a break in its time stamps.
        LONGLONG total = 0, available = 0;
        reader->Length(&total, &available);
        const int64_t tail = LengthFromTail(reader, total, format->iformat,
                                            format->start_time != AV_NOPTS_VALUE ? format->start_time : 0);
        // The tail counts microseconds and the duration 100 ns units, hence the factor of ten. The
        // longer value is taken only if it adds less than one second: 59.96 s with a tail of 60 s
        // becomes 60 s, while a tail of 75 s is ignored.
        if (tail * 10 > m_duration && tail * 10 - m_duration < 10000000)
            m_duration = tail * 10;
    }
    // The segment covers the whole file until somebody seeks.
    m_seekStart = 0;
    m_seekStop = m_duration;
    m_seekPending = false;
    int videos = 0, audios = 0, subpictures = 0;
    // Subpicture pins come after the others: whoever takes the first video pin gets the picture.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < m_file.StreamCount(); ++i) {
            AVStream* st = m_file.Stream(i);
            AVMediaType kind = st->codecpar->codec_type;
            const bool subpicture =
                m_subpictures && kind == AVMEDIA_TYPE_SUBTITLE && st->codecpar->codec_id == AV_CODEC_ID_DVD_SUBTITLE;
            // The first pass takes video and audio in file order, the second only subpictures.
            // Streams ordered subpicture, audio, video thus give the pins Audio, Video,
            // Subpicture. Other kinds fall out in both passes.
            if (subpicture != (pass == 1) || (kind != AVMEDIA_TYPE_VIDEO && kind != AVMEDIA_TYPE_AUDIO && !subpicture))
                continue;
            if (kind == AVMEDIA_TYPE_VIDEO && (st->codecpar->width <= 0 || st->codecpar->height <= 0))
                continue;
            // Sound no decoder takes would stop the whole conversion: the picture goes alone.
            if (kind == AVMEDIA_TYPE_AUDIO &&
                (st->codecpar->sample_rate <= 0 || st->codecpar->ch_layout.nb_channels <= 0 ||
                 !avcodec_find_decoder(st->codecpar->codec_id)))
                continue;
            AM_MEDIA_TYPE mt{};
            if (!MediaTypeFromParameters(st->codecpar, av_guess_frame_rate(format, st, nullptr), &mt))
                continue;
            // Counted after all the checks, so skipped streams leave no gaps in the names. The pin
            // also gets the index i within the file, by which ThreadProc matches packets to pins.
            std::u16string name = subpicture                   ? PinName(u"Subpicture", ++subpictures)
                                  : kind == AVMEDIA_TYPE_VIDEO ? PinName(u"Video", ++videos)
                                                               : PinName(u"Audio", ++audios);
            m_outputs.push_back(new CSplitterOutputPin(this, name, i, mt, ShapeOfStream(st)));
            FreeMediaType(mt);
        }
    // With nothing to deliver, the open fails and so does the connection or load that asked for
    // it.
    if (m_outputs.empty()) {
        CloseReader();
        return VFW_E_INVALID_FILE_FORMAT;
    }
    return S_OK;
}

// Withdraws the pins without deleting them: they wait in m_retired until the filter is destroyed,
// so a pointer to one stays valid as long as the filter lives. The worker must have ended before
// this is called.
void CSplitter::CloseReader() {
    for (CSplitterOutputPin* pin : m_outputs) {
        IPin* peer = pin->GetConnected();
        if (peer) {
            // Disconnect breaks one end only, so both pins need the call. The extra reference
            // keeps the peer alive until both are done.
            peer->AddRef();
            peer->Disconnect();
            pin->Disconnect();
            peer->Release();
        }
        m_retired.push_back(pin);
    }
    m_outputs.clear();
    m_file.Close();
}

// The master is the first connected pin in list order; with none connected, no pin is the master.
bool CSplitter::IsMasterPin(const CSplitterOutputPin* pin) {
    for (CSplitterOutputPin* p : m_outputs)
        if (p->IsConnected())
            return p == pin;
    return false;
}

// Ends the worker, changes the segment and starts a new worker if one was there. The join happens
// with m_lock held, so code that runs on the worker must not wait for that lock.
HRESULT CSplitter::Seek(REFERENCE_TIME start, REFERENCE_TIME stop) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    bool streaming = m_thread.joinable();
    if (streaming) {
        m_stopThread = true;
        // The flush has to come before the join: the worker may be waiting for a free sample or
        // for room in a queue, and the join would then never return.
        for (CSplitterOutputPin* p : m_outputs)
            if (p->IsConnected())
                p->BeginFlushQueue();
        m_thread.join();
    }
    m_seekStart = start;
    m_seekStop = stop;
    // DeliverPacket only ever raises m_position, so a backward seek has to lower it here.
    m_position = start;
    m_seekPending = true;
    // Without a running worker the seek stays pending until Pause starts one.
    if (streaming) {
        for (CSplitterOutputPin* p : m_outputs)
            if (p->IsConnected())
                p->EndFlushQueue();
        StartThread();
    }
    return S_OK;
}

HRESULT CSplitter::Pause() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Only the step out of the stopped state starts a worker. Going from running to paused keeps
    // the present one; assigning a new thread over one still joinable would terminate the process.
    bool wasStopped = m_state == State_Stopped;
    HRESULT hr = CBaseFilter::Pause();
    if (SUCCEEDED(hr) && wasStopped && m_file.IsOpen())
        StartThread();
    return hr;
}

HRESULT CSplitter::Stop() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Raised before the waits are broken, so that a worker woken by the base class leaves its loop
    // instead of reading on.
    m_stopThread = true;
    HRESULT hr = CBaseFilter::Stop(); // the queues refuse and the allocators fail their waits
    StopThread();
    m_seekPending = true; // the next run starts from the segment start again
    return hr;
}

void CSplitter::StartThread() {
    if (std::none_of(m_outputs.begin(), m_outputs.end(), [](auto* p) { return p->IsConnected(); }))
        return;
    // Cleared before the thread exists; otherwise the new worker could see the old request and
    // quit at once.
    m_stopThread = false;
    m_thread = std::thread(&CSplitter::ThreadProc, this);
}

void CSplitter::StopThread() {
    m_stopThread = true;
    if (m_thread.joinable())
        m_thread.join();
}

// Returns false when the worker should end. A failed GetDeliveryBuffer is silent because stopping
// and flushing break the wait that way; the failures after it are reported to the graph as
// EC_ERRORABORT.
bool CSplitter::DeliverPacket(CSplitterOutputPin* pin, const AVPacket* pkt) {
    AVStream* st = m_file.Stream(pkt->stream_index);
    IMediaSample* sample = nullptr;
    if (FAILED(pin->GetDeliveryBuffer(&sample)))
        return false;
    HRESULT failure = S_OK;
    BYTE* data = nullptr;
    // The size is checked before either route, for an attached packet as well as for copied bytes.
    if (pkt->size > sample->GetSize())
        failure = VFW_E_BUFFER_OVERFLOW;
    else if (DeliversToPacketTaker(*pin))
        failure = AttachPacket(sample, pkt) ? S_OK : E_OUTOFMEMORY;
    else if (SUCCEEDED(sample->GetPointer(&data)))
        std::memcpy(data, pkt->data, size_t(pkt->size));
    else
        failure = VFW_E_BUFFER_OVERFLOW;
    const bool ok = failure == S_OK;
    if (!ok) {
        NotifyEvent(EC_ERRORABORT, failure, 0);
    } else {
        sample->SetActualDataLength(pkt->size);
        // Decode order equals presentation order where the stream reorders nothing.
        int64_t ts = pkt->pts;
        if (ts == AV_NOPTS_VALUE && (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO || st->codecpar->video_delay == 0))
            ts = pkt->dts;
        if (ts != AV_NOPTS_VALUE) {
            REFERENCE_TIME start = m_file.TimeOf(ts, pkt->stream_index);
            // A packet of unknown duration still lasts one unit, so the end always lies after the
            // start.
            REFERENCE_TIME end = start + std::max<REFERENCE_TIME>(1, ToReferenceTime(pkt->duration, st->time_base));
            // Presentation times jump back where pictures are reordered, and packets read ahead of
            // a seek target lie before it. Taking the maximum keeps the reported position from
            // moving backwards.
            m_position = std::max<REFERENCE_TIME>(m_position, start);
            // Sample times count from the segment start. After a seek to 10 s, a packet at 9.96 s
            // lasting 40 ms gets -400000 to 0.
            start -= m_seekStart;
            end -= m_seekStart;
            sample->SetTime(&start, &end);
        }
        sample->SetSyncPoint((pkt->flags & AV_PKT_FLAG_KEY) != 0);
        // Only the first sample after a worker starts carries the mark.
        sample->SetDiscontinuity(pin->discontinuity);
        pin->discontinuity = false;
        pin->QueueSample(sample);
    }
    // Gives back the reference from GetDeliveryBuffer, whether the sample was queued or not.
    sample->Release();
    return ok;
}

// Some containers seek only roughly (program streams by their clock, ASF by its packets): start
// well before the position, and further back while the first key picture read starts after it,
// since a decoder can begin only at a key picture and would otherwise skip to the next one. The
// decoders drop what ends before the position.
void CSplitter::SeekBefore(REFERENCE_TIME position) {
    int master = -1; // the first connected video stream, else the first connected stream
    for (CSplitterOutputPin* p : m_outputs) {
        if (!p->IsConnected())
            continue;
        bool video = m_file.Stream(p->Stream())->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
        if (master < 0 || video)
            master = p->Stream();
        if (video)
            break;
    }
    REFERENCE_TIME margin = kSeekMargin;
    // The margin doubles on each round: for a position of 10 s the tries are 9.5, 9, 8, 6, 2 and
    // then 0. Reaching 0 always ends the loop.
    for (;;) {
        REFERENCE_TIME early = position > 0 ? std::max<REFERENCE_TIME>(0, position - margin) : 0;
        if (!m_file.SeekKeyFrame(early)) {
            if (early == 0)
                m_file.Rewind();
            return;
        }
        // From the very start there is nothing further back to try, so the peek is spared.
        if (early == 0 || master < 0)
            return;
        REFERENCE_TIME first = FirstKeyTimeOf(master);
        if (first <= position) {
            m_file.SeekKeyFrame(early); // back to where the peek began
            return;
        }
        margin *= 2;
    }
}

// The time of the first key packet of a stream (its presentation time, else its decoding time),
// read from where the file stands; the largest time when none comes soon (near the end of the
// file, the seek landed after the last key picture), so that the caller starts further back.
REFERENCE_TIME CSplitter::FirstKeyTimeOf(int stream) {
    PacketPtr pkt = NewPacket();
    REFERENCE_TIME found = std::numeric_limits<REFERENCE_TIME>::max();
    // The limit counts packets of all streams together. Reading moves the file on, so the caller
    // has to seek again before it delivers anything.
    for (int n = 0; pkt && n < 5000 && m_file.NextPacket(pkt.get()) >= 0; ++n) {
        int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
        bool hit = pkt->stream_index == stream && (pkt->flags & AV_PKT_FLAG_KEY) && ts != AV_NOPTS_VALUE;
        if (hit)
            found = m_file.TimeOf(ts, stream);
        // Unref resets the packet's fields, which is why the result is kept in hit and found
        // beforehand.
        av_packet_unref(pkt.get());
        if (hit)
            break;
    }
    return found;
}

void CSplitter::ThreadProc() {
    // The seek runs on the worker, so Seek itself returns without waiting for the file to be
    // searched.
    if (m_seekPending) {
        SeekBefore(m_seekStart);
        m_seekPending = false;
    }
    // Maps stream indexes to pins. Streams without a connected pin stay null and their packets are
    // read and dropped.
    std::vector<CSplitterOutputPin*> byStream(size_t(m_file.StreamCount()), nullptr);
    for (CSplitterOutputPin* p : m_outputs)
        if (p->IsConnected()) {
            byStream[size_t(p->Stream())] = p;
            p->discontinuity = true;
            // The segment goes into the queue ahead of any sample, because the sample times are
            // relative to its start.
            p->QueueNewSegment(m_seekStart, m_seekStop, 1.0);
        }
    PacketPtr pkt = NewPacket();
    int retries = 0;
    while (pkt && !m_stopThread) {
        int ret = m_file.NextPacket(pkt.get());
        // Up to 999 such answers in a row are retried, with the stop flag tested each time. The
        // thousandth falls through and is handled like any other read error.
        if (ret == AVERROR(EAGAIN) && ++retries < 1000)
            continue;
        retries = 0;
        // An error at the end of the file counts as a normal end, so a file cut short still
        // finishes. Each connected pin must be told, or its renderer would keep waiting for data.
        if (ret == AVERROR_EOF || (ret < 0 && m_file.AtEnd())) {
            for (CSplitterOutputPin* p : m_outputs)
                if (p->IsConnected())
                    p->QueueEndOfStream();
            break;
        }
        if (ret < 0) {
            NotifyEvent(EC_ERRORABORT, VFW_E_INVALID_FILE_FORMAT, 0);
            break;
        }
        // A demuxer may add streams while it reads, and their indexes can lie beyond the table
        // made at the start.
        CSplitterOutputPin* pin = pkt->stream_index >= 0 && size_t(pkt->stream_index) < byStream.size()
                                      ? byStream[size_t(pkt->stream_index)]
                                      : nullptr;
        bool ok = !pin || DeliverPacket(pin, pkt.get());
        // The packet is reused for the next read, so its data is let go on failure too.
        av_packet_unref(pkt.get());
        if (!ok)
            break;
    }
}

// ---- the Windows Media readers: a file source inside

namespace {

// A splitter without an input pin that takes a file name through IFileSourceFilter and makes a
// private file source for it.
class CFileSplitter final : public CSplitter, public IFileSourceFilter {
public:
    explicit CFileSplitter(const CLSID& clsid) : CSplitter(clsid, {}, false) {}
    // Both bases declare the IUnknown methods; forwarding all three to CSplitter gives the object
    // a single reference count.
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return CSplitter::QueryInterface(riid, ppv); }
    ULONG AddRef() override { return CSplitter::AddRef(); }
    ULONG Release() override { return CSplitter::Release(); }

    HRESULT Load(LPCOLESTR pszFileName, const AM_MEDIA_TYPE*) override {
        if (!pszFileName)
            return E_POINTER;
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // Only a stopped filter may load, because OpenReader replaces the file and pins that a
        // worker would be using.
        if (m_state != State_Stopped)
            return VFW_E_WRONG_STATE;
        auto source = ComPtr<IUnknown>::Adopt(CreateFileSource()).As<IFileSourceFilter>(IID_IFileSourceFilter);
        if (HRESULT hr = source->Load(pszFileName, nullptr); FAILED(hr))
            return hr;
        IPin* pin = PinOfSource(source.As<IBaseFilter>(IID_IBaseFilter).Get());
        // The source's pin is asked for its reader directly, with no pin connection made. A
        // missing pin or reader ends in E_UNEXPECTED below.
        auto reader = ComPtr<IPin>::Adopt(pin).As<IAsyncReader>(IID_IAsyncReader);
        HRESULT hr = reader ? OpenReader(reader.Get()) : E_UNEXPECTED;
        if (SUCCEEDED(hr))
            m_file = pszFileName;
        return hr;
    }
    // The outputs are cleared before anything can fail. The string is allocated with the COM task
    // allocator and belongs to the caller; before a successful load the answer is E_FAIL.
    HRESULT GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) override {
        if (!ppszFileName)
            return E_POINTER;
        *ppszFileName = nullptr;
        if (pmt)
            *pmt = AM_MEDIA_TYPE{};
        if (m_file.empty())
            return E_FAIL;
        *ppszFileName = tlx::com::TaskMemString(tlx::com::FromOle(m_file.c_str()));
        return *ppszFileName ? S_OK : E_OUTOFMEMORY;
    }

protected:
    HRESULT QueryExtraInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IFileSourceFilter)
            return GiveInterface(static_cast<IFileSourceFilter*>(this), ppv);
        return CSplitter::QueryExtraInterface(riid, ppv);
    }

private:
    // The returned pin carries the reference that Next added, which Load adopts. Null means that
    // the source is null or offers no pin.
    static IPin* PinOfSource(IBaseFilter* source) {
        IEnumPins* pins = nullptr;
        IPin* pin = nullptr;
        if (source && SUCCEEDED(source->EnumPins(&pins)) && pins) {
            pins->Next(1, &pin, nullptr);
            pins->Release();
        }
        return pin;
    }
    // The name given to Load. It hides the base class member of the same name, which is the opened
    // container and is reached through OpenReader.
    std::u16string m_file;
};

} // namespace

IUnknown* CreateAsfReader() {
    // The object has more than one IUnknown base, so the cast through IBaseFilter says which one
    // is meant.
    return static_cast<IBaseFilter*>(new CFileSplitter(CLSID_WMAsfReader));
}
IUnknown* CreateOldWindowsMediaSource() {
    return static_cast<IBaseFilter*>(new CFileSplitter(CLSID_WMSourceOld));
}

// ---- the registered classes

namespace {
IUnknown* NewSplitter(const CLSID& clsid, std::vector<GUID> accepted) {
    return static_cast<IBaseFilter*>(new CSplitter(clsid, std::move(accepted)));
}
} // namespace

// This class id also switches on the subpicture pins, in the CSplitter constructor; the other
// splitters leave DVD subtitles out.
IUnknown* CreateMpeg2Splitter() {
    return NewSplitter(CLSID_MPEG2Splitter, {MEDIASUBTYPE_MPEG2_PROGRAM, MEDIASUBTYPE_MPEG1System, GUID_NULL});
}
// The demultiplexer is the same reader under the class a graph asks for when the MPEG-2
// splitter finds nothing to deliver.
IUnknown* CreateMpeg2Demultiplexer() {
    return NewSplitter(CLSID_MPEG2Demultiplexer, {MEDIASUBTYPE_MPEG2_PROGRAM, MEDIASUBTYPE_MPEG2_TRANSPORT});
}
IUnknown* CreateMpeg1Splitter() {
    return NewSplitter(CLSID_MPEG1Splitter, {MEDIASUBTYPE_MPEG1System});
}
IUnknown* CreateAviSplitter() {
    return NewSplitter(CLSID_AviSplitter, {MEDIASUBTYPE_Avi});
}
IUnknown* CreateWaveParser() {
    return NewSplitter(CLSID_WAVEParser, {MEDIASUBTYPE_WAVE});
}
IUnknown* CreateAc3Splitter() {
    return NewSplitter(CLSID_AC3Splitter, {MEDIASUBTYPE_DOLBY_AC3, GUID_NULL});
}
IUnknown* CreateDvSplitter() {
    return NewSplitter(CLSID_DVSplitter, {MEDIASUBTYPE_dvsd});
}
IUnknown* CreateRealMediaSplitter() {
    // Takes only streams whose subtype is null.
    return NewSplitter(CLSID_RealMediaSplitter, {GUID_NULL});
}
IUnknown* CreateMediaSplitter() {
    // The empty list lets any stream subtype in, leaving it to the opened file to show whether
    // there is something to deliver.
    return NewSplitter(CLSID_MediaSplitter, {});
}

} // namespace tlx::dshow
