// The program's log as the sink's receiver: each component's lines become the entries (level,
// source, error dialog) its callers expect, lines of worker threads wait for the user-interface
// thread, and the receiver before is back once the scope ends.
#include "foundation/LogReceiver.h"
#include "foundation/xLogger.h"

#include "DiagSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using tlx::LogLevel;

namespace {

// The running test's name goes to the scratch registry, which exists before the test body builds
// its first xLogger, so the switches a logger takes from the registry come from there.
struct LogReceiverTest : testing::Test {
    LogReceiverTest() : registry(testing::UnitTest::GetInstance()->current_test_info()->name()) {}
    ScratchRegistry registry;
};

} // namespace

TEST_F(LogReceiverTest, EachComponentsLinesBecomeItsEntries) {
    struct Case {
        const char* component;
        LogLevel level;
        std::string text;
        int entryLevel; // -1: no entry
        const char* source;
        bool dialog;
        std::string entryText;
    };
    // The 600-character burn lines show a separate limit for each level: 511 characters for info,
    // 499 for a warning, 299 for an error. Each still makes exactly one entry, with no extra entry
    // about the cut.
    const Case cases[] = {
        {"media", LogLevel::Info, "Connecting: A/Out -> B/In", xLogger::LevelInfo, "", false,
         "Connecting: A/Out -> B/In"},
        {"media", LogLevel::Warning, "Could not find any video or audio data.", xLogger::LevelWarning, "", false,
         "Could not find any video or audio data."},
        {"media", LogLevel::Error, "Connect failed.", xLogger::LevelError, "", false, "Connect failed."},
        {"media", LogLevel::Debug, "pin types", -1, "", false, ""},
        {"mux", LogLevel::Debug, "sector 4", -1, "", false, ""},
        {"mux", LogLevel::Info, "mplexFilesEx", -1, "", false, ""},
        {"mux", LogLevel::Warning, "data will arrive too late", xLogger::LevelWarning, "Mux", false,
         "data will arrive too late"},
        {"mux", LogLevel::Error, "Too many frame drops", xLogger::LevelError, "Mux Error", false,
         "Too many frame drops"},
        {"burn", LogLevel::Info, "BurnDLL-Log: Burn mode 0", xLogger::LevelInfo, "", false, "BurnDLL-Log: Burn mode 0"},
        {"burn", LogLevel::Info, std::string(600, 'i'), xLogger::LevelInfo, "", false, std::string(511, 'i')},
        {"burn", LogLevel::Warning, std::string(600, 'w'), xLogger::LevelWarning, "", false, std::string(499, 'w')},
        {"burn", LogLevel::Error, std::string(600, 'e'), xLogger::LevelError, "", true, std::string(299, 'e')},
        {"dvd", LogLevel::Error, "DVDCreate: disk full", xLogger::LevelError, "", true, "DVDCreate: disk full"},
        {"dvd", LogLevel::Info, "DVDCreate: VTS_01_1.VOB written", xLogger::LevelInfo, "", false,
         "DVDCreate: VTS_01_1.VOB written"},
        // FFmpeg's own messages stay in the trace.
        {"ffmpeg", LogLevel::Error, "[mpeg2video] Invalid frame dimensions 0x0", -1, "", false, ""},
        {"ffmpeg", LogLevel::Warning, "[mp3float] Header missing", -1, "", false, ""},
    };
    // Each case gets its own log, dialog counter and receiver, so neither entries nor dialogs
    // carry over from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.component) + " " + c.text.substr(0, 30));
        xLogger log;
        int dialogs = 0;
        log.SetErrorHook([&](xLogger&, const CString&) { ++dialogs; });
        ScopedLogReceiver receiver(log);
        // A new log can already hold its start line, so the count taken here, not 0, is the index
        // the next entry will have.
        const int before = log.GetCount();
        // The result is true for dropped lines as well: it does not tell whether an entry was
        // made.
        EXPECT_TRUE(tlx::WriteLog(c.component, c.level, c.text.c_str()));
        if (c.entryLevel < 0) {
            EXPECT_EQ(log.GetCount(), before);
            continue;
        }
        // An assertion rather than an expectation, because GetAt below needs the entry to exist.
        ASSERT_EQ(log.GetCount(), before + 1);
        const tlxLogEntry& entry = log.GetAt(before);
        EXPECT_EQ(entry.level, c.entryLevel);
        EXPECT_EQ(std::string(entry.text), c.entryText);
        EXPECT_STREQ(entry.source, c.source);
        // The level alone does not decide this: errors of media and mux are listed silently, those
        // of burn and dvd open one dialog.
        EXPECT_EQ(dialogs, c.dialog ? 1 : 0);
    }
}

TEST_F(LogReceiverTest, WorkerLinesWaitForTheUserInterfaceThreadAndTheScopeRestoresTheReceiverBefore) {
    xLogger outer, inner;
    outer.SetErrorHook([](xLogger&, const CString&) {});
    inner.SetErrorHook([](xLogger&, const CString&) {});
    ScopedLogReceiver outerReceiver(outer);
    const int outerBefore = outer.GetCount();
    {
        // The newest receiver takes the lines. Its end must put outer back, not leave the log
        // without a receiver.
        ScopedLogReceiver innerReceiver(inner);
        int posts = 0;
        inner.SetPostHook([&](xLogger&) { ++posts; });
        const int before = inner.GetCount();
        // The join ends the worker before the checks, so the plain int posts can be read without a
        // race.
        std::thread([] { tlx::WriteLog("mux", LogLevel::Error, "from the mux driver's thread"); }).join();
        EXPECT_EQ(posts, 1);
        EXPECT_EQ(inner.GetCount(), before) << "only the user-interface thread adds entries";
        // The result is the number of entries moved into the list, here the one line that was
        // waiting.
        EXPECT_EQ(inner.DeliverPending(), 1);
        EXPECT_STREQ(inner.GetAt(before).source, "Mux Error");
    }
    // Written on the user-interface thread, so the entry is in outer at once, with no
    // DeliverPending between.
    tlx::WriteLog("burn", LogLevel::Info, "after the scope");
    ASSERT_EQ(outer.GetCount(), outerBefore + 1);
    EXPECT_STREQ(outer.GetAt(outerBefore).text, "after the scope");
}
