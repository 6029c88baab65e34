// One small disc of our authoring engine (a 2-second PAL 4:3 title with MPEG audio), made once for
// the test program.
#pragma once

#include "AuthoringFixture.h"

#include <gtest/gtest.h>

namespace dvdtest {

inline const fs::path& authoredVolume() {
    static ScratchFolder folder;
    static fs::path volume = [] {
        std::vector<LogLine> lines;
        JobPlan plan;
        plan.titles.push_back({"pal43", {"mp2"}, 2.0});
        mpdx::DvdAuthoringJob job = makeJob(plan, folder.path(), lines);
        EXPECT_EQ(runJob(job), 0) << errors(lines);
        return fs::path(job.volumeDir);
    }();
    return volume;
}

} // namespace dvdtest
