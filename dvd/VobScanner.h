// Reads the VOB files of one VOB set (the VMG menu, the title-set menus or the titles) sector by
// sector and records what the navigation packs, the cells and the information files need: one NavPack
// per VOBU, one ScanTitle per file, and the video, audio and subpicture streams. Sector numbers run on
// across the files of the set, as they lie in the concatenated VOB.
#pragma once

#include "mpeg/LogCallback.h"
#include "mpeg/VesParser.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace mpdx {

class ByteSource;

struct NavPack {
    int32_t lbn = 0;   // sector of the navigation pack in the VOB set
    int32_t vobId = 0; // the file's title number, from 1
    int32_t cellId = 1;
    uint32_t scr = 0;          // system clock of the pack, 90 kHz
    int32_t pictureNumber = 0; // pictures of the title before this VOBU
    double fps = 0;
    uint32_t vobuStartPtm = 0;
    uint32_t vobuEndPtm = 0;    // 0 for the last VOBU of a title
    uint32_t vobuSeqEndPtm = 0; // the title's end, in its last VOBU
    int32_t endvobu = 0;        // last sector of the VOBU, relative to the navigation pack
    int32_t firstref = 0, secondref = 0, thirdref = 0;
    int32_t elmtype = 0; // 1 up to 25 frames per second, 3 above
    std::array<int32_t, 8> audioTime{}, audioOffset{};
    std::array<int32_t, 32> subpictureTime{}, subpictureOffset{};
};

struct ScanTitle {
    uint32_t videoStartPtm = 0, videoEndPtm = 0, audioStartPtm = 0, audioEndPtm = 0;
    int32_t titleend = 0; // index of the first NavPack after the title
    int32_t numpics = 0;
    int32_t picsBeforeLastGop = 0;
};

struct ScanVideoStream {
    int number = 0;
    int aspectRatio = 0;       // aspect_ratio_information: 2 = 4:3, 3 = 16:9
    int width = 0, height = 0; // of the first sequence header; 0 until one is seen
};

enum class AudioKind { Mpeg, Lpcm, Ac3 };

struct ScanAudioStream {
    AudioKind kind = AudioKind::Mpeg;
    int number = 0; // the stream's own number within its kind (stream id & 0x1F, substream & 7)
    int coding = 0; // DVD audio coding mode: 0 AC-3, 2 MPEG-1, 4 LPCM
    int quantization = 0;
    int languageType = 0;
    int sampleRate = 48000;
    int channels = 2;
};

struct ScanSubpictureStream {
    int number = 0;
};

class VobScanner {
public:
    // (sectors examined in this file, sectors of the file) -> 1 to stop.
    using Progress = std::function<int(int64_t done, int64_t total)>;

    static constexpr int kEmpty = -1;      // the file holds no sector
    static constexpr int kBadFile = -2;    // not a DVD program stream of whole packs
    static constexpr int kStopped = -3;    // the progress callback asked to stop
    static constexpr int kCopyFailed = -4; // the copy callback refused bytes

    // Takes each stretch of the file once it is scanned (a copy made in the same pass); false stops.
    using Copy = std::function<bool(const uint8_t* bytes, int count)>;

    explicit VobScanner(LogFunction log = nullptr, Progress progress = {});
    VobScanner(const VobScanner&) = delete;
    VobScanner& operator=(const VobScanner&) = delete;

    // Scans one whole file of the set, handing its bytes to copy when one is given. Returns the sectors
    // of the set so far, or one of the codes above (an empty or refused file records nothing).
    int scan(ByteSource& file, bool isLastFile, const Copy& copy = {});

    // The same over sectors held in memory: beginFile, sector for each 2048 bytes, endFile.
    void beginFile();
    // False when the block is not an MPEG-2 pack.
    bool sector(const uint8_t* block);
    void endFile();

    int32_t pcnt = 0;
    double fps = 30.0;
    int32_t titlenum = 1;
    std::vector<NavPack> npacklist;
    std::vector<ScanTitle> titles;
    std::vector<ScanVideoStream> videoStreams;
    std::vector<ScanAudioStream> audioStreams;
    std::vector<ScanSubpictureStream> subpictureStreams;

private:
    void openVobu(const uint8_t* block);
    void completeVobu(int32_t lastSector);
    void videoPacket(const uint8_t* pes, int length);
    void mpegAudioPacket(const uint8_t* pes, int length);
    void privatePacket(const uint8_t* pes, int length);
    void notePts(const uint8_t* pes);
    void addAudio(AudioKind kind, int number, const uint8_t* payload, int n);

    LogCallback log_;
    Progress progress_;
    VesParser parser_;
    ScanTitle current_;
    NavPack* vobu() { return vobuIndex_ < 0 ? nullptr : &npacklist[size_t(vobuIndex_)]; }

    int vobuIndex_ = -1; // the open VOBU of this file
    bool hasPreviousVobu_ = false;
    int32_t vobuStart_ = 0;
    int32_t elmtype_ = 0;
    int32_t refs_[3] = {0, 0, 0};
    int32_t lastVideoPts_ = 0;
};

// The sectors of the navigation packs, one debug line each.
void dumpPackList(LogCallback& log, const std::vector<NavPack>& list);

} // namespace mpdx
