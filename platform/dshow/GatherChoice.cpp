#include "platform/dshow/GatherChoice.h"

#include "platform/dshow/AvTypes.h"

extern "C" {
#include <libavutil/cpu.h>
}

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <ctime>
#include <mutex>
#include <vector>

namespace tlx::dshow {

namespace {

// HD rows to disc widths, as conversions scale them (1080p to an SVCD's, 720p to a DVD's): the
// routine a scaler takes depends on its filter's length.
struct Shape {
    int fromWidth, toWidth;
};
constexpr Shape kShapes[] = {{1920, 480}, {1280, 720}};
constexpr int kRows = 32;
constexpr int kWidestFrom = std::ranges::max(kShapes, {}, &Shape::fromWidth).fromWidth;
constexpr int kWidestTo = std::ranges::max(kShapes, {}, &Shape::toWidth).toWidth;

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Takes the bytes out of the processor's caches. A decoded picture is scaled on another core than
// the one that decoded it, from memory: on rows the core held in its caches the gathering routine came
// out quicker, on a processor where it cost conversions 4 to 6 % more processor time.
void Uncache(const std::vector<uint8_t>& bytes) {
#if defined(__x86_64__) || defined(__i386__)
    for (size_t i = 0; i < bytes.size(); i += 64)
        _mm_clflush(bytes.data() + i);
    _mm_mfence();
#else
    (void)bytes;
#endif
}

// The processor time of scaling the shapes' rows with the flags in force, the shortest of a few
// rounds each (processor time and the shortest: a busy machine's preemptions count in neither);
// negative when no scaler can be made.
double ScalingTime() {
    std::vector<uint8_t> from(size_t(kWidestFrom) * kRows), to(size_t(kWidestTo) * kRows + 64);
    for (size_t i = 0; i < from.size(); ++i)
        from[i] = uint8_t(i * 7 + i / kWidestFrom * 13);
    double total = 0;
    for (const Shape& shape : kShapes) {
        ScalerPtr scaler(sws_getContext(shape.fromWidth, kRows, AV_PIX_FMT_GRAY8, shape.toWidth, kRows,
                                        AV_PIX_FMT_GRAY8, SWS_BICUBIC, nullptr, nullptr, nullptr));
        if (!scaler)
            return -1;
        const uint8_t* fromPlanes[4] = {from.data()};
        const int fromStrides[4] = {shape.fromWidth};
        uint8_t* toPlanes[4] = {to.data()};
        const int toStrides[4] = {shape.toWidth};
        double best = -1;
        for (int round = 0; round < 5; ++round) {
            Uncache(from);
            const double start = ThreadSeconds();
            sws_scale(scaler.get(), fromPlanes, fromStrides, 0, kRows, toPlanes, toStrides);
            const double spent = ThreadSeconds() - start;
            best = best < 0 ? spent : std::min(best, spent);
        }
        total += best;
    }
    return total;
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
