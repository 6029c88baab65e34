// A call handed to the side thread runs beside the caller; Wait returns only once it has returned,
// with what it wrote visible and what it threw thrown again.
#include "maker/filters/SideTask.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

using maker::filters::SideTask;

TEST(SideTask, RunsBesideTheCallerAndWaitWaitsForTheCall) {
    SideTask task;
    const std::thread::id caller = std::this_thread::get_id();
    for (int round = 0; round < 3; ++round) {
        int result = 0;
        std::thread::id ranOn;
        task.Start([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(5)); // a call that takes a while
            ranOn = std::this_thread::get_id();
            result = round + 1;
        });
        task.Wait();
        EXPECT_EQ(result, round + 1) << "round " << round;
        EXPECT_NE(ranOn, caller);
    }
    task.Wait(); // none under way: returns at once
}

TEST(SideTask, WhatTheCallThrowsReachesWaitOnceAndTheThreadGoesOn) {
    SideTask task;
    task.Start([] { throw std::runtime_error("measure failed"); });
    EXPECT_THROW(task.Wait(), std::runtime_error);
    EXPECT_NO_THROW(task.Wait());
    bool ran = false;
    task.Start([&] { ran = true; });
    task.Wait();
    EXPECT_TRUE(ran);
}

TEST(SideTask, EndingWaitsForTheCallUnderWay) {
    std::atomic<bool> finished{false};
    {
        SideTask task;
        task.Start([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20)); // a call that takes a while
            finished = true;
        });
    }
    EXPECT_TRUE(finished.load());
}

} // namespace
