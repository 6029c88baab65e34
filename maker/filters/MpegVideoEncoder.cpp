#include "maker/filters/MpegVideoEncoder.h"

#include "maker/filters/AvCoder.h"
#include "maker/filters/EncoderPictures.h"
#include "maker/filters/OutputBytes.h"
#include "maker/filters/PictureCost.h"
#include "maker/filters/RawVideoFormat.h"
#include "maker/filters/SampleWorker.h"
#include "maker/filters/SideTask.h"
#include "maker/filters/VideoEncoderSettings.h"
#include "platform/dshow/ColourMatrix.h"
#include "platform/dshow/PictureScaler.h"
#include "platform/dshow/PictureShape.h"
#include "platform/dshow/SampleFrame.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/cpu.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

namespace maker::filters {

namespace {
constexpr uint8_t kSequenceEnd[4] = {0x00, 0x00, 0x01, 0xB7};
// How far a picture's end may lie past the start of an output frame and still be the rounding of
// its times rather than a picture shown in that frame: a source's times are rounded to 100 ns, and
// many containers keep them in whole milliseconds (half of one either way). Without it a 29.97
// source whose pictures end a tick after the grid's frames start (333667 against 333666) shows each
// third picture twice and drops the one after it.
constexpr REFERENCE_TIME kTimeRounding = 10000;

// Slice threads: one for every two cores the process may run on (FFmpeg counts the CPUs its
// affinity allows, as under taskset or a container's cpuset, not the machine's), no more than the
// picture has macroblock rows. The decoder, and the taking and measuring of the next picture, run
// beside the encoder on threads of their own, so a slice for every core bought no time; it cost
// processor time (each thread woken for every picture) and quality (every slice starts its
// predictions anew: a tenth of a dB PSNR-Y at the SVCD rate). A VCD picture (352x288 and smaller)
// is coded on one thread: beside the decoder and the scaler it never held them up, and its slices
// cost up to 8 % of the processor time. Trellis quantisation (see OpenContext) costs half the
// coding time again and keeps its slices.
int EncoderThreads(int width, int height, bool trellis) {
    if (!trellis && width * height <= 352 * 288)
        return 1;
    return std::clamp((av_cpu_count() + 1) / 2, 1, std::clamp((height + 15) / 16, 1, 16));
}

// Discs code their pictures' colours as SD pictures do (BT.601); an HD source's BT.709 colours are
// moved to it as they are scaled.
constexpr int kDiscMatrix = AVCOL_SPC_BT470BG;

// Where the source's picture lies in the frame: its shape kept in the frame's, with bars where it
// is narrower or wider.
tlx::dshow::PictureFit PictureFitOf(const VideoEncoderSettings& s) {
    const double shape = s.sourceAspectX > 0 ? double(s.sourceAspectX) / s.sourceAspectY : 0;
    return tlx::dshow::FitPicture(shape, s.width, s.height, s.wide ? 16.0 / 9.0 : 4.0 / 3.0, 2);
}

} // namespace

// One run of the encoder, from the first frame to the end of the stream.
struct MpegVideoEncoder::Codec final : CoderRun, AvCoder {
    VideoEncoderSettings settings;
    RawVideoFormat input;
    // On this thread alone: the decoder's threads keep the other cores busy, and sharing a
    // picture's rows among threads cost up to 8 % of the processor time and bought no time.
    tlx::dshow::PictureScaler scaler{SWS_BICUBIC};
    static constexpr int kMaxQuantiser = 31;
    EncoderPictures pictures;    // the buffers `frame` is drawn into
    tlx::dshow::PictureFit fit;  // where the source's picture lies in the frame
    std::vector<uint8_t> turned; // a turned source: its picture scaled, before it is turned
    tlx::dshow::FramePtr passed; // a decoded picture the encoder takes as it is
    AVFrame* current = nullptr;  // the picture to encode: `frame` or `passed`
    // The picture before, ready to be encoded (a reference), until the next one is measured.
    tlx::dshow::FramePtr pending;
    bool hasPending = false;
    REFERENCE_TIME pendingEnd = 0; // where its sample ends
    int64_t nextSlot = 0;          // the next frame on the output grid
    bool trellis = false;          // the context quantises with trellis
    bool atCeiling = false;        // a picture took the coarsest quantiser and left the buffer low
    PictureCost cost;              // what the pictures would take at the coarsest quantiser
    double pictureBits = 0;        // what `cost` found the picture in `current` to take
    double ceilingExcess = 0;      // bits that, at the coarsest quantiser, the pictures took beyond the rate
    double bufferFullness = 0;     // bits in the player's buffer after the last picture delivered
    uint8_t lastBytes[4] = {};     // the end of what was delivered, to find a closing end code
    bool wroteAny = false;
    // Takes and measures a picture while the one before is encoded.
    SideTask preparing;
    // Scales and encodes on a thread of its own while the streaming thread decodes the next
    // picture; last, so it stops before the rest of the run goes.
    std::unique_ptr<SampleWorker> worker;

    // 100-ns time of a slot of the output grid.
    REFERENCE_TIME SlotTime(int64_t slot) const {
        return REFERENCE_TIME(slot * 10000000LL * settings.fpsDen / settings.fpsNum);
    }

    HRESULT Open() {
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        passed = tlx::dshow::NewFrame();
        pending = tlx::dshow::NewFrame();
        if (!frame || !packet || !passed || !pending)
            return E_OUTOFMEMORY;
        current = frame;
        if (!pictures.Open(settings.width, settings.height) || !pictures.Attach(frame))
            return E_OUTOFMEMORY;
        frame->colorspace = AVColorSpace(kDiscMatrix);
        const VideoEncoderSettings& s = settings;
        fit = PictureFitOf(s);
        if (s.rotation != 0)
            turned.resize(size_t(fit.width) * size_t(fit.height) * 3 / 2);
        bufferFullness = double(InitialOccupancy());
        cost.MeasureGrain(s.predictGrain); // only the grain prediction reads it
        return OpenContext(false, InitialOccupancy());
    }

    int64_t InitialOccupancy() const {
        // The multiplexer decodes a variable-rate stream's first picture after a run-in of about
        // 80 ms (some 100 KB of a DVD): a first picture larger than the 3/8 of the buffer that
        // arrives by then would be late. A constant-rate stream's run-in is longer.
        const int64_t occupancy = settings.vbr ? settings.bufferBits * 3 / 8 : settings.bufferBits * 3 / 4;
        return settings.firstPictureBits > 0 ? std::min(occupancy, settings.firstPictureBits) : occupancy;
    }

    // Opens the codec context; with trellis quantisation or without, its buffer model starting at
    // `occupancy` bits.
    HRESULT OpenContext(bool withTrellis, int64_t occupancy) {
        const bool mpeg1 = settings.mpegVersion == 1;
        const AVCodec* codec = avcodec_find_encoder(mpeg1 ? AV_CODEC_ID_MPEG1VIDEO : AV_CODEC_ID_MPEG2VIDEO);
        if (!codec)
            return E_FAIL;
        tlx::dshow::AvFree()(ctx);
        ctx = avcodec_alloc_context3(codec);
        if (!ctx)
            return E_OUTOFMEMORY;
        trellis = withTrellis;
        const VideoEncoderSettings& s = settings;
        ctx->width = s.width;
        ctx->height = s.height;
        ctx->pix_fmt = AV_PIX_FMT_YUV420P;
        av_reduce(&ctx->framerate.num, &ctx->framerate.den, s.fpsNum, s.fpsDen, 1 << 30);
        ctx->time_base = av_inv_q(ctx->framerate);
        ctx->bit_rate = s.bitrate;
        ctx->rc_max_rate = s.maxrate;
        ctx->rc_min_rate = s.minrate;
        ctx->rc_buffer_size = int(s.bufferBits);
        ctx->rc_initial_buffer_occupancy = int(occupancy);
        if (s.pictureShare > 0)
            ctx->rc_max_available_vbv_use = s.pictureShare;
        // The one-pass rate control guesses the first frames' sizes blind (the first P-frame of a
        // detailed picture comes out at several times its share) and pulls the running total back
        // to the average only as hard as the bit-rate tolerance says. FFmpeg's default tolerance is
        // a fixed 4 Mbit, seconds of video at these rates, so a short or detailed piece ended up
        // 10 % over its size; a quarter second of the rate keeps the total within a few percent
        // while leaving single frames free. The short-term quantiser blur is off for the same
        // reason: it made P-frames follow the correction several frames late.
        ctx->bit_rate_tolerance = int(std::max<int64_t>(s.bitrate / 4, 16000));
        ctx->qblur = 0.0f;
        ctx->gop_size = s.gop;
        ctx->max_b_frames = s.bFrames;
        if (s.adaptiveBFrames) {
            // The rate control starts from a history of pictures of middling detail instead of
            // none: else a stream of P-frames of an easy picture sits at the quantiser floor through
            // its first GOP, and a piece of seconds comes out 5 % over its rate.
            av_opt_set_double(ctx, "rc_init_cplx", 200.0, AV_OPT_SEARCH_CHILDREN);
        }
        ctx->qmin = s.quality ? 1 : 2;
        // The rate control's floor is a lambda; it follows the quantiser floor.
        av_opt_set_int(ctx->priv_data, "lmin", int64_t(ctx->qmin) * FF_QP2LAMBDA, 0);
        ctx->qmax = kMaxQuantiser;
        // A picture of dense fine detail (grain, noise) can be larger than the video buffer even at
        // the coarsest quantiser; it would overrun the players' buffer and the multiplexer would
        // drop it. Trellis quantisation with a lambda allowed far beyond that quantiser lets the
        // rate control, and its re-encoding of a picture that does not fit, drop coefficients
        // until the picture fits the buffer at the format's peak rate. It costs half the encoding
        // time again, so it is used from the first such picture on (see Prepare).
        ctx->trellis = withTrellis ? 1 : 0;
        av_opt_set_int(ctx->priv_data, "lmax", FF_LAMBDA_MAX, 0);
        av_opt_set_int(ctx->priv_data, "noise_reduction", s.noiseReduction, 0);
        // Refining both vectors of a bidirectional block costs a sixth of the encoding time and
        // gains nothing measurable at the discs' rates.
        av_opt_set_int(ctx, "bidir_refine", 0, 0);
        ctx->thread_type = FF_THREAD_SLICE;
        ctx->thread_count = EncoderThreads(s.width, s.height, withTrellis);
        // Display aspect 4:3 or 16:9 whatever the coded size.
        const int darW = s.wide ? 16 : 4, darH = s.wide ? 9 : 3;
        av_reduce(&ctx->sample_aspect_ratio.num, &ctx->sample_aspect_ratio.den, int64_t(darW) * s.height,
                  int64_t(darH) * s.width, 255);
        if (s.interlaced)
            ctx->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
        if (s.quality) {
            av_opt_set(ctx->priv_data, "mbd", "rd", 0);
        }
        if (s.svcdScanOffset)
            av_opt_set_int(ctx->priv_data, "scan_offset", 1, 0);
        if (!mpeg1 && s.interlaced)
            ctx->field_order = s.topFieldFirst ? AV_FIELD_TT : AV_FIELD_BB;
        if (avcodec_open2(ctx, codec, nullptr) < 0)
            return E_FAIL;
        return S_OK;
    }

    // Busy pictures: ones that, even at the coarsest quantiser, would take more than the rate
    // brings in their time (dense grain, noise), for long enough to empty an eighth of the buffer.
    // Pictures of fine but steady detail stay under it: their predicted pictures cost little.
    bool Busy() {
        const double rate = double(settings.maxrate > 0 ? settings.maxrate : settings.bitrate);
        const double share = rate * settings.fpsDen / settings.fpsNum;
        ceilingExcess = std::max(0.0, ceilingExcess + pictureBits - share);
        return ceilingExcess > double(settings.bufferBits) / 8;
    }

    // Before the picture in `current` is encoded: from a busy picture on, or once the rate control
    // has had to use its coarsest quantiser with the buffer running low, the stream goes on with
    // trellis quantisation. What the encoder holds is finished first; the new run starts a
    // sequence of its own with the buffer as the pictures so far left it.
    HRESULT Prepare(tlx::dshow::CBaseOutputPin& out) {
        if (trellis || (!atCeiling && !Busy()))
            return S_OK;
        if (avcodec_send_frame(ctx, nullptr) < 0)
            return E_FAIL;
        if (HRESULT hr = Drain(out); hr != S_OK)
            return hr;
        const int64_t occupancy =
            std::clamp<int64_t>(int64_t(bufferFullness), settings.bufferBits / 8, settings.bufferBits);
        return OpenContext(true, occupancy);
    }

    // B-frames only between pictures of little change: a picture that changed from the one before
    // in more than a 64th of its sampled blocks becomes a reference picture (the encoder puts up
    // to `max_b_frames` B-frames before it, none across it). The pictures are measured for the
    // busy-picture estimate already; the encoder's own measure (`b_strategy`) compared every
    // macroblock of every picture on this thread, about half a millisecond a DVD picture.
    void PlaceBFrames() {
        current->pict_type = cost.ChangedShare() > 1.0 / 64 ? AV_PICTURE_TYPE_P : AV_PICTURE_TYPE_NONE;
    }

    // Grain (noise new in every picture) is no cheaper to code from two pictures than from one, so
    // a B-frame of it gets only the coarser quantiser: a grainy picture becomes a predicted one (no
    // B-frames before it). Clean pictures measure a grain below 0.3, grainy ones from 1 up.
    void PredictGrain() { current->pict_type = cost.Grain() > 0.6 ? AV_PICTURE_TYPE_P : AV_PICTURE_TYPE_NONE; }

    bool FillsFrame() const { return fit.width == settings.width && fit.height == settings.height; }

    // A decoded picture of the frame's size, format, range and colours, shown upright and whole, is encoded
    // as it is: `passed` references its planes, with none of its other properties (a picture type
    // or captions the decoder read would steer the encoder).
    bool Pass(const AVFrame* decoded) {
        av_frame_unref(passed.get());
        if (!decoded || decoded->format != AV_PIX_FMT_YUV420P || tlx::dshow::IsFullRange(decoded) ||
            tlx::dshow::TakesBt709ToBt601(decoded->colorspace, kDiscMatrix) || decoded->width != settings.width ||
            decoded->height != settings.height || !FillsFrame() || settings.rotation != 0 || !decoded->buf[0])
            return false;
        for (int i = 0; i < AV_NUM_DATA_POINTERS; ++i) {
            if (decoded->buf[i] && !(passed->buf[i] = av_buffer_ref(decoded->buf[i]))) {
                av_frame_unref(passed.get());
                return false;
            }
            passed->data[i] = decoded->data[i];
            passed->linesize[i] = decoded->linesize[i];
        }
        passed->format = decoded->format;
        passed->width = decoded->width;
        passed->height = decoded->height;
        return true;
    }

    // Makes the sample's picture the one to encode: the decoded frame itself where it can be, else
    // placed into `frame`.
    bool Take(const tlx::dshow::PictureScaler::Picture& picture, const AVFrame* decoded) {
        if (Pass(decoded)) {
            current = passed.get();
            return true;
        }
        current = frame;
        return Renew() && Place(picture);
    }

    // The encoder (B-frame delay) or `pending` may still hold the frame's buffer: the frame gets
    // another of the pool then, not a copy, as the picture is drawn into it whole.
    bool Renew() {
        if (av_frame_is_writable(frame))
            return true;
        if (!pictures.Attach(frame))
            return false;
        frame->colorspace = AVColorSpace(kDiscMatrix);
        return true;
    }

    // The picture's planes scaled into the frame, black around it and turned upright.
    bool Place(tlx::dshow::PictureScaler::Picture picture) {
        // A picture that fills the frame upright is scaled straight into it.
        if (FillsFrame() && settings.rotation == 0)
            return scaler.Scale(picture, frame);
        if (!FillsFrame()) {
            for (int plane = 0; plane < 3; ++plane) {
                const int rows = plane == 0 ? settings.height : settings.height / 2;
                std::memset(frame->data[plane], plane == 0 ? 16 : 128, size_t(frame->linesize[plane]) * size_t(rows));
            }
        }
        uint8_t* planes[4] = {};
        int strides[4] = {};
        for (int plane = 0; plane < 3; ++plane) {
            const int shift = plane == 0 ? 0 : 1;
            planes[plane] = frame->data[plane] + ptrdiff_t(fit.y >> shift) * frame->linesize[plane] + (fit.x >> shift);
            strides[plane] = frame->linesize[plane];
        }
        if (settings.rotation == 0)
            return scaler.Scale(picture,
                                {planes, strides, AV_PIX_FMT_YUV420P, fit.width, fit.height, false, kDiscMatrix});
        // Scaled to the turned size first, then each plane turned into its place.
        const bool across = settings.rotation == 90 || settings.rotation == 270;
        const int w = across ? fit.height : fit.width, h = across ? fit.width : fit.height;
        uint8_t* scratch[4] = {turned.data(), turned.data() + size_t(w) * h, turned.data() + size_t(w) * h * 5 / 4};
        int scratchStrides[4] = {w, w / 2, w / 2};
        if (!scaler.Scale(picture, {scratch, scratchStrides, AV_PIX_FMT_YUV420P, w, h, false, kDiscMatrix}))
            return false;
        for (int plane = 0; plane < 3; ++plane) {
            const int shift = plane == 0 ? 0 : 1;
            tlx::dshow::RotatePlane(scratch[plane], scratchStrides[plane], w >> shift, h >> shift, 1, settings.rotation,
                                    planes[plane], strides[plane]);
        }
        return true;
    }

    HRESULT Drain(tlx::dshow::CBaseOutputPin& out) {
        return DrainPackets(out, [this](const uint8_t* data, size_t size) {
            Remember(data, size);
            Account(size);
        });
    }

    // Follows the player's buffer through the picture in `packet`, and whether the rate control
    // had to code it at its coarsest quantiser.
    void Account(size_t size) {
        const double rate = double(settings.maxrate > 0 ? settings.maxrate : settings.bitrate);
        bufferFullness = std::min(double(settings.bufferBits),
                                  bufferFullness - 8.0 * double(size) + rate * settings.fpsDen / settings.fpsNum);
        size_t statsSize = 0;
        const uint8_t* stats = av_packet_get_side_data(packet, AV_PKT_DATA_QUALITY_STATS, &statsSize);
        if (stats && statsSize >= 4) {
            const uint32_t quality =
                uint32_t(stats[0]) | uint32_t(stats[1]) << 8 | uint32_t(stats[2]) << 16 | uint32_t(stats[3]) << 24;
            // At the coarsest quantiser with the buffer running low: the next such picture would
            // be late.
            if (quality >= uint32_t(kMaxQuantiser * FF_QP2LAMBDA) && bufferFullness < settings.bufferBits / 4.0)
                atCeiling = true;
        }
    }

    void Remember(const uint8_t* data, size_t size) {
        if (size == 0)
            return;
        wroteAny = true;
        if (size >= 4) {
            std::memcpy(lastBytes, data + size - 4, 4);
        } else {
            std::memmove(lastBytes, lastBytes + size, 4 - size);
            std::memcpy(lastBytes + 4 - size, data, size);
        }
    }

    // Encodes the pending picture into every slot of the output grid that starts before its
    // sample ends, its times' rounding aside.
    HRESULT EncodePending(tlx::dshow::CBaseOutputPin& out) {
        if (!hasPending)
            return S_OK;
        hasPending = false;
        AVFrame* f = pending.get();
        while (SlotTime(nextSlot) + kTimeRounding < pendingEnd) {
            f->pts = nextSlot++;
            if (settings.interlaced) {
                f->interlaced_frame = 1;
                f->top_field_first = settings.topFieldFirst ? 1 : 0;
            }
            if (avcodec_send_frame(ctx, f) < 0)
                return E_FAIL;
            if (HRESULT hr = Drain(out); hr != S_OK)
                return hr;
        }
        av_frame_unref(f);
        return S_OK;
    }

    // Takes and measures the sample's picture while the picture before is encoded, and keeps it
    // as the pending one (on the worker's thread).
    HRESULT Work(IMediaSample* sample, tlx::dshow::CBaseOutputPin& out) {
        // The decoder's own frame when it is attached, else the sample's buffer.
        const AVFrame* decoded = tlx::dshow::AttachedFrame(sample);
        tlx::dshow::PictureScaler::Picture picture{};
        uint8_t* planes[4];
        int strides[4];
        if (decoded) {
            picture = {decoded->data,      decoded->linesize, decoded->format,
                       decoded->width,     decoded->height,   tlx::dshow::IsFullRange(decoded),
                       decoded->colorspace};
        } else {
            BYTE* data = nullptr;
            sample->GetPointer(&data);
            if (sample->GetActualDataLength() < FrameBytes(input))
                return S_OK; // a short sample holds no whole frame: skipped
            FramePlanes(input, data, planes, strides);
            picture = {planes, strides, input.pixfmt, input.width, input.height};
        }
        // The picture is taken (scaled) and measured (busy-picture estimate, change for the
        // B-frames) while the one before is encoded: the same picture and measure, but the
        // encoder's thread no longer waits for them.
        const bool measure = settings.adaptiveBFrames || settings.predictGrain || !trellis;
        bool taken = false;
        preparing.Start([this, &picture, decoded, measure, &taken] {
            taken = Take(picture, decoded);
            if (taken && measure)
                pictureBits = cost.BitsAtQuantiser(current, kMaxQuantiser);
        });
        const HRESULT sent = EncodePending(out);
        preparing.Wait();
        if (sent != S_OK)
            return sent;
        if (!taken)
            return E_FAIL;

        REFERENCE_TIME start = 0, end = 0;
        const HRESULT timed = sample->GetTime(&start, &end);
        if (FAILED(timed)) {
            end = SlotTime(nextSlot) + 1;
        } else if (timed == VFW_S_NO_STOP_TIME || end <= start) {
            end = start + (input.frameTime > 0 ? input.frameTime : SlotTime(1));
        }
        if (HRESULT hr = Prepare(out); hr != S_OK)
            return hr;
        if (settings.adaptiveBFrames)
            PlaceBFrames();
        else if (settings.predictGrain)
            PredictGrain();
        av_frame_unref(pending.get());
        if (av_frame_ref(pending.get(), current) < 0)
            return E_OUTOFMEMORY;
        hasPending = true;
        pendingEnd = end;
        return S_OK;
    }

    HRESULT Finish(tlx::dshow::CBaseOutputPin& out) override {
        if (HRESULT hr = worker->Wait(); hr != S_OK)
            return hr;
        if (HRESULT hr = EncodePending(out); hr != S_OK)
            return hr;
        if (avcodec_send_frame(ctx, nullptr) < 0)
            return E_FAIL;
        HRESULT hr = Drain(out);
        if (hr != S_OK)
            return hr;
        if (wroteAny && std::memcmp(lastBytes, kSequenceEnd, 4) != 0)
            return DeliverBytes(out, kSequenceEnd, 4);
        return S_OK;
    }
};

IUnknown* CreateMpegVideoEncoder() {
    return static_cast<IBaseFilter*>(new MpegVideoEncoder());
}

MpegVideoEncoder::MpegVideoEncoder() : CoderFilter(CLSID_MakerMpegVideoEncoder) {
    m_vendor = u"Quorvane MPEG Video Encoder 3.0";
    DefaultVideoRecord(m_record);
}

MpegVideoEncoder::~MpegVideoEncoder() = default;

HRESULT MpegVideoEncoder::QueryExtraInterface(REFIID riid, void** ppv) {
    if (riid == IID_IMpegVideoEncoderConfig)
        return tlx::com::GiveInterface(static_cast<IMpegVideoEncoderConfig*>(this), ppv);
    if (riid == IID_IMpegVideoEncoderVersion)
        return tlx::com::GiveInterface(static_cast<IMpegVideoEncoderVersion*>(this), ppv);
    return CoderFilter::QueryExtraInterface(riid, ppv);
}

HRESULT MpegVideoEncoder::SetParameters(const BYTE* record) {
    if (!record)
        return E_POINTER;
    // A record no stream can be made from is refused and the one in force stays.
    using R = VideoEncoderRecord;
    const R r = R::Read(record);
    const int32_t version = r.Get(R::MpegVersion), bitrate = r.Get(R::Bitrate), rate = r.Get(R::FrameRate),
                  width = r.Get(R::Width), height = r.Get(R::Height);
    if ((version != 1 && version != 2) || bitrate <= 0 || rate < 0 || width < 0 || height < 0 || width > 4096 ||
        height > 4096)
        return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    std::memcpy(m_record, record, kVideoRecordSize);
    return S_OK;
}

HRESULT MpegVideoEncoder::GetParameters(BYTE* record) {
    if (!record)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    std::memcpy(record, m_record, kVideoRecordSize);
    return S_OK;
}

HRESULT MpegVideoEncoder::GetVersion(int* version) {
    if (!version)
        return E_POINTER;
    *version = kVideoEncoderVersion;
    return S_OK;
}

SIZE MpegVideoEncoder::ScaledPictureSize() {
    VideoEncoderSettings s;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        s = SettingsFromRecord(m_record);
    }
    // A turned picture is scaled before it is turned, across where it turns a quarter.
    const tlx::dshow::PictureFit fit = PictureFitOf(s);
    const bool across = s.rotation == 90 || s.rotation == 270;
    return across ? SIZE{fit.height, fit.width} : SIZE{fit.width, fit.height};
}

HRESULT MpegVideoEncoder::CheckInputType(const AM_MEDIA_TYPE* mt) {
    RawVideoFormat f;
    return ParseRawVideo(*mt, &f) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT MpegVideoEncoder::CheckTransform(const AM_MEDIA_TYPE*, const AM_MEDIA_TYPE* mt) {
    if (mt->majortype != MEDIATYPE_Video)
        return VFW_E_TYPE_NOT_ACCEPTED;
    const bool mpeg1 = SettingsFromRecord(m_record).mpegVersion == 1;
    return mt->subtype == (mpeg1 ? MEDIASUBTYPE_MPEG1Payload : MEDIASUBTYPE_MPEG2_VIDEO) ? S_OK
                                                                                         : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT MpegVideoEncoder::GetMediaType(int position, AM_MEDIA_TYPE* pmt) {
    if (position != 0)
        return S_FALSE;
    *pmt = AM_MEDIA_TYPE{};
    pmt->majortype = MEDIATYPE_Video;
    pmt->subtype = SettingsFromRecord(m_record).mpegVersion == 1 ? MEDIASUBTYPE_MPEG1Payload : MEDIASUBTYPE_MPEG2_VIDEO;
    pmt->formattype = FORMAT_None;
    pmt->bFixedSizeSamples = FALSE;
    pmt->bTemporalCompression = TRUE;
    pmt->lSampleSize = 0;
    return S_OK;
}

HRESULT MpegVideoEncoder::DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES*) {
    ALLOCATOR_PROPERTIES want{4, 512 * 1024, 1, 0}, actual{};
    return alloc->SetProperties(&want, &actual);
}

HRESULT MpegVideoEncoder::Receive(IMediaSample* sample) {
    std::lock_guard<std::mutex> lock(m_coderLock);
    if (!m_run) {
        auto codec = std::make_unique<Codec>();
        {
            std::lock_guard<std::recursive_mutex> filterLock(m_lock);
            codec->settings = SettingsFromRecord(m_record);
        }
        if (!ParseRawVideo(m_input.CurrentMediaType(), &codec->input))
            return VFW_E_TYPE_NOT_ACCEPTED;
        HRESULT hr = codec->Open();
        if (FAILED(hr))
            return hr;
        codec->worker = std::make_unique<SampleWorker>(
            [c = codec.get(), this](IMediaSample* picture) { return c->Work(picture, m_output); });
        m_run = std::move(codec);
    }
    return static_cast<Codec&>(*m_run).worker->Queue(sample);
}

} // namespace maker::filters
