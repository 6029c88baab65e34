// MediaCompressorCatalog: the compressor catalog on the media layer's compressors. A compressor is
// created by the display name of its moniker, asked for its texts, its dialogs and the formats of its
// first output pin, and released again.
#pragma once

#include "convert/CompressorCatalog.h"

class MediaCompressorCatalog : public iCompressorCatalog {
public:
    bool Describe(const CString& displayName, CompressorInfo& out) override;
    bool ShowConfigDialog(const CString& displayName, HWND owner) override;
};
