#include "platform/dshow/GatherChoice.h"

#include "platform/dshow/AvTypes.h"

extern "C" {
#include <libavutil/cpu.h>
}

#include <algorithm>
#include <ctime>
#include <mutex>
#include <vector>

namespace tlx::dshow {

namespace {

// An HD row to an SD one, as a disc conversion scales; the routine a scaler takes depends on its
// filter's length, and this one's is that of every HD-to-disc scaling.
constexpr int kFromWidth = 1920, kToWidth = 704, kRows = 32;

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The shortest processor time of a few scalings of the rows with the flags in force (processor
// time and the shortest of several: a busy machine's preemptions count in neither); negative when
// no scaler can be made.
double ScalingTime() {
    ScalerPtr scaler(sws_getContext(kFromWidth, kRows, AV_PIX_FMT_GRAY8, kToWidth, kRows, AV_PIX_FMT_GRAY8, SWS_BICUBIC,
                                    nullptr, nullptr, nullptr));
    if (!scaler)
        return -1;
    std::vector<uint8_t> from(size_t(kFromWidth) * kRows), to(size_t(kToWidth) * kRows + 64);
    for (size_t i = 0; i < from.size(); ++i)
        from[i] = uint8_t(i * 7 + i / kFromWidth * 13);
    const uint8_t* fromPlanes[4] = {from.data()};
    const int fromStrides[4] = {kFromWidth};
    uint8_t* toPlanes[4] = {to.data()};
    const int toStrides[4] = {kToWidth};
    double best = -1;
    for (int round = 0; round < 5; ++round) {
        const double start = ThreadSeconds();
        for (int i = 0; i < 2; ++i)
            sws_scale(scaler.get(), fromPlanes, fromStrides, 0, kRows, toPlanes, toStrides);
        const double spent = ThreadSeconds() - start;
        best = best < 0 ? spent : std::min(best, spent);
    }
    return best;
}

} // namespace

bool GathersAreSlower() {
    const int flags = av_get_cpu_flags();
    if (!(flags & AV_CPU_FLAG_AVX2) || (flags & AV_CPU_FLAG_SLOW_GATHER))
        return false;
    const double gathering = ScalingTime();
    av_force_cpu_flags(flags | AV_CPU_FLAG_SLOW_GATHER);
    const double other = ScalingTime();
    av_force_cpu_flags(flags);
    // A clear loss only: where both are about as quick, FFmpeg's choice stays.
    return gathering > 0 && other > 0 && gathering > other * 1.15;
}

bool AvoidSlowGathers() {
    static std::once_flag once;
    static bool slow = false;
    std::call_once(once, [] {
        slow = GathersAreSlower();
        if (slow)
            av_force_cpu_flags(av_get_cpu_flags() | AV_CPU_FLAG_SLOW_GATHER);
    });
    return slow || (av_get_cpu_flags() & AV_CPU_FLAG_SLOW_GATHER);
}

} // namespace tlx::dshow
