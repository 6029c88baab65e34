/*
 * Wraps one libswresample context that Prepare builds and Convert feeds. Prepare has to succeed
 * first: without a context, Convert answers AVERROR(EINVAL) and Room 0.
 */
#include "platform/dshow/SoundResampler.h"

namespace tlx::dshow {

bool SoundResampler::Prepare(const AVChannelLayout& in, int inFormat, int inRate, int outChannels, int outRate,
                             int outFormat) {
    const std::array<int, 6> key = {in.nb_channels, inFormat, inRate, outChannels, outRate, outFormat};
    if (m_swr && key == m_key)
        return true;
    // Samples the old context still holds are lost here, so a caller who wants them drains it with
    // a null input first.
    Reset();
    AVChannelLayout from{}, to{};
    if (in.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&from, in.nb_channels);
    else
        av_channel_layout_copy(&from, &in);
    av_channel_layout_default(&to, outChannels);
    SwrContext* swr = nullptr;
    const int made = swr_alloc_set_opts2(&swr, &to, AVSampleFormat(outFormat), outRate, &from, AVSampleFormat(inFormat),
                                         inRate, 0, nullptr);
    av_channel_layout_uninit(&from);
    av_channel_layout_uninit(&to);
    m_swr.reset(swr);
    // A failed allocation leaves no context, and the short circuit keeps swr_init away from it.
    if (made < 0 || swr_init(m_swr.get()) < 0) {
        Reset();
        return false;
    }
    // Stored only after success, so a failed setup is tried again on the next call.
    m_key = key;
    return true;
}

bool SoundResampler::Prepare(const AVFrame* frame, int outChannels, int outRate, int outFormat) {
    return Prepare(frame->ch_layout, frame->format, frame->sample_rate, outChannels, outRate, outFormat);
}

int SoundResampler::Convert(uint8_t* const* out, int capacity, const uint8_t* const* in, int count) {
    return m_swr ? swr_convert(m_swr.get(), const_cast<uint8_t**>(out), capacity, const_cast<const uint8_t**>(in),
                               in ? count : 0)
                 : AVERROR(EINVAL);
}

// An upper bound for sizing the output: 1024 samples from 48000 to 44100 Hz make about 941, plus
// what is held.
int SoundResampler::Room(int count) const {
    return m_swr ? swr_get_out_samples(m_swr.get(), count) : 0;
}

void SoundResampler::Reset() {
    m_swr.reset();
    m_key = {};
}

} // namespace tlx::dshow
