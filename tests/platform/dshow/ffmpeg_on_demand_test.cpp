// FFmpeg's libraries are loaded by the first call of one of its functions: not before, and that
// first call (through its entry's resolver) reaches FFmpeg with every argument as the caller gave
// it: in registers, in vector registers and on the stack. The actions waiting for the load run
// once, before that call, and may call FFmpeg themselves.
#include "platform/dshow/FfmpegOnDemand.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/rational.h>
#include <libswresample/swresample.h>
}

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>

namespace {

int g_actions = 0;
int g_levelSeenByAction = 0;

void CountLoad() {
    ++g_actions;
    av_log_set_level(AV_LOG_ERROR); // FFmpeg called from the action itself
    g_levelSeenByAction = av_log_get_level();
}

// The checks run in a process of their own: in this one another test may have loaded FFmpeg.
[[noreturn]] void FirstCallsInAFreshProcess() {
    auto fail = [](const char* what) {
        std::fprintf(stderr, "failed: %s\n", what);
        std::exit(1);
    };
    if (tlx::dshow::FfmpegLoaded() ||
        dlopen("libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR), RTLD_LAZY | RTLD_NOLOAD))
        fail("FFmpeg was loaded before its first call");
    tlx::dshow::WhenFfmpegLoads(CountLoad);
    // A double in a vector register and an int: 0.75 within a denominator of 100 is 3/4.
    const AVRational q = av_d2q(0.75, 100);
    if (q.num != 3 || q.den != 4)
        fail("av_d2q's arguments");
    if (!tlx::dshow::FfmpegLoaded() || g_actions != 1 || g_levelSeenByAction != AV_LOG_ERROR)
        fail("the load's action");
    // Nine arguments, the last three on the stack: 48 kHz in, 24 kHz out.
    SwrContext* swr = nullptr;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, 24000, &stereo, AV_SAMPLE_FMT_FLT, 48000, 0, nullptr) !=
            0 ||
        swr_init(swr) < 0)
        fail("swr_alloc_set_opts2's arguments");
    const int out = swr_get_out_samples(swr, 4800);
    swr_free(&swr);
    if (out < 2400 || out > 2450)
        fail("the resampler's rates");
    tlx::dshow::WhenFfmpegLoads(CountLoad); // after the load: at once
    if (g_actions != 2)
        fail("an action given after the load");
    std::exit(0);
}

TEST(FfmpegOnDemand, TheFirstCallLoadsFfmpegWithItsArgumentsAndRunsTheWaitingActions) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FirstCallsInAFreshProcess(), ::testing::ExitedWithCode(0), "");
}

// A library missing from the installation is named in the words the program shows, and the ones before
// it are loaded.
TEST(FfmpegOnDemand, AMissingLibraryIsNamed) {
    const char* const names[] = {"libm.so.6", "libtalvix-missing-codec.so.61"};
    void* handles[2] = {};
    std::string error;
    EXPECT_FALSE(tlx::dshow::LoadLibraries(names, handles, &error));
    EXPECT_NE(handles[0], nullptr);
    EXPECT_NE(error.find("libtalvix-missing-codec.so.61"), std::string::npos) << error;
    const char* const present[] = {"libm.so.6"};
    EXPECT_TRUE(tlx::dshow::LoadLibraries(present, handles, &error));
}

} // namespace
