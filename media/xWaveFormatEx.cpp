/*
 * Builds the one-line text for an audio format from its sample rate, sample size, bit rate and
 * channels.
 */
#include "media/xWaveFormatEx.h"

namespace DirectShow {

CString xWaveFormatEx::GetDisplayText(int) {
    if (IsEmpty())
        return CString("No format");
    // Widened first, since bytes times 8 can pass 32 bits; 176400 gives 1411.
    int kbits = static_cast<int>(static_cast<unsigned long long>(nAvgBytesPerSec) * 8 / 1000);
    const char* channels = nChannels == 1 ? "Mono" : "Stereo";
    CString text;
    if (wBitsPerSample)
        text.Format("%d/%d %dK %s", static_cast<int>(nSamplesPerSec), static_cast<int>(wBitsPerSample), kbits,
                    channels);
    else
        text.Format("%d %dK %s", static_cast<int>(nSamplesPerSec), kbits, channels);
    return text;
}

} // namespace DirectShow
