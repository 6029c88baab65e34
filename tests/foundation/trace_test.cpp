/*
 * Drives the debug trace from the outside: a test writes levels and a target into a scratch
 * registry, starts the trace with DbgInitialize, emits lines, and then inspects the log file or
 * the captured output. The trace state is shared by the whole process, so the fixture resets it
 * before and after each test. Registry values must be in place before the start, because they are
 * read once there. Expected lines are built from the module name and thread id at run time, while
 * times and dates are checked by shape only.
 */
#include "foundation/DebugTrace.h"
#include "foundation/TracedEvent.h"

#include "platform/win32/FileApi.h"
#include "platform/win32/SyncApi.h"

#include "DiagSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>
#include <vector>

namespace {

// Holds the levels common to all modules. They are combined with those under ModuleKey(), and the
// larger one counts.
const char* const kGlobal = "SOFTWARE\\DebugOvra\\GLOBAL";

// Gives the part after the last backslash, or the whole path if it has none. The buffer has one
// byte more than the length passed, which leaves room for the zero.
std::string ModuleName() {
    char path[MAX_PATH + 1] = "";
    GetModuleFileName(nullptr, path, MAX_PATH);
    const char* slash = std::strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

// This thread's line prefix up to the milliseconds: module name and "(tid %x) ".
std::string ThreadPrefix() {
    return ModuleName() + AfxFormat("(tid %x) ", GetCurrentThreadId());
}

// True when a line of this thread carrying `text` starts at `at`: the prefix, the milliseconds
// right-aligned in eight places, " : ", the text.
bool LineAt(const std::string& all, size_t at, const std::string& text) {
    // `at` must not exceed the length of `all`, since compare throws beyond it. Fewer characters
    // than the prefix simply compare unequal. The 11 covers the eight places for the milliseconds
    // and the three of " : ".
    std::string prefix = ThreadPrefix();
    if (all.compare(at, prefix.size(), prefix) != 0 || all.size() < at + prefix.size() + 11)
        return false;
    std::string millis = all.substr(at + prefix.size(), 8);
    // Blanks may stand only before the number: "      12" passes, while eight blanks or a blank
    // after the first digit fail.
    size_t digits = millis.find_first_not_of(' ');
    if (digits == std::string::npos || millis.find_first_not_of("0123456789", digits) != std::string::npos)
        return false;
    // Only the start of the text is compared, so a caller that cares about the line's end must
    // include CR LF in `text`.
    return all.compare(at + prefix.size() + 8, 3 + text.size(), " : " + text) == 0;
}

// Digits replaced by 9, to compare texts that hold a date and time.
std::string NoDigits(std::string text) {
    // Working digit by digit keeps the length, so offsets and sizes taken from the original text
    // still fit the result.
    for (char& c : text)
        if (c >= '0' && c <= '9')
            c = '9';
    return text;
}

// The key depends on the running program's file name, so renaming the test program moves its
// settings along with it.
std::string ModuleKey() {
    return "SOFTWARE\\DebugOvra\\" + ModuleName();
}

// Every test starts from a trace that was never set up, on a registry of its own.
class Trace : public testing::Test {
protected:
    // The running test's name keeps the registry and log folder of one test apart from those of
    // the others. The registry member is set up before the body runs, so the reset already happens
    // on the scratch registry.
    Trace() : m_registry(testing::UnitTest::GetInstance()->current_test_info()->name()) {
        tlx::trace::ResetForTesting();
        m_log = ScratchFolder(std::string("trace_") + testing::UnitTest::GetInstance()->current_test_info()->name()) +
                "\\trace.log";
    }
    // The body runs before the members are destroyed, so the trace is reset while the scratch
    // registry still exists.
    ~Trace() override { tlx::trace::ResetForTesting(); }

    // Sets the trace up writing to a log file, with the given levels.
    void StartToFile(DWORD moduleTrace, DWORD globalTrace) {
        // All three values come before DbgInitialize, which would not notice them later. Other
        // categories can be set by the test beforehand, as this touches only the target and TRACE.
        SetRegText(HKEY_LOCAL_MACHINE, ModuleKey().c_str(), "LogToFile", m_log.c_str());
        SetRegDword(HKEY_LOCAL_MACHINE, ModuleKey().c_str(), "TRACE", moduleTrace);
        SetRegDword(HKEY_LOCAL_MACHINE, kGlobal, "TRACE", globalTrace);
        DbgInitialize(nullptr);
    }
    // The lines written after the banner.
    std::string Lines() {
        std::string all = ReadText(m_log);
        // The banner is itself preceded by an empty line, so the search for the empty line that
        // ends it has to begin at the banner. The 4 skips that CR LF CR LF. Without a banner the
        // whole text is returned, which helps a failing test show what was written.
        size_t banner = all.find("=====DbgInitialize()=====");
        size_t body = all.find("\r\n\r\n", banner);
        return body == std::string::npos ? all : all.substr(body + 4);
    }

    ScratchRegistry m_registry;
    std::string m_log;
};

TEST_F(Trace, FirstStartCreatesBothKeysWithDefaults) {
    DbgInitialize(nullptr);
    for (const std::string& key : {ModuleKey(), std::string(kGlobal)}) {
        for (const char* name : {"TIMING", "TRACE", "MEMORY", "LOCKING", "ERROR", "CUSTOM1"}) {
            DWORD type = 0;
            // Comparing four zero bytes, not just a number, also proves that the value exists with
            // the full size of a dword.
            EXPECT_EQ(RegBytes(HKEY_LOCAL_MACHINE, key.c_str(), name, &type), std::string(4, '\0')) << key << name;
            EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
        }
        DWORD type = 0;
        // The timeout differs from the levels: its default has all 32 bits set.
        EXPECT_EQ(RegBytes(HKEY_LOCAL_MACHINE, key.c_str(), "TIMEOUT", &type), std::string(4, '\xFF'));
    }
    DWORD type = 0;
    EXPECT_EQ(RegBytes(HKEY_LOCAL_MACHINE, ModuleKey().c_str(), "LogToFile", &type), std::string(1, '\0'));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // `type` still holds REG_SZ from the check above, so REG_NONE must come from this call: the
    // global key gets no text value for a log target.
    RegBytes(HKEY_LOCAL_MACHINE, kGlobal, "LogToFile", &type);
    EXPECT_EQ(type, static_cast<DWORD>(REG_NONE));
}

TEST_F(Trace, LevelsAreTheLargerOfModuleAndGlobal) {
    SetRegDword(HKEY_LOCAL_MACHINE, ModuleKey().c_str(), "CUSTOM1", 4); // the module's value is the larger here
    SetRegDword(HKEY_LOCAL_MACHINE, kGlobal, "CUSTOM1", 1);
    StartToFile(0, 3);
    SetRegDword(HKEY_LOCAL_MACHINE, kGlobal, "TRACE", 9); // read once at start; later changes do not count
    // TRACE is the larger of 0 and 3, so level 3 is written and 4 is not. Had the later 9 counted,
    // both would appear.
    DbgTrace(3, "level %d", 3);
    DbgTrace(4, "level %d", 4);
    // One matching category is enough: level 2 passes for TRACE at 3 although MEMORY stands at 0.
    DbgWrite(DBG_TRACE | DBG_MEMORY, 2, "either");
    DbgWrite(DBG_MEMORY, 1, "memory at 0");
    DbgWrite(DBG_MEMORY, 0, "always");
    // Level 0 passes for the known categories whatever is configured, but a bit that names none of
    // them is refused even then.
    DbgWrite(0x40, 0, "unknown category");
    std::string lines = Lines();
    EXPECT_NE(lines.find("level 3\r\n"), std::string::npos);
    EXPECT_EQ(lines.find("level 4"), std::string::npos);
    EXPECT_NE(lines.find("either\r\n"), std::string::npos);
    EXPECT_EQ(lines.find("memory at 0"), std::string::npos);
    EXPECT_NE(lines.find("always\r\n"), std::string::npos);
    EXPECT_EQ(lines.find("unknown category"), std::string::npos);

    EXPECT_FALSE(DbgLevelEnabled(0x40, 0));
    EXPECT_TRUE(DbgLevelEnabled(DBG_TIMING, 0));
    EXPECT_TRUE(DbgLevelEnabled(DBG_TRACE, 3));
    EXPECT_FALSE(DbgLevelEnabled(DBG_TRACE, 4));
    EXPECT_FALSE(DbgLevelEnabled(DBG_ERROR, 1));
    // CUSTOM1 is 4 in the module key and 1 in the global key, so 4 is the last level let through.
    EXPECT_TRUE(DbgLevelEnabled(DBG_CUSTOM1, 4));
    EXPECT_FALSE(DbgLevelEnabled(DBG_CUSTOM1, 5));
}

TEST_F(Trace, LinePrefixContinuationAndLengthLimit) {
    StartToFile(0, 0);
    DbgTrace(0, "first %s", "text");
    // A trailing backslash is dropped and suppresses the CR LF. The next call still writes its own
    // prefix, so "b" follows as a complete line directly behind "a".
    DbgTrace(0, "a\\");
    DbgTrace(0, "b");
    DbgTrace(0, "%s", std::string(3000, 'x').c_str());
    // The percent signs arrive as an argument and must come out unchanged. Formatting the finished
    // text a second time would try to expand them.
    DbgTrace(0, "%s", "literal %s %n");
    std::string lines = Lines();

    ASSERT_TRUE(LineAt(lines, 0, "first text\r\n")) << lines;
    size_t second = lines.find("\r\n") + 2;
    ASSERT_TRUE(LineAt(lines, second, "a")) << "no line break after a backslash";
    // The 4 steps over " : a" to the very next character, where the prefix of the "b" line has to
    // begin.
    size_t third = lines.find(" : a", second) + 4;
    EXPECT_TRUE(LineAt(lines, third, "b\r\n")) << lines.substr(second, 200);

    size_t start = lines.find("b\r\n", third) + 3;
    ASSERT_TRUE(LineAt(lines, start, "xxx"));
    size_t end = lines.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    std::string longLine = lines.substr(start, end + 2 - start);
    // The limit applies to the whole line, prefix included: 1024 bytes less the zero leaves 1023,
    // of which the last two are CR LF.
    EXPECT_EQ(longLine.size(), 1023u) << "cut so that the line, its CR LF and the zero fit 1024 bytes";
    // The first character that is not an x must be the CR, so the cut shortens the text and leaves
    // the line break complete.
    EXPECT_EQ(longLine.find_first_not_of('x', longLine.find(" : ") + 3), longLine.size() - 2);

    EXPECT_NE(lines.find(" : literal %s %n\r\n"), std::string::npos);
}

TEST_F(Trace, LinesFromSeveralThreadsStayWhole) {
    StartToFile(0, 0);
    const int kThreads = 4, kEach = 200;
    // The filler ends each line with a long known run, so text from another thread mixed into it
    // would show.
    const std::string filler(100, 'z');
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([t, &filler] {
            for (int i = 0; i < kEach; ++i)
                DbgTrace(0, "thread %d line %d %s", t, i, filler.c_str());
        });
    for (std::thread& writer : writers)
        writer.join();

    const std::string module = ModuleName();
    // Holds the next line number expected from each thread. Threads may interleave freely, but
    // within one thread no line may be missing, doubled or early.
    std::vector<int> next(kThreads, 0);
    std::string lines = Lines();
    int count = 0;
    for (size_t at = 0; at < lines.size(); ++count) {
        size_t end = lines.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        std::string line = lines.substr(at, end - at);
        at = end + 2;
        ASSERT_EQ(line.compare(0, module.size(), module), 0) << line;
        unsigned tid = 0;
        int millis = 0, t = -1, n = -1, used = -1;
        // The blank before %d skips the padding of the milliseconds. %n is not counted in the
        // result of 4, so `used` starts at -1 and is checked separately. The blank before %n moves
        // it to the first character of the filler.
        ASSERT_EQ(std::sscanf(line.c_str() + module.size(), "(tid %x) %d : thread %d line %d %n", &tid, &millis, &t, &n,
                              &used),
                  4)
            << line;
        ASSERT_TRUE(t >= 0 && t < kThreads && used > 0) << line;
        EXPECT_EQ(line.substr(module.size() + used), filler) << line;
        EXPECT_EQ(n, next[t]) << "each thread's lines in order";
        next[t] = n + 1;
    }
    EXPECT_EQ(count, kThreads * kEach);
}

TEST_F(Trace, LogFileIsAppendedWithABannerOnEveryStart) {
    // These 15 characters have no line break at the end, so the banner's own leading empty line
    // must separate them from the new output.
    WriteText(m_log, "earlier content");
    StartToFile(0, 0);
    DbgTrace(0, "one");
    // The reset leaves the registry alone, so the second start finds the same target and must add
    // to the file instead of emptying it.
    tlx::trace::ResetForTesting();
    DbgInitialize(nullptr);
    DbgTrace(0, "two");

    std::string all = ReadText(m_log);
    std::string banner = "\r\n\r\n" + ModuleName() + " =====DbgInitialize()===== 99/99/99 - 99:99:99   \r\n\r\n";
    // Both sides pass through NoDigits, which also changes digits in the module name. Only the
    // shape of date and time is compared.
    ASSERT_EQ(NoDigits(all.substr(0, 15 + banner.size())), "earlier content" + NoDigits(banner)) << all;
    size_t one = 15 + banner.size();
    ASSERT_TRUE(LineAt(all, one, "one\r\n"));
    size_t next = all.find("one\r\n", one) + 5;
    EXPECT_EQ(NoDigits(all.substr(next, banner.size())), NoDigits(banner));
    EXPECT_TRUE(LineAt(all, next + banner.size(), "two\r\n"));
    // Nothing may follow the last line, such as a closing banner or spare bytes.
    EXPECT_EQ(all.size(), all.find("two\r\n") + 5);
}

TEST_F(Trace, Destinations) {
    // An empty target and the three spellings of the debugger lead to stderr, and only "console"
    // leads to stdout.
    struct Case {
        const char* target;
        bool toStdout;
    } cases[] = {{"", false}, {"Debug", false}, {"debugger", false}, {"DEB", false}, {"console", true}};
    // This variable makes debugger output visible on stderr, where the test can capture it.
    setenv("TALVIX_DEBUG_OUTPUT", "1", 1);
    for (const Case& c : cases) {
        // Without a reset in every round the trace would keep the target of the first start.
        tlx::trace::ResetForTesting();
        SetRegText(HKEY_LOCAL_MACHINE, ModuleKey().c_str(), "LogToFile", c.target);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        DbgInitialize(nullptr);
        DbgTrace(0, "to %s", c.target);
        std::string out = testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        std::string line = std::string("to ") + c.target + "\r\n";
        EXPECT_EQ(out.find(line) != std::string::npos, c.toStdout) << c.target << ": " << out;
        // Together with the check above, the line has to appear in exactly one of the two outputs.
        EXPECT_EQ(err.find(line) != std::string::npos, !c.toStdout) << c.target << ": " << err;
    }

    // A log file that cannot be opened is reported to the debugger, which then takes the lines.
    tlx::trace::ResetForTesting();
    std::string bad = m_log + "\\no\\such\\folder\\x.log";
    SetRegText(HKEY_LOCAL_MACHINE, ModuleKey().c_str(), "LogToFile", bad.c_str());
    testing::internal::CaptureStderr();
    DbgInitialize(nullptr);
    DbgTrace(0, "after");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(ModuleName() + " - Could not open Logfile" + bad + "\r\n\r\n"), std::string::npos) << err;
    EXPECT_NE(err.find("after\r\n"), std::string::npos);

    // A path longer than 260 bytes is kept as written; the debugger takes the lines.
    tlx::trace::ResetForTesting();
    std::string tooLong = m_log + std::string(300, 'p');
    SetRegText(HKEY_LOCAL_MACHINE, ModuleKey().c_str(), "LogToFile", tooLong.c_str());
    testing::internal::CaptureStderr();
    DbgInitialize(nullptr);
    DbgTrace(0, "long path");
    err = testing::internal::GetCapturedStderr();
    unsetenv("TALVIX_DEBUG_OUTPUT");
    EXPECT_NE(err.find("long path\r\n"), std::string::npos);
    DWORD type = 0;
    // The unusable path is neither shortened nor replaced by a default in the registry.
    EXPECT_EQ(RegBytes(HKEY_LOCAL_MACHINE, ModuleKey().c_str(), "LogToFile", &type), tooLong + '\0');
}

TEST_F(Trace, EventsTraceTheirLifeAtLockingLevelTwo) {
    // LOCKING must be set before StartToFile, which starts the trace and does not set this level
    // itself.
    SetRegDword(HKEY_LOCAL_MACHINE, ModuleKey().c_str(), "LOCKING", 2);
    StartToFile(0, 0);
    unsigned id = 0;
    {
        TracedEvent event(true);
        // The handle value is kept as a number because the "Destroyed" line is checked after the
        // event is gone.
        id = static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(event.GetHandle()));
        EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "created unsignalled";
        SetEvent(event);
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
        // A second successful wait is the proof of manual reset: an automatic event would have
        // been cleared by the first.
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0) << "manual reset";
    }
    // Read after the inner block, so that the line written on destruction is already in the log.
    std::string lines = Lines();
    EXPECT_NE(lines.find(AfxFormat(" : Event Created %ul\r\n", id)), std::string::npos) << lines;
    EXPECT_NE(lines.find(AfxFormat(" : Event Destroyed %ul\r\n", id)), std::string::npos);
}

// An unreadable settings file is kept aside and the trace starts with its defaults (level 0 only).
TEST_F(Trace, UnreadableRegistryLeavesTheDefaults) {
    WriteText(m_registry.folder() + "\\HKEY_LOCAL_MACHINE.reg", "not a registry file\n");
    // Makes the registry go back to its file, so that the damaged text just written is what
    // DbgInitialize meets.
    tlx::win32::ForgetRegistry();
    setenv("TALVIX_DEBUG_OUTPUT", "1", 1);
    testing::internal::CaptureStderr();
    DbgInitialize(nullptr);
    DbgTrace(0, "still written");
    DbgTrace(1, "not written");
    std::string err = testing::internal::GetCapturedStderr();
    unsetenv("TALVIX_DEBUG_OUTPUT");
    EXPECT_NE(err.find(" : still written\r\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("not written"), std::string::npos) << err;
    // The file's content is preserved under a new name, so a user can still recover settings from
    // it.
    EXPECT_NE(GetFileAttributes((m_registry.folder() + "\\HKEY_LOCAL_MACHINE.reg.damaged").c_str()),
              INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(tlx::win32::TakeDamagedRegistryFiles().size(), 1u);
}

TEST_F(Trace, BeforeSetUpOnlyLevelZeroWithoutClock) {
    setenv("TALVIX_DEBUG_OUTPUT", "1", 1);
    testing::internal::CaptureStderr();
    DbgTrace(0, "early");
    DbgTrace(1, "filtered");
    std::string err = testing::internal::GetCapturedStderr();
    unsetenv("TALVIX_DEBUG_OUTPUT");
    // Comparing the whole output shows three things at once: the module name and the milliseconds
    // are absent from the prefix, and level 1 wrote nothing.
    EXPECT_EQ(err, AfxFormat("(tid %x) : early\r\n", GetCurrentThreadId()));
}

} // namespace
