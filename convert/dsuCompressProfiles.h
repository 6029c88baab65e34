// The output profiles for AVI, Windows Media and RealMedia targets: a video and an audio
// compressor descriptor, whether each stream goes through its compressor, and the stored forms.
// The graph section each one builds joins with the media layer.
#pragma once

#include "convert/dsuCompressors.h"

#include <cstdint>

class dsuOutputProfile : public iDisplayItem {
public:
    // 0 "PROFILE", 1 the video compressor, 2 "100%", 3 the audio compressor, 4 its chosen format.
    CString GetDisplayText(int column) override;
    void Serialize(iArchive* archive) override;
    virtual void Serialize(CArchive& ar);
    // Whether this version can write the target at all; `why` receives the text to show when not.
    virtual bool IsAvailable(CString* why) const;

    dsuVideoCompressor VideoEncoder;
    dsuAudioCompressor AudioEncoder;
    bool CompressVideo = false;
    bool CompressAudio = false;
    int32_t MasterStream = 0; // -1 none, 0 video, 1 audio; stored and shown only

protected:
    virtual void SerializeExtra(CArchive&) {}
};

class dsuAVICompressProfile : public dsuOutputProfile {};

// No Windows Media writer exists in this version: the target is offered disabled with the text
// of IsAvailable rather than failing every job.
class dsuWMVCompressProfile : public dsuOutputProfile {
public:
    bool IsAvailable(CString* why) const override;

    int32_t WmVersion = 0; // set by the Windows Media page
    int32_t WmSecond = 0;  // kept in the stream form only

protected:
    void SerializeExtra(CArchive& ar) override;
};

class dsuRealVideoCompressProfile : public dsuOutputProfile {
public:
    bool IsAvailable(CString* why) const override;
};
