/*
 * Finds which DVD sound kinds a file holds, and encodes a file's sound anew as MPEG audio or AC-3.
 * The conversion decodes a frame, resamples it into a queue and cuts the queue into frames of the
 * encoder's size, which decoded frames need not match. After the last frame the resampler, the
 * queue and the encoder are emptied in that order. Once the destination is open, a failure or a
 * stop in this work removes it again.
 */
#include "maker/filters/DvdSound.h"

#include "maker/filters/AvCoder.h"
#include "platform/dshow/MediaReader.h"
#include "platform/dshow/SoundResampler.h"

extern "C" {
#include <libavutil/audio_fifo.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace maker::filters {

const char kDvdSoundStopped[] = "stopped by the user";

namespace {
constexpr int kDvdRate = 48000;

bool IsMpegAudio(AVCodecID id) {
    return id == AV_CODEC_ID_MP1 || id == AV_CODEC_ID_MP2 || id == AV_CODEC_ID_MP3;
}

struct FifoFree {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};
struct FileClose {
    void operator()(FILE* file) const { std::fclose(file); }
};

// Sends one frame (null: the end) to the encoder and writes every packet it finishes.
bool Encode(AvCoder& coder, const AVFrame* frame, FILE* out) {
    // Each send is followed by a drain, so that the encoder has room for the next frame.
    if (avcodec_send_frame(coder.ctx, frame) < 0)
        return false;
    // An elementary stream is its frames one after another.
    return coder.DrainPackets([out](const uint8_t* data, size_t size) {
        return std::fwrite(data, 1, size, out) == size ? S_OK : E_FAIL;
    }) == S_OK;
}

// Encodes whole frames from the queue; at the end the rest too, padded with silence.
bool EncodeQueued(AvCoder& coder, AVAudioFifo* queue, bool end, FILE* out) {
    const int size = coder.ctx->frame_size;
    while (av_audio_fifo_size(queue) >= size || (end && av_audio_fifo_size(queue) > 0)) {
        AVFrame* frame = coder.frame;
        // Drops the reference to the last buffer, and a new one is taken below, because the
        // encoder may still hold the old samples.
        av_frame_unref(frame);
        frame->nb_samples = size;
        frame->format = coder.ctx->sample_fmt;
        frame->sample_rate = coder.ctx->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &coder.ctx->ch_layout);
        if (av_frame_get_buffer(frame, 0) < 0)
            return false;
        // Only the last frame can come up short: with 1152 samples a frame and 400 left in the
        // queue, 752 samples of silence fill it.
        const int got = av_audio_fifo_read(queue, reinterpret_cast<void**>(frame->data), size);
        if (got < size)
            av_samples_set_silence(frame->data, got, size - got, frame->ch_layout.nb_channels,
                                   AVSampleFormat(frame->format));
        if (!Encode(coder, frame, out))
            return false;
    }
    // The null frame makes the encoder give out the packets it still holds; it accepts no more
    // frames after that, so this happens only with `end` set.
    return !end || Encode(coder, nullptr, out);
}
} // namespace

DvdSounds DvdSoundsOf(const std::string& path) {
    DvdSounds sounds;
    tlx::dshow::MediaReader reader;
    if (FAILED(reader.Open(path)))
        return sounds;
    for (int i = 0; i < reader.StreamCount(); ++i) {
        const AVCodecID id = reader.Stream(i)->codecpar->codec_id;
        // The flags only ever turn true, so the order of the streams does not matter.
        sounds.mpegAudio = sounds.mpegAudio || IsMpegAudio(id);
        sounds.ac3 = sounds.ac3 || id == AV_CODEC_ID_AC3;
    }
    return sounds;
}

std::string ConvertDvdSound(const std::string& source, const std::string& destination, DvdSoundKind kind,
                            const std::function<bool()>& stopPressed) {
    tlx::dshow::MediaReader reader;
    if (FAILED(reader.Open(source)))
        return "its sound cannot be read";
    const int stream = reader.FindStream(AVMEDIA_TYPE_AUDIO);
    if (stream < 0 || !reader.OpenDecoder(stream))
        return "its sound cannot be decoded";
    const AVCodec* codec = avcodec_find_encoder(kind == kAc3Sound ? AV_CODEC_ID_AC3 : AV_CODEC_ID_MP2);
    AvCoder coder;
    if (!codec || FAILED(coder.Alloc(codec)))
        return kind == kAc3Sound ? "no AC-3 encoder is at hand" : "no MPEG audio encoder is at hand";
    std::unique_ptr<AVFrame, tlx::dshow::AvFree> decoded(av_frame_alloc());
    // The first frame is decoded before the encoder is set up, because its channel count decides
    // the layout and the AC-3 bit rate. The loop below then starts with this same frame.
    if (!decoded || !reader.NextFrame(decoded.get()))
        return "its sound holds no samples";
    const int inChannels = std::max(decoded->ch_layout.nb_channels, 1);
    // Channels are capped but never added: eight become 6 for AC-3 or 2 for MPEG audio, and mono
    // stays mono. A count of 0 was taken as 1 above.
    const int channels = std::min(inChannels, kind == kAc3Sound ? 6 : 2);
    coder.ctx->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    coder.ctx->sample_rate = kDvdRate;
    coder.ctx->bit_rate = kind == kAc3Sound ? (channels > 2 ? 448000 : 192000) : 224000;
    av_channel_layout_default(&coder.ctx->ch_layout, channels);
    if (avcodec_open2(coder.ctx, codec, nullptr) < 0)
        return "its sound cannot be encoded";
    // The queue can be made only now, as the encoder sets frame_size when it is opened.
    std::unique_ptr<AVAudioFifo, FifoFree> queue(
        av_audio_fifo_alloc(coder.ctx->sample_fmt, channels, coder.ctx->frame_size));
    // Opening empties the file, so it waits until the source and the encoder have passed their
    // checks; a failure before this line leaves an existing destination as it was.
    std::unique_ptr<FILE, FileClose> out(std::fopen(destination.c_str(), "wb"));
    if (!queue || !out)
        return "its converted sound cannot be written";
    tlx::dshow::SoundResampler resampler;
    std::unique_ptr<AVFrame, tlx::dshow::AvFree> converted(av_frame_alloc());
    // Converts the frame's samples (null: what the resampler still holds) into the queue.
    auto queueSamples = [&](const AVFrame* frame) {
        if (frame && !resampler.Prepare(frame, channels, kDvdRate, coder.ctx->sample_fmt))
            return false;
        const int room = resampler.Room(frame ? frame->nb_samples : 0) + 16;
        av_frame_unref(converted.get());
        converted->nb_samples = room;
        converted->format = coder.ctx->sample_fmt;
        av_channel_layout_default(&converted->ch_layout, channels);
        if (av_frame_get_buffer(converted.get(), 0) < 0)
            return false;
        const int made = resampler.Convert(converted->data, room, frame ? frame->extended_data : nullptr,
                                           frame ? frame->nb_samples : 0);
        // The queue grows by itself when full, so a short write means failure, as does a negative
        // count from the resampler.
        return made >= 0 && av_audio_fifo_write(queue.get(), reinterpret_cast<void**>(converted->data), made) >= made;
    };
    // Stop is asked about once every few frames' time: asking may let the window's messages through.
    using Clock = std::chrono::steady_clock;
    // Starts at the clock's zero so that the first call normally asks at once; later questions are
    // at least 50 ms apart.
    Clock::time_point asked{};
    auto stopped = [&] {
        if (!stopPressed || Clock::now() - asked < std::chrono::milliseconds(50))
            return false;
        asked = Clock::now();
        return stopPressed();
    };
    bool fine = true, halted = false;
    do {
        halted = stopped();
        fine = !halted && queueSamples(decoded.get()) && EncodeQueued(coder, queue.get(), false, out.get());
        av_frame_unref(decoded.get());
    } while (fine && reader.NextFrame(decoded.get()));
    // The resampler's rest must be queued first, since the call with `end` set pads the last frame
    // and ends the encoder's stream. After a failure or a stop neither step runs.
    fine = fine && queueSamples(nullptr) && EncodeQueued(coder, queue.get(), true, out.get());
    // release() keeps the pointer from closing the file a second time. fclose writes the buffered
    // tail, so its failure counts as a failed conversion.
    const bool closed = std::fclose(out.release()) == 0;
    if (!fine || !closed) {
        std::remove(destination.c_str());
        return halted ? kDvdSoundStopped : "its converted sound cannot be written";
    }
    return {};
}

} // namespace maker::filters
