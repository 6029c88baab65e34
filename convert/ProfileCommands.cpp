// The commands and state requests of the controls that edit a conversion profile: target format,
// TV standard, picture options, CD type, bit rates, disc counts, quality, copy permissions, the AVI
// page's compressors, the filter file, the RealMedia options and the encoding-options files.
#include "convert/ConvertLog.h"
#include "convert/EncodingOptionsFile.h"
#include "convert/RealMediaPlugin.h"
#include "convert/WindowsMediaChoices.h"
#include "convert/tlxCompressProfile.h"

#include "foundation/DebugTrace.h"
#include "foundation/wnd/FileDialogs.h"
#include "media/xSystemDeviceEnum.h"

#include "platform/comctl/CommCtrl.h"
#include "platform/mfc/wnd/CCmdTarget.h"
#include "platform/mfc/wnd/CWinApp.h"
#include "platform/mfc/wnd/CWnd.h"
#include "platform/mfc/wnd/MessageMap.h"

#include <algorithm>
#include <cstdio>

namespace {

struct Choice {
    unsigned id;
    int32_t value;
};

constexpr Choice kFormats[] = {{1900, tlxCompressProfile::FormatVCD}, {1901, tlxCompressProfile::FormatSVCD},
                               {1902, tlxCompressProfile::FormatDVD}, {1903, tlxCompressProfile::FormatAVI},
                               {1929, tlxCompressProfile::FormatWMV}, {1928, tlxCompressProfile::FormatReal}};
constexpr Choice kTvStandards[] = {{1904, 0}, {1905, 1}, {1906, 2}};
constexpr Choice kResolutions[] = {{1702, 0}, {1703, 1}, {1704, 2}};
constexpr Choice kInterlaced[] = {{1305, -1}, {1306, 0}, {1307, 2}, {1308, 3}};
constexpr Choice kPrefilter[] = {{1309, -1}, {1310, 0}, {1311, 1}};
constexpr Choice kWmvVersions[] = {{12004, 4}, {12005, 8}, {12006, 9}, {12007, 7}};
constexpr Choice kCdTypes[] = {{2322, 3},  {2323, 4},  {2324, 5},  {2325, 6},  {2326, 7},  {2327, 8},
                               {2328, 9},  {2329, 10}, {2330, 11}, {2331, 12}, {2332, 13}, {2333, 14},
                               {2334, 15}, {2335, 2},  {2336, 17}, {2337, 1},  {3152, 16}};

template <size_t N> const Choice* Find(const Choice (&table)[N], unsigned id) {
    for (const Choice& c : table)
        if (c.id == id)
            return &c;
    return nullptr;
}

HWND SliderOf(CCmdUI* ui) {
    return ui && ui->m_pOther ? ui->m_pOther->m_hWnd : nullptr;
}

constexpr int kListChosen = 9;            // a list's selection-end code
constexpr UINT kMasterStreamNames = 2703; // + the master stream: "None", "Video", "Audio"
const char kFilterFileFilter[] = "Virtual Dub Filters (*.vdf)|*.vdf||";

// The selected position of a list's window; -1 without one.
int ChosenPosition(CCmdUI* ui) {
    HWND list = SliderOf(ui);
    return list ? int(::SendMessage(list, CB_GETCURSEL, 0, 0)) : -1;
}

void ShowPosition(CCmdUI* ui, int position) {
    if (HWND list = SliderOf(ui))
        ::SendMessage(list, CB_SETCURSEL, WPARAM(position), 0);
}

} // namespace

bool tlxCompressProfile::OnCmdMsg(unsigned id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
    if (handlerInfo)
        return false;
    auto* ui = static_cast<CCmdUI*>(extra);
    const bool update = code == int(CN_UPDATE_COMMAND_UI);
    if (update && !ui)
        return false;
    if (!update && (code < 0 || code > 0x8000))
        return false;

    // A choice among values of one setting: executing sets it, a state request checks it.
    auto choose = [&](const Choice* c, int32_t& setting, auto&& after) -> bool {
        if (update) {
            ui->Enable(TRUE);
            ui->SetCheck(setting == c->value ? 1 : 0);
            return true;
        }
        DbgTrace(4, "ACTION %d", int(id));
        setting = c->value;
        after();
        return false;
    };
    auto nothing = [] {};
    // A slider: its position is taken only while it has the focus (the user moves it) and set only
    // while it has not, so a slider being dragged is never moved by the program.
    auto slider = [&](bool enable, int32_t& value, int32_t low, int32_t high, auto&& after) -> bool {
        HWND window = SliderOf(ui);
        const bool focused = window && ::GetFocus() == window;
        if (update) {
            ui->Enable(enable ? TRUE : FALSE);
            if (window && !focused)
                ::SendMessage(window, TBM_SETPOS, TRUE, value);
            return false;
        }
        if (focused) {
            value = std::clamp<int32_t>(int32_t(::SendMessage(window, TBM_GETPOS, 0, 0)), low, high);
            after();
        }
        return false;
    };
    auto text = [&](bool enable, const char* shown) -> bool {
        if (!update)
            return false;
        ui->Enable(enable ? TRUE : FALSE);
        ui->SetText(shown);
        return true;
    };
    auto enableOnly = [&](bool enable, auto&& run) -> bool {
        if (update) {
            ui->Enable(enable ? TRUE : FALSE);
            return true;
        }
        DbgTrace(4, "ACTION %d", int(id));
        run();
        return false;
    };
    // A permission: toggled when executed; its state request answers false.
    auto permission = [&](bool enable, bool& value, bool answered, auto&& after) -> bool {
        if (update) {
            ui->Enable(enable ? TRUE : FALSE);
            ui->SetCheck(value ? 1 : 0);
            return answered;
        }
        value = !value;
        after();
        return false;
    };
    auto recalc = [this] { CalcMedia(); };
    const bool isAvi = VideoFormat == FormatAVI;
    auto applyAndRecalc = [this] {
        SetCDType(CDType);
        CalcMedia();
    };

    if (const Choice* c = Find(kFormats, id))
        return choose(c, VideoFormat, applyAndRecalc);
    if (const Choice* c = Find(kTvStandards, id))
        return choose(c, TVStandard, nothing);
    if (const Choice* c = Find(kResolutions, id))
        return choose(c, AllowNonStandardResolutions, nothing);
    if (const Choice* c = Find(kInterlaced, id))
        return choose(c, Interlaced, nothing);
    if (const Choice* c = Find(kPrefilter, id))
        return choose(c, Prefilter, nothing);
    if (const Choice* c = Find(kWmvVersions, id)) {
        // A version the writer does not offer cannot be chosen on the page.
        const bool offered = !WmvProfilesOf(c->value).empty();
        if (update && !offered) {
            ui->Enable(FALSE);
            ui->SetCheck(0);
            return true;
        }
        return choose(c, wmvProfile.WmVersion, [&] {
            convertlog::Info("Wmv %d", c->value);
            const auto profiles = WmvProfilesOf(c->value);
            wmvProfile.WmSecond = profiles.empty() ? 0 : int32_t(profiles.front()->id);
        });
    }
    if (id >= kWmvProfileCommand && id < kWmvProfileCommand + kWmvProfileCommands) {
        const auto profiles = WmvProfilesOf(wmvProfile.WmVersion);
        const size_t at = id - kWmvProfileCommand;
        const bool exists = at < profiles.size();
        if (update) {
            ui->Enable(exists ? TRUE : FALSE);
            ui->SetCheck(exists && profiles[at] == wmvProfile.ChosenProfile() ? 1 : 0);
            return true;
        }
        DbgTrace(4, "ACTION %d", int(id));
        if (exists)
            wmvProfile.WmSecond = int32_t(profiles[at]->id);
        return false;
    }
    if (const Choice* c = Find(kCdTypes, id)) {
        if (update) {
            ui->Enable(TRUE);
            ui->SetCheck(CDType == c->value ? 1 : 0);
            return true;
        }
        DbgTrace(4, "ACTION %d", int(id));
        SetCDType(c->value);
        CalcMedia();
        return false;
    }

    constexpr unsigned kBitrateSliders[] = {1255, 1257, 1259}, kBitrateTexts[] = {1254, 1256, 1258};
    constexpr unsigned kDiscSliders[] = {1247, 1412, 1411}, kDiscTexts[] = {1413, 1414, 1386};
    for (size_t i = 0; i < mpegProfiles.size(); ++i) {
        MPEGProfile& p = *mpegProfiles[i];
        char shown[64];
        if (id == kBitrateSliders[i])
            return slider(!AutoFitToMediaSize, p.bitrate, INT32_MIN, INT32_MAX, [&] {
                if (!AutoFitToMediaSize)
                    CalcMedia();
            });
        if (id == kBitrateTexts[i]) {
            std::snprintf(shown, sizeof shown, "%d", p.bitrate / 1000);
            return text(!AutoFitToMediaSize, shown);
        }
        if (id == kDiscSliders[i])
            return slider(p.maxDiscs > p.minDiscs && AutoFitToMediaSize, p.discs, INT32_MIN, INT32_MAX, recalc);
        if (id == kDiscTexts[i]) {
            std::snprintf(shown, sizeof shown, "%d (%d - %d)", p.discs, p.minDiscs, p.maxDiscs);
            return text(AutoFitToMediaSize, shown);
        }
    }

    switch (id) {
    case 1314:
        return text(true, GetCDTypeName().GetString());
    case 1245:
        return slider(true, MpegQuality, kEncoderSpeedMin, kEncoderSpeedMax,
                      [&] { convertlog::Info("MpegQuality %d", MpegQuality); });
    case 7105:
        return slider(true, EncodingFactor, kEncodingFactorMin, kEncodingFactorMax,
                      [&] { convertlog::Info("Encoding/RequantFactor %d", EncodingFactor); });
    case 1260: {
        char shown[16];
        std::snprintf(shown, sizeof shown, "%d", EncodingFactor);
        return text(true, shown);
    }
    case 1510: // the code is the slider's position, 0..100
        if (update) {
            // The slider shows the bit rate the profile keeps (50: the default), so it comes back as
            // it was left; not while the user drags it.
            const MPEGProfile* p = CurrentMPEGProfile();
            HWND slider = SliderOf(ui);
            if (p && p->defaultBitrate > 0 && slider && ::GetCapture() != slider) {
                const int64_t percent = (int64_t(p->bitrate) * 100 + p->defaultBitrate / 2) / p->defaultBitrate;
                ::SendMessage(slider, TBM_SETPOS, TRUE, LPARAM(std::clamp<int64_t>(percent - 50, 0, 100)));
            }
        }
        return enableOnly(true, [&] {
            // The new bit rate first, so that the disc counts are worked out for it.
            if (MPEGProfile* p = CurrentMPEGProfile())
                p->bitrate = int32_t(int64_t(p->defaultBitrate) * (std::clamp(code, 0, 100) + 50) / 100);
            if (!AutoFitToMediaSize)
                CalcMedia();
        });
    case 1506:
        return enableOnly(true, [&] {
            if (MPEGProfile* p = CurrentMPEGProfile())
                p->Reset();
            CalcMedia();
        });
    case 1253:
        return permission(!AutoFitToMediaSize, AllowNonStandardBitrates, true, [&] {
            if (!AllowNonStandardBitrates)
                for (MPEGProfile* p : mpegProfiles)
                    p->bitrate = std::min(std::max(p->bitrate, p->stdMinBitrate), p->stdMaxBitrate);
            DbgTrace(4, "ACTION %d", int(id));
        });
    case 1316:
        return permission(!AutoFitToMediaSize, AllowDirectVideo, false, nothing);
    case 1317:
        return permission(!AutoFitToMediaSize, AllowDirectAudio, false, nothing);
    case 1320:
        return permission(AllowDirectVideo, AllowRequantVideo, false, nothing);
    case 1383:
        return permission(true, AutoFitToMediaSize, true, [&] {
            if (AutoFitToMediaSize && !AllowRequantVideo)
                AllowDirectAudio = AllowDirectVideo = false;
            CalcMedia();
            DbgTrace(4, "ACTION %d", int(id));
        });
    case 1029:
    case 1030: {
        const bool video = id == 1029;
        const GUID& category = video ? CLSID_VideoCompressorCategory : CLSID_AudioCompressorCategory;
        dsuCompressorBase& compressor =
            video ? static_cast<dsuCompressorBase&>(aviProfile.VideoEncoder) : aviProfile.AudioEncoder;
        if (update) {
            ui->Enable(Devices().GetCount(category) > 0 && isAvi);
            ShowPosition(ui, compressor.HasCompressor()
                                 ? Devices().Find(category, nullptr, nullptr, compressor.DisplayName)
                                 : -1);
            return true;
        }
        if (code != kListChosen)
            return false;
        const char* chosen = Devices().GetAt(category, ChosenPosition(ui));
        if (!chosen)
            return false;
        if (video) {
            aviProfile.VideoEncoder.SetCompressor(chosen);
            aviProfile.CompressVideo = true;
        } else {
            aviProfile.AudioEncoder.SetCompressor(chosen);
            aviProfile.CompressAudio = true;
        }
        return false;
    }
    case 1048: {
        dsuAudioCompressor& audio = aviProfile.AudioEncoder;
        if (update) {
            ui->Enable(audio.Formats.GetCount() > 1 && isAvi);
            ShowPosition(ui, audio.HasChosenFormat ? audio.FormatIndex : -1);
            return true;
        }
        if (code == kListChosen)
            audio.SelectFormat(ChosenPosition(ui));
        return false;
    }
    case 1049:
        return permission(aviProfile.VideoEncoder.HasCompressor() && isAvi, aviProfile.CompressVideo, false, nothing);
    case 1050:
        return permission(aviProfile.AudioEncoder.HasCompressor() && isAvi, aviProfile.CompressAudio, false, nothing);
    case 1031:
        return enableOnly(aviProfile.VideoEncoder.HasConfigDialog && isAvi, [this] {
            CWnd* main = AfxGetMainWnd();
            aviProfile.VideoEncoder.ShowConfigDialog(main ? main->m_hWnd : nullptr);
        });
    case 1131:
        return enableOnly(aviProfile.VideoEncoder.HasCompressor() && isAvi, [] {});
    case 1059:
        if (update) {
            CString name;
            name.LoadString(UINT(int(kMasterStreamNames) + std::clamp<int32_t>(aviProfile.MasterStream, -1, 1)));
            return text(true, name.GetString());
        }
        DbgTrace(4, "ACTION %d", int(id));
        aviProfile.MasterStream = aviProfile.MasterStream == 1 ? 0 : aviProfile.MasterStream == 0 ? -1 : 1;
        return false;
    case 1293:
        return enableOnly(true, [this] {
            if (const char* chosen = BrowseForFile(kFilterFileFilter, true, nullptr))
                VDubFilterPath = chosen;
        });
    case 7108:
        text(true, VDubFilterPath.GetString());
        return false;
    case 1550:
        return enableOnly(true, [] { ShowRealMediaOptions(); });
    case 1922:
        return enableOnly(true, [this] { OpenOptionsFile(nullptr); });
    case 1923:
        return enableOnly(true, [this] { SaveEncodingOptions(this); });
    default:
        return false;
    }
}

bool tlxCompressProfile::ChooseDefaultVideoCompressor() {
    if (aviProfile.CompressVideo && aviProfile.VideoEncoder.HasCompressor())
        return true;
    const GUID& category = CLSID_VideoCompressorCategory;
    const int count = Devices().GetCount(category);
    if (count <= 0)
        return false;
    int chosen = 0;
    if (iMapServer* devices = Devices().GetDevices(category, nullptr))
        for (int i = 0; i < devices->GetCount(); ++i)
            if (CString(devices->GetItemText(i, 0)).Find("MPEG-4") >= 0) {
                chosen = i;
                break;
            }
    aviProfile.VideoEncoder.SetCompressor(Devices().GetAt(category, chosen));
    aviProfile.CompressVideo = true;
    convertlog::Info("Video compressor: %s", static_cast<LPCSTR>(aviProfile.VideoEncoder.DisplayName));
    return true;
}

DirectShow::xSystemDeviceEnum& tlxCompressProfile::Devices() {
    if (!m_devices) {
        m_devices = std::make_unique<DirectShow::xSystemDeviceEnum>();
        m_devices->Create();
    }
    return *m_devices;
}

bool tlxCompressProfile::OpenOptionsFile(const char* path) {
    const CString filter = VDubFilterPath;
    const bool opened = path ? OpenEncodingOptionsFile(this, path) : OpenEncodingOptions(this);
    if (opened && VDubFilterPath != filter) {
        convertlog::Info("The filter file named by the options file is not taken: %s", VDubFilterPath.GetString());
        VDubFilterPath = filter;
    }
    return opened;
}
