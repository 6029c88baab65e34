/*
 * Drives xLogger through its whole life: entries are made, cut, filtered by the registry switches,
 * shown in dialogs, traced, sorted and saved. Hooks stand in for the error dialog, the save dialog
 * and the post to the user-interface thread, so the tests can count the calls and see their
 * threads. Switches must be in the registry before a logger is built, because its first entry
 * already depends on them. Lines from other threads wait in the logger until the user-interface
 * thread delivers them or writes a line itself.
 */
#include "foundation/DebugTrace.h"
#include "foundation/Settings.h"
#include "foundation/xLogger.h"

#include "platform/win32/FileApi.h"
#include "platform/win32/Resource.h"
#include "platform/win32/SyncApi.h"

#include "DiagSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {

// A list view that records what the model told it and on which thread.
class RecordingView : public iMapClient {
public:
    // Keeps each reported count and the set of calling threads, so a test can compare the last
    // count with the list and prove that a single thread made the calls.
    void OnCount(int count) override {
        counts.push_back(count);
        threads.insert(GetCurrentThreadId());
    }
    std::vector<int> counts;
    std::set<DWORD> threads;
};

struct LogFixture : testing::Test {
    LogFixture() : registry(testing::UnitTest::GetInstance()->current_test_info()->name()) {}
    // Call it before constructing the xLogger: with LogInfo at 0 even the start line is dropped.
    void SetSwitches(DWORD boxes, DWORD info) {
        SetRegDword(HKEY_CURRENT_USER, ProductKey, "LogErrorMessageBoxes", boxes);
        SetRegDword(HKEY_CURRENT_USER, ProductKey, "LogInfo", info);
    }
    ScratchRegistry registry;
};

// TEST_F names the suite after its first argument, so the alias makes these tests run as Log.
typedef LogFixture Log;

TEST_F(Log, EntriesFollowTheRules) {
    xLogger log;
    std::vector<CString> dialogs;
    log.SetErrorHook([&](xLogger&, const CString& text) { dialogs.push_back(text); });
    log.Warning("disk %s", "full");
    log.Log(2, "a\r\nb", "E_FAIL");
    log.InfoText("literal %s %n");
    log.Error("%s", std::string(600, 'e').c_str()); // cut to 299 by Error
    log.Log(2, std::string(600, 'f').c_str(), "");  // cut to 511 after a warning entry
    log.Log(1, std::string(511, 'g').c_str(), "");  // the longest text kept whole
    log.Log(1, std::string(512, 'h').c_str(), "");  // the shortest text cut
    log.Info("%s", std::string(600, 'i').c_str());  // formatted texts are cut to their limits
    log.Warning("%s", std::string(600, 'w').c_str());

    // Nine calls give twelve entries: the start line comes first, and the two overlong texts
    // passed straight to Log each put a notice of level 0 before their own entry. Texts cut by
    // Error, Info or Warning get no notice.
    struct Expected {
        int level;
        std::string text;
        const char* source;
    } expected[] = {
        {0, "Logging started. LogErrorMessageBoxes = 1, LogInfo = 1", ""},
        {1, "disk full", ""},
        {2, "ab", "E_FAIL"},
        {0, "literal %s %n", ""},
        {2, std::string(299, 'e'), ""},
        {0, "Warning: String too long!", ""},
        {2, std::string(511, 'f'), ""},
        {1, std::string(511, 'g'), ""},
        {0, "Warning: String too long!", ""},
        {1, std::string(511, 'h'), ""},
        {0, std::string(511, 'i'), ""},
        {1, std::string(499, 'w'), ""},
    };
    ASSERT_EQ(log.GetCount(), 12);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(log.GetKeyAt(i), i);
        tlxLogEntry& entry = log.GetAt(i);
        EXPECT_EQ(entry.level, expected[i].level);
        EXPECT_EQ(entry.GetImageIndex(0), expected[i].level);
        EXPECT_EQ(std::string(entry.GetDisplayText(0)), expected[i].text);
        EXPECT_STREQ(entry.GetDisplayText(1), expected[i].source);
        // This column's text is not fixed by the test, so it is only checked for being filled.
        // Column 3 is past the last one and answers an empty text.
        EXPECT_FALSE(entry.GetDisplayText(2).IsEmpty());
        EXPECT_STREQ(entry.GetDisplayText(3), "");
    }
    EXPECT_EQ(log.GetCurrent(), log.GetAssocAtPos(11)) << "the newest entry is current";
    ASSERT_EQ(dialogs.size(), 3u) << "the error dialog opens for every error, and only for errors";
    EXPECT_STREQ(dialogs[0], "a\r\nb") << "the dialog keeps the line breaks";
    // The dialog gets the text after the cut, 511 of the 600 characters.
    EXPECT_EQ(dialogs[2].GetLength(), 511);
}

// One string block (ids 0x6A00..0x6A0F) as the resource compiler lays it out: 16 counted UTF-16 texts.
std::vector<BYTE> StringBlock(const std::vector<std::u16string>& texts) {
    std::vector<BYTE> block;
    for (size_t i = 0; i < 16; ++i) {
        // Places without a text still get a zero count. A text is found by its place among the 16,
        // so none may be left out.
        std::u16string t = i < texts.size() ? texts[i] : u"";
        // The count is in characters, low byte first: "Nothing to add" has 14, stored as 0E 00 and
        // followed by 28 bytes.
        block.push_back(BYTE(t.size()));
        block.push_back(BYTE(t.size() >> 8));
        for (char16_t c : t) {
            block.push_back(BYTE(c));
            block.push_back(BYTE(c >> 8));
        }
    }
    return block;
}

TEST_F(Log, TextsFromTheStringTable) {
    // Static, because the record points into these bytes and nothing here takes the registration
    // back when the test ends.
    static const std::vector<BYTE> block = StringBlock({u"File %s is missing", u"Nothing to add"});
    // A block's number is the text id divided by 16, plus 1: 0x6A00 / 16 = 0x6A0, so 0x6A1. The
    // low four bits of the id pick the text, so 0x6A01 is the second.
    static const TlxResourceRecord record = {RT_STRING, MAKEINTRESOURCE(0x6A0 + 1), 1033, block.data(),
                                             DWORD(block.size())};
    ASSERT_EQ(TlxRegisterResources(&record, &record, 1), 1);
    xLogger log;
    log.SetErrorHook([](xLogger&, const CString&) {});
    log.InfoRes(0x6A00, "C:\\x.mpg");
    log.WarningRes(0x6A01);
    log.ErrorRes(0x6A00, "%n");
    ASSERT_EQ(log.GetCount(), 4);
    EXPECT_STREQ(log.GetAt(1).text, "File C:\\x.mpg is missing");
    EXPECT_EQ(log.GetAt(1).level, 0);
    EXPECT_STREQ(log.GetAt(2).text, "Nothing to add");
    EXPECT_EQ(log.GetAt(2).level, 1);
    EXPECT_STREQ(log.GetAt(3).text, "File %n is missing") << "the argument is text, never a format";
    EXPECT_EQ(log.GetAt(3).level, 2);
}

TEST_F(Log, MediaErrorsOnce) {
    xLogger log;
    log.SetErrorHook([](xLogger&, const CString&) {});
    bool logged = false;
    // The first call sets the flag and the second, finding it set, enters nothing. The system's
    // own text for the code wins over the description passed in.
    log.LogError(ERROR_FILE_NOT_FOUND, "E_NOTFOUND", "not used", logged);
    EXPECT_TRUE(logged);
    log.LogError(ERROR_FILE_NOT_FOUND, "E_NOTFOUND", "not used", logged);
    // A fresh flag, since one left true would suppress this different error.
    bool other = false;
    log.LogError(static_cast<HRESULT>(0x80040217), "VFW_E_CANNOT_CONNECT", "No combination of filters", other);
    ASSERT_EQ(log.GetCount(), 3) << "an error already logged is not entered again";
    EXPECT_STREQ(log.GetAt(1).text, "The system cannot find the file specified.");
    EXPECT_STREQ(log.GetAt(1).source, "E_NOTFOUND");
    EXPECT_EQ(log.GetAt(1).level, 2);
    EXPECT_STREQ(log.GetAt(2).text, "No combination of filters") << "no system text: the description";
    EXPECT_STREQ(log.GetAt(2).source, "VFW_E_CANNOT_CONNECT");
}

TEST_F(Log, SwitchesFromTheRegistry) {
    SetSwitches(0, 0);
    xLogger log;
    EXPECT_EQ(log.LogErrorMessageBoxes, 0);
    EXPECT_EQ(log.LogInfo, 0);
    int dialogs = 0;
    log.SetErrorHook([&](xLogger&, const CString&) { ++dialogs; });
    log.Info("dropped");
    log.InfoText("dropped too");
    // Neither this text nor the notice about its length may appear, as both are of level 0.
    log.Log(0, std::string(600, 'i').c_str(), "");
    log.Warning("kept");
    log.Error("listed only");
    ASSERT_EQ(log.GetCount(), 2) << "info entries, the start line among them, are dropped";
    EXPECT_STREQ(log.GetAt(0).text, "kept");
    EXPECT_STREQ(log.GetAt(1).text, "listed only");
    EXPECT_EQ(dialogs, 0);
}

TEST_F(Log, OneErrorDialogAtATime) {
    xLogger log;
    int dialogs = 0;
    // The hook logs an error while its own dialog is open. That error is listed but must not call
    // the hook again, or the two would recurse without end.
    log.SetErrorHook([&](xLogger& inner, const CString&) {
        ++dialogs;
        inner.Error("while the dialog is open");
    });
    log.Error("first");
    log.Error("second");
    // The second error opens a dialog too, so the block is lifted once the first returns. The five
    // entries are the start line, then each error followed by the one from its hook.
    EXPECT_EQ(dialogs, 2);
    ASSERT_EQ(log.GetCount(), 5);
    EXPECT_STREQ(log.GetAt(2).text, "while the dialog is open");
    EXPECT_STREQ(log.GetAt(4).text, "while the dialog is open");
}

TEST_F(Log, SavedAsTabSeparatedLines) {
    std::string dir = ScratchFolder("log_save");
    xLogger log;
    log.Log(1, "Ahead", "source");
    std::string path = dir + "\\log.txt";
    ASSERT_TRUE(log.SaveAs(path.c_str()));
    // A line is time, text and source with tabs between. The tab before an empty source stays.
    std::string expected = std::string(log.GetAt(0).time) +
                           "\tLogging started. LogErrorMessageBoxes = 1, LogInfo = 1\t\r\n" +
                           std::string(log.GetAt(1).time) + "\tAhead\tsource\r\n";
    EXPECT_EQ(ReadText(path), expected);

    // The order the views show: sorted by text, the later entry comes first.
    log.SortByColumn(0);
    ASSERT_STREQ(log.GetAt(0).text, "Ahead");
    ASSERT_TRUE(log.SaveAs(path.c_str()));
    EXPECT_EQ(ReadText(path).find(std::string(log.GetAt(0).time) + "\tAhead\tsource\r\n"), 0u);

    EXPECT_FALSE(log.SaveAs((dir + "\\missing\\log.txt").c_str()));
    EXPECT_FALSE(log.SaveAs()) << "no way to ask for a name yet";
    // A hook that returns false means no name was chosen, and SaveAs fails.
    log.SetSavePathHook([](CString&) { return false; });
    EXPECT_FALSE(log.SaveAs());
    log.SetSavePathHook([&](CString& chosen) {
        chosen = (dir + "\\chosen.txt").c_str();
        return true;
    });
    EXPECT_TRUE(log.SaveAs());
    // Only the size is compared: the log is still sorted, so the same lines stand in another order
    // than in expected.
    EXPECT_EQ(ReadText(dir + "\\chosen.txt").size(), expected.size());

    // Saving an empty log succeeds and empties the file that held lines before.
    log.RemoveAll();
    ASSERT_TRUE(log.SaveAs(path.c_str()));
    EXPECT_EQ(ReadText(path), "");
}

TEST_F(Log, EveryEntryGoesToTheTrace) {
    std::string trace = ScratchFolder("log_trace") + "\\trace.log";
    char module[MAX_PATH + 1] = "";
    GetModuleFileName(nullptr, module, MAX_PATH);
    // The trace settings sit under a key named after the program's file name, so the folder part
    // is cut off.
    std::string key = std::string("SOFTWARE\\DebugOvra\\") + (std::strrchr(module, '\\') + 1);
    SetRegText(HKEY_LOCAL_MACHINE, key.c_str(), "LogToFile", trace.c_str());
    // The path must be in the registry before this reset and DbgInitialize, so that the trace
    // starts anew with the test's file.
    tlx::trace::ResetForTesting();
    DbgInitialize(nullptr);
    {
        xLogger log;
        log.Warning("warned");
        log.Log(2, "a\r\nb", "src");
        log.InfoText("literal %s %n");
    }
    // With info off, a dropped entry must not reach the trace either, nor this logger's start
    // line, which would contain "LogInfo = 0".
    SetSwitches(1, 0);
    {
        xLogger quiet;
        quiet.Info("not traced");
    }
    tlx::trace::ResetForTesting();
    std::string all = ReadText(trace);
    // The trace keeps the line breaks of "a\r\nb", which the list entry loses.
    for (const char* text : {" : Logging started. LogErrorMessageBoxes = 1, LogInfo = 1\r\n", " : warned\r\n",
                             " : a\r\nb\r\n", " : literal %s %n\r\n"})
        EXPECT_NE(all.find(text), std::string::npos) << text;
    EXPECT_EQ(all.find("not traced"), std::string::npos);
    EXPECT_EQ(all.find("LogInfo = 0"), std::string::npos);
}

TEST_F(Log, OtherThreadsReachTheListOnlyThroughTheUserInterfaceThread) {
    xLogger log;
    RecordingView view;
    log.Attach(&view, true);
    std::vector<DWORD> dialogThreads;
    log.SetErrorHook([&](xLogger&, const CString&) { dialogThreads.push_back(GetCurrentThreadId()); });
    // Atomic, because the hook runs on the writing threads, several at a time.
    std::atomic<int> posts{0};
    log.SetPostHook([&](xLogger&) { ++posts; });

    const int kThreads = 4, kEach = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&log, t] {
            for (int i = 0; i < kEach; ++i)
                log.Warning("thread %d entry %d", t, i);
            log.Error("thread %d done", t);
        });
    // Meanwhile the user-interface thread writes and delivers.
    for (int i = 0; i < 50; ++i) {
        log.Warning("ui entry %d", i);
        log.DeliverPending();
    }
    for (std::thread& writer : writers)
        writer.join();
    // Lines that came in after the loop's last delivery are still waiting. Only after the joins
    // can one call fetch them all.
    log.DeliverPending();

    // One post for each worker line, 4 * 201 = 804, and none for the 50 written on this thread.
    // With those and the start line the list holds 855 entries.
    EXPECT_EQ(posts.load(), kThreads * (kEach + 1));
    ASSERT_EQ(log.GetCount(), 1 + 50 + kThreads * (kEach + 1)) << "nothing lost";
    std::vector<int> next(kThreads, 0);
    for (int i = 0; i < log.GetCount(); ++i) {
        EXPECT_EQ(log.GetKeyAt(i), i);
        int t = -1, n = -1;
        // Both numbers must match, which leaves out the "ui entry" lines and "thread 2 done",
        // where only the first is read.
        if (std::sscanf(log.GetAt(i).text, "thread %d entry %d", &t, &n) == 2) {
            EXPECT_EQ(n, next[t]) << "each thread's entries stay in order";
            next[t] = n + 1;
        }
    }
    EXPECT_EQ(view.threads, std::set<DWORD>{GetCurrentThreadId()});
    EXPECT_EQ(view.counts.back(), log.GetCount());
    // Each worker logged one error. Its dialog opens at delivery, so the hook sees this thread and
    // not the worker's.
    ASSERT_EQ(dialogThreads.size(), static_cast<size_t>(kThreads));
    for (DWORD id : dialogThreads)
        EXPECT_EQ(id, GetCurrentThreadId());

    // A delivery asked for on another thread does nothing; the entry waits for the interface thread.
    std::thread([&log] {
        log.Warning("late");
        EXPECT_EQ(log.DeliverPending(), 0);
    }).join();
    // The late entry is not in this count yet. Writing on this thread first takes in what waits,
    // so "late" lands at index before and "after late" behind it.
    int before = log.GetCount();
    log.Warning("after late");
    ASSERT_EQ(log.GetCount(), before + 2);
    EXPECT_STREQ(log.GetAt(before).text, "late");
    // view is declared after log and so is destroyed first. Detaching it keeps the log from
    // holding a view that is gone.
    log.Attach(&view, false);
}

} // namespace
