/*
 * Runs the burner dialog, which writes an image file through one of two engines: the burning
 * library or Nero. StartEngine drops the previous engine's state and fills the device list for the
 * one selected. OnBurn checks the image, locks the controls through SetBurning and passes the path
 * to BurnWithLibrary or BurnCD. Messages can still be handled during a burn, so m_burning stops
 * the handlers that would change the engine or device, and m_abort carries the Abort click to
 * Nero's progress callback.
 */
#include "disc/CNeroBurn.h"

#include "disc/BurnLibrary.h"
#include "disc/BurnTarget.h"
#include "disc/DiscLog.h"
#include "foundation/FileHelpers.h"
#include "foundation/wnd/FileDialogs.h"
#include "resources/resource.h"

#include "platform/comctl/CommCtrl.h"
#include "platform/user/MessageBox.h"

#include <string>

namespace {

// The library's log callback has no pointer to a dialog, so its lines find their way through this
// one. The dialog constructed last holds it.
CNeroBurn* g_current = nullptr;

// The library's log lines reach the dialog's log with their text.
int DialogBurnLog(const char* text) {
    if (g_current && text && *text)
        g_current->Log((std::string("BurnDLL-Log: ") + text).c_str());
    return 0;
}

// The result is the index into the texts: 0 is success, 6 an abort by the user. Values outside 0
// to 7 get the unknown error text.
const char* NeroBurnResultText(int result) {
    static const char* const kTexts[] = {
        "BurnCD() : Ok !",         "BurnCD() : unknown CD format",    "BurnCD() : invalid drive",
        "BurnCD() : burn failed",  "BurnCD() : function not allowed", "BurnCD() : drive not allowed",
        "BurnCD() : user aborted", "BurnCD() : bad message file"};
    return result >= 0 && result < 8 ? kTexts[result] : "BurnCD() : unknown error";
}

} // namespace

// The Nero burn's callbacks: progress moves the bar and lets waiting messages through (Abort among
// them); the abort flag is the answer.
class CNeroBurn::NeroProgress : public maker::iNeroProgress {
public:
    explicit NeroProgress(CNeroBurn& dialog) : m_dialog(dialog) {}
    bool Progress(int percent) override {
        m_dialog.SendDlgItemMessage(IDC_BURN_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
        // Pumping is what lets OnAbort run during the burn. Once the flag is set there is nothing
        // more to wait for.
        if (!m_dialog.m_abort)
            PumpMessages();
        // Read again after the pump, so an Abort click handled just now already counts; true asks
        // the engine to stop.
        return m_dialog.m_abort;
    }
    void LogLine(const std::string& text) override { m_dialog.Log(("Log line:" + text).c_str()); }

private:
    CNeroBurn& m_dialog;
};

CNeroBurn::CNeroBurn(maker::NeroEngineLoader loadNero, CWnd* owner)
    : CDialog(IDD_BURNER, owner), m_loadNero(std::move(loadNero)) {
    g_current = this;
}

CNeroBurn::~CNeroBurn() {
    CloseNero();
    // A dialog constructed later may have taken the pointer over, and must keep it.
    if (g_current == this)
        g_current = nullptr;
}

CNeroBurn* CNeroBurn::Current() {
    return g_current;
}

BOOL CNeroBurn::OnInitDialog() {
    InitCommonControls();
    ApplyDialogResourceTexts(m_hWnd, IDD_BURNER);
    CDialog::OnInitDialog();
    if (HICON icon = LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_MAINFRAME))) {
        SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
    // The order matters: index 1 is tested as Nero throughout the dialog.
    for (const char* engine : {"Disquill", "nero"})
        SendDlgItemMessage(IDC_BURN_ENGINE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(engine));
    SendDlgItemMessage(IDC_BURN_ENGINE, CB_SETCURSEL, 0, 0);
    SendDlgItemMessage(IDC_BURN_PROGRESS, PBM_SETRANGE32, 0, 100);
    // Selecting an entry by message sends no change notification, so the first engine is started
    // by hand.
    StartEngine();
    return TRUE;
}

void CNeroBurn::Log(const char* line) {
    HWND edit = ::GetDlgItem(m_hWnd, IDC_BURN_LOG);
    if (!edit)
        return;
    // The caret goes to the end of the text, where the replacement then inserts the line. The line
    // break comes before a line instead of after it, so the log does not end in an empty line.
    const int length = ::GetWindowTextLength(edit);
    ::SendMessage(edit, EM_SETSEL, length, length);
    const std::string text = (length > 0 ? "\r\n" : "") + std::string(line ? line : "");
    ::SendMessage(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    ::SendMessage(edit, EM_SCROLLCARET, 0, 0);
}

void CNeroBurn::StartEngine() {
    // The old drive records, Nero engine and list entries go first, so nothing of the previous
    // engine can be picked under the new one.
    m_devices = nullptr;
    CloseNero();
    SendDlgItemMessage(IDC_BURN_DEVICE, CB_RESETCONTENT);
    if (SendDlgItemMessage(IDC_BURN_ENGINE, CB_GETCURSEL) == 1)
        StartNero();
    else
        StartLibrary();
    UpdateBurnButton();
}

void CNeroBurn::CloseNero() {
    // The drives and the engine go together; with the drives cleared, BurnCD finds no index valid.
    m_neroDrives.clear();
    m_nero = nullptr;
}

void CNeroBurn::StartLibrary() {
    Log("\r\nInit Disquill API");
    // The module stays in m_library across engine changes, so coming back to this engine does not
    // load it again.
    if (!m_library)
        m_library = LoadBurnDll(); // warns "...failed!!!" itself
    if (!m_library)
        return;
    BurnLibraryCalls calls(m_library);
    const bool internal = IsDlgButtonChecked(IDC_USE_INTERNAL_DRIVER) == BST_CHECKED;
    // The driver choice is passed before the drives are asked for. A library without this export
    // is reported, but its drives are still listed.
    if (calls.setUseInternal)
        calls.setUseInternal(internal ? 1 : 0);
    else
        Log("Illegal Burning DLL");
    Log(internal ? "Internal ASPI" : "External ASPI");
    if (!calls.getInformations) {
        Log("Illegal Burning DLL");
        return;
    }
    calls.getInformations(&m_devices);
    // A missing record or device list counts as no drives.
    const int count = m_devices && m_devices->devices ? m_devices->count : 0;
    // LogBurnDevice also acts as the filter: a drive without any write capability is logged but
    // not offered. Null entries are skipped.
    for (int i = 0; i < count; ++i)
        if (const DisquillDevice* device = m_devices->devices[i]; device && LogBurnDevice(*device)) {
            const CString name = BurnDeviceName(*device);
            SendDlgItemMessage(IDC_BURN_DEVICE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(name)));
        }
    // Counted before the file entry is added, so that ShowBurner can tell the two apart: with two
    // drives, indices 0 and 1 are drives and 2 is the file entry.
    const LRESULT drives = SendDlgItemMessage(IDC_BURN_DEVICE, CB_GETCOUNT);
    // Last, the entry that writes the image into a file instead of onto a disc.
    const CString fileEntry = FileTargetEntryText();
    SendDlgItemMessage(IDC_BURN_DEVICE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(fileEntry)));
    ShowBurner(drives);
}

void CNeroBurn::ShowBurner(LRESULT drives) {
    // The burner chosen before (in the options or here), when the list offers it; else the first drive.
    if (IsFileTarget(m_burner)) {
        // A file target is not an entry of the list, so its text goes straight into the edit
        // field.
        SetDlgItemText(IDC_BURN_DEVICE, m_burner);
        return;
    }
    const LRESULT at = m_burner.IsEmpty() ? CB_ERR
                                          : SendDlgItemMessage(IDC_BURN_DEVICE, CB_FINDSTRINGEXACT, WPARAM(-1),
                                                               reinterpret_cast<LPARAM>(static_cast<LPCSTR>(m_burner)));
    // A match at or beyond drives would be the file entry, which is not a burner. With neither a
    // match nor a drive, nothing is selected.
    if (at != CB_ERR && at < drives)
        SendDlgItemMessage(IDC_BURN_DEVICE, CB_SETCURSEL, WPARAM(at), 0);
    else if (drives > 0)
        SendDlgItemMessage(IDC_BURN_DEVICE, CB_SETCURSEL, 0, 0);
}

bool CNeroBurn::LibraryEngine() {
    // No selection gives CB_ERR, which is not 1, and so counts as the library too.
    return SendDlgItemMessage(IDC_BURN_ENGINE, CB_GETCURSEL) != 1;
}

bool CNeroBurn::IsFileEntry(LRESULT item) {
    // Nero's device list is filled without a file entry.
    if (item < 0 || !LibraryEngine())
        return false;
    const LRESULT length = SendDlgItemMessage(IDC_BURN_DEVICE, CB_GETLBTEXTLEN, WPARAM(item));
    if (length < 0)
        return false;
    // The length reported by the list leaves out the terminator, hence the extra character. It
    // stays inside the string's size, so the comparison below goes through c_str().
    std::string text(size_t(length) + 1, '\0');
    SendDlgItemMessage(IDC_BURN_DEVICE, CB_GETLBTEXT, WPARAM(item), reinterpret_cast<LPARAM>(text.data()));
    return FileTargetEntryText() == text.c_str();
}

// Follows a pick from the device list or typing in its field. Picking the file entry opens the
// Save dialog; anything else becomes the new burner text.
void CNeroBurn::OnBurnerChange(int code) {
    if (code == CBN_SELCHANGE && IsFileEntry(SendDlgItemMessage(IDC_BURN_DEVICE, CB_GETCURSEL))) {
        // The file entry asks for the file; Cancel leaves the burner as it was.
        const CString chosen = AskFileTarget();
        // Takes the selection off the file entry, so that its text does not remain as the burner
        // when ShowBurner finds nothing to select.
        SendDlgItemMessage(IDC_BURN_DEVICE, CB_SETCURSEL, WPARAM(-1), 0);
        if (!chosen.IsEmpty())
            m_burner = chosen;
        // The last entry is the file entry, so it is left out of the number of drives: three
        // entries mean two drives.
        ShowBurner(SendDlgItemMessage(IDC_BURN_DEVICE, CB_GETCOUNT) - 1);
    } else {
        CString device;
        if (code == CBN_SELCHANGE) {
            // At CBN_SELCHANGE the edit field still shows the old text, so the new one is read
            // from the list item.
            const LRESULT at = SendDlgItemMessage(IDC_BURN_DEVICE, CB_GETCURSEL);
            const LRESULT length = at >= 0 ? SendDlgItemMessage(IDC_BURN_DEVICE, CB_GETLBTEXTLEN, WPARAM(at)) : -1;
            if (length >= 0) {
                SendDlgItemMessage(IDC_BURN_DEVICE, CB_GETLBTEXT, WPARAM(at),
                                   reinterpret_cast<LPARAM>(device.GetBuffer(int(length) + 1)));
                device.ReleaseBuffer();
            }
        } else {
            GetDlgItemText(IDC_BURN_DEVICE, device);
        }
        // Nero's drive names are not remembered, so switching back to the library restores the
        // burner chosen there.
        if (LibraryEngine())
            m_burner = device;
    }
    UpdateBurnButton();
}

// Loads and initialises Nero, then lists its drives. If loading or Init fails, m_nero ends up null
// and the device list stays empty, and BurnCD refuses to burn.
void CNeroBurn::StartNero() {
    Log("\r\nInit NeroBurn API");
    m_abort = false;
    m_nero = m_loadNero ? m_loadNero() : nullptr;
    if (!m_nero) {
        Log(maker::NeroNotInstalledText());
        return;
    }
    int version[4] = {};
    m_nero->GetVersion(version);
    CString line;
    line.Format("Nero API version %d. %d. %d. %d.", version[0], version[1], version[2], version[3]);
    Log(line);
    const int init = m_nero->Init();
    // Any result but 0 is a failure, and the engine is released at once.
    if (init != 0) {
        Log(init == 1 ? "The arguments are not valid." : "An error occured. The type of error cannot be determined.");
        m_nero = nullptr;
        return;
    }
    Log("Init NeroAPI Ok.");
    const std::vector<maker::NeroDrive> drives = m_nero->AvailableDrives();
    if (drives.empty()) {
        Log("The number of available devices is 0.");
        return;
    }
    Log("Burn Devices:");
    for (const maker::NeroDrive& drive : drives) {
        Log(drive.name.c_str());
        // Image recorders are named in the log but not offered, so Nero's own drive order and
        // m_neroDrives can differ.
        if (drive.name.find("Image Rec") != std::string::npos || drive.name.find("IMAGEDRIVE") != std::string::npos) {
            Log("(Image Device)");
            continue;
        }
        const LRESULT at =
            SendDlgItemMessage(IDC_BURN_DEVICE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(drive.name.c_str()));
        // The entry carries its index in m_neroDrives, taken before the drive is appended: 0 for
        // the first one. BurnCD finds the drive by this number and not by its place in the list.
        SendDlgItemMessage(IDC_BURN_DEVICE, CB_SETITEMDATA, static_cast<WPARAM>(at),
                           static_cast<LPARAM>(m_neroDrives.size()));
        m_neroDrives.push_back(drive);
    }
    SendDlgItemMessage(IDC_BURN_DEVICE, CB_SETCURSEL, 0, 0);
}

void CNeroBurn::UpdateBurnButton() {
    // A burner is chosen: a drive of the list, or a file target chosen or typed; the entry asking for
    // a file is none.
    CString device;
    GetDlgItemText(IDC_BURN_DEVICE, device);
    const bool burner = !device.IsEmpty() && device != FileTargetEntryText();
    const bool file = ::GetWindowTextLength(::GetDlgItem(m_hWnd, IDC_BURN_FILE)) > 0;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_BURN_START), !m_burning && burner && file);
    // Abort has nothing to stop while no burn runs.
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_BURN_ABORT), m_burning);
}

void CNeroBurn::OnBrowse() {
    if (m_burning)
        return;
    // The current folder is changed for the dialog alone and put back before the result is looked
    // at, so Cancel restores it as well.
    CString previous;
    ::GetCurrentDirectory(MAX_PATH, previous.GetBuffer(MAX_PATH));
    previous.ReleaseBuffer();
    if (!m_initialFolder.IsEmpty())
        ::SetCurrentDirectory(m_initialFolder);
    const char* chosen =
        BrowseForFile("Iso Files (*.iso)|*.iso|(S)VCD Cue Files (*.cue)|*.cue|All Files (*.*)|*.*||", true, "iso");
    ::SetCurrentDirectory(previous);
    if (!chosen)
        return;
    m_path = chosen;
    // The later of the two separators ends the folder. In "d:\img/a.iso" that is index 6, so the
    // name starts at 7. Without a separator both searches give -1 and the whole text is the name.
    const int slash = std::max(m_path.ReverseFind('\\'), m_path.ReverseFind('/'));
    m_fileName = m_path.Mid(slash + 1);
    SetDlgItemText(IDC_BURN_FILE, m_path);
    UpdateBurnButton();
}

// Locks or unlocks the controls and holds m_work for exactly as long as the burn lasts. m_burning
// is set first because UpdateBurnButton reads it.
void CNeroBurn::SetBurning(bool burning) {
    m_burning = burning;
    for (int id :
         {IDC_BURN_ENGINE, IDC_USE_INTERNAL_DRIVER, IDC_BURN_DEVICE, IDC_BURN_FILE, IDC_BURN_BROWSE, IDC_BURN_CLOSE})
        ::EnableWindow(::GetDlgItem(m_hWnd, id), !burning);
    UpdateBurnButton();
    CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    if (burning)
        m_work.emplace(owner ? owner->m_hWnd : nullptr);
    else
        m_work.reset();
}

void CNeroBurn::OnBurn() {
    if (m_burning)
        return;
    // Read from the field and not from m_path, because the user may have typed a path.
    CString path;
    GetDlgItemText(IDC_BURN_FILE, path);
    if (path.IsEmpty()) {
        Log("Please select an image file to burn!");
        return;
    }
    // A longer path would be cut by the engines' records and name another file: refused whole.
    if (path.GetLength() > kMaxImagePath) {
        Log("Image path too long!");
        return;
    }
    if (!FileExists(path)) {
        Log("Cannot open image file!");
        return;
    }
    Log(path);
    // Both calls stand here, around the engines, so that the early returns inside BurnWithLibrary
    // and BurnCD also unlock the dialog.
    SetBurning(true);
    if (SendDlgItemMessage(IDC_BURN_ENGINE, CB_GETCURSEL) == 1)
        BurnCD(path);
    else
        BurnWithLibrary(path);
    SetBurning(false);
}

// Burns through the library. The extension picks the mode: a .cue or .bin file is burnt as a cue
// sheet (2), anything else as an ISO image (0).
void CNeroBurn::BurnWithLibrary(const CString& path) {
    Log("Disquill...");
    if (!m_library)
        m_library = LoadBurnDll();
    if (!m_library) {
        Log("Could not load Disquill.DLL");
        return;
    }
    BurnLibraryCalls calls(m_library);
    DisquillOptions* record = nullptr;
    if (calls.initOptions)
        calls.initOptions(&record);
    if (!calls.show || !record) {
        DiscLog.Error("Internal Error: wrong burn dll");
        return;
    }
    CString device;
    GetDlgItemText(IDC_BURN_DEVICE, device);
    CString file = path;
    int mode = 0;
    if (PathEndsWith(path, ".cue")) {
        Log("Cue Burn Mode");
        mode = 2;
    } else if (PathEndsWith(path, ".bin")) {
        // A bin image is burnt through the cue sheet beside it, never as a data track.
        file = path.Left(path.GetLength() - 4) + ".cue";
        // "film.bin" loses its last 4 characters and becomes "film.cue". OnBurn has checked the
        // .bin file alone, so the sheet needs a check of its own.
        if (!FileExists(file)) {
            Log("A .bin image is burnt through its .cue sheet, which is missing:");
            Log(file);
            return;
        }
        Log("Cue Burn Mode");
        mode = 2;
    } else {
        Log("Iso Burn Mode");
    }
    if (!FileExists(file)) {
        Log("Could not load imagefile");
        return;
    }
    // The record will point into these two strings, so they must live until show has returned. The
    // device text may be a "stdio:" file target, which the library takes like a drive.
    std::string fileText(static_cast<LPCSTR>(file)), deviceText(static_cast<LPCSTR>(device));
    DescribeImageBurn(*record, mode, fileText, deviceText, DialogBurnLog);
    // Without SetLog the burn ends here, before anything is written.
    if (!calls.setLog) {
        DiscLog.InfoRes(IDS_CANNOT_LOAD_IMAGE);
        return;
    }
    const CString logFile = BurnLogFile();
    // The log file is named before show, so that it covers the whole burn.
    calls.setLog(1, logFile);
    const int32_t result = calls.show(record);
    Log(result == 0 ? "Burn finished." : result == -2 ? "Burn cancelled." : "Burn failed.");
}

// Burns through Nero with the drive selected in the list. Text typed into the field selects no
// entry, so it ends in the message that the device could not be opened.
void CNeroBurn::BurnCD(const CString& path) {
    Log("NeroBurn...");
    const LRESULT at = SendDlgItemMessage(IDC_BURN_DEVICE, CB_GETCURSEL);
    const LRESULT index = at >= 0 ? SendDlgItemMessage(IDC_BURN_DEVICE, CB_GETITEMDATA, static_cast<WPARAM>(at)) : -1;
    if (!m_nero || index < 0 || index >= static_cast<LRESULT>(m_neroDrives.size())) {
        CString device;
        GetDlgItemText(IDC_BURN_DEVICE, device);
        Log(CString("Device could not be opened: ") + device);
        return;
    }
    SendDlgItemMessage(IDC_BURN_PROGRESS, PBM_SETRANGE32, 0, 100);
    NeroProgress progress(*this);
    const int result = m_nero->Burn(m_neroDrives[static_cast<size_t>(index)], static_cast<LPCSTR>(path), progress);
    SendDlgItemMessage(IDC_BURN_PROGRESS, PBM_SETPOS, 0, 0);
    // Reset for the next burn, which may start without StartNero running again; a flag left set
    // would stop it at its first progress report.
    m_abort = false;
    Log(m_nero->ErrorLog().c_str());
    Log(NeroBurnResultText(result));
}

// Reached during a Nero burn through the messages that NeroProgress lets through. The flag is set
// once the message box is closed, and Progress then returns it.
void CNeroBurn::OnAbort() {
    if (!m_burning)
        return;
    ::MessageBox(m_hWnd, "Abort", "Abort", MB_OK);
    m_abort = true;
}

void CNeroBurn::OnCancel() {
    if (m_burning) // only Abort ends a burn
        return;
    // Nero is released before the window closes, without waiting for the destructor.
    CloseNero();
    CDialog::OnCancel();
}

BEGIN_MESSAGE_MAP(CNeroBurn, CDialog)
ON_CBN_SELCHANGE(IDC_BURN_ENGINE, OnEngineChange)
ON_CBN_EDITCHANGE(IDC_BURN_ENGINE, OnEngineChange)
ON_BN_CLICKED(IDC_USE_INTERNAL_DRIVER, OnInternalDriver)
ON_EN_CHANGE(IDC_BURN_FILE, UpdateBurnButton)
ON_CBN_SELCHANGE(IDC_BURN_DEVICE, OnBurnerPicked)
ON_CBN_EDITCHANGE(IDC_BURN_DEVICE, OnBurnerTyped)
ON_BN_CLICKED(IDC_BURN_BROWSE, OnBrowse)
ON_BN_CLICKED(IDC_BURN_START, OnBurn)
ON_BN_CLICKED(IDC_BURN_ABORT, OnAbort)
ON_BN_CLICKED(IDC_BURN_CLOSE, OnCancel)
END_MESSAGE_MAP()

void CNeroBurn::OnEngineChange() {
    // Restarting the engine during a burn would release the Nero object that is still burning.
    if (!m_burning)
        StartEngine();
}

void CNeroBurn::OnInternalDriver() {
    if (m_burning)
        return;
    // The box gets its new state before StartEngine, because StartLibrary reads it to choose the
    // driver.
    CheckDlgButton(IDC_USE_INTERNAL_DRIVER, IsDlgButtonChecked(IDC_USE_INTERNAL_DRIVER) ? BST_UNCHECKED : BST_CHECKED);
    StartEngine();
}

// Picking and typing have separate handlers so that OnBurnerChange is told which one happened, and
// where to read the text from.
void CNeroBurn::OnBurnerPicked() {
    if (!m_burning)
        OnBurnerChange(CBN_SELCHANGE);
}

void CNeroBurn::OnBurnerTyped() {
    if (!m_burning)
        OnBurnerChange(CBN_EDITCHANGE);
}

// Enter does not close the window: only Close and Escape do, and neither during a burn.
void CNeroBurn::OnOK() {}
