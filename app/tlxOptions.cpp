/*
 * Keeps the program's folder, burner and switch settings and is the command target of the dialog
 * that edits them. Update requests copy the members into the controls; notifications copy typed
 * text back, but only from the control that has the focus, so the two directions do not feed each
 * other. Edits act on the live object, and EditOptions restores a copy on Cancel. At startup the
 * defaults come first, then the stored values, then the folders are made. ReadBurners stores the
 * device list from which OnCmdMsg later picks a burner by its command id.
 */
#include "app/tlxOptions.h"

#include "app/AppLog.h"
#include "foundation/wnd/ShellHelpers.h"
#include "app/dlgOptions.h"
#include "foundation/DebugTrace.h"
#include "resources/resource.h"

#include "platform/user/MessageBox.h"
#include "platform/win32/UserPaths.h"

#include <cstring>
#include <utility>

namespace {

CString Text(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

// A request without a control, such as one for a menu item, counts as not focused.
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
        // The length counts the terminating zero, so a name of 5 characters is stored as 6 bytes.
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
        // Asked for first, so a section without this value leaves the member as it was; VolumeID
        // below is treated the same way.
        if (archive->GetDataPtr("VerifyAfterBurn"))
            archive->GetData("VerifyAfterBurn", &m_bVerifyAfterBurn, 1);
        if (archive->GetDataPtr("VolumeID"))
            archive->GetString("VolumeID", m_VolumeId);
    }
}

// Resets the folders, the UI mode and the ASPI choice only; the three switches, the burner name
// and the volume id keep their values.
void tlxOptions::ResetDefaults() {
    xFilePath base(CSIDL_MYVIDEO);
    base = base.Combine(Text(IDS_CONVERTED_VIDEOS));
    m_ItemDir = base;
    m_MovieDir = base.Combine(Text(IDS_MOVIES));
    // LoadStartupState reads the stored folders after this, so this text starts from the default
    // movie folder even when another one is stored.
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

// The dialog works directly on this object, so its changes are already in place when it closes.
// Only IDCANCEL puts the copy back; any other result keeps them.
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
    // The defaults go in before the archive is read, so a null section still leaves complete
    // folders for Validate to create.
    ResetDefaults();
    if (section)
        Serialize(section);
    return Validate();
}

// Creates the folders where needed and stops at the first that fails, so at most one message
// appears and the folders after it are not tried. The item folder itself is not in the list.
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
    // With the item folder D:\Media, a movie folder C:\Old\Movies becomes D:\Media\Movies.
    for (xFilePath* folder : {&m_MovieDir, &m_ImageDir, &m_TempDir})
        folder->SetDirectory(m_ItemDir.GetPath());
}

// A folder's box shows the folder, unless the user is typing in it.
void tlxOptions::ShowFolder(const xFilePath& folder, CCmdUI* ui) {
    ui->Enable(TRUE);
    // Writing into the box during typing would replace the unfinished text. An empty folder leaves
    // the box as it is.
    if (!HasFocus(ui) && !folder.IsEmpty())
        ui->SetText(UserPathFromSystem(folder.GetPath()).c_str());
}

// What the user typed becomes the folder; a change that did not come from typing is ignored.
void tlxOptions::TakeFolder(xFilePath& folder, bool moveSubFolders) {
    // Setting an edit's text from ShowFolder raises the same change notification as typing does;
    // without this test the program's own text would be taken as input.
    if (!SenderHasFocus())
        return;
    CString text;
    m_sender->GetWindowText(text);
    // The box holds the user's form of the path, so it is turned back into the system form before
    // it is stored.
    folder.SetPath(SystemPathFromUser(static_cast<LPCSTR>(text)).c_str());
    if (moveSubFolders)
        MoveSubFolders();
}

void tlxOptions::BrowseFolder(xFilePath& folder, bool moveSubFolders) {
    // The dialog of the button: what the browse finds wrong is shown over it. Read before the browse,
    // whose own dialog routes commands through here too.
    HWND dialog = m_sender ? ::GetAncestor(m_sender->m_hWnd, GA_ROOT) : nullptr;
    if (folder.BrowseForFolder("", false) && moveSubFolders)
        MoveSubFolders();
    // One of the three subfolders is checked at once, whatever the browse returned. A changed item
    // folder only moves the others, which are not created here.
    if (!moveSubFolders)
        Validate(dialog);
}

bool tlxOptions::SenderHasFocus() const {
    // m_sender is set only while OnCmdMsg runs a handler, so a call from elsewhere answers false.
    return m_sender && m_sender->m_hWnd == GetFocus();
}

// clang-format off
BEGIN_MESSAGE_MAP(tlxOptions, CCmdTarget)
ON_UPDATE_COMMAND_UI(IDOK, OnUpdateEnabled) // the dialog validates the folders before it closes
ON_UPDATE_COMMAND_UI(IDC_DELETE_TEMP_FILES, OnUpdateDeleteTempFiles)
ON_COMMAND(IDC_DELETE_TEMP_FILES, OnDeleteTempFiles)
ON_UPDATE_COMMAND_UI(IDC_OVERWRITE_FILES, OnUpdateOverwriteFiles)
ON_COMMAND(IDC_OVERWRITE_FILES, OnOverwriteFiles)
ON_UPDATE_COMMAND_UI(IDC_VERIFY_AFTER_BURN, OnUpdateVerifyAfterBurn)
ON_COMMAND(IDC_VERIFY_AFTER_BURN, OnVerifyAfterBurn)
// Of the burner group, what this system cannot do is shown disabled: there is no ASPI driver, and the
// program does not shut the machine down.
ON_UPDATE_COMMAND_UI(IDC_USE_INTERNAL_DRIVER, OnUpdateUnavailable)
ON_UPDATE_COMMAND_UI(IDC_SHUTDOWN_AFTER_BURN, OnUpdateUnavailable)
ON_UPDATE_COMMAND_UI(IDC_VOLUME_ID, OnUpdateVolumeId)
ON_EN_CHANGE(IDC_VOLUME_ID, OnVolumeIdChanged)
ON_UPDATE_COMMAND_UI(IDC_BROWSE_MOVIE_DIR, OnUpdateEnabled)
ON_COMMAND(IDC_BROWSE_MOVIE_DIR, OnBrowseMovieDir)
ON_UPDATE_COMMAND_UI(IDC_BROWSE_IMAGE_DIR, OnUpdateEnabled)
ON_COMMAND(IDC_BROWSE_IMAGE_DIR, OnBrowseImageDir)
ON_UPDATE_COMMAND_UI(IDC_BROWSE_TEMP_DIR, OnUpdateEnabled)
ON_COMMAND(IDC_BROWSE_TEMP_DIR, OnBrowseTempDir)
ON_UPDATE_COMMAND_UI(IDC_BROWSE_ITEM_DIR, OnUpdateEnabled)
ON_COMMAND(IDC_BROWSE_ITEM_DIR, OnBrowseItemDir)
ON_UPDATE_COMMAND_UI(IDC_MOVIE_DIR, OnUpdateMovieDir)
ON_EN_CHANGE(IDC_MOVIE_DIR, OnMovieDirChanged)
ON_UPDATE_COMMAND_UI(IDC_IMAGE_DIR, OnUpdateImageDir)
ON_EN_CHANGE(IDC_IMAGE_DIR, OnImageDirChanged)
ON_UPDATE_COMMAND_UI(IDC_TEMP_DIR, OnUpdateTempDir)
ON_EN_CHANGE(IDC_TEMP_DIR, OnTempDirChanged)
ON_UPDATE_COMMAND_UI(IDC_ITEM_DIR, OnUpdateItemDir)
ON_EN_CHANGE(IDC_ITEM_DIR, OnItemDirChanged)
END_MESSAGE_MAP()
// clang-format on

void tlxOptions::OnUpdateEnabled(CCmdUI* ui) {
    // The update rows do more than enable a control: OnCmdMsg dispatches a command only for an id
    // that has one. Without its row a browse button would never reach its handler. IDOK has a row
    // but no command handler, so its command returns FALSE and stays with the dialog.
    ui->Enable(TRUE);
}

void tlxOptions::OnUpdateUnavailable(CCmdUI* ui) {
    ui->Enable(FALSE);
}

void tlxOptions::OnUpdateDeleteTempFiles(CCmdUI* ui) {
    ShowSwitch(ui, m_bDeleteTempFiles);
}

void tlxOptions::OnDeleteTempFiles() {
    // Only the member flips here; the check mark follows at the next update request, through
    // ShowSwitch. The other two switches work the same way.
    m_bDeleteTempFiles = !m_bDeleteTempFiles;
}

void tlxOptions::OnUpdateOverwriteFiles(CCmdUI* ui) {
    ShowSwitch(ui, m_bOverwriteFiles);
}

void tlxOptions::OnOverwriteFiles() {
    m_bOverwriteFiles = !m_bOverwriteFiles;
}

void tlxOptions::OnUpdateVerifyAfterBurn(CCmdUI* ui) {
    ShowSwitch(ui, m_bVerifyAfterBurn);
}

void tlxOptions::OnVerifyAfterBurn() {
    m_bVerifyAfterBurn = !m_bVerifyAfterBurn;
}

void tlxOptions::ShowSwitch(CCmdUI* ui, bool on) {
    ui->Enable(TRUE);
    ui->SetCheck(on ? 1 : 0);
}

void tlxOptions::OnUpdateVolumeId(CCmdUI* ui) {
    ui->Enable(TRUE);
    // Unlike ShowFolder, this also writes an empty value, so an empty volume id clears the box.
    if (!HasFocus(ui))
        ui->SetText(m_VolumeId);
}

void tlxOptions::OnVolumeIdChanged() {
    if (SenderHasFocus())
        m_sender->GetWindowText(m_VolumeId);
}

void tlxOptions::OnBrowseMovieDir() {
    BrowseFolder(m_MovieDir, false);
}

void tlxOptions::OnBrowseImageDir() {
    BrowseFolder(m_ImageDir, false);
}

void tlxOptions::OnBrowseTempDir() {
    BrowseFolder(m_TempDir, false);
}

void tlxOptions::OnBrowseItemDir() {
    BrowseFolder(m_ItemDir, true);
}

void tlxOptions::OnUpdateMovieDir(CCmdUI* ui) {
    ShowFolder(m_MovieDir, ui);
}

void tlxOptions::OnMovieDirChanged() {
    TakeFolder(m_MovieDir, false);
}

void tlxOptions::OnUpdateImageDir(CCmdUI* ui) {
    ShowFolder(m_ImageDir, ui);
}

void tlxOptions::OnImageDirChanged() {
    TakeFolder(m_ImageDir, false);
}

void tlxOptions::OnUpdateTempDir(CCmdUI* ui) {
    ShowFolder(m_TempDir, ui);
}

void tlxOptions::OnTempDirChanged() {
    TakeFolder(m_TempDir, false);
}

void tlxOptions::OnUpdateItemDir(CCmdUI* ui) {
    ShowFolder(m_ItemDir, ui);
}

void tlxOptions::OnItemDirChanged() {
    // Runs at each change while the user types, so the three subfolders follow even a half-typed
    // path. Their own boxes do not have the focus and show the new paths at the next update.
    TakeFolder(m_ItemDir, true);
}

// A state request answered is 1; an executed command is 0, so the dialog goes on routing it; an id
// below the burners' that the options do not answer is 1 (taken), any other 0. The control a command
// came from is kept in m_sender while its handler runs.
BOOL tlxOptions::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    DbgTrace(3, "tlxOptions::OnCmdMsg %d %d", nID, nCode);
    // With handler info the caller only asks who would handle the command, so nothing may run.
    if (pHandlerInfo)
        return FALSE;
    auto* ui = static_cast<CCmdUI*>(pExtra);
    if (nCode == int(CN_UPDATE_COMMAND_UI)) {
        if (!ui)
            return FALSE;
        return CCmdTarget::OnCmdMsg(nID, nCode, ui, nullptr) || nID < ID_BURNER_FIRST;
    }
    DbgTrace(4, "ACTION %d", nID);
    // The ids the options answer all have a state row.
    if (AfxFindMessageEntry(GetMessageMap(), WM_COMMAND, 0xFFFF, nID)) {
        // A command's pExtra may carry the sending control; without one m_sender is null and the
        // edit handlers ignore the change. The previous sender is saved because a browse opens a
        // dialog whose commands come through here while the outer handler is still running; it
        // must find its own sender again afterwards.
        CWnd* const outer = std::exchange(m_sender, ui ? ui->m_pOther : nullptr);
        // The control's own notification (an edit's change) has its row; a switch or a button acts on
        // whatever notification it sends.
        if (!CCmdTarget::OnCmdMsg(nID, nCode, nullptr, nullptr))
            CCmdTarget::OnCmdMsg(nID, CN_COMMAND, nullptr, nullptr);
        m_sender = outer;
        return FALSE;
    }
    // The first test keeps the unsigned subtraction from wrapping. With 3 devices, ID_BURNER_FIRST
    // + 2 is the last id accepted and + 3 falls through.
    if (nID >= ID_BURNER_FIRST && m_pDevices && nID - ID_BURNER_FIRST < UINT(m_pDevices->count)) {
        const DisquillDevice* device = m_pDevices->devices[nID - ID_BURNER_FIRST];
        // The length is bounded by the array, so a name that fills it without a terminating zero
        // is not read past its end.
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
    // A library without this call is logged but can still list its devices; one without
    // getInformations ends the search with an empty list.
    if (calls.setUseInternal)
        calls.setUseInternal(m_UseInternalASPI);
    else
        log.ErrorRes(IDS_PROGRAM_ERROR, "Illegal Burning DLL");
    if (!calls.getInformations) {
        log.ErrorRes(IDS_PROGRAM_ERROR, "Illegal Burning DLL");
        return items;
    }
    // Starts as null, so a call that fills in nothing counts as 0 devices.
    DisquillInformation* information = nullptr;
    calls.getInformations(&information);
    // Only the pointer is kept. OnCmdMsg reads this same list when a burner is chosen, so the list
    // has to stay valid until then.
    m_pDevices = information;
    const int count = information && information->devices ? information->count : 0;
    log.Info("Found %d CD/DVD devices", count);
    for (int i = 0; i < count; ++i) {
        const DisquillDevice* device = information->devices[i];
        // The id comes from the device's index, not from its place in the result. If the second of
        // three devices is left out, the ids are ID_BURNER_FIRST and ID_BURNER_FIRST + 2, which
        // still lead OnCmdMsg to the right device.
        if (device && LogBurnDevice(*device))
            items.push_back({UINT(ID_BURNER_FIRST + i), BurnDeviceName(*device)});
    }
    return items;
}

// Returns a position in items, which differs from the device index once a device has been left
// out. Of equal names the first wins; an empty stored name matches nothing and gives -1.
int tlxOptions::FindStoredBurner(const std::vector<BurnerItem>& items) const {
    for (size_t i = 0; i < items.size(); ++i)
        if (!m_Burner.IsEmpty() && items[i].name == m_Burner)
            return static_cast<int>(i);
    return -1;
}
