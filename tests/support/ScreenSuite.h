// A test suite that drives the program's real windows on one virtual X screen (1024x768) with the X
// tools: the screen is made once for the suite, and a test is skipped where no X server, xdotool or
// xwd is to be had. A derived SetUp calls this one first and returns when the test was skipped.
#pragma once

#include "tests/support/VirtualScreen.h"

#include <gtest/gtest.h>

namespace tlx::test {

class ScreenSuite : public ::testing::Test {
protected:
    // The windows carry the program's name on the desktop, as the program gives it.
    static void SetUpTestSuite() { screen_ = new VirtualScreen(1024, 768, "Talvix"); }
    static void TearDownTestSuite() {
        delete screen_;
        screen_ = nullptr;
    }
    void SetUp() override {
        if (!screen_->Up())
            GTEST_SKIP() << "no X server to show windows on";
        for (const char* tool : {"xdotool", "xwd"})
            if (!HaveProgram(tool))
                GTEST_SKIP() << tool << " is not installed";
    }
    static inline VirtualScreen* screen_ = nullptr;
};

} // namespace tlx::test
