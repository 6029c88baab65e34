// Saving the state file while the program runs: at a tick of a short timer after messages that may have
// changed it, the state is stored into memory and written only when it differs from what was written
// last; a failed save of the state or of the settings is told to the user once, naming the folder and
// the cause.
#include "app/tlxApp.h"

#include "app/tlxOptions.h"
#include "convert/iConvertModule.h"
#include "foundation/OutputFile.h"
#include "foundation/xArchive.h"
#include "foundation/xFilePath.h"
#include "resources/resource.h"

#include "platform/mfc/CArchiveException.h"
#include "platform/mfc/CMemFile.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/Registry.h"
#include "platform/win32/UserPaths.h"

#include "platform/comctl/CommCtrl.h"

#include <xxhash.h>

#include <algorithm>

namespace {

HHOOK g_stateHook = nullptr, g_inputHook = nullptr; // the hook procedures' way to their chains

void CALLBACK StateSaveTick(HWND, UINT, UINT_PTR, DWORD) {
    if (tlxApp* app = TheApp())
        app->SaveStateIfChanged();
}

LRESULT CALLBACK StateMessageHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && lParam)
        if (tlxApp* app = TheApp())
            app->NoteMessage(*reinterpret_cast<const CWPSTRUCT*>(lParam));
    return CallNextHookEx(g_stateHook, code, wParam, lParam);
}

// Sees what is taken from the queue (the user's input, posted commands), which the hook above does not.
LRESULT CALLBACK QueuedMessageHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && lParam)
        if (tlxApp* app = TheApp())
            app->NoteQueuedMessage(*reinterpret_cast<const MSG*>(lParam));
    return CallNextHookEx(g_inputHook, code, wParam, lParam);
}

// Whether handling the message can change the state. What only paints a window or asks it something
// cannot; everything else, the user's input, commands, timers and what other threads post, may.
bool MayChangeState(const CWPSTRUCT& message) {
    switch (message.message) {
    case WM_PAINT:
    case WM_NCPAINT:
    case WM_ERASEBKGND:
    case WM_PRINTCLIENT:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_NCHITTEST:
    case WM_SETCURSOR:
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_GETFONT:
    case WM_GETICON:
    case WM_GETDLGCODE:
    case WM_GETMINMAXINFO:
        return false;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(message.lParam);
        return !header || (header->code != static_cast<UINT>(NM_CUSTOMDRAW) &&
                           header->code != static_cast<UINT>(LVN_GETDISPINFO) &&
                           header->code != static_cast<UINT>(LVN_ODCACHEHINT) &&
                           header->code != static_cast<UINT>(TTN_GETDISPINFO));
    }
    default:
        return message.message < WM_CTLCOLORMSGBOX || message.message > WM_CTLCOLORSTATIC;
    }
}

// What the user (or another program on the user's behalf) asks of a window: what it does may act on a
// list, which must then be whole.
bool IsUserInput(UINT message) {
    switch (message) {
    case WM_CLOSE:
    case WM_SYSCOMMAND:
    case WM_CONTEXTMENU:
    case WM_DROPFILES:
    case WM_COPYDATA:
    case WM_QUERYENDSESSION:
    case WM_ENDSESSION:
        return true;
    default:
        return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
               (message > WM_MOUSEMOVE && message <= WM_MOUSELAST) ||
               (message >= WM_NCLBUTTONDOWN && message <= WM_NCRBUTTONDBLCLK);
    }
}

// The whole file's bytes; none when it cannot be read.
std::vector<BYTE> FileBytes(const CString& path) {
    std::vector<BYTE> bytes;
    try {
        CFile file(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary);
        bytes.resize(static_cast<size_t>(file.GetLength()));
        if (file.Read(bytes.data(), static_cast<UINT>(bytes.size())) != bytes.size())
            bytes.clear();
    } catch (CException* e) {
        e->Delete();
        bytes.clear();
    }
    return bytes;
}

} // namespace

// Enough to tell a changed state, without keeping the bytes: a 128-bit hash.
std::string tlxApp::StateDigest(const std::vector<BYTE>& bytes) {
    const XXH128_hash_t hash = XXH3_128bits(bytes.data(), bytes.size());
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, hash);
    return std::string(reinterpret_cast<const char*>(canonical.digest), sizeof canonical.digest);
}

namespace {

CString ErrorText(DWORD error) {
    CString cause;
    if (!GetSystemErrorText(error, cause))
        cause.Format("error %u", static_cast<unsigned>(error));
    return cause;
}

// Writes the bytes through the open file and flushes them; false with the system error code.
bool WriteAll(HANDLE file, const std::vector<BYTE>& bytes, DWORD& error) {
    for (size_t done = 0; done < bytes.size();) { // in slices: a write takes at most 4 GB
        const DWORD slice = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, slice, &written, nullptr)) {
            error = GetLastError();
            return false;
        }
        if (written != slice) {
            error = ERROR_DISK_FULL;
            return false;
        }
        done += written;
    }
    if (!FlushFileBuffers(file)) {
        error = GetLastError();
        return false;
    }
    return true;
}

} // namespace

bool tlxApp::StoreState(std::vector<BYTE>& bytes) {
    iArchive* archive = xArchive::Open();
    archive->SetStoring(1);
    bool ok = true;
    try {
        archive->SetString("versionString", kStateVersion);
        SerializeSections(archive);
        CMemFile memory;
        CArchive stream(&memory, CArchive::store);
        archive->Serialize(stream);
        stream.Close();
        bytes.resize(static_cast<size_t>(memory.GetLength()));
        memory.SeekToBegin();
        for (size_t done = 0; done < bytes.size();) // in slices: a read takes at most 4 GB
            done +=
                memory.Read(bytes.data() + done, static_cast<UINT>(std::min<size_t>(bytes.size() - done, 1u << 30)));
    } catch (CArchiveException* e) {
        InfoText("ArchiveException");
        if (e->m_cause == CArchiveException::bufferFull) {
            // Nothing is written: the file keeps the last state that could be stored.
            CString cause;
            cause.Format("%s is too large to be stored (more than 2 GB)", static_cast<LPCSTR>(e->m_strFileName));
            if (cause != m_storeFailure) {
                m_storeFailure = cause;
                ReportStateSaveFailure(cause);
            }
        }
        e->Delete();
        ok = false;
    }
    archive->Close();
    if (ok)
        m_storeFailure.Empty();
    return ok;
}

bool tlxApp::WriteStateFile(const std::vector<BYTE>& bytes) {
    const CString path = StateFilePath();
    PendingOutput output;
    DWORD error = ERROR_SUCCESS;
    HANDLE file = INVALID_HANDLE_VALUE;
    bool ok = output.Begin(path, error, &file);
    if (ok && file == INVALID_HANDLE_VALUE) { // a device or pipe in the file's place
        ok = false;
        error = ERROR_ACCESS_DENIED;
    }
    if (ok) {
        ok = WriteAll(file, bytes, error);
        ok = CloseHandle(file) && ok;
        ok = ok && output.Commit(error, Replacing::Atomically);
    }
    if (!ok) {
        output.Abandon();
        ReportStateSaveFailure(ErrorText(error));
        return false;
    }
    m_saveFailureTold = false; // a later failure is told again
    return true;
}

void tlxApp::NoteMessage(const CWPSTRUCT& message) {
    if (!MayChangeState(message))
        return;
    ++m_stateMessages;
    CompleteListsBefore(message.message);
}

void tlxApp::NoteQueuedMessage(const MSG& message) {
    CompleteListsBefore(message.message);
}

void tlxApp::CompleteListsBefore(UINT message) {
    // A command too once the main window is shown (the window's own set-up sends some before).
    if (m_listsPending && (IsUserInput(message) || (message == WM_COMMAND && m_pMainWnd && m_pMainWnd->m_hWnd &&
                                                    ::IsWindowVisible(m_pMainWnd->m_hWnd))))
        CompleteLoadingLists();
}

void tlxApp::SaveStateIfChanged() {
    // Nothing is stored before the saved lists were read: they are read as soon as the first window is on
    // the screen (a tick may come before on a slow start), and nothing the user does can come earlier.
    if (!m_bInitialised || m_saving || m_listsPending)
        return;
    m_saving = true; // the message of a failure runs a modal loop, in which the timer ticks too
    ReportFailedSettingsSaves();
    if (m_stateMessages != m_stateMessagesStored) {
        m_stateMessagesStored = m_stateMessages;
        if (m_stateFileLoaded) {
            // The file read at the start: should the state store differently, this first look writes it.
            m_savedDigest = StateDigest(FileBytes(StateFilePath()));
            m_stateFileLoaded = false;
        }
        std::vector<BYTE> bytes;
        ++m_stateStores;
        if (StoreState(bytes)) {
            std::string digest = StateDigest(bytes);
            if (digest != m_savedDigest) {
                // A save that fails is tried again at the next change, not at every tick.
                m_savedDigest = std::move(digest);
                WriteStateFile(bytes);
            }
        }
    }
    m_saving = false;
}

void tlxApp::ReportFailedSettingsSaves() {
    for (const auto& failed : tlx::win32::TakeRegistrySaveFailures())
        ReportSaveFailure(failed.folder, "The settings", failed.error);
}

void tlxApp::ReportSaveFailure(const std::string& folder, const std::string& what, DWORD error) {
    ReportSaveFailure(folder, what, ErrorText(error));
}

void tlxApp::ReportStateSaveFailure(const CString& cause) {
    const CString path = StateFilePath();
    const int cut = path.ReverseFind('\\');
    ReportSaveFailure(UserPathFromSystem(static_cast<LPCSTR>(path.Left(cut < 0 ? 0 : cut))),
                      "The state file " + UserPathFromSystem(static_cast<LPCSTR>(path)), cause);
}

void tlxApp::ReportSaveFailure(const std::string& folder, const std::string& what, const CString& cause) {
    Warning("%s cannot be written in %s: %s", what.c_str(), folder.c_str(), static_cast<LPCSTR>(cause));
    if (m_saveFailureTold)
        return;
    m_saveFailureTold = true;
    CString format, text;
    format.LoadString(IDS_SETTINGS_NOT_SAVED);
    text.Format(format, folder.c_str(), static_cast<LPCSTR>(cause));
    AfxMessageBox(text, MB_OK | MB_ICONWARNING);
}

void tlxApp::StartSavingState() {
    // What was loaded needs no writing. The file as read stands for it: storing a long list again
    // would delay the first picture. The first tick looks whether the state stores differently.
    if (!m_stateFileLoaded) {
        std::vector<BYTE> bytes;
        if (StoreState(bytes))
            m_savedDigest = StateDigest(bytes);
    }
    ++m_stateMessages;
    m_stateHook = g_stateHook = SetWindowsHookEx(WH_CALLWNDPROC, StateMessageHook, nullptr, GetCurrentThreadId());
    m_inputHook = g_inputHook = SetWindowsHookEx(WH_GETMESSAGE, QueuedMessageHook, nullptr, GetCurrentThreadId());
    m_saveTimer = SetTimer(nullptr, 0, kStateSaveInterval, StateSaveTick);
}

void tlxApp::StopSavingState() {
    if (m_saveTimer)
        KillTimer(nullptr, m_saveTimer);
    m_saveTimer = 0;
    if (m_stateHook)
        UnhookWindowsHookEx(m_stateHook);
    m_stateHook = g_stateHook = nullptr;
    if (m_inputHook)
        UnhookWindowsHookEx(m_inputHook);
    m_inputHook = g_inputHook = nullptr;
}
