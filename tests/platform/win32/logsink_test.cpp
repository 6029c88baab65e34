// The one log sink: lines keep their component and level, lines without a receiver are counted
// and dropped, and a receiver can be removed and destroyed while other threads write.
#include "platform/win32/LogSink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using tlx::LogLevel;

namespace {

// Holds a line as strings of its own, so it can be compared after Receive has returned; the
// defaulted equality lets whole vectors be compared in one check.
struct Received {
    std::string component;
    LogLevel level;
    std::string text;
    bool operator==(const Received&) const = default;
};

// Collects every line it is given, in order of arrival. The lock guards the list because several
// threads may write at once; tests that write from a single thread read the list directly.
class Lines : public tlx::iLogReceiver {
public:
    void Receive(const tlx::LogLine& line) override {
        std::lock_guard<std::mutex> guard(lock);
        lines.push_back({line.component, line.level, line.text});
        arrived.notify_all();
    }
    // Waits until at least `count` lines arrived; false after a generous time-out.
    bool WaitFor(size_t count) {
        std::unique_lock<std::mutex> guard(lock);
        // The condition is tested under the lock before sleeping and after each wake-up, so lines
        // that came before the call count too and a spurious wake-up does no harm.
        return arrived.wait_for(guard, std::chrono::seconds(30), [&] { return lines.size() >= count; });
    }
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<Received> lines;
};

// Installs a receiver for one test and puts back what was there.
struct Installed {
    // SetLogReceiver hands back the receiver it replaces, which is all that is needed to restore
    // it. Nested objects must end in reverse order, as scopes do.
    explicit Installed(tlx::iLogReceiver* receiver) : previous(tlx::SetLogReceiver(receiver)) {}
    ~Installed() { tlx::SetLogReceiver(previous); }
    tlx::iLogReceiver* previous;
};

} // namespace

TEST(LogSink, EachLineArrivesWithItsComponentAndLevel) {
    const std::vector<Received> written = {
        {"media", LogLevel::Info, "Connecting: Source/Output -> Decoder/Input"},
        {"mux", LogLevel::Error, "Too many frame drops"},
        {"mux", LogLevel::Debug, "sector 12"},
        {"burn", LogLevel::Info, "Burn mode 0"},
        {"dvd", LogLevel::Warning, "no audio stream"},
        {"", LogLevel::Error, ""},
    };
    Lines lines;
    // Declared after the receiver, so it is destroyed first and the sink lets go of the receiver
    // before that ceases to exist.
    Installed installed(&lines);
    for (const Received& line : written)
        EXPECT_TRUE(tlx::WriteLog(line.component.c_str(), line.level, line.text.c_str()));
    EXPECT_TRUE(tlx::WriteLogF("media", LogLevel::Error, "Connect failed. (%x)", 0x80004005u));
    EXPECT_TRUE(tlx::WriteLog(nullptr, LogLevel::Info, nullptr)) << "null texts are empty ones";

    std::vector<Received> expected = written;
    expected.push_back({"media", LogLevel::Error, "Connect failed. (80004005)"});
    expected.push_back({"", LogLevel::Info, ""});
    EXPECT_EQ(lines.lines, expected);
}

TEST(LogSink, WithoutAReceiverLinesAreCountedAndDropped) {
    Installed none(nullptr);
    EXPECT_FALSE(tlx::LogReceiverInstalled());
    // Only the growth is compared, since lines dropped earlier may already have been counted.
    const uint64_t before = tlx::UnreceivedLogLines();
    EXPECT_FALSE(tlx::WriteLog("mux", LogLevel::Error, "lost"));
    EXPECT_FALSE(tlx::WriteLogF("media", LogLevel::Info, "%s", "lost too"));
    EXPECT_EQ(tlx::UnreceivedLogLines(), before + 2);

    Lines later;
    Installed installed(&later);
    EXPECT_TRUE(tlx::LogReceiverInstalled());
    tlx::WriteLog("mux", LogLevel::Info, "kept");
    ASSERT_EQ(later.lines.size(), 1u) << "a receiver installed later gets no earlier line";
    EXPECT_EQ(later.lines[0].text, "kept");
}

TEST(LogSink, LongFormattedLinesAreCut) {
    Lines lines;
    Installed installed(&lines);
    // Of 5000 characters 1023 arrive, as one line and not split over several.
    tlx::WriteLogF("dvd", LogLevel::Info, "%s", std::string(5000, 'x').c_str());
    ASSERT_EQ(lines.lines.size(), 1u);
    EXPECT_EQ(lines.lines[0].text, std::string(1023, 'x'));
}

TEST(LogSink, AReceiverMayWriteAndRemoveItself) {
    struct Nesting : Lines {
        void Receive(const tlx::LogLine& line) override {
            // The base method releases its lock on return. The nested write below enters Receive
            // again on the same thread and would block on that mutex if it were still held.
            Lines::Receive(line);
            if (std::string(line.text) == "outer")
                tlx::WriteLog("inner", LogLevel::Debug, "nested");
            else if (std::string(line.text) == "leave")
                tlx::SetLogReceiver(nullptr);
        }
    } nesting;
    Installed installed(&nesting);
    tlx::WriteLog("outer", LogLevel::Info, "outer");
    tlx::WriteLog("outer", LogLevel::Info, "leave");
    EXPECT_FALSE(tlx::WriteLog("outer", LogLevel::Info, "after"));
    const std::vector<Received> expected = {
        {"outer", LogLevel::Info, "outer"}, {"inner", LogLevel::Debug, "nested"}, {"outer", LogLevel::Info, "leave"}};
    // The outer line is stored before the nested one is written, which fixes this order.
    EXPECT_EQ(nesting.lines, expected);
}

// Run under the address sanitizer: a receiver destroyed right after its removal must never be
// called again, whatever the writing threads are doing.
TEST(LogSink, AReceiverRemovedWhileOtherThreadsWriteIsNotCalledAfterwards) {
    // The writers hold a reference to this flag, so they must be joined before it goes out of
    // scope.
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 3; ++t)
        writers.emplace_back([&stop, t] {
            const std::string component = "thread" + std::to_string(t);
            while (!stop)
                tlx::WriteLog(component.c_str(), LogLevel::Info, "line");
        });
    for (int round = 0; round < 50; ++round) {
        auto* lines = new Lines;
        tlx::iLogReceiver* previous = tlx::SetLogReceiver(lines);
        // Ten lines show that the writers are busy with this receiver, so the removal below
        // happens amid their calls.
        EXPECT_TRUE(lines->WaitFor(10)) << "the writers reach the receiver";
        // When this returns, no call to the receiver may still be running in another thread,
        // because the delete follows at once.
        EXPECT_EQ(tlx::SetLogReceiver(previous), lines);
        delete lines;
    }
    // Must be set before joining, or the writers would loop on and join would not return.
    stop = true;
    for (std::thread& writer : writers)
        writer.join();
}
