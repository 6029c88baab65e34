// An audio format (the 18-byte WAVEFORMATEX, no extra bytes) that a list view shows.
#pragma once

#include "foundation/iDisplayItem.h"
#include "platform/dshow/DShowTypes.h"

namespace DirectShow {

class xWaveFormatEx : public WAVEFORMATEX, public iDisplayItem {
public:
    xWaveFormatEx() : WAVEFORMATEX{} {}
    void Clear() { static_cast<WAVEFORMATEX&>(*this) = WAVEFORMATEX{}; }
    bool IsEmpty() const { return wFormatTag == 0; }
    // "44100/16 1411K Stereo", "48000 192K Mono" without bits, "No format" when empty.
    CString GetDisplayText(int column) override;
};

} // namespace DirectShow
