/*
 * Carries out menu and dialog commands by changing fields of one shared CompressSettings, and
 * answers the state requests that make the controls show those fields. OnCmdMsg is the way in:
 * output formats are settled there from a table, and the other ids go through the message map to a
 * pair of methods, one that shows a value and one that changes it. Handlers that need more than
 * the id read m_code and m_ui, which OnCmdMsg sets just before the dispatch. Changes of format,
 * medium or disc count end in CalcMedia, called after the new value is stored so that it works
 * from it. Executed commands return FALSE, and controls catch up at their next state request.
 */
#include "convert/ProfileCommands.h"

#include "convert/ConvertLog.h"
#include "convert/EncodingOptionsFile.h"
#include "convert/OutputFormats.h"
#include "convert/RealMediaPlugin.h"
#include "convert/WindowsMediaChoices.h"
#include "convert/CompressSettings.h"
#include "resources/EncodingOptionsIds.h"
#include "resources/resource.h"

#include "foundation/DebugTrace.h"
#include "foundation/wnd/FileDialogs.h"
#include "media/xSystemDeviceEnum.h"

#include "platform/comctl/CommCtrl.h"
#include "platform/mfc/wnd/CWinApp.h"
#include "platform/mfc/wnd/CWnd.h"

#include <algorithm>
#include <cstdio>

namespace {

// One row pairs a command id with the setting value it stands for. The same table serves the
// command and its state request, so what is set and what is shown as checked cannot drift apart.
struct Choice {
    UINT id;
    int32_t value;
};

constexpr Choice kTvStandards[] = {{IDC_ENC_PAL, CompressSettings::TvPal},
                                   {IDC_ENC_NTSC, CompressSettings::TvNtsc},
                                   {IDC_ENC_TV_FROM_SOURCE, CompressSettings::TvFromSource}};
constexpr Choice kResolutions[] = {
    {ID_ENC_RESOLUTIONS_STANDARD, 0}, {ID_ENC_RESOLUTIONS_SVCD, 1}, {ID_ENC_RESOLUTIONS_ALL, 2}};
// No row has the value 1, so a profile that holds 1 shows none of these choices as checked.
constexpr Choice kInterlaced[] = {{ID_ENC_INTERLACED_AUTO, -1},
                                  {ID_ENC_INTERLACED_OFF, 0},
                                  {ID_ENC_INTERLACED_TOP_FIRST, 2},
                                  {ID_ENC_INTERLACED_BOTTOM_FIRST, 3}};
constexpr Choice kPrefilter[] = {{ID_ENC_PREFILTER_AUTO, -1}, {ID_ENC_PREFILTER_OFF, 0}, {ID_ENC_PREFILTER_ON, 1}};
constexpr Choice kWmvVersions[] = {
    {ID_ENC_WM_VERSION_4, 4}, {ID_ENC_WM_VERSION_8, 8}, {ID_ENC_WM_VERSION_9, 9}, {ID_ENC_WM_VERSION_7, 7}};
// The values 1 to 17 each occur once and the rows need no order, since they are searched by id.
// ID_MEDIA_CUSTOM has a map row of its own beside the range row of the other media.
constexpr Choice kCdTypes[] = {
    {ID_MEDIA_185MB, 3},      {ID_MEDIA_554MB, 4},  {ID_MEDIA_650MB, 5},  {ID_MEDIA_700MB, 6},  {ID_MEDIA_743MB, 7},
    {ID_MEDIA_870MB, 8},      {ID_MEDIA_1GB, 9},    {ID_MEDIA_1_3GB, 10}, {ID_MEDIA_2_6GB, 11}, {ID_MEDIA_3_9GB, 12},
    {ID_MEDIA_4_1GB_RAM, 13}, {ID_MEDIA_4_7GB, 14}, {ID_MEDIA_8GB, 15},   {ID_MEDIA_88MB, 2},   {ID_MEDIA_9MB, 17},
    {ID_MEDIA_44MB, 1},       {ID_MEDIA_CUSTOM, 16}};

// The controls of the three MPEG formats, in the order of the profile's MPEG profiles.
constexpr UINT kBitrateSliders[] = {IDC_ENC_VCD_BITRATE, IDC_ENC_SVCD_BITRATE, IDC_ENC_DVD_BITRATE};
// The position in these arrays is the index into mpegProfiles, so an entry moved in one array
// alone would tie that control to another format's profile.
constexpr UINT kBitrateTexts[] = {IDC_ENC_VCD_BITRATE_TEXT, IDC_ENC_SVCD_BITRATE_TEXT, IDC_ENC_DVD_BITRATE_TEXT};
constexpr UINT kDiscSliders[] = {IDC_ENC_VCD_DISCS, IDC_ENC_SVCD_DISCS, IDC_ENC_DVD_DISCS};
constexpr UINT kDiscTexts[] = {IDC_ENC_VCD_DISCS_TEXT, IDC_ENC_SVCD_DISCS_TEXT, IDC_ENC_DVD_DISCS_TEXT};

// Shown text and pattern alternate between bars, and the double bar ends the list.
const char kFilterFileFilter[] = "Virtual Dub Filters (*.vdf)|*.vdf||";

// The value of the choice `id` (every id routed to a table is in it).
template <size_t N> int32_t ValueOf(const Choice (&table)[N], UINT id) {
    for (const Choice& c : table)
        if (c.id == id)
            return c.value;
    // An id without a row gets the first row's value instead of an error. A map range widened
    // without a new table row would therefore act as the first choice, for example PAL among the
    // TV standards.
    return table[0].value;
}

// The MPEG profile whose control is `id` among `controls`.
template <size_t N> CompressSettings::MPEGProfile& MpegOf(CompressSettings& p, const UINT (&controls)[N], UINT id) {
    // An id that is not found gives N, which the next line lowers to the last index: with three
    // controls, 3 becomes 2. The result is a reference into the profile, so callers can write
    // through it.
    const size_t at = size_t(std::find(controls, controls + N, id) - controls);
    return *p.mpegProfiles[std::min(at, N - 1)];
}

void Trace(UINT id) {
    DbgTrace(4, "ACTION %d", int(id));
}

// The request names a window only when it comes from a control. A menu item has none, and the
// helpers below then leave the window alone.
HWND ControlOf(CCmdUI* ui) {
    return ui && ui->m_pOther ? ui->m_pOther->m_hWnd : nullptr;
}

// A choice is offered and checked when the setting has its value.
void ShowChoice(CCmdUI* ui, int32_t setting, int32_t value) {
    ui->Enable(TRUE);
    ui->SetCheck(setting == value ? 1 : 0);
}

void ShowText(CCmdUI* ui, bool enable, const char* shown) {
    ui->Enable(enable ? TRUE : FALSE);
    ui->SetText(shown);
}

// A permission's state; unless `answered`, the caller goes on offering it.
void ShowPermission(CCmdUI* ui, bool enable, bool value, bool answered) {
    ui->Enable(enable ? TRUE : FALSE);
    ui->SetCheck(value ? 1 : 0);
    // After ContinueRouting the message map reports the request as unanswered, although the state
    // has already been set here.
    if (!answered)
        ui->ContinueRouting();
}

// A slider shows its setting only while it has not the focus, so a slider the user drags is never
// moved by the program; the caller goes on offering it.
void ShowSlider(CCmdUI* ui, bool enable, int32_t value) {
    HWND window = ControlOf(ui);
    ui->Enable(enable ? TRUE : FALSE);
    // Without the focus test, a state request arriving in the middle of a drag would put the thumb
    // back to the stored value.
    if (window && ::GetFocus() != window)
        ::SendMessage(window, TBM_SETPOS, TRUE, value);
    ui->ContinueRouting();
}

// A slider's position is taken only while it has the focus (the user moves it); true then.
bool TakeSlider(CCmdUI* ui, int32_t& value, int32_t low, int32_t high) {
    // On false the value is left untouched, so callers use the result to skip the recalculation or
    // log line that belongs to a change.
    HWND window = ControlOf(ui);
    if (!window || ::GetFocus() != window)
        return false;
    value = std::clamp<int32_t>(int32_t(::SendMessage(window, TBM_GETPOS, 0, 0)), low, high);
    return true;
}

// The selected line of a list's window; -1 without one.
int ChosenPosition(CCmdUI* ui) {
    HWND list = ControlOf(ui);
    // CB_GETCURSEL itself gives -1 when no line is selected, so a missing window and a missing
    // selection look the same to callers.
    return list ? int(::SendMessage(list, CB_GETCURSEL, 0, 0)) : -1;
}

// A position of -1 clears the list's selection, which is how callers show that nothing is chosen.
void ShowPosition(CCmdUI* ui, int position) {
    if (HWND list = ControlOf(ui))
        ::SendMessage(list, CB_SETCURSEL, WPARAM(position), 0);
}

} // namespace

// A command's row: its state request and what it runs; a shown value has only its state request.
#define PROFILE_COMMAND(id, state, run) ON_UPDATE_COMMAND_UI(id, state) ON_COMMAND_EX(id, run)
// The EX forms pass the id to the handler and let it return whether routing stops, so one method
// can serve a whole range of ids. A range row takes in each id between first and last, and those
// ids need a row in the handler's table.
#define PROFILE_COMMANDS(first, last, state, run)                                                                      \
    ON_UPDATE_COMMAND_UI_RANGE(first, last, state) ON_COMMAND_EX_RANGE(first, last, run)
// Without a command row, executing such an id finds no handler and changes nothing.
#define PROFILE_SHOWN(id, state) ON_UPDATE_COMMAND_UI(id, state)

// Handlers that serve several ids, such as OnMedia or OnBitrateSlider, tell them apart by the id
// they receive. A new control therefore needs its row here and its entry in the matching table or
// control array.
BEGIN_MESSAGE_MAP(ProfileCommands, CCmdTarget)
PROFILE_COMMANDS(IDC_ENC_PAL, IDC_ENC_TV_FROM_SOURCE, OnUpdateTvStandard, OnTvStandard)
PROFILE_COMMANDS(ID_ENC_RESOLUTIONS_STANDARD, ID_ENC_RESOLUTIONS_ALL, OnUpdateResolutions, OnResolutions)
PROFILE_COMMANDS(ID_ENC_INTERLACED_AUTO, ID_ENC_INTERLACED_BOTTOM_FIRST, OnUpdateInterlaced, OnInterlaced)
PROFILE_COMMANDS(ID_ENC_PREFILTER_AUTO, ID_ENC_PREFILTER_ON, OnUpdatePrefilter, OnPrefilter)
PROFILE_COMMANDS(ID_ENC_WM_VERSION_4, ID_ENC_WM_VERSION_7, OnUpdateWmVersion, OnWmVersion)
PROFILE_COMMANDS(kWmvProfileCommand, kWmvProfileCommand + kWmvProfileCommands - 1, OnUpdateWmProfile, OnWmProfile)
PROFILE_COMMANDS(ID_MEDIA_185MB, ID_MEDIA_44MB, OnUpdateMedia, OnMedia)
PROFILE_COMMAND(ID_MEDIA_CUSTOM, OnUpdateMedia, OnMedia)
PROFILE_SHOWN(IDC_ENC_MEDIA_SIZE_TEXT, OnUpdateMediaSizeText)

PROFILE_COMMAND(IDC_ENC_VCD_BITRATE, OnUpdateBitrateSlider, OnBitrateSlider)
PROFILE_COMMAND(IDC_ENC_SVCD_BITRATE, OnUpdateBitrateSlider, OnBitrateSlider)
PROFILE_COMMAND(IDC_ENC_DVD_BITRATE, OnUpdateBitrateSlider, OnBitrateSlider)
PROFILE_SHOWN(IDC_ENC_VCD_BITRATE_TEXT, OnUpdateBitrateText)
PROFILE_SHOWN(IDC_ENC_SVCD_BITRATE_TEXT, OnUpdateBitrateText)
PROFILE_SHOWN(IDC_ENC_DVD_BITRATE_TEXT, OnUpdateBitrateText)
PROFILE_COMMAND(IDC_ENC_VCD_DISCS, OnUpdateDiscSlider, OnDiscSlider)
PROFILE_COMMAND(IDC_ENC_SVCD_DISCS, OnUpdateDiscSlider, OnDiscSlider)
PROFILE_COMMAND(IDC_ENC_DVD_DISCS, OnUpdateDiscSlider, OnDiscSlider)
PROFILE_SHOWN(IDC_ENC_VCD_DISCS_TEXT, OnUpdateDiscText)
PROFILE_SHOWN(IDC_ENC_SVCD_DISCS_TEXT, OnUpdateDiscText)
PROFILE_SHOWN(IDC_ENC_DVD_DISCS_TEXT, OnUpdateDiscText)
PROFILE_COMMAND(IDC_ENC_SPEED, OnUpdateSpeed, OnSpeed)
PROFILE_COMMAND(IDC_ENC_FACTOR, OnUpdateFactor, OnFactor)
PROFILE_SHOWN(IDC_ENC_FACTOR_TEXT, OnUpdateFactorText)
PROFILE_COMMAND(IDC_CONVERT_BITRATE, OnUpdateBitratePercent, OnBitratePercent)
PROFILE_COMMAND(IDC_CONVERT_BITRATE_RESET, OnUpdateOffered, OnResetBitrate)

PROFILE_COMMAND(IDC_ENC_NONSTANDARD_BITRATES, OnUpdateNonStandardBitrates, OnNonStandardBitrates)
PROFILE_COMMAND(IDC_ENC_DIRECT_VIDEO, OnUpdateDirectVideo, OnDirectVideo)
PROFILE_COMMAND(IDC_ENC_DIRECT_AUDIO, OnUpdateDirectAudio, OnDirectAudio)
PROFILE_COMMAND(IDC_ENC_REQUANT_VIDEO, OnUpdateRequantVideo, OnRequantVideo)
PROFILE_COMMAND(IDC_ENC_FIT_TO_MEDIA, OnUpdateFitToMedia, OnFitToMedia)

PROFILE_COMMAND(IDC_ENC_VIDEO_COMPRESSOR, OnUpdateCompressor, OnCompressor)
PROFILE_COMMAND(IDC_ENC_AUDIO_COMPRESSOR, OnUpdateCompressor, OnCompressor)
PROFILE_COMMAND(IDC_ENC_AUDIO_FORMAT, OnUpdateAudioFormat, OnAudioFormat)
PROFILE_COMMAND(IDC_ENC_COMPRESS_VIDEO, OnUpdateCompressVideo, OnCompressVideo)
PROFILE_COMMAND(IDC_ENC_COMPRESS_AUDIO, OnUpdateCompressAudio, OnCompressAudio)
PROFILE_COMMAND(IDC_ENC_CONFIGURE_VIDEO, OnUpdateConfigureVideo, OnConfigureVideo)
PROFILE_COMMAND(IDC_ENC_VIDEO_GROUP, OnUpdateVideoGroup, OnTraced)
PROFILE_COMMAND(IDC_ENC_MASTER_STREAM, OnUpdateMasterStream, OnMasterStream)

PROFILE_COMMAND(IDC_ENC_FILTER_BROWSE, OnUpdateOffered, OnFilterBrowse)
PROFILE_SHOWN(IDC_ENC_FILTER_PATH, OnUpdateFilterPath)
PROFILE_COMMAND(IDC_ENC_REAL_OPTIONS, OnUpdateOffered, OnRealOptions)
PROFILE_COMMAND(IDC_ENC_OPEN_OPTIONS, OnUpdateOffered, OnOpenOptions)
PROFILE_COMMAND(IDC_ENC_SAVE_OPTIONS, OnUpdateOffered, OnSaveOptions)
END_MESSAGE_MAP()

BOOL ProfileCommands::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
    // A non-null handlerInfo asks who would handle the command without running it. The answer here
    // is nobody, and the profile stays as it is.
    if (handlerInfo)
        return FALSE;
    auto* ui = static_cast<CCmdUI*>(extra);
    const bool update = code == int(CN_UPDATE_COMMAND_UI);
    if (update && !ui)
        return FALSE;
    // CN_UPDATE_COMMAND_UI is a negative code, so it has to be recognised before negative codes
    // are turned away. 0x8000 itself is still accepted.
    if (!update && (code < 0 || code > 0x8000))
        return FALSE;
    // Format commands are found by their id in the format table, so they have no rows in the map
    // and never reach it.
    if (const OutputFormat* format = OutputFormatOfCommand(id)) {
        if (update) {
            ShowChoice(ui, m_profile.VideoFormat, format->code);
            return TRUE;
        }
        Trace(id);
        ChooseFormat(*format);
        return FALSE;
    }
    // A command's row is found whatever its code; the handler reads the code where it tells more.
    m_code = code;
    // A command handler receives nothing but the id, so the control's CCmdUI has to travel through
    // this member for TakeSlider and ChosenPosition.
    m_ui = ui;
    // The rows are registered under CN_COMMAND, so the real code is replaced for the lookup: a
    // slider position of 30 would otherwise match no row. The handler still finds the 30 in
    // m_code.
    const BOOL answered = CCmdTarget::OnCmdMsg(id, update ? int(CN_UPDATE_COMMAND_UI) : CN_COMMAND, extra, nullptr);
    // The CCmdUI belongs to the caller and may be gone after this call, so the pointer is not
    // kept.
    m_ui = nullptr;
    return answered;
}

// ---- choices ----

void ProfileCommands::ChooseFormat(const OutputFormat& format) {
    // The format has to be stored first: SetCDType is called again with the unchanged medium just
    // to size it for this format, and CalcMedia then works from that size.
    m_profile.VideoFormat = format.code;
    m_profile.SetCDType(m_profile.CDType); // the media size of the format
    m_profile.CalcMedia();
}

// Run once for each choice of the group. The button whose table value equals the setting gets the
// check, so the choices exclude each other without further code.
void ProfileCommands::OnUpdateTvStandard(CCmdUI* ui) {
    ShowChoice(ui, m_profile.TVStandard, ValueOf(kTvStandards, ui->m_nID));
}

// FALSE does not mean failure here: the setting is changed, and the caller learns nothing more
// than that routing may go on.
BOOL ProfileCommands::OnTvStandard(UINT id) {
    Trace(id);
    m_profile.TVStandard = ValueOf(kTvStandards, id);
    return FALSE;
}

// Despite its name the setting is no flag: it takes 0, 1 or 2, one for each choice.
void ProfileCommands::OnUpdateResolutions(CCmdUI* ui) {
    ShowChoice(ui, m_profile.AllowNonStandardResolutions, ValueOf(kResolutions, ui->m_nID));
}

BOOL ProfileCommands::OnResolutions(UINT id) {
    Trace(id);
    m_profile.AllowNonStandardResolutions = ValueOf(kResolutions, id);
    return FALSE;
}

void ProfileCommands::OnUpdateInterlaced(CCmdUI* ui) {
    ShowChoice(ui, m_profile.Interlaced, ValueOf(kInterlaced, ui->m_nID));
}

BOOL ProfileCommands::OnInterlaced(UINT id) {
    Trace(id);
    m_profile.Interlaced = ValueOf(kInterlaced, id);
    return FALSE;
}

void ProfileCommands::OnUpdatePrefilter(CCmdUI* ui) {
    ShowChoice(ui, m_profile.Prefilter, ValueOf(kPrefilter, ui->m_nID));
}

BOOL ProfileCommands::OnPrefilter(UINT id) {
    Trace(id);
    m_profile.Prefilter = ValueOf(kPrefilter, id);
    return FALSE;
}

// A version the writer does not offer cannot be chosen on the page.
void ProfileCommands::OnUpdateWmVersion(CCmdUI* ui) {
    const int32_t version = ValueOf(kWmvVersions, ui->m_nID);
    // A version without profiles is also shown unchecked, even when the profile currently holds
    // that version.
    if (WmvProfilesOf(version).empty()) {
        ui->Enable(FALSE);
        ui->SetCheck(0);
        return;
    }
    ShowChoice(ui, m_profile.wmvProfile.WmVersion, version);
}

BOOL ProfileCommands::OnWmVersion(UINT id) {
    Trace(id);
    const int32_t version = ValueOf(kWmvVersions, id);
    m_profile.wmvProfile.WmVersion = version;
    ConvertLog.Info("Wmv %d", version);
    const auto profiles = WmvProfilesOf(version);
    // A profile chosen under the previous version may not exist under the new one, so the first of
    // the new list is taken, or 0 when the list is empty.
    m_profile.wmvProfile.WmSecond = profiles.empty() ? 0 : int32_t(profiles.front()->id);
    return FALSE;
}

void ProfileCommands::OnUpdateWmProfile(CCmdUI* ui) {
    const auto profiles = WmvProfilesOf(m_profile.wmvProfile.WmVersion);
    // The offset from the first command is the position in the current version's list:
    // kWmvProfileCommand + 2 is the third profile. The ids are a fixed block, so those past the
    // end of a shorter list are disabled.
    const size_t at = ui->m_nID - kWmvProfileCommand;
    const bool exists = at < profiles.size();
    ui->Enable(exists ? TRUE : FALSE);
    // The bounds test stands first so that the list is not read past its end.
    ui->SetCheck(exists && profiles[at] == m_profile.wmvProfile.ChosenProfile() ? 1 : 0);
}

// What is stored is the profile's id, not its position, because positions change with the version.
// A position past the end leaves the choice as it was.
BOOL ProfileCommands::OnWmProfile(UINT id) {
    Trace(id);
    const auto profiles = WmvProfilesOf(m_profile.wmvProfile.WmVersion);
    const size_t at = id - kWmvProfileCommand;
    if (at < profiles.size())
        m_profile.wmvProfile.WmSecond = int32_t(profiles[at]->id);
    return FALSE;
}

void ProfileCommands::OnUpdateMedia(CCmdUI* ui) {
    ShowChoice(ui, m_profile.CDType, ValueOf(kCdTypes, ui->m_nID));
}

BOOL ProfileCommands::OnMedia(UINT id) {
    Trace(id);
    // The medium's size must be in place before CalcMedia works from it.
    m_profile.SetCDType(ValueOf(kCdTypes, id));
    m_profile.CalcMedia();
    return FALSE;
}

void ProfileCommands::OnUpdateMediaSizeText(CCmdUI* ui) {
    ShowText(ui, true, m_profile.GetCDTypeName().GetString());
}

// ---- bit rates, disc counts and quality ----

void ProfileCommands::OnUpdateBitrateSlider(CCmdUI* ui) {
    // Bit rates and disc counts take turns: while the size is fitted to the medium the bit rates
    // are locked and the disc counts may be open, otherwise the reverse.
    ShowSlider(ui, !m_profile.AutoFitToMediaSize, MpegOf(m_profile, kBitrateSliders, ui->m_nID).bitrate);
}

BOOL ProfileCommands::OnBitrateSlider(UINT id) {
    // The full int32 range means no limit beyond the slider's own. TakeSlider stands first in the
    // condition, so a moved position is stored even when the fitted size then skips CalcMedia.
    if (TakeSlider(m_ui, MpegOf(m_profile, kBitrateSliders, id).bitrate, INT32_MIN, INT32_MAX) &&
        !m_profile.AutoFitToMediaSize)
        m_profile.CalcMedia();
    return FALSE;
}

void ProfileCommands::OnUpdateBitrateText(CCmdUI* ui) {
    char shown[64];
    // The division drops the remainder: 1150500 is shown as 1150.
    std::snprintf(shown, sizeof shown, "%d", MpegOf(m_profile, kBitrateTexts, ui->m_nID).bitrate / 1000);
    ShowText(ui, !m_profile.AutoFitToMediaSize, shown);
}

void ProfileCommands::OnUpdateDiscSlider(CCmdUI* ui) {
    const CompressSettings::MPEGProfile& p = MpegOf(m_profile, kDiscSliders, ui->m_nID);
    // With equal limits, such as 1 and 1, there is nothing to choose and the slider is disabled,
    // though it still shows the count.
    ShowSlider(ui, p.maxDiscs > p.minDiscs && m_profile.AutoFitToMediaSize, p.discs);
}

BOOL ProfileCommands::OnDiscSlider(UINT id) {
    // Unlike the bit-rate slider, a new disc count is recalculated whether or not the size is
    // fitted.
    if (TakeSlider(m_ui, MpegOf(m_profile, kDiscSliders, id).discs, INT32_MIN, INT32_MAX))
        m_profile.CalcMedia();
    return FALSE;
}

void ProfileCommands::OnUpdateDiscText(CCmdUI* ui) {
    const CompressSettings::MPEGProfile& p = MpegOf(m_profile, kDiscTexts, ui->m_nID);
    char shown[64];
    // Gives the count and its range, for example "2 (1 - 4)".
    std::snprintf(shown, sizeof shown, "%d (%d - %d)", p.discs, p.minDiscs, p.maxDiscs);
    ShowText(ui, m_profile.AutoFitToMediaSize, shown);
}

void ProfileCommands::OnUpdateSpeed(CCmdUI* ui) {
    ShowSlider(ui, true, m_profile.MpegQuality);
}

BOOL ProfileCommands::OnSpeed(UINT) {
    // The position is held within the encoder's limits, and the log line appears only when the
    // slider was really read.
    if (TakeSlider(m_ui, m_profile.MpegQuality, CompressSettings::kEncoderSpeedMin, CompressSettings::kEncoderSpeedMax))
        ConvertLog.Info("MpegQuality %d", m_profile.MpegQuality);
    return FALSE;
}

void ProfileCommands::OnUpdateFactor(CCmdUI* ui) {
    ShowSlider(ui, true, m_profile.EncodingFactor);
}

BOOL ProfileCommands::OnFactor(UINT) {
    // Logs and stores under the same condition as OnSpeed, with the limits of this factor.
    if (TakeSlider(m_ui, m_profile.EncodingFactor, CompressSettings::kEncodingFactorMin,
                   CompressSettings::kEncodingFactorMax))
        ConvertLog.Info("Encoding/RequantFactor %d", m_profile.EncodingFactor);
    return FALSE;
}

void ProfileCommands::OnUpdateFactorText(CCmdUI* ui) {
    char shown[16];
    std::snprintf(shown, sizeof shown, "%d", m_profile.EncodingFactor);
    ShowText(ui, true, shown);
}

// The conversion page's slider shows the bit rate the profile keeps (50: the default), so it comes
// back as it was left; not while the user drags it.
void ProfileCommands::OnUpdateBitratePercent(CCmdUI* ui) {
    const CompressSettings::MPEGProfile* p = m_profile.CurrentMPEGProfile();
    HWND slider = ControlOf(ui);
    // The default bit rate is the divisor below, so it must be above zero. Mouse capture is tested
    // instead of focus, so a slider that merely has the focus still follows the profile.
    if (p && p->defaultBitrate > 0 && slider && ::GetCapture() != slider) {
        // Half the divisor is added to round to the nearest percent. With a default of 1000000, a
        // rate of 1250000 gives 125 and thus position 75; a doubled rate gives 200 and is held at
        // 100. The product is 64-bit because a rate above 21474836 times 100 overflows 32 bits.
        const int64_t percent = (int64_t(p->bitrate) * 100 + p->defaultBitrate / 2) / p->defaultBitrate;
        ::SendMessage(slider, TBM_SETPOS, TRUE, LPARAM(std::clamp<int64_t>(percent - 50, 0, 100)));
    }
    ui->Enable(TRUE);
}

// The code is the slider's position, 0..100. The new bit rate is set first, so that the disc counts
// are worked out for it.
BOOL ProfileCommands::OnBitratePercent(UINT id) {
    Trace(id);
    // Positions 0 to 100 mean 50 to 150 percent of the default. With a default of 1150000,
    // position 80 gives 130 percent, 1495000, which OnUpdateBitratePercent turns back into 80.
    // Without a current MPEG profile no rate changes.
    if (CompressSettings::MPEGProfile* p = m_profile.CurrentMPEGProfile())
        p->bitrate = int32_t(int64_t(p->defaultBitrate) * (std::clamp(m_code, 0, 100) + 50) / 100);
    if (!m_profile.AutoFitToMediaSize)
        m_profile.CalcMedia();
    return FALSE;
}

BOOL ProfileCommands::OnResetBitrate(UINT id) {
    Trace(id);
    if (CompressSettings::MPEGProfile* p = m_profile.CurrentMPEGProfile())
        p->Reset();
    // Runs whether or not the size is fitted, and also when there was no MPEG profile to reset.
    m_profile.CalcMedia();
    return FALSE;
}

// ---- permissions ----

void ProfileCommands::OnUpdateNonStandardBitrates(CCmdUI* ui) {
    ShowPermission(ui, !m_profile.AutoFitToMediaSize, m_profile.AllowNonStandardBitrates, true);
}

// Without the permission the bit rates go back into their standard windows.
BOOL ProfileCommands::OnNonStandardBitrates(UINT id) {
    m_profile.AllowNonStandardBitrates = !m_profile.AllowNonStandardBitrates;
    // The three MPEG profiles are all corrected, not just the one in use, so a later change of
    // format finds no rate outside its window. With a window of 1000 to 8000, a rate of 9000
    // becomes 8000. Granting the permission changes no rate.
    if (!m_profile.AllowNonStandardBitrates)
        for (CompressSettings::MPEGProfile* p : m_profile.mpegProfiles)
            p->bitrate = std::min(std::max(p->bitrate, p->stdMinBitrate), p->stdMaxBitrate);
    Trace(id);
    return FALSE;
}

void ProfileCommands::OnUpdateDirectVideo(CCmdUI* ui) {
    ShowPermission(ui, !m_profile.AutoFitToMediaSize, m_profile.AllowDirectVideo, false);
}

BOOL ProfileCommands::OnDirectVideo(UINT) {
    // The requantising permission keeps its value when this one is withdrawn; OnUpdateRequantVideo
    // merely disables its control.
    m_profile.AllowDirectVideo = !m_profile.AllowDirectVideo;
    return FALSE;
}

void ProfileCommands::OnUpdateDirectAudio(CCmdUI* ui) {
    ShowPermission(ui, !m_profile.AutoFitToMediaSize, m_profile.AllowDirectAudio, false);
}

BOOL ProfileCommands::OnDirectAudio(UINT) {
    m_profile.AllowDirectAudio = !m_profile.AllowDirectAudio;
    return FALSE;
}

void ProfileCommands::OnUpdateRequantVideo(CCmdUI* ui) {
    ShowPermission(ui, m_profile.AllowDirectVideo, m_profile.AllowRequantVideo, false);
}

BOOL ProfileCommands::OnRequantVideo(UINT) {
    m_profile.AllowRequantVideo = !m_profile.AllowRequantVideo;
    return FALSE;
}

void ProfileCommands::OnUpdateFitToMedia(CCmdUI* ui) {
    ShowPermission(ui, true, m_profile.AutoFitToMediaSize, true);
}

// A size fitted without requantising cannot copy streams as they are.
BOOL ProfileCommands::OnFitToMedia(UINT id) {
    m_profile.AutoFitToMediaSize = !m_profile.AutoFitToMediaSize;
    // The copy permissions must be cleared before CalcMedia so that it sees them. Turning the
    // fitting off again does not bring them back.
    if (m_profile.AutoFitToMediaSize && !m_profile.AllowRequantVideo)
        m_profile.AllowDirectAudio = m_profile.AllowDirectVideo = false;
    m_profile.CalcMedia();
    Trace(id);
    return FALSE;
}

// ---- the AVI page ----

namespace {

// The AVI page's compressors apply while the target is an AVI file.
bool WritesAvi(const CompressSettings& profile) {
    return profile.Output().kind == OutputKind::Avi;
}

// An id other than the video compressor's counts as audio, so these helpers suit just the two
// compressor lists.
const GUID& CategoryOf(UINT id) {
    return id == IDC_ENC_VIDEO_COMPRESSOR ? CLSID_VideoCompressorCategory : CLSID_AudioCompressorCategory;
}

} // namespace

void ProfileCommands::OnUpdateCompressor(CCmdUI* ui) {
    const GUID& category = CategoryOf(ui->m_nID);
    dsuAVICompressProfile& avi = m_profile.aviProfile;
    // The cast gives both arms the common base type, so the reference binds to the encoder inside
    // the profile and not to a copy.
    const dsuCompressorBase& compressor = ui->m_nID == IDC_ENC_VIDEO_COMPRESSOR
                                              ? static_cast<const dsuCompressorBase&>(avi.VideoEncoder)
                                              : avi.AudioEncoder;
    DirectShow::xSystemDeviceEnum& devices = m_profile.Devices();
    ui->Enable(devices.GetCount(category) > 0 && WritesAvi(m_profile));
    // The device's position in the enumeration is used as the line in the list, so the list has to
    // be filled in that same order. OnCompressor relies on this in the other direction.
    ShowPosition(ui,
                 compressor.HasCompressor() ? devices.Find(category, nullptr, nullptr, compressor.DisplayName) : -1);
}

// A compressor is taken when the list's selection ends.
BOOL ProfileCommands::OnCompressor(UINT id) {
    // The map row matches whatever the notification was, so opening or closing the list also
    // arrives here and has to be filtered out.
    if (m_code != CBN_SELENDOK)
        return FALSE;
    const char* chosen = m_profile.Devices().GetAt(CategoryOf(id), ChosenPosition(m_ui));
    // A position without a device, such as -1 for no selection, leaves the compressor and its flag
    // unchanged.
    if (!chosen)
        return FALSE;
    dsuAVICompressProfile& avi = m_profile.aviProfile;
    if (id == IDC_ENC_VIDEO_COMPRESSOR) {
        avi.VideoEncoder.SetCompressor(chosen);
        // Picking a compressor also switches compression on, so the user need not tick the box as
        // well.
        avi.CompressVideo = true;
    } else {
        avi.AudioEncoder.SetCompressor(chosen);
        avi.CompressAudio = true;
    }
    return FALSE;
}

void ProfileCommands::OnUpdateAudioFormat(CCmdUI* ui) {
    dsuAudioCompressor& audio = m_profile.aviProfile.AudioEncoder;
    // A single format leaves nothing to choose, so the list opens from two formats on.
    ui->Enable(audio.Formats.GetCount() > 1 && WritesAvi(m_profile));
    ShowPosition(ui, audio.HasChosenFormat ? audio.FormatIndex : -1);
}

BOOL ProfileCommands::OnAudioFormat(UINT) {
    if (m_code == CBN_SELENDOK)
        m_profile.aviProfile.AudioEncoder.SelectFormat(ChosenPosition(m_ui));
    return FALSE;
}

void ProfileCommands::OnUpdateCompressVideo(CCmdUI* ui) {
    const dsuAVICompressProfile& avi = m_profile.aviProfile;
    // The tick shows the stored flag even while the box is disabled, for instance when the target
    // is not an AVI file.
    ShowPermission(ui, avi.VideoEncoder.HasCompressor() && WritesAvi(m_profile), avi.CompressVideo, false);
}

BOOL ProfileCommands::OnCompressVideo(UINT) {
    m_profile.aviProfile.CompressVideo = !m_profile.aviProfile.CompressVideo;
    return FALSE;
}

void ProfileCommands::OnUpdateCompressAudio(CCmdUI* ui) {
    const dsuAVICompressProfile& avi = m_profile.aviProfile;
    ShowPermission(ui, avi.AudioEncoder.HasCompressor() && WritesAvi(m_profile), avi.CompressAudio, false);
}

BOOL ProfileCommands::OnCompressAudio(UINT) {
    m_profile.aviProfile.CompressAudio = !m_profile.aviProfile.CompressAudio;
    return FALSE;
}

void ProfileCommands::OnUpdateConfigureVideo(CCmdUI* ui) {
    ui->Enable(m_profile.aviProfile.VideoEncoder.HasConfigDialog && WritesAvi(m_profile));
}

BOOL ProfileCommands::OnConfigureVideo(UINT id) {
    Trace(id);
    // The main window becomes the dialog's parent; before one exists, null is passed instead.
    CWnd* main = AfxGetMainWnd();
    m_profile.aviProfile.VideoEncoder.ShowConfigDialog(main ? main->m_hWnd : nullptr);
    return FALSE;
}

void ProfileCommands::OnUpdateVideoGroup(CCmdUI* ui) {
    ui->Enable(m_profile.aviProfile.VideoEncoder.HasCompressor() && WritesAvi(m_profile));
}

void ProfileCommands::OnUpdateMasterStream(CCmdUI* ui) {
    CString name;
    // The three names are consecutive string resources with video in the middle: -1 selects none,
    // 0 video and 1 audio. The clamp keeps a stray value from loading an unrelated string.
    name.LoadString(UINT(IDS_ENC_MASTER_VIDEO + std::clamp<int32_t>(m_profile.aviProfile.MasterStream, -1, 1)));
    ShowText(ui, true, name.GetString());
}

// The master stream goes round audio, video, none.
BOOL ProfileCommands::OnMasterStream(UINT id) {
    Trace(id);
    int32_t& master = m_profile.aviProfile.MasterStream;
    // The cycle is 1, 0, -1 and back to 1. A value outside it also goes to 1, so one click brings
    // it back into the cycle.
    master = master == 1 ? 0 : master == 0 ? -1 : 1;
    return FALSE;
}

// ---- files and option dialogs ----

void ProfileCommands::OnUpdateOffered(CCmdUI* ui) {
    ui->Enable(TRUE);
}

// For a control that needs a row to be enabled or disabled but has no action of its own.
BOOL ProfileCommands::OnTraced(UINT id) {
    Trace(id);
    return FALSE;
}

BOOL ProfileCommands::OnFilterBrowse(UINT id) {
    Trace(id);
    // A null result, as when nothing is chosen, keeps the previous filter path.
    if (const char* chosen = BrowseForFile(kFilterFileFilter, true, nullptr))
        m_profile.VDubFilterPath = chosen;
    return FALSE;
}

// Shown only: the caller goes on offering it.
void ProfileCommands::OnUpdateFilterPath(CCmdUI* ui) {
    ShowText(ui, true, m_profile.VDubFilterPath.GetString());
    ui->ContinueRouting();
}

BOOL ProfileCommands::OnRealOptions(UINT id) {
    Trace(id);
    // The result can be dropped because the function logs its own failure.
    ShowRealMediaOptions();
    return FALSE;
}

BOOL ProfileCommands::OnOpenOptions(UINT id) {
    Trace(id);
    m_profile.OpenOptionsFile(nullptr);
    return FALSE;
}

BOOL ProfileCommands::OnSaveOptions(UINT id) {
    Trace(id);
    SaveEncodingOptions(&m_profile);
    return FALSE;
}
