/*
 * Funnels the formatted, resource and error-record calls into Log, which filters, cuts and stamps
 * an entry, then lists or queues it depending on the calling thread. One mutex guards the queue
 * and the post hook. The list, the other hooks and the dialog flag have no lock and rely on use
 * from the user-interface thread. SaveAs reads the finished list back by position.
 */
#include "foundation/xLogger.h"

#include "foundation/DebugTrace.h"
#include "foundation/FileHelpers.h"
#include "foundation/Settings.h"
#include "foundation/xFilePath.h"

#include "platform/mfc/CTime.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/SyncApi.h"

CString tlxLogEntry::GetDisplayText(int column) {
    switch (column) {
    case 0:
        return text;
    case 1:
        return source;
    case 2:
        return time;
    default:
        return CString();
    }
}

// The thread id must be set before Info runs, because Log compares against it, and LogInfo must be
// read first because it decides whether this opening entry is kept.
xLogger::xLogger() : m_uiThread(GetCurrentThreadId()) {
    LogErrorMessageBoxes = ReadSettingInt(ProductKey, "LogErrorMessageBoxes", 1);
    LogInfo = ReadSettingInt(ProductKey, "LogInfo", 1);
    Info("Logging started. LogErrorMessageBoxes = %d, LogInfo = %d", LogErrorMessageBoxes, LogInfo);
}

xLogger::~xLogger() = default;

void xLogger::Log(int level, const char* text, const char* source, bool showDialog) {
    if (level == LevelInfo && LogInfo == 0)
        return;
    CString message(text ? text : "");
    // A 600-character text first adds the short notice, then goes on with its first 511
    // characters. The nested call ends at once because the notice itself is below the limit.
    if (message.GetLength() >= MaxText) {
        Log(LevelInfo, "Warning: String too long!", "");
        message = message.Left(MaxText - 1);
    }
    DbgWrite(DBG_TRACE, 0, "%s", message.GetString());

    Pending pending;
    pending.entry.level = level;
    pending.entry.text = message;
    // Line breaks are removed, not replaced, so "a\r\nb" is listed as "ab" and stays on one line
    // in the saved file.
    pending.entry.text.Remove('\r');
    pending.entry.text.Remove('\n');
    pending.entry.source = source ? source : "";
    pending.entry.time = CTime::GetCurrentTime().Format("%c");
    pending.dialogText = message;
    pending.showDialog = showDialog;

    if (GetCurrentThreadId() != m_uiThread) {
        // The hook is copied under the lock but called after its release. A hook that logs or
        // delivers would otherwise lock the same non-recursive mutex twice.
        PostHook hook;
        {
            std::lock_guard<std::mutex> guard(m_queueLock);
            m_queue.push_back(std::move(pending));
            hook = m_postHook;
        }
        if (hook)
            hook(*this);
        return;
    }
    // Entries queued by other threads were written before this one.
    DeliverPending();
    Append(pending);
    NotifyCount();
    if (level == LevelError && showDialog)
        ShowError(pending.dialogText);
}

int xLogger::DeliverPending() {
    if (GetCurrentThreadId() != m_uiThread)
        return 0;
    // Swapping empties the queue in one short locked step. Entries queued while a dialog is open
    // go into m_queue, not this batch, so the loops below stay valid.
    std::vector<Pending> batch;
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        batch.swap(m_queue);
    }
    if (batch.empty())
        return 0;
    // All entries join the list before any dialog opens, so entries logged while it is open
    // come after them.
    for (const Pending& pending : batch)
        Append(pending);
    NotifyCount();
    for (const Pending& pending : batch)
        if (pending.entry.level == LevelError && pending.showDialog)
            ShowError(pending.dialogText);
    return static_cast<int>(batch.size());
}

void xLogger::SetPostHook(PostHook hook) {
    std::lock_guard<std::mutex> guard(m_queueLock);
    m_postHook = std::move(hook);
}

void xLogger::Append(const Pending& pending) {
    // The count is taken before the node is added, so keys run 0, 1, 2 in order of arrival.
    // NewAssoc does no key search.
    int key = GetCount();
    CAssoc* node = NewAssoc();
    node->key = key;
    node->value.level = pending.entry.level;
    node->value.text = pending.entry.text;
    node->value.source = pending.entry.source;
    node->value.time = pending.entry.time;
}

// At most one error dialog at a time: errors logged while it is open are only listed.
void xLogger::ShowError(const CString& text) {
    if (!LogErrorMessageBoxes || m_bErrorShown || !m_errorHook)
        return;
    m_bErrorShown = true;
    // The local copy keeps the callable alive if SetErrorHook replaces the member while the dialog
    // is open.
    ErrorHook hook = m_errorHook;
    hook(*this, text);
    m_bErrorShown = false;
}

void xLogger::LogFormatted(int level, int limit, std::string text) {
    if (text.size() > static_cast<size_t>(limit))
        text.resize(static_cast<size_t>(limit));
    Log(level, text.c_str(), "");
}

void xLogger::LogRes(int level, UINT id, const char* argument) {
    CString format;
    format.LoadString(id);
    CString text;
    // Just one text argument is passed, so the string-table text may hold at most one placeholder,
    // and it must be %s.
    text.Format(format, argument ? argument : "");
    Log(level, text, "");
}

void xLogger::LogError(HRESULT code, const char* name, const char* description, bool& logged) {
    if (logged)
        return;
    // The flag belongs to the caller's error record, so handlers further up that pass the same
    // record add no second entry.
    logged = true;
    CString text;
    if (!GetSystemErrorText(static_cast<DWORD>(code), text))
        text = description ? description : "";
    Log(LevelError, text, name ? name : "");
}

bool xLogger::SaveAs() {
    CString path;
    if (!m_savePathHook || !m_savePathHook(path))
        return false;
    return SaveAs(path);
}

bool xLogger::SaveAs(const char* path) {
    HANDLE file = FileCreateForWrite(path);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    int count = GetCount();
    for (int i = 0; i < count && ok; ++i) {
        const tlxLogEntry& entry = GetAt(i);
        CString line = entry.time + "\t" + entry.text + "\t" + entry.source + "\r\n";
        DWORD written = 0;
        // A short write counts as failure and ends the loop. The file is still closed, and lines
        // already written stay in it.
        ok = FileWrite(file, line.GetString(), static_cast<DWORD>(line.GetLength()), &written) &&
             written == static_cast<DWORD>(line.GetLength());
    }
    FileClose(file);
    return ok;
}
