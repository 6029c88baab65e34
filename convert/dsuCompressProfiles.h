// The output profiles for AVI, Windows Media and RealMedia targets: a video and an audio
// compressor descriptor, whether each stream goes through its compressor, the stored forms, and
// the output end of a conversion graph each one builds.
#pragma once

#include "convert/dsuCompressors.h"

#include "foundation/xFilePath.h"

#include <cstdint>

struct IPin;
struct IGraphBuilder;

class dsuOutputProfile : public iDisplayItem {
public:
    // 0 "PROFILE", 1 the video compressor, 2 "100%", 3 the audio compressor, 4 its chosen format.
    CString GetDisplayText(int column) override;
    void Serialize(iArchive* archive) override;
    virtual void Serialize(CArchive& ar);
    // Whether this version can write the target at all; `why` receives the text to show when not.
    virtual bool IsAvailable(CString* why) const;
    // Builds the output end behind the source's pins (the audio pin and the preview pin may be
    // null) in the graph of the video pin: 0 built, else the step that failed.
    virtual int BuildCompressSection(const xFilePath& output, IPin* video, IPin* audio, int32_t interleaving,
                                     IPin* preview);
    // Adds the source file to the graph and builds the same section behind its pins: 0 built, else
    // the step that failed (-1 when the source gives no pin).
    virtual int BuildFromFile(IGraphBuilder* graph, const xFilePath& source, const xFilePath& output,
                              int32_t interleaving, IPin* preview);

    dsuVideoCompressor VideoEncoder;
    dsuAudioCompressor AudioEncoder;
    bool CompressVideo = false;
    bool CompressAudio = false;
    int32_t MasterStream = 0; // -1 none, 0 video, 1 audio; stored and shown only

protected:
    virtual void SerializeExtra(CArchive&) {}
};

// An AVI file through the system's AVI multiplexer and File Writer, each stream compressed by its
// compressor or copied.
class dsuAVICompressProfile : public dsuOutputProfile {
public:
    int BuildCompressSection(const xFilePath& output, IPin* video, IPin* audio, int32_t interleaving,
                             IPin* preview) override;

    // The source's display rotation (clockwise degrees), set for each job: an AVI file carries none,
    // so compressed pictures are turned upright before the compressor.
    int32_t turn = 0;
};

namespace tlx::dshow {
struct WindowsMediaProfile;
}

// A Windows Media file through the system's Windows Media writer, which codes the video and the
// audio itself by the profile chosen.
class dsuWMVCompressProfile : public dsuOutputProfile {
public:
    int BuildCompressSection(const xFilePath& output, IPin* video, IPin* audio, int32_t interleaving,
                             IPin* preview) override;
    // The writer's profile that is used: WmSecond when it is one of WmVersion's, else that
    // version's first; null when the writer offers nothing of the version.
    const tlx::dshow::WindowsMediaProfile* ChosenProfile() const;

    int32_t WmVersion = 8;  // the Windows Media format version, set by the Windows Media page
    int32_t WmSecond = 802; // the id of the writer's profile chosen on the page; kept in the stream form only

protected:
    void SerializeExtra(CArchive& ar) override;
};

// The RealMedia file is written by the export plug-in, not by a graph section.
class dsuRealVideoCompressProfile : public dsuOutputProfile {
public:
    bool IsAvailable(CString* why) const override;
    int BuildCompressSection(const xFilePath&, IPin*, IPin*, int32_t, IPin*) override { return 0; }
};
