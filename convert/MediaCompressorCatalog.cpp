/*
 * Creates a compressor filter from its display name for each call, questions it and releases it
 * again, so nothing is kept between calls. Describe copies the texts, probes for the dialogs and
 * reads the audio formats of the first output pin; ShowConfigDialog opens the dialog if the filter
 * reports one.
 */
#include "convert/MediaCompressorCatalog.h"

#include "media/Wrappers.h"
#include "media/xBaseFilter.h"

namespace {

// The requests of the compressor's dialog interface.
constexpr int kConfigDialog = 1, kQueryConfig = 4, kQueryAbout = 8;

// The compressor's dialog interface answers the request with success.
bool Answers(DirectShow::iAMVfwCompressDialogs& dialogs, int request) {
    IAMVfwCompressDialogs* d = dialogs.Get();
    // Only S_OK counts as yes; other success codes mean no. The query requests open no window, so
    // no owner is needed.
    return d && d->ShowDialog(request, nullptr) == S_OK;
}

} // namespace

bool MediaCompressorCatalog::Describe(const CString& displayName, CompressorInfo& out) {
    DirectShow::xBaseFilter filter;
    // On failure `out` is left untouched.
    if (displayName.IsEmpty() || !filter.CreateByDisplayName(displayName))
        return false;
    out.friendlyName = filter.FriendlyName.c_str();
    out.devicePath = filter.DevicePath.c_str();
    out.description = filter.Description.c_str();
    DirectShow::iAMVfwCompressDialogs dialogs(filter.Get());
    out.hasConfigDialog = Answers(dialogs, kQueryConfig);
    out.hasAboutDialog = Answers(dialogs, kQueryAbout);
    dialogs.Release();
    // Cleared before the query, so a reused `out` keeps no old formats. A compressor that lists
    // none still succeeds, with an empty list.
    out.formats.clear();
    DirectShow::iPin pin = filter.GetOutputPin(0);
    DirectShow::iAMStreamConfig config(pin.Get());
    DirectShow::xAudioFormats formats;
    if (config.GetAudioFormats(formats, true)) {
        for (int i = 0; i < formats.GetCount(); ++i) {
            DirectShow::xWaveFormatEx& wave = formats.GetAt(i);
            CompressorFormat format;
            format.formatTag = wave.wFormatTag;
            format.channels = wave.nChannels;
            format.samplesPerSec = wave.nSamplesPerSec;
            format.avgBytesPerSec = wave.nAvgBytesPerSec;
            format.blockAlign = wave.nBlockAlign;
            format.bitsPerSample = wave.wBitsPerSample;
            format.text = wave.GetDisplayText(0);
            out.formats.push_back(format);
        }
    }
    config.Release();
    pin.Release();
    filter.Release();
    return true;
}

bool MediaCompressorCatalog::ShowConfigDialog(const CString& displayName, HWND owner) {
    DirectShow::xBaseFilter filter;
    if (displayName.IsEmpty() || !filter.CreateByDisplayName(displayName))
        return false;
    DirectShow::iAMVfwCompressDialogs dialogs(filter.Get());
    IAMVfwCompressDialogs* d = dialogs.Get();
    // The dialog is requested only after the query answers S_OK, and then any success code counts
    // as shown.
    const bool shown = d && d->ShowDialog(kQueryConfig, nullptr) == S_OK && d->ShowDialog(kConfigDialog, owner) >= 0;
    dialogs.Release();
    filter.Release();
    return shown;
}
