#include "app/tlxOptions.h"

#include "app/AppLog.h"
#include "foundation/wnd/ShellHelpers.h"
#include "app/dlgOptions.h"
#include "foundation/DebugTrace.h"
#include "resources/resource.h"

#include "platform/user/MessageBox.h"
#include "platform/win32/UserPaths.h"

#include <cstring>

namespace {

CString Text(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

bool HasFocus(CCmdUI* ui) {
    return ui && ui->m_pOther && ui->m_pOther->m_hWnd == GetFocus();
}

} // namespace

tlxOptions& GetOptions() {
    static tlxOptions options;
    return options;
}

void tlxOptions::Serialize(iArchive* archive) {
    const bool storing = archive->IsStoring() != FALSE;
    archive->SerializeChild("ItemDir", &m_ItemDir);
    archive->SerializeChild("MovieDir", &m_MovieDir);
    archive->SerializeChild("ImageDir", &m_ImageDir);
    archive->SerializeChild("TempDir", &m_TempDir);
    if (storing) {
        archive->SetData("UIMode", &m_UIMode, 4);
        archive->SetData("DeleteTempFiles", &m_bDeleteTempFiles, 1);
        archive->SetData("OverwriteFiles", &m_bOverwriteFiles, 1);
        archive->SetData("Burner", static_cast<LPCSTR>(m_Burner), m_Burner.GetLength() + 1);
        archive->SetData("UseInternalASPI", &m_UseInternalASPI, 4);
        archive->SetData("VerifyAfterBurn", &m_bVerifyAfterBurn, 1);
        archive->SetData("VolumeID", static_cast<LPCSTR>(m_VolumeId), m_VolumeId.GetLength() + 1);
    } else {
        archive->GetData("UIMode", &m_UIMode, 4);
        archive->GetData("DeleteTempFiles", &m_bDeleteTempFiles, 1);
        archive->GetData("OverwriteFiles", &m_bOverwriteFiles, 1);
        archive->GetString("Burner", m_Burner);
        archive->GetData("UseInternalASPI", &m_UseInternalASPI, 4);
        if (archive->GetDataPtr("VerifyAfterBurn"))
            archive->GetData("VerifyAfterBurn", &m_bVerifyAfterBurn, 1);
        if (archive->GetDataPtr("VolumeID"))
            archive->GetString("VolumeID", m_VolumeId);
    }
}

void tlxOptions::ResetDefaults() {
    xFilePath base(CSIDL_MYVIDEO);
    base = base.Combine(Text(IDS_CONVERTED_VIDEOS));
    m_ItemDir = base;
    m_MovieDir = base.Combine(Text(IDS_MOVIES));
    GetLayoutMemory().Text("ArchiveAddTracksDir") = m_MovieDir.GetPath();
    m_ImageDir = base.Combine(Text(IDS_IMAGES));
    m_TempDir = base.Combine(Text(IDS_TEMP_FILES));
    m_UIMode = 0;
    m_UseInternalASPI = 0;
}

void tlxOptions::SetDefaults() {
    ResetDefaults();
    Validate();
}

INT_PTR tlxOptions::EditOptions() {
    tlxOptions saved;
    saved.CopyFrom(this);
    dlgOptions dialog(*this);
    const INT_PTR result = dialog.DoModal(IDD_OPTIONS, this);
    if (result == IDCANCEL)
        CopyFrom(&saved);
    return result;
}

bool tlxOptions::LoadStartupState(iArchive* section) {
    ResetDefaults();
    if (section)
        Serialize(section);
    return Validate();
}

bool tlxOptions::Validate(HWND owner) {
    for (xFilePath* folder : {&m_MovieDir, &m_ImageDir, &m_TempDir}) {
        if (folder->EnsureFolder())
            continue;
        CString message;
        message.Format(Text(IDS_CANNOT_CREATE_FOLDER), UserPathFromSystem(folder->GetPath()).c_str());
        MessageBox(owner, message, Text(IDS_SHORT_NAME), MB_OK);
        return false;
    }
    return true;
}

// The movie, image and temporary folders keep their last name component under the item folder.
void tlxOptions::MoveSubFolders() {
    for (xFilePath* folder : {&m_MovieDir, &m_ImageDir, &m_TempDir})
        folder->SetDirectory(m_ItemDir.GetPath());
}

BOOL tlxOptions::OnFolderEdit(xFilePath& folder, int code, CCmdUI* ui, bool moveSubFolders) {
    if (code == int(CN_UPDATE_COMMAND_UI)) {
        ui->Enable(TRUE);
        if (!HasFocus(ui) && !folder.IsEmpty())
            ui->SetText(UserPathFromSystem(folder.GetPath()).c_str());
        return TRUE;
    }
    if (code == EN_CHANGE && HasFocus(ui)) {
        CString text;
        ui->m_pOther->GetWindowText(text);
        folder.SetPath(SystemPathFromUser(static_cast<LPCSTR>(text)).c_str());
        if (moveSubFolders)
            MoveSubFolders();
    }
    return FALSE;
}

BOOL tlxOptions::OnFolderBrowse(xFilePath& folder, bool moveSubFolders, HWND dialog) {
    if (folder.BrowseForFolder("", false) && moveSubFolders)
        MoveSubFolders();
    if (!moveSubFolders)
        Validate(dialog);
    return FALSE;
}

BOOL tlxOptions::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    DbgTrace(3, "tlxOptions::OnCmdMsg %d %d", nID, nCode);
    if (pHandlerInfo)
        return FALSE;
    const bool update = nCode == int(CN_UPDATE_COMMAND_UI);
    auto* ui = static_cast<CCmdUI*>(pExtra);
    if (update && !ui)
        return FALSE;
    if (!update)
        DbgTrace(4, "ACTION %d", nID);

    auto toggle = [&](auto& value, bool showCheck) -> BOOL {
        if (update) {
            ui->Enable(TRUE);
            if (showCheck)
                ui->SetCheck(value ? 1 : 0);
            return TRUE;
        }
        value = !value;
        return FALSE;
    };
    auto browse = [&](xFilePath& folder, bool moveSubFolders) -> BOOL {
        if (update) {
            ui->Enable(TRUE);
            return TRUE;
        }
        // The dialog of the button: what the browse finds wrong is shown over it.
        HWND dialog = ui && ui->m_pOther ? ::GetAncestor(ui->m_pOther->m_hWnd, GA_ROOT) : nullptr;
        return OnFolderBrowse(folder, moveSubFolders, dialog);
    };

    switch (nID) {
    case IDOK: // the dialog validates the folders before it closes
        if (update)
            ui->Enable(TRUE);
        return update ? TRUE : FALSE;
    case IDC_DELETE_TEMP_FILES:
        return toggle(m_bDeleteTempFiles, true);
    case IDC_OVERWRITE_FILES:
        return toggle(m_bOverwriteFiles, true);
    // Of the burner group, what this system cannot do is shown disabled: there is no ASPI driver,
    // and the program does not shut the machine down.
    case IDC_USE_INTERNAL_DRIVER:
    case IDC_SHUTDOWN_AFTER_BURN:
        if (update) {
            ui->Enable(FALSE);
            return TRUE;
        }
        return FALSE;
    case IDC_VERIFY_AFTER_BURN:
        return toggle(m_bVerifyAfterBurn, true);
    case IDC_VOLUME_ID:
        if (update) {
            ui->Enable(TRUE);
            if (!HasFocus(ui))
                ui->SetText(m_VolumeId);
            return TRUE;
        }
        if (nCode == EN_CHANGE && HasFocus(ui))
            ui->m_pOther->GetWindowText(m_VolumeId);
        return FALSE;
    case IDC_BROWSE_MOVIE_DIR:
        return browse(m_MovieDir, false);
    case IDC_BROWSE_IMAGE_DIR:
        return browse(m_ImageDir, false);
    case IDC_BROWSE_TEMP_DIR:
        return browse(m_TempDir, false);
    case IDC_BROWSE_ITEM_DIR:
        return browse(m_ItemDir, true);
    case IDC_MOVIE_DIR:
        return OnFolderEdit(m_MovieDir, nCode, ui, false);
    case IDC_IMAGE_DIR:
        return OnFolderEdit(m_ImageDir, nCode, ui, false);
    case IDC_TEMP_DIR:
        return OnFolderEdit(m_TempDir, nCode, ui, false);
    case IDC_ITEM_DIR:
        return OnFolderEdit(m_ItemDir, nCode, ui, true);
    default:
        break;
    }
    if (!update && nID >= ID_BURNER_FIRST && m_pDevices && nID - ID_BURNER_FIRST < UINT(m_pDevices->count)) {
        const DisquillDevice* device = m_pDevices->devices[nID - ID_BURNER_FIRST];
        m_Burner = CString(device->name, static_cast<int>(strnlen(device->name, sizeof device->name)));
        AppLog.Info("BurnOptions: IntASPI=%d, nID=%d, ", m_UseInternalASPI, nID);
        return FALSE;
    }
    return nID < ID_BURNER_FIRST ? TRUE : FALSE;
}

std::vector<tlxOptions::BurnerItem> tlxOptions::ReadBurners() {
    std::vector<BurnerItem> items;
    xLogger& log = GetAppLog();
    HMODULE library = LoadBurnDll();
    if (!library) {
        log.ErrorRes(IDS_PROGRAM_ERROR, "Illegal Burning DLL");
        return items;
    }
    log.Info("BurnOptions: InternalASPI=%d", m_UseInternalASPI);
    BurnLibraryCalls calls(library);
    if (calls.setUseInternal)
        calls.setUseInternal(m_UseInternalASPI);
    else
        log.ErrorRes(IDS_PROGRAM_ERROR, "Illegal Burning DLL");
    if (!calls.getInformations) {
        log.ErrorRes(IDS_PROGRAM_ERROR, "Illegal Burning DLL");
        return items;
    }
    DisquillInformation* information = nullptr;
    calls.getInformations(&information);
    m_pDevices = information;
    const int count = information && information->devices ? information->count : 0;
    log.Info("Found %d CD/DVD devices", count);
    for (int i = 0; i < count; ++i) {
        const DisquillDevice* device = information->devices[i];
        if (device && LogBurnDevice(*device))
            items.push_back({UINT(ID_BURNER_FIRST + i), BurnDeviceName(*device)});
    }
    return items;
}

int tlxOptions::FindStoredBurner(const std::vector<BurnerItem>& items) const {
    for (size_t i = 0; i < items.size(); ++i)
        if (!m_Burner.IsEmpty() && items[i].name == m_Burner)
            return static_cast<int>(i);
    return -1;
}
