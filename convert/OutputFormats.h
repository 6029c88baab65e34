// The output formats a conversion writes (VCD, SVCD, DVD, AVI, WMV, RealMedia, QuickTime), one
// descriptor each, keyed by the code a profile stores as its "VideoFormat". Everything that differs
// between formats is here: code asks its format's descriptor instead of comparing codes.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <span>

// The kind of writer behind a format.
enum class OutputKind {
    Mpeg,         // the maker's MPEG encoders into elementary streams, then multiplexed
    Avi,          // the AVI output profile
    WindowsMedia, // the WMV output profile
    Real,         // the RealMedia output profile
    None,         // no compression section: the graph reads the source only
};

// The fixed picture of a disc format (0 wide for the file formats, whose pictures are their source's).
struct OutputPicture {
    int32_t width;
    int32_t palLines, ntscLines;
    bool widthFromProfile; // the profile's DVD image width (704 or 720) instead of `width`
    bool mayBeWide;        // a 16:9 picture is flagged as such (otherwise every picture is 4:3)
    int32_t cutterWidth;   // the width the cutter renders at before encoding; 0: the picture's own
};

// The sound: what a profile counts, what the encoder writes, what is copied.
struct OutputSound {
    int32_t bitrate;     // bit/s the sizes count; 0: the source's sound is kept (no estimate)
    int32_t sampleRate;  // the encoder's rate and the rate a copied stream must have; 0: any
    bool allows48kHz;    // 48 kHz as well where the "Allow48kHzVCD" setting asks for it
    bool copiesAc3;      // an AC-3 stream at the sample rate is copied
    bool mpeg2AudioOnly; // without a sample rate: only MPEG-2 audio is copied
};

// Which source video may be copied (or requantised) instead of encoded: MPEG video of the encoder's
// version at one of these sizes.
struct OutputVideoCopy {
    int32_t widths[3]; // 0: unused
    int32_t lines[2];
    bool otherSizesAllowed; // the "AllowNonStandardResolutions" setting may accept other sizes
};

// The multiplexer's target.
struct OutputMux {
    int format; // the multiplexer's format; 0: the streams are not multiplexed
    const char* logText;
    unsigned rate;          // bytes/s at the format's default bit rate
    bool rateFromStreams;   // at another bit rate: the streams' rates with 10 % overhead
    int32_t packetBytes;    // one pack, filling one sector of the disc
    bool splitsForDiscs;    // the output is split into files that fill the discs
    bool namesFailedStream; // a failure names the stream that caused it
};

// The MPEG video encoder's settings for the format (its parameter record).
struct OutputEncoderPreset {
    int32_t mpegVersion; // 1 or 2
    int32_t profile;     // the record's profile code
    bool variableRate;
    int32_t prefilterAuto; // the prefilter an automatic setting gives
    bool interlacedCoding; // the profile's interlace setting applies
    const char* logText;
};

// A format's bit-rate window and default (the MPEG formats; the others share the DVD's).
struct OutputBitrates {
    int32_t bitrate, min, max, stdMin, stdMax;
    const char* name;
};

struct OutputFormat {
    int32_t code; // the stored "VideoFormat"
    OutputKind kind;
    UINT command;               // the format's button and menu command, also the string of its name; 0: not offered
    UINT optionsPage;           // the encoding options' page of the format, also its label's string; 0: none
    bool inOptionsList;         // offered by the encoding options' format list
    int skinZone;               // the conversion panel's zone of its button; 0: none
    const char* name;           // "VCD", ... "QUICKTIME": the format's name, its folder in the movie folder
    const char* shortName;      // in the profile's display text
    const char* extension;      // of its files, without the dot; null: "unknown"
    int32_t defaultCdType;      // the medium a click on the format chooses
    int projectType;            // the archive's project type for its discs
    const char* imageExtension; // of its disc images
    int32_t sectorBytes;        // of its discs
    bool estimatesSize;         // its files' sizes can be told before the conversion
    bool copiesDvdTitle;        // a DVD title may be copied whole (quick copy) into it
    bool notesStreamKinds;      // the kinds of its streams are noted for the authoring of its titles
    OutputPicture picture;
    OutputSound sound;
    OutputVideoCopy videoCopy;
    OutputMux mux;
    OutputEncoderPreset encoder;
    OutputBitrates bitrates;
};

// Every format, in the order of the conversion page.
std::span<const OutputFormat> OutputFormats();
// The format of a stored code; a code no format has gets a descriptor of its own (code -1) that
// names nothing and writes nothing.
const OutputFormat& OutputFormatOf(int32_t code);
// The format a command chooses, null for any other command.
const OutputFormat* OutputFormatOfCommand(UINT command);
