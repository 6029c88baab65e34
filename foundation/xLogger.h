// xLogger: the application log.  A list model of log entries (levels 0 info, 1 warning,
// 2 error) that every part of the program writes to; the log window and the error dialog show
// it, SaveAs writes it as a text file, and every entry also goes to the debug trace.
//
// Threads: the entry list belongs to the user-interface thread, by default the thread that
// created the log (SetUiThread changes it). An entry written on that thread joins the list at
// once. An entry written on any other thread is queued under a lock and the post hook is called
// (on the writing thread); the hook must make the user-interface thread call DeliverPending,
// which moves the queued entries into the list, tells the views and opens the error dialog.
// Without a hook, queued entries wait for the next entry the user-interface thread writes or
// for its next DeliverPending call. So views and the error dialog only ever run on the
// user-interface thread.
#pragma once

#include "foundation/xNotifyMap.h"

#include "platform/mfc/CString.h"

#include <functional>
#include <mutex>
#include <vector>

// One entry of the log.
class tlxLogEntry : public iDisplayItem {
public:
    // Column 0 the text, 1 the source, 2 the time; any other an empty text.
    CString GetDisplayText(int column) override;
    // The level: image 0 information, 1 warning, 2 error.
    int GetImageIndex(int) override { return level; }

    int level = 0;
    CString text;   // without CR and LF
    CString source; // empty for most entries
    CString time;   // local date and time of creation, "%c"
};

class xLogger : public xNotifyMap<int, int, tlxLogEntry, tlxLogEntry&> {
public:
    enum { LevelInfo = 0, LevelWarning = 1, LevelError = 2 };
    // Texts of this many characters or more are cut to one less.
    enum { MaxText = 512 };

    // Shows the error dialog with the text (its line breaks kept) and returns when it is closed.
    typedef std::function<void(xLogger& log, const CString& text)> ErrorHook;
    // Asks for the name of the file SaveAs writes; false when the user cancels.
    typedef std::function<bool(CString& path)> SavePathHook;
    // Called on a writing thread after it queued an entry; must get DeliverPending run on the
    // user-interface thread (e.g. by posting it a message).
    typedef std::function<void(xLogger& log)> PostHook;

    // Reads "LogErrorMessageBoxes" and "LogInfo" under the product key (both default 1) and
    // writes "Logging started. ...".
    xLogger();
    ~xLogger() override;

    // Adds one entry (see the class comment for other threads). `showDialog` false: an error entry
    // is only listed (for the trace lines of lower layers, which their callers report as one error).
    void Log(int level, const char* text, const char* source, bool showDialog = true);
    void LogText(const char* text, int level) { Log(level, text, ""); }
    void InfoText(const CString& text) { Log(LevelInfo, text, ""); }

    // printf-style; the formatted text is cut to 511, 499 and 299 characters.
    template <typename... Args> void Info(const char* format, const Args&... args) {
        if (format)
            LogFormatted(LevelInfo, 511, AfxFormat(format, tlx_format::Pass(args)...));
    }
    template <typename... Args> void Warning(const char* format, const Args&... args) {
        if (format)
            LogFormatted(LevelWarning, 499, AfxFormat(format, tlx_format::Pass(args)...));
    }
    template <typename... Args> void Error(const char* format, const Args&... args) {
        if (format)
            LogFormatted(LevelError, 299, AfxFormat(format, tlx_format::Pass(args)...));
    }
    // The string-table text with that number, formatted with the one text argument.
    void InfoRes(UINT id, const char* argument = nullptr) { LogRes(LevelInfo, id, argument); }
    void WarningRes(UINT id, const char* argument = nullptr) { LogRes(LevelWarning, id, argument); }
    void ErrorRes(UINT id, const char* argument = nullptr) { LogRes(LevelError, id, argument); }

    // Logs a caught media-layer error once: nothing when `logged` is set; otherwise sets it and
    // adds an error entry with the system's message text for the code (else the description)
    // and the error's name as source. The media layer's error record passes its fields here.
    void LogError(HRESULT code, const char* name, const char* description, bool& logged);

    // Asks for a file name (the save-path hook) and writes the log there; false when cancelled
    // or the file cannot be written.
    bool SaveAs();
    // Writes one line per entry in the order the views show: time TAB text TAB source CR LF.
    bool SaveAs(const char* path);

    // Threads and hooks.
    void SetUiThread(DWORD threadId) { m_uiThread = threadId; }
    DWORD GetUiThread() const { return m_uiThread; }
    void SetPostHook(PostHook hook);
    void SetErrorHook(ErrorHook hook) { m_errorHook = std::move(hook); }
    void SetSavePathHook(SavePathHook hook) { m_savePathHook = std::move(hook); }
    // On the user-interface thread: moves the queued entries into the list; the count moved.
    // Does nothing on any other thread.
    int DeliverPending();

    int LogErrorMessageBoxes = 1;
    int LogInfo = 1;

private:
    struct Pending {
        tlxLogEntry entry;
        CString dialogText; // the text as cut, line breaks kept
        bool showDialog = true;
    };

    void LogFormatted(int level, int limit, std::string text);
    void LogRes(int level, UINT id, const char* argument);
    void Append(const Pending& pending);
    void ShowError(const CString& text);

    DWORD m_uiThread;
    std::mutex m_queueLock;
    std::vector<Pending> m_queue;
    PostHook m_postHook;
    ErrorHook m_errorHook;
    SavePathHook m_savePathHook;
    bool m_bErrorShown = false;
};
