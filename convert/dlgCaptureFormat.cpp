/*
 * Runs the modal options dialog on a private copy of the profile and hands the copy back only on
 * OK. Constant tables describe the tree, the pages, their combo boxes and the help buttons;
 * OnInitDialog builds the windows from them and then fills lists and ranges. Every control message
 * arrives in OnCmdMsg, which lets the profile's command handler change the copy first, then runs
 * the dialog's own message map to adjust dependent lists and sliders, and finally refreshes all
 * pages. Pages or controls that could not be made are skipped through null handles.
 */
#include "convert/dlgCaptureFormat.h"

#include "convert/OutputFormats.h"
#include "convert/WindowsMediaChoices.h"

#include "foundation/DebugTrace.h"
#include "media/xSystemDeviceEnum.h"
#include "resources/EncodingOptionsIds.h"

#include "platform/comctl/CommCtrl.h"

#include <algorithm>
#include <initializer_list>

namespace {

// One row of the option tree; a parent of 0 puts the row at the top level.
struct TreeItem {
    UINT command, parent;
    const char* text; // null: the string of the command
};
// Each parent stands before its children, and OnInitDialog adds the rows in this order.
constexpr TreeItem kTree[] = {
    {ID_ENC_GENERAL, 0, nullptr},
    {ID_ENC_PREPROCESSING, ID_ENC_GENERAL, nullptr},
    {ID_ENC_MPEG, ID_ENC_GENERAL, nullptr},
    {ID_ENC_MPEG_VIDEO, ID_ENC_GENERAL, nullptr},
    {ID_ENC_MPEG_AUDIO, ID_ENC_GENERAL, nullptr},
    {ID_ENC_VCD, ID_ENC_MPEG, nullptr},
    {ID_ENC_SVCD, ID_ENC_MPEG, nullptr},
    {ID_ENC_DVD, ID_ENC_MPEG, nullptr},
    {ID_ENC_AVI, ID_ENC_GENERAL, nullptr},
    {ID_ENC_WINDOWS_MEDIA, ID_ENC_GENERAL, "WindowsMedia"},
    {ID_ENC_REALMEDIA, ID_ENC_GENERAL, "RealMedia"},
};

// Pairs a dialog template with the command under which the page is later found; the tree uses the
// same command ids.
struct Page {
    UINT templateId, command;
};
// In the order the pages are made.
constexpr Page kPages[] = {{IDD_ENC_GENERAL, ID_ENC_GENERAL},
                           {IDD_ENC_PREPROCESSING, ID_ENC_PREPROCESSING},
                           {IDD_ENC_AVI, ID_ENC_AVI},
                           {IDD_ENC_WINDOWS_MEDIA, ID_ENC_WINDOWS_MEDIA},
                           {IDD_ENC_EXTRA_1, ID_ENC_EXTRA_1},
                           {IDD_ENC_EXTRA_2, ID_ENC_EXTRA_2},
                           {IDD_ENC_REALMEDIA, ID_ENC_REALMEDIA},
                           {IDD_ENC_MPEG, ID_ENC_MPEG},
                           {IDD_ENC_MPEG_VIDEO, ID_ENC_MPEG_VIDEO},
                           {IDD_ENC_MPEG_AUDIO, ID_ENC_MPEG_AUDIO},
                           {IDD_ENC_VCD, ID_ENC_VCD},
                           {IDD_ENC_SVCD, ID_ENC_SVCD},
                           {IDD_ENC_DVD, ID_ENC_DVD}};

// A combo box to subclass on a page and the commands it lists, in list order.
struct Combo {
    UINT page, control;
    std::initializer_list<UINT> commands;
    bool formats = false; // the formats the list offers, from the format table
};
// The braces initialise members of a namespace-scope aggregate, so the arrays behind the command
// lists live as long as the table. Giving Combo a constructor that takes the list would end that
// and leave them dangling.
const Combo kCombos[] = {
    {ID_ENC_GENERAL, IDC_ENC_FORMAT, {}, true},
    {ID_ENC_GENERAL,
     IDC_ENC_MEDIA_SIZE,
     {ID_MEDIA_9MB, ID_MEDIA_44MB, ID_MEDIA_88MB, ID_MEDIA_185MB, ID_MEDIA_554MB, ID_MEDIA_650MB, ID_MEDIA_700MB,
      ID_MEDIA_870MB, ID_MEDIA_1GB, ID_MEDIA_1_3GB, ID_MEDIA_2_6GB, ID_MEDIA_3_9GB, ID_MEDIA_4_1GB_RAM, ID_MEDIA_4_7GB,
      ID_MEDIA_8GB, ID_MEDIA_CUSTOM}},
    {ID_ENC_WINDOWS_MEDIA, IDC_ENC_WM_VERSION, {}}, // what the Windows Media writer offers
    {ID_ENC_WINDOWS_MEDIA, IDC_ENC_WM_PROFILE, {}},
    {ID_ENC_REALMEDIA, IDC_ENC_REAL_CONTENT, {1984, 1982, 1983}},
    {ID_ENC_VCD, IDC_ENC_PREFILTER, {ID_ENC_PREFILTER_AUTO, ID_ENC_PREFILTER_OFF, ID_ENC_PREFILTER_ON}},
    {ID_ENC_SVCD,
     IDC_ENC_INTERLACED,
     {ID_ENC_INTERLACED_AUTO, ID_ENC_INTERLACED_OFF, ID_ENC_INTERLACED_TOP_FIRST, ID_ENC_INTERLACED_BOTTOM_FIRST}},
    {ID_ENC_SVCD, IDC_ENC_PREFILTER, {ID_ENC_PREFILTER_AUTO, ID_ENC_PREFILTER_OFF, ID_ENC_PREFILTER_ON}},
    {ID_ENC_DVD,
     IDC_ENC_INTERLACED,
     {ID_ENC_INTERLACED_AUTO, ID_ENC_INTERLACED_OFF, ID_ENC_INTERLACED_TOP_FIRST, ID_ENC_INTERLACED_BOTTOM_FIRST}},
    {ID_ENC_DVD, IDC_ENC_PREFILTER, {ID_ENC_PREFILTER_AUTO, ID_ENC_PREFILTER_OFF, ID_ENC_PREFILTER_ON}},
    {ID_ENC_DVD, IDC_ENC_RESOLUTIONS, {ID_ENC_RESOLUTIONS_STANDARD, ID_ENC_RESOLUTIONS_SVCD, ID_ENC_RESOLUTIONS_ALL}},
};

struct Help {
    UINT button, text;
};
constexpr Help kHelp[] = {{IDC_ENC_MPEG_HELP, IDS_ENC_MPEG_HELP},
                          {IDC_ENC_VCD_HELP, IDS_ENC_VCD_HELP},
                          {IDC_ENC_SVCD_HELP, IDS_ENC_SVCD_HELP},
                          {IDC_ENC_DVD_HELP, IDS_ENC_DVD_HELP}};

// The MPEG pages of the VCD, SVCD and DVD profiles, in the profile's order.
constexpr UINT kDiscPages[] = {ID_ENC_VCD, ID_ENC_SVCD, ID_ENC_DVD};
// Both slider tables run parallel to kDiscPages, and the same index selects the entry of
// m_profile.mpegProfiles. A change of order must be made in all of them.
constexpr UINT kBitrateSliders[] = {IDC_ENC_VCD_BITRATE, IDC_ENC_SVCD_BITRATE, IDC_ENC_DVD_BITRATE};
constexpr UINT kDiscSliders[] = {IDC_ENC_VCD_DISCS, IDC_ENC_SVCD_DISCS, IDC_ENC_DVD_DISCS};

constexpr int32_t kBitrateStep = 1000; // bit/s
// In pixels; setting a maximum width is also what makes a tooltip break its text into several
// lines.
constexpr int kHelpTipWidth = 210;
constexpr int kStripWidth = 310, kStripHeight = 20;

// Only the second message redraws, so the slider is not painted with a new minimum and an old
// maximum. A null slider is ignored, which lets callers pass PageControl's result unchecked.
void SetSliderRange(HWND slider, int32_t low, int32_t high) {
    if (!slider)
        return;
    ::SendMessage(slider, TBM_SETRANGEMIN, FALSE, low);
    ::SendMessage(slider, TBM_SETRANGEMAX, TRUE, high);
}

void FillList(HWND list, iMapServer* model) {
    if (!list)
        return;
    ::SendMessage(list, CB_RESETCONTENT, 0, 0);
    // A null model leaves the list empty. Column 0 supplies the text, and items are added in the
    // model's order.
    for (int i = 0; model && i < model->GetCount(); ++i)
        ::SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LPCSTR(model->GetItemText(i, 0))));
}

} // namespace

dlgCaptureFormat::dlgCaptureFormat(iCompressorCatalog& compressors, CWnd* parent)
    : CDialog(IDD_ENCODING_OPTIONS, parent), m_profile(compressors) {}

// The placeholder only borrows the handle of a dialog control. It is cleared here so that the CWnd
// destructor does not destroy a window it does not own.
dlgCaptureFormat::~dlgCaptureFormat() {
    m_placeholder.m_hWnd = nullptr;
}

// Control ids repeat between pages, so a control is looked up within its page. The result is null
// when the page, its window or the control does not exist.
HWND dlgCaptureFormat::PageControl(UINT pageCommand, UINT controlId) {
    xCmdDialog* page = m_pages.FindPage(pageCommand);
    return page && page->m_hWnd ? ::GetDlgItem(page->m_hWnd, int(controlId)) : nullptr;
}

UINT dlgCaptureFormat::InitialPage() const {
    return m_profile.Output().optionsPage;
}

// The order matters: pages must exist before their sliders and lists can be reached, and the lists
// are filled before RefreshAll shows the profile's values in them.
BOOL dlgCaptureFormat::OnInitDialog() {
    CDialog::OnInitDialog();
    CString caption;
    if (caption.LoadString(IDS_ENC_CAPTION))
        SetWindowText(caption);
    m_profile.Devices(); // the compressor lists of the AVI page come from the copy's enumerator
    if (m_profile.Output().kind == OutputKind::Avi)
        m_profile.ChooseDefaultVideoCompressor(); // the page shows the compressor a conversion would use

    m_tree.SubclassDlgItem(IDC_ENC_TREE, this);
    for (const TreeItem& item : kTree)
        m_tree.AddCommand(item.command, item.parent, -1, item.text);

    // The frame control is attached without subclassing; the destructor detaches it again.
    m_placeholder.m_hWnd = ::GetDlgItem(m_hWnd, IDC_ENC_PAGE_FRAME);
    m_pages.SetHosts(this, this, &m_placeholder);
    CreatePages();

    // The colour strip under the encoder-speed slider.
    if (HWND frame = PageControl(ID_ENC_MPEG, IDC_ENC_COLOUR_STRIP)) {
        CWnd* host = CWnd::FromHandle(frame);
        m_strip.Create(host, IDC_ENC_COLOUR_STRIP, 0, 0, kStripWidth, kStripHeight);
        m_strip.SetColours(
            {{RGB(255, 0, 0), 0.585}, {RGB(255, 127, 0), 0.45}, {RGB(255, 255, 0), 0.315}, {RGB(255, 255, 127), 0.113}},
            RGB(0, 0, 85), RGB(0, 255, 0), 1);
    }
    if (m_helpTip)
        ::SendMessage(m_helpTip, TTM_SETMAXTIPWIDTH, 0, kHelpTipWidth);

    RefreshBitrateSliders();
    RefreshDiscSliders();
    SetSliderRange(PageControl(ID_ENC_MPEG, IDC_ENC_SPEED), CompressSettings::kEncoderSpeedMin,
                   CompressSettings::kEncoderSpeedMax);
    SetSliderRange(PageControl(ID_ENC_MPEG_VIDEO, IDC_ENC_FACTOR), CompressSettings::kEncodingFactorMin,
                   CompressSettings::kEncodingFactorMax);
    FillCompressorLists();
    FillFormatList();
    FillWindowsMediaLists();

    m_tree.SelectCommand(InitialPage()); // shows the page of the item
    RefreshAll();
    return TRUE;
}

// Makes the pages and subclasses their combo boxes. A page without a window is skipped and its
// combos never enter m_combos, so later lookups for it give null. Rows of kCombos without commands
// stay empty until FillWindowsMediaLists.
void dlgCaptureFormat::CreatePages() {
    for (const Page& p : kPages) {
        xCmdDialog* page = m_pages.CreatePage(p.templateId, p.command);
        if (!page || !page->m_hWnd)
            continue;
        for (const Combo& c : kCombos) {
            if (c.page != p.command)
                continue;
            xCmdComboBox* combo = page->SubclassCombo(c.control);
            for (UINT command : c.commands)
                combo->AddCommand(command);
            if (c.formats)
                for (const OutputFormat& format : OutputFormats())
                    if (format.inOptionsList)
                        combo->AddCommand(format.command);
            m_combos.emplace_back(page, combo);
        }
    }
}

// Runs at start and again whenever the non-standard bitrate or fit-to-media box changes, since it
// takes the limits afresh from GetRange each time.
void dlgCaptureFormat::RefreshBitrateSliders() {
    for (size_t i = 0; i < std::size(kDiscPages); ++i) {
        HWND slider = PageControl(kDiscPages[i], kBitrateSliders[i]);
        if (!slider)
            continue;
        const CompressSettings::MPEGProfile& p = *m_profile.mpegProfiles[i];
        int32_t low = 0, high = 0;
        p.GetRange(low, high);
        // The range is set before the position because a trackbar clamps its position to the
        // current range. For 1000000 to 9000000 the line step is 1000 and the page step 800000;
        // for a range only 500 wide they are 500 and 50, and an empty range still gives 1 for
        // both.
        SetSliderRange(slider, low, high);
        // An arrow key moves by the unit the text shows (kbit/s), a page by a tenth of the range.
        ::SendMessage(slider, TBM_SETLINESIZE, 0, std::min<int32_t>(kBitrateStep, std::max<int32_t>(1, high - low)));
        ::SendMessage(slider, TBM_SETPAGESIZE, 0, std::max<int32_t>(1, (high - low) / 10));
        ::SendMessage(slider, TBM_SETPOS, TRUE, p.bitrate);
    }
}

// Sets the limits only; the position is not touched here.
void dlgCaptureFormat::RefreshDiscSliders() {
    for (size_t i = 0; i < std::size(kDiscPages); ++i) {
        const CompressSettings::MPEGProfile& p = *m_profile.mpegProfiles[i];
        SetSliderRange(PageControl(kDiscPages[i], kDiscSliders[i]), p.minDiscs, p.maxDiscs);
    }
}

void dlgCaptureFormat::FillCompressorLists() {
    DirectShow::xSystemDeviceEnum& devices = m_profile.Devices();
    FillList(PageControl(ID_ENC_AVI, IDC_ENC_AUDIO_COMPRESSOR),
             devices.GetDevices(CLSID_AudioCompressorCategory, nullptr));
    FillList(PageControl(ID_ENC_AVI, IDC_ENC_VIDEO_COMPRESSOR),
             devices.GetDevices(CLSID_VideoCompressorCategory, nullptr));
}

// The owning page is compared as well as the id, because IDC_ENC_PREFILTER, for one, occurs on the
// VCD, SVCD and DVD pages.
xCmdComboBox* dlgCaptureFormat::PageCombo(UINT pageCommand, UINT controlId) {
    xCmdDialog* page = m_pages.FindPage(pageCommand);
    for (auto& [owner, combo] : m_combos)
        if (owner == page && combo->m_hWnd && UINT(combo->GetDlgCtrlID()) == controlId)
            return combo;
    return nullptr;
}

// Refills both lists from the writer's offer. The profile list follows
// m_profile.wmvProfile.WmVersion, so that must hold the new version before the call.
void dlgCaptureFormat::FillWindowsMediaLists() {
    if (xCmdComboBox* versions = PageCombo(ID_ENC_WINDOWS_MEDIA, IDC_ENC_WM_VERSION)) {
        versions->RemoveCommands();
        for (int version : WmvVersions())
            versions->AddCommand(WmvVersionCommand(version));
    }
    if (xCmdComboBox* profiles = PageCombo(ID_ENC_WINDOWS_MEDIA, IDC_ENC_WM_PROFILE)) {
        profiles->RemoveCommands();
        // The place in this list becomes the command: the third profile gets 12012. WmvProfilesOf
        // returns at most ten, so the last possible id is 12019.
        const auto offered = WmvProfilesOf(m_profile.wmvProfile.WmVersion);
        for (size_t i = 0; i < offered.size(); ++i)
            profiles->AddCommand(kWmvProfileCommand + UINT(i), offered[i]->name);
    }
}

// Shows the formats of the copy's current audio encoder, which is why it runs again after another
// audio compressor is chosen.
void dlgCaptureFormat::FillFormatList() {
    FillList(PageControl(ID_ENC_AVI, IDC_ENC_AUDIO_FORMAT), &m_profile.aviProfile.AudioEncoder.Formats);
}

// Asks for the state of every control through OnCmdMsg with the update code. FALSE keeps controls
// without a handler enabled. The subclassed combos are updated separately through their own
// UpdateUI.
void dlgCaptureFormat::RefreshAll() {
    UpdateDialogControls(this, FALSE);
    for (int i = 0; i < int(std::size(kPages)); ++i)
        if (xCmdDialog* page = m_pages.FindPage(kPages[i].command); page && page->m_hWnd)
            page->UpdateDialogControls(this, FALSE);
    for (auto& [page, combo] : m_combos)
        if (combo->m_hWnd)
            combo->UpdateUI(this, FALSE);
}

// The tooltip is created at the first request and reused. It is tracked, so it appears at the
// place and time set here instead of following the mouse hover. The dialog owns the window, and
// Windows destroys it along with the dialog.
void dlgCaptureFormat::ShowHelp(UINT textId) {
    if (!m_helpTip) {
        m_helpTip = ::CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0,
                                     0, 0, 0, m_hWnd, nullptr, nullptr, nullptr);
        if (!m_helpTip)
            return;
        TOOLINFO tool{};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE;
        tool.hwnd = m_hWnd;
        tool.uId = UINT_PTR(m_hWnd);
        // A placeholder, replaced below by the requested text before the tip is shown.
        tool.lpszText = const_cast<LPSTR>(" ");
        ::SendMessage(m_helpTip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&tool));
        ::SendMessage(m_helpTip, TTM_SETMAXTIPWIDTH, 0, kHelpTipWidth);
    }
    CString text;
    text.LoadString(textId);
    // The window and id must equal those given when the tool was added, as the tooltip finds its
    // tool by this pair.
    TOOLINFO tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = m_hWnd;
    tool.uId = UINT_PTR(m_hWnd);
    tool.lpszText = const_cast<LPSTR>(LPCSTR(text));
    ::SendMessage(m_helpTip, TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&tool));
    POINT at{};
    ::GetCursorPos(&at);
    ::SendMessage(m_helpTip, TTM_TRACKPOSITION, 0, MAKELPARAM(at.x, at.y));
    ::SendMessage(m_helpTip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
}

// The range rows need consecutive ids: SVCD between VCD and DVD, and versions 8 and 9 between 4
// and 7. The command rows run after the profile has handled the same command, so their handlers
// read the new values.
BEGIN_MESSAGE_MAP(dlgCaptureFormat, CDialog)
ON_UPDATE_COMMAND_UI(IDOK, OnUpdateOffered)
ON_UPDATE_COMMAND_UI(IDCANCEL, OnUpdateOffered)
ON_UPDATE_COMMAND_UI_RANGE(ID_ENC_VCD, ID_ENC_DVD, OnUpdateOffered)
ON_UPDATE_COMMAND_UI(IDC_ENC_NONSTANDARD_BITRATES, OnUpdateNonStandardBitrates)
ON_UPDATE_COMMAND_UI(IDC_ENC_FIT_TO_MEDIA, OnUpdateFitToMedia)
ON_COMMAND(IDC_ENC_NONSTANDARD_BITRATES, RefreshBitrateSliders)
ON_COMMAND(IDC_ENC_FIT_TO_MEDIA, RefreshBitrateSliders)
ON_COMMAND_RANGE(ID_ENC_VCD, ID_ENC_DVD, OnDiscFormat)
ON_COMMAND(IDC_ENC_AUDIO_COMPRESSOR, FillFormatList)
ON_COMMAND_RANGE(ID_ENC_WM_VERSION_4, ID_ENC_WM_VERSION_7, OnWmvVersion)
END_MESSAGE_MAP()

// The pages' controls go to the profile's commands; the dialog's own rows then refresh what the change
// touches (a row is found whatever the control's code), and every page shows the profile again.
BOOL dlgCaptureFormat::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // Notification codes above 1000 end here as handled: EN_CHANGE (768) goes on, EN_UPDATE (1024)
    // does not. The update code is -1 as an int and passes.
    if (nCode > 1000)
        return TRUE;
    const bool update = nCode == int(CN_UPDATE_COMMAND_UI);
    m_pages.ShowCommand(nID, nCode, pExtra, pHandlerInfo);

    if (update) {
        // The dialog's rows answer first, and the profile's commands are asked only when no row
        // matches; ID_ENC_VCD, for example, is settled by OnUpdateOffered. Calling CCmdTarget
        // directly keeps the request from being routed on to the parent.
        if (pExtra && !CCmdTarget::OnCmdMsg(nID, nCode, pExtra, nullptr))
            m_commands.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
        return TRUE;
    }

    if (nCode < 0 || nCode > 0x8000)
        return TRUE;
    // Closing is left to CDialog. Neither button reaches the profile's commands, and no refresh
    // follows.
    if (nID == IDOK || nID == IDCANCEL) {
        DbgTrace(4, "ACTION %d", 1);
        return CDialog::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
    // Must come before the dialog's own rows, which compute ranges and lists from the changed
    // profile.
    m_commands.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    DbgTrace(4, "ACTION %d", int(nID));
    for (const Help& h : kHelp)
        if (nID == h.button)
            ShowHelp(h.text);
    // CN_COMMAND replaces the control's code, since ON_COMMAND rows match only that: a combo's
    // CBN_SELCHANGE (1) would otherwise find no row.
    CCmdTarget::OnCmdMsg(nID, CN_COMMAND, nullptr, nullptr);
    RefreshAll();
    return TRUE;
}

void dlgCaptureFormat::OnUpdateOffered(CCmdUI* ui) {
    ui->Enable(TRUE);
}

// Fitting to the media size locks this box, though its check mark still shows the stored choice.
void dlgCaptureFormat::OnUpdateNonStandardBitrates(CCmdUI* ui) {
    ui->Enable(!m_profile.AutoFitToMediaSize);
    ui->SetCheck(m_profile.AllowNonStandardBitrates ? 1 : 0);
}

void dlgCaptureFormat::OnUpdateFitToMedia(CCmdUI* ui) {
    ui->Enable(TRUE);
    ui->SetCheck(m_profile.AutoFitToMediaSize ? 1 : 0);
}

void dlgCaptureFormat::OnDiscFormat(UINT) {
    RefreshDiscSliders();
}

// A version's profiles fill the profile list.
void dlgCaptureFormat::OnWmvVersion(UINT id) {
    // The id range can include versions the writer does not offer; for those the lists stay as
    // they are. The refill uses the profile's version, not the id.
    for (int version : WmvVersions())
        if (id == WmvVersionCommand(version))
            FillWindowsMediaLists();
}

// Anything but OK returns false and leaves this object unchanged, because all edits went to the
// dialog's copy.
bool CompressSettings::EditOptions() {
    dlgCaptureFormat dialog(m_compressors);
    dialog.m_profile.CopyFrom(this);
    // The keyed form holds no Windows Media choice: it travels beside it.
    dialog.m_profile.wmvProfile.WmVersion = wmvProfile.WmVersion;
    dialog.m_profile.wmvProfile.WmSecond = wmvProfile.WmSecond;
    if (dialog.DoModal() != IDOK)
        return false;
    // The way back needs the same two steps as the way in: CopyFrom, then the Windows Media fields
    // by hand.
    CopyFrom(&dialog.m_profile);
    wmvProfile.WmVersion = dialog.m_profile.wmvProfile.WmVersion;
    wmvProfile.WmSecond = dialog.m_profile.wmvProfile.WmSecond;
    return true;
}
