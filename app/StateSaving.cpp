// Saving the state file while the program runs: the state is stored into memory at every tick of a
// short timer and written only when it differs from what was written last; a failed save of the state
// or of the settings is told to the user once, naming the folder and the cause.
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

#include <algorithm>

namespace {

void CALLBACK StateSaveTick(HWND, UINT, UINT_PTR, DWORD) {
    if (tlxApp* app = TheApp())
        app->SaveStateIfChanged();
}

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

void tlxApp::SaveStateIfChanged() {
    if (!m_bInitialised || m_saving)
        return;
    m_saving = true; // the message of a failure runs a modal loop, in which the timer ticks too
    ReportFailedSettingsSaves();
    std::vector<BYTE> bytes;
    if (StoreState(bytes) && bytes != m_savedState) {
        // A save that fails is tried again at the next change, not at every tick.
        m_savedState = bytes;
        WriteStateFile(bytes);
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
    // would delay the first picture. Should the state store differently, the first tick writes it.
    if (!m_loadedState.empty())
        m_savedState = std::move(m_loadedState);
    else
        StoreState(m_savedState);
    m_loadedState.clear();
    m_saveTimer = SetTimer(nullptr, 0, kStateSaveInterval, StateSaveTick);
}

void tlxApp::StopSavingState() {
    if (m_saveTimer)
        KillTimer(nullptr, m_saveTimer);
    m_saveTimer = 0;
}
