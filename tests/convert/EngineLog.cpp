/*
 * Keeps one log for the whole test run: a global gtest environment creates it with its receiver
 * before the first test and destroys both after the last.
 */
#include "tests/convert/EngineLog.h"

#include "foundation/LogReceiver.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<xLogger> g_log;

// Made before the first test, once the test program's registry can be read.
class EngineLogEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        g_log = std::make_unique<xLogger>();
        m_receiver = std::make_unique<ScopedLogReceiver>(*g_log);
    }
    void TearDown() override {
        // The receiver was built on the log, so it goes first.
        m_receiver.reset();
        g_log.reset();
    }

private:
    std::unique_ptr<ScopedLogReceiver> m_receiver;
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new EngineLogEnvironment);

} // namespace

// Call only between SetUp and TearDown; outside them g_log is null.
xLogger& EngineLog() {
    return *g_log;
}
