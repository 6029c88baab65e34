// ProfileCommands: the commands and state requests of the controls that edit a conversion profile,
// on the conversion page and in the encoding-options dialog: target format, TV standard, picture
// options, CD type, bit rates, disc counts, quality, copy permissions, the AVI page's compressors,
// the filter file, the RealMedia options and the encoding-options files. Its message map holds one
// row per command: the id, the state request (enabled, checked, shown text) and what it runs.
#pragma once

#include "platform/mfc/wnd/CCmdTarget.h"

class CompressSettings;
struct OutputFormat;

class ProfileCommands : public CCmdTarget {
public:
    explicit ProfileCommands(CompressSettings& profile) : m_profile(profile) {}

    // Answers a state request (code CN_UPDATE_COMMAND_UI with its CCmdUI) or executes a command
    // (code 0..0x8000; a slider's or a list's CCmdUI names its control). True after an answered state
    // request (false for the sliders and the copy permissions, so the caller goes on offering them);
    // false after an executed command and for ids it does not handle.
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;

protected:
    DECLARE_MESSAGE_MAP()

private:
    // The choices among values of one setting: a command sets it, a state request checks it.
    // The format of the encoding options' list: its medium stays, sized for the format's sectors.
    void ChooseFormat(const OutputFormat& format);
    void OnUpdateTvStandard(CCmdUI* ui);
    BOOL OnTvStandard(UINT id);
    void OnUpdateResolutions(CCmdUI* ui);
    BOOL OnResolutions(UINT id);
    void OnUpdateInterlaced(CCmdUI* ui);
    BOOL OnInterlaced(UINT id);
    void OnUpdatePrefilter(CCmdUI* ui);
    BOOL OnPrefilter(UINT id);
    void OnUpdateWmVersion(CCmdUI* ui);
    BOOL OnWmVersion(UINT id);
    void OnUpdateWmProfile(CCmdUI* ui);
    BOOL OnWmProfile(UINT id);
    void OnUpdateMedia(CCmdUI* ui);
    BOOL OnMedia(UINT id);
    void OnUpdateMediaSizeText(CCmdUI* ui);

    // The bit rates and disc counts of the three MPEG formats, and the quality sliders.
    void OnUpdateBitrateSlider(CCmdUI* ui);
    BOOL OnBitrateSlider(UINT id);
    void OnUpdateBitrateText(CCmdUI* ui);
    void OnUpdateDiscSlider(CCmdUI* ui);
    BOOL OnDiscSlider(UINT id);
    void OnUpdateDiscText(CCmdUI* ui);
    void OnUpdateSpeed(CCmdUI* ui);
    BOOL OnSpeed(UINT id);
    void OnUpdateFactor(CCmdUI* ui);
    BOOL OnFactor(UINT id);
    void OnUpdateFactorText(CCmdUI* ui);
    void OnUpdateBitratePercent(CCmdUI* ui);
    BOOL OnBitratePercent(UINT id);
    BOOL OnResetBitrate(UINT id);

    // The permissions.
    void OnUpdateNonStandardBitrates(CCmdUI* ui);
    BOOL OnNonStandardBitrates(UINT id);
    void OnUpdateDirectVideo(CCmdUI* ui);
    BOOL OnDirectVideo(UINT id);
    void OnUpdateDirectAudio(CCmdUI* ui);
    BOOL OnDirectAudio(UINT id);
    void OnUpdateRequantVideo(CCmdUI* ui);
    BOOL OnRequantVideo(UINT id);
    void OnUpdateFitToMedia(CCmdUI* ui);
    BOOL OnFitToMedia(UINT id);

    // The AVI page.
    void OnUpdateCompressor(CCmdUI* ui);
    BOOL OnCompressor(UINT id);
    void OnUpdateAudioFormat(CCmdUI* ui);
    BOOL OnAudioFormat(UINT id);
    void OnUpdateCompressVideo(CCmdUI* ui);
    BOOL OnCompressVideo(UINT id);
    void OnUpdateCompressAudio(CCmdUI* ui);
    BOOL OnCompressAudio(UINT id);
    void OnUpdateConfigureVideo(CCmdUI* ui);
    BOOL OnConfigureVideo(UINT id);
    void OnUpdateVideoGroup(CCmdUI* ui);
    void OnUpdateMasterStream(CCmdUI* ui);
    BOOL OnMasterStream(UINT id);

    // Files and option dialogs, always offered.
    void OnUpdateOffered(CCmdUI* ui);
    BOOL OnTraced(UINT id);
    BOOL OnFilterBrowse(UINT id);
    void OnUpdateFilterPath(CCmdUI* ui);
    BOOL OnRealOptions(UINT id);
    BOOL OnOpenOptions(UINT id);
    BOOL OnSaveOptions(UINT id);

    CompressSettings& m_profile;
    // The command being executed: its code (a list's notification, the bit-rate slider's position)
    // and its CCmdUI, which names the control.
    int m_code = 0;
    CCmdUI* m_ui = nullptr;
};
