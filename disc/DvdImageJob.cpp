// "Save To Image" of a DVD-Video project: the start menu, each track as a title (a ready DVD program
// stream as it is, any other multiplexed file demultiplexed first, one whose picture or sound a DVD
// cannot carry converted), then the engine's three stages.
#include "disc/ArchiveMessages.h"
#include "disc/ArchiveModule.h"
#include "disc/ArchiveProgress.h"
#include "disc/DiscLog.h"
#include "disc/MenuLayout.h"

#include "dvd/DvdAuthoringJob.h"
#include "dvd/DvdMuxStage.h"
#include "dvd/NavPackDetect.h"
#include "foundation/OutputFile.h"
#include "foundation/WorkFolder.h"
#include "maker/filters/DvdSound.h"
#include "mpeg/File.h"
#include "mpeg/MpegProbe.h"
#include "platform/win32/NativePaths.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/UserPaths.h"
#include "mpeg/DemuxRun.h"
#include "mpeg/mpegdemux.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {
bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributes(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The file set the engine writes for one image in the volume folder (its mux stage's VOBs go into
// the run's work folder). Removed when the run ends, however it ends, except a file set the run is
// told to keep; a file set that was there before stays.
class EngineFiles {
public:
    explicit EngineFiles(const mpdx::DvdAuthoringJob& job)
        : m_job(job), m_volume(job.volumeDir), m_hadFileSet(IsFolder(job.volumeDir + "/VIDEO_TS")) {}
    ~EngineFiles() {
        // The authoring stage writes into a volume folder of its own when the named one holds a file set.
        if (m_job.volumeDir == m_volume && m_hadFileSet)
            return;
        UnmarkFolder(m_job.volumeDir.c_str()); // the run is over
        if (keepFileSet)
            return;
        const std::string fileSet = m_job.volumeDir + "/VIDEO_TS";
        for (const char* name :
             {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VIDEO_TS.VOB", "VTS_01_0.IFO", "VTS_01_0.BUP", "VTS_01_0.VOB"})
            DeleteFile((fileSet + "/" + name).c_str());
        for (int part = 1; part <= 9; ++part)
            DeleteFile((fileSet + "/VTS_01_" + std::to_string(part) + ".VOB").c_str());
        RemoveDirectory(fileSet.c_str());
        RemoveDirectory(m_job.volumeDir.c_str()); // only when nothing else is in it
    }

    bool keepFileSet = false;

private:
    const mpdx::DvdAuthoringJob& m_job;
    const std::string m_volume;
    const bool m_hadFileSet;
};

// The picture of a title's file as the authoring stage reads it: its first sequence header.
bool ReadTitlePicture(const CString& file, tlxArchiveModule::TitlePicture& picture) {
    mpdx::SequenceHeaderInfo header{};
    if (mpdx::readSequenceHeader(LinuxPathOf(file).c_str(), header) <= 0 || !header.valid)
        return false;
    picture.wide = header.aspectRatio == 3;
    picture.width = header.horizontalSize;
    picture.ntsc = header.verticalSize == 480;
    return true;
}

// Why a title's video cannot stand on a DVD-Video disc as it is; empty when it can. DVD-Video pictures are
// 4:2:0 at 25 or 29.97 frames a second.
std::string NotDvdVideo(const CString& file) {
    const std::string path = LinuxPathOf(file);
    const int chroma = mpdx::readChromaFormat(path.c_str());
    if (chroma == 2 || chroma == 3)
        return static_cast<LPCSTR>(
            ResourceText(5173, "its picture is %s, a DVD's is 4:2:0", chroma == 2 ? "4:2:2" : "4:4:4"));
    static const char* const rates[] = {"", "23.976", "24", "25", "29.97", "30", "50", "59.94", "60"};
    mpdx::SequenceHeaderInfo header{};
    if (mpdx::readSequenceHeader(path.c_str(), header) > 0 && header.valid && header.frameRateCode != 3 &&
        header.frameRateCode != 4 && header.frameRateCode >= 1 && header.frameRateCode <= 8)
        return static_cast<LPCSTR>(
            ResourceText(5174, "its frame rate is %s, a DVD's 25 or 29.97", rates[header.frameRateCode]));
    return {};
}

bool SamePicture(const tlxArchiveModule::TitlePicture& a, const tlxArchiveModule::TitlePicture& b) {
    return a.wide == b.wide && a.width == b.width;
}

const char* ShapeName(const tlxArchiveModule::TitlePicture& picture) {
    return picture.wide ? "16:9" : "4:3";
}

// DVD-Video allows a title this many sound streams.
constexpr size_t kMaxTitleSounds = 8;
// Sound a program stream may hold that a title takes only converted (LPCM) or not at all (DTS).
constexpr int32_t kLpcmSound = -1, kDtsSound = -2;

// One sound stream of a program stream as the demultiplexer is asked for it.
struct SoundStream {
    int32_t kind; // as the authoring job counts sound (1 MPEG audio, 3 AC-3), or one of the two above
    const char* kindName;
    int32_t streamId;
    int32_t substream;   // of private stream 1; negative: none
    const char* pattern; // the name of its file in the temporary folder: title and stream numbers
    CString file;
};

// Every stream a title can carry as it is, in the order it joins the title: MPEG audio, then AC-3, each by
// stream number. The first LPCM and DTS streams are asked for only to tell that the file has them.
// A title is full at 8 streams; a ninth MPEG audio stream is asked for to tell that it is left out.
std::vector<SoundStream> SoundStreamsAsked() {
    std::vector<SoundStream> sounds;
    for (int32_t n = 0; n <= int32_t(kMaxTitleSounds); ++n) // one past the most, to tell that it is left out
        sounds.push_back({1, "MPEG audio", 0xC0 + n, -1, "demux_audio_%d_%02x.mpa", {}});
    for (int32_t n = 0; n < int32_t(kMaxTitleSounds); ++n)
        sounds.push_back({3, "AC-3", 0xBD, 0x80 + n, "demux_audio_%d_%02x.ac3", {}});
    sounds.push_back({kLpcmSound, "LPCM", 0xBD, 0xA0, "demux_audio_%d_%02x.lpcm", {}});
    sounds.push_back({kDtsSound, "DTS", 0xBD, 0x88, "demux_audio_%d_%02x.dts", {}});
    return sounds;
}

// The streams of the first demultiplexing run: the video, the first three MPEG audio and four AC-3
// streams, LPCM and DTS (ten tracks, the most one run of the demultiplexer takes). Almost every file
// holds no more; only when the last MPEG audio or AC-3 stream asked for is there does a second run,
// over the whole file again, ask for the rest.
bool InFirstRun(const SoundStream& sound) {
    if (sound.kind == 1)
        return sound.streamId < 0xC3;
    if (sound.kind == 3)
        return sound.substream < 0x84;
    return true;
}
bool ShowsMoreStreams(const SoundStream& sound) {
    return (sound.kind == 1 && sound.streamId == 0xC2) || (sound.kind == 3 && sound.substream == 0x83);
}

// Demultiplexes the video and the sound streams of `file` into their files, in a second run only when
// the first shows there may be more; a stop ends them at once (the caller tells the stop).
bool DemuxInRuns(const CString& file, const CString& video, const std::vector<SoundStream>& sounds,
                 const ArchiveProgressScope& progress) {
    std::vector<DemuxTrack> first{{4, 0xE0, 0, video, nullptr}}, second;
    bool more = false;
    for (const SoundStream& sound : sounds) {
        std::vector<DemuxTrack>& run = InFirstRun(sound) ? first : second;
        run.push_back({sound.substream < 0 ? 4 : 5, sound.streamId, std::max(sound.substream, 0), sound.file, nullptr});
    }
    for (std::vector<DemuxTrack>* run : {&first, &second}) {
        if (run->empty())
            continue;
        for (size_t k = 0; k + 1 < run->size(); ++k)
            (*run)[k].next = &(*run)[k + 1];
        // Stop ends the run at its next packet (the caller tells the stop).
        const int result = mpdx::demux::demuxTracksUntilStopped(file, run->data(), ArchiveDemuxProgress);
        if (result == mpdx::demux::kDemuxStopped || progress.StopPressed())
            break;
        if (result != 0)
            return false;
        for (const SoundStream& sound : sounds)
            more = more || (ShowsMoreStreams(sound) && xFilePath(sound.file).GetSize() > 0);
        if (!more)
            break;
    }
    return true;
}

using TitlePicture = ArchiveTitlePicture;
using maker::filters::DvdSoundKind;
using maker::filters::DvdSounds;

CString SoundName(int32_t kind) {
    return kind == maker::filters::kAc3Sound ? CString("AC-3") : ResourceFormat(5198, "MPEG audio");
}

const char* TvName(bool ntsc) {
    return ntsc ? "NTSC" : "PAL";
}

// The sound kinds of a track's title: its separate sound file's, or those its multiplexed file holds.
DvdSounds TrackSounds(iArchiveTrack& track) {
    if (track.GetStreamType(-1) == iArchiveTrack::STREAMS_MULTIPLEXED)
        return maker::filters::DvdSoundsOf(LinuxPathOf(track.GetFile(0)));
    DvdSounds sounds;
    if (!track.GetFile(1).IsEmpty()) {
        sounds.mpegAudio = track.GetStreamType(1) == maker::filters::kMpegAudioSound;
        sounds.ac3 = track.GetStreamType(1) == maker::filters::kAc3Sound;
    }
    return sounds;
}

// What every title of one disc shares: the title set's picture (its first title's) and TV system, and
// the kind of its titles' first sound (its first title's), which a player takes as the set's stream 1.
struct DiscShape {
    TitlePicture picture;
    bool pictureKnown = false;
    bool ntsc = false;
    int32_t sound = maker::filters::kNoDvdSound;
};

DiscShape ShapeOfDisc(const std::vector<iArchiveTrack*>& tracks, bool ntsc) {
    DiscShape disc;
    disc.ntsc = ntsc;
    if (tracks.empty())
        return disc;
    disc.pictureKnown = ReadTitlePicture(tracks.front()->GetFile(0), disc.picture);
    disc.sound = TrackSounds(*tracks.front()).First();
    return disc;
}

// Why a title will be converted before it joins the disc, each cause a clause; empty when it joins as it
// is. Its picture is converted only with a converter at hand (without one it is refused when its turn comes).
std::vector<CString> ConversionCauses(iArchiveTrack& track, bool first, const DiscShape& disc, bool converter) {
    std::vector<CString> causes;
    const CString file = track.GetFile(0);
    if (converter) {
        if (const std::string unfit = NotDvdVideo(file); !unfit.empty())
            causes.push_back(unfit.c_str());
        TitlePicture picture;
        if (!first && disc.pictureKnown && ReadTitlePicture(file, picture)) {
            if (picture.ntsc != disc.ntsc)
                causes.push_back(
                    ResourceText(5194, "its TV system is %s, the disc's %s", TvName(picture.ntsc), TvName(disc.ntsc)));
            if (!SamePicture(picture, disc.picture))
                causes.push_back(ResourceText(5195, "its picture is %s at %d pixels, the disc's %s at %d",
                                              ShapeName(picture), picture.width, ShapeName(disc.picture),
                                              disc.picture.width));
        }
    }
    if (!first && disc.sound != maker::filters::kNoDvdSound) {
        const DvdSounds sounds = TrackSounds(track);
        if (sounds.First() != maker::filters::kNoDvdSound && !sounds.Has(disc.sound))
            causes.push_back(ResourceText(5196, "its sound is %s, the disc's first title's %s",
                                          static_cast<LPCSTR>(SoundName(sounds.First())),
                                          static_cast<LPCSTR>(SoundName(disc.sound))));
    }
    return causes;
}

// Says, before any work, which titles will be converted and why.
void AnnounceConversions(const std::vector<iArchiveTrack*>& tracks, const DiscShape& disc, bool converter) {
    for (size_t i = 0; i < tracks.size(); ++i) {
        const std::vector<CString> causes = ConversionCauses(*tracks[i], i == 0, disc, converter);
        if (causes.empty())
            continue;
        CString why = causes.front();
        for (size_t k = 1; k < causes.size(); ++k)
            why += "; " + causes[k];
        const std::string name = UserPathFromSystem(static_cast<LPCSTR>(tracks[i]->GetFile(0)));
        DiscLog.Info(static_cast<LPCSTR>(ResourceFormat(5193, "%s will be converted: %s.")), name.c_str(),
                     static_cast<LPCSTR>(why));
    }
}

// One title as the run makes it ready: its track, its number on the disc (from 1), the file it comes
// from now (a fitted file replaces the track's) and whether that file is multiplexed.
struct TitleSource {
    iArchiveTrack* track;
    int number;
    CString file;
    bool multiplexed;
};

// The stages that make the titles of one DVD image ready for the engine: fit titles, demultiplex,
// pick sounds. The run's Stop is checked before each stage and inside the long ones; the files they
// write are deleted when the run ends, however it ends.
class DvdTitleStages {
public:
    // The title set's header declares the first title's picture; a title of another shape, width or TV
    // system is converted into it, as the converter does for the titles of one disc.
    DvdTitleStages(const ArchiveModuleServices& services, WorkFolder& work, ArchiveProgressScope& progress,
                   const DiscShape& disc)
        : m_services(services), m_work(work), m_progress(progress), m_ntsc(disc.ntsc), m_disc(disc.picture),
          m_discPictureKnown(disc.pictureKnown), m_discSound(disc.sound) {}

    // Makes the title ready and adds it to the job; false when the run ends (the cause said).
    bool AddTitle(TitleSource title, mpdx::DvdAuthoringJob& job) {
        if (!FitToDisc(title))
            return false;
        mpdx::DvdJobEntry entry;
        if (!title.multiplexed) {
            entry.kind = title.track->GetStreamType(0);
            entry.file = LinuxPathOf(title.file);
            if (!title.track->GetFile(1).IsEmpty())
                entry.audio.push_back({title.track->GetStreamType(1), LinuxPathOf(title.track->GetFile(1)), ""});
            if (!MatchSound(title, entry))
                return false;
            job.titles.push_back(entry);
            return true;
        }
        // A file whose sound the disc does not take as it is, LPCM inside the stream, is converted once.
        for (bool converted = false;;) {
            const std::optional<bool> ready = ReadyProgramStream(title.file);
            // A ready program stream whose sound is of another kind than the disc's is taken apart.
            if (!ready || (*ready && !SoundOfAnotherKind(maker::filters::DvdSoundsOf(LinuxPathOf(title.file))))) {
                if (ready) {
                    entry.kind = mpdx::DvdJobEntry::kReadyProgramStream;
                    entry.file = LinuxPathOf(title.file);
                }
                job.titles.push_back(entry); // without a file: the multiplex stage reports the missing input
                return true;
            }
            std::vector<SoundStream> sounds = SoundStreamsAsked();
            const CString video = TempFile("demux_video_%d.mpv", title.number, 0);
            if (!Demultiplex(title, video, sounds))
                return false;
            entry.kind = title.track->GetStreamType(0);
            entry.file = LinuxPathOf(video);
            const bool lpcm = PickSounds(title, sounds, entry);
            if (!entry.audio.empty() || !lpcm || converted) {
                if (!MatchSound(title, entry))
                    return false;
                job.titles.push_back(entry);
                return true;
            }
            if (!ConvertForLpcm(title))
                return false;
            converted = true;
        }
    }

private:
    // A stop asked before (or during) a stage ends the run, said as that stage's.
    bool Stopped(UINT id, const char* text) {
        if (!m_progress.StopPressed())
            return false;
        DiscLog.WarningText(id, text);
        return true;
    }
    bool FitStopped() { return Stopped(5189, "Converting stopped by the user."); }

    // Fit titles: a title whose picture or rate a DVD cannot carry, or whose picture is not the disc's,
    // is converted into the disc's picture.
    bool FitToDisc(TitleSource& title) {
        const std::string name = UserPathFromSystem(static_cast<LPCSTR>(title.file));
        if (const std::string unfit = NotDvdVideo(title.file); !unfit.empty()) {
            if (!m_services.fitTitle) {
                DiscLog.ErrorText(5172, "%s cannot be put on a DVD as it is: %s.", name.c_str(), unfit.c_str());
                return false;
            }
            DiscLog.Info("Converting %s: %s", name.c_str(), unfit.c_str());
            TitlePicture picture = m_disc;
            if (!m_discPictureKnown)
                ReadTitlePicture(title.file, picture);
            return Fit(title, picture);
        }
        TitlePicture picture;
        if (title.number == 1 || !m_discPictureKnown || !ReadTitlePicture(title.file, picture))
            return true;
        if (SamePicture(picture, m_disc) && picture.ntsc != m_ntsc && m_services.fitTitle) {
            DiscLog.Info("Converting %s (%s) into the disc's TV system (%s)", name.c_str(), TvName(picture.ntsc),
                         TvName(m_ntsc));
            return Fit(title, m_disc);
        }
        if (SamePicture(picture, m_disc))
            return true;
        if (!m_services.fitTitle) {
            DiscLog.ErrorText(5160,
                              "%s is %s at %d pixels, the disc's first title %s at %d: one DVD title set holds "
                              "titles of one picture.",
                              name.c_str(), ShapeName(picture), picture.width, ShapeName(m_disc), m_disc.width);
            return false;
        }
        DiscLog.Info("Converting %s (%s, %d pixels) into the disc's picture (%s, %d pixels)", name.c_str(),
                     ShapeName(picture), picture.width, ShapeName(m_disc), m_disc.width);
        return Fit(title, m_disc);
    }

    // Converts the title's file into a DVD program stream of the given picture, which replaces it; the
    // conversion hears the run's Stop.
    bool Fit(TitleSource& title, TitlePicture wanted) {
        CString fitted;
        fitted.Format("fitted_title_%d.mpg", title.number);
        fitted = m_work.File(fitted);
        wanted.ntsc = m_ntsc;
        wanted.ac3Sound = m_discSound == maker::filters::kAc3Sound;
        if (FitStopped())
            return false;
        m_progress.SetStatus(ResourceFormat(kConvertingStatus, "Converting..."));
        if (!m_services.fitTitle(title.file, title.multiplexed ? CString() : title.track->GetFile(1), fitted, wanted,
                                 [this] { return m_progress.StopPressed(); })) {
            FitStopped();
            return false;
        }
        title.file = fitted;
        title.multiplexed = true;
        return true;
    }

    // Whether the file is a DVD program stream as it is (it starts with a navigation pack); none when it
    // cannot be read.
    static std::optional<bool> ReadyProgramStream(const CString& file) {
        mpdx::File input(file, mpdx::FileMode::Read, mpdx::FileShare::Read);
        if (!input.isOpen())
            return std::nullopt;
        uint8_t block[2048] = {};
        const bool whole = input.read(block, sizeof block) == int64_t(sizeof block);
        input.close();
        return whole && mpdx::startsWithNavPack(block);
    }

    // Each title its own files: all titles are multiplexed only after every title is ready.
    CString TempFile(const char* pattern, int title, int stream) {
        CString name;
        name.Format(pattern, title, stream);
        return m_work.File(name);
    }

    // Demultiplex: the video and every sound stream asked for, into their files.
    bool Demultiplex(const TitleSource& title, const CString& video, std::vector<SoundStream>& sounds) {
        if (Stopped(5169, "Demultiplexing stopped by the user."))
            return false;
        for (SoundStream& sound : sounds)
            sound.file = TempFile(sound.pattern, title.number, sound.substream < 0 ? sound.streamId : sound.substream);
        const bool demuxed = DemuxInRuns(title.file, video, sounds, m_progress);
        if (Stopped(5169, "Demultiplexing stopped by the user."))
            return false;
        if (!demuxed || !xFilePath(video).IsFile()) {
            CString text = CString("Could not demux ") + UserPathFromSystem(std::string(title.file)).c_str();
            DiscLog.Error(MSG_DVD_CREATE, (LPCSTR)text);
            return false;
        }
        return true;
    }

    // Pick sounds: the streams the title takes, in order, each left out with a warning naming why;
    // true when the file holds LPCM sound.
    static bool PickSounds(const TitleSource& title, const std::vector<SoundStream>& sounds, mpdx::DvdJobEntry& entry) {
        const std::string name = UserPathFromSystem(static_cast<LPCSTR>(title.file));
        bool lpcm = false;
        for (const SoundStream& sound : sounds) {
            if (xFilePath(sound.file).GetSize() <= 0)
                continue;
            if (sound.kind == kLpcmSound) {
                lpcm = true;
                continue;
            }
            const std::pair<UINT, const char*> why =
                sound.kind == kDtsSound
                    ? std::pair{5161u, "The %s sound (stream 0x%02X) of %s is left out: the disc's titles take "
                                       "MPEG audio, AC-3 and LPCM sound."}
                : entry.audio.size() >= kMaxTitleSounds
                    ? std::pair{5162u, "The %s sound (stream 0x%02X) of %s is left out: a DVD title holds at "
                                       "most 8 sound streams."}
                    : std::pair{0u, static_cast<const char*>(nullptr)};
            if (why.second) {
                DiscLog.WarningText(why.first, why.second, sound.kindName,
                                    sound.substream < 0 ? sound.streamId : sound.substream, name.c_str());
                continue;
            }
            entry.audio.push_back({sound.kind, LinuxPathOf(sound.file), ""});
        }
        if (lpcm && !entry.audio.empty())
            DiscLog.WarningText(5163,
                                "The LPCM sound of %s is left out: it goes on the disc only converted, and the "
                                "title has other sound.",
                                name.c_str());
        return lpcm;
    }

    // Whether the title's sound is all of another kind than the disc's first title's.
    bool SoundOfAnotherKind(const DvdSounds& sounds) const {
        return m_discSound != maker::filters::kNoDvdSound && sounds.First() != maker::filters::kNoDvdSound &&
               !sounds.Has(m_discSound);
    }

    // Match sounds: the title's first sound is of the kind of the disc's first title's, so that a player
    // finds it as stream 1 of every title: a stream of that kind goes first, and a title without one has
    // its first sound converted into it.
    bool MatchSound(const TitleSource& title, mpdx::DvdJobEntry& entry) {
        if (title.number == 1 || m_discSound == maker::filters::kNoDvdSound || entry.audio.empty())
            return true;
        const auto same = std::find_if(entry.audio.begin(), entry.audio.end(),
                                       [&](const mpdx::DvdJobAudio& a) { return a.kind == m_discSound; });
        if (same != entry.audio.end()) {
            std::rotate(entry.audio.begin(), same, same + 1);
            return true;
        }
        const std::string name = UserPathFromSystem(static_cast<LPCSTR>(title.file));
        if (Stopped(5189, "Converting stopped by the user."))
            return false;
        DiscLog.Info(static_cast<LPCSTR>(ResourceFormat(kConvertingSoundText, "Converting the %s sound of %s to %s")),
                     static_cast<LPCSTR>(SoundName(entry.audio.front().kind)), name.c_str(),
                     static_cast<LPCSTR>(SoundName(m_discSound)));
        const CString converted =
            TempFile(m_discSound == maker::filters::kAc3Sound ? "matched_sound_%d_%d.ac3" : "matched_sound_%d_%d.mpa",
                     title.number, 0);
        const std::string cause =
            maker::filters::ConvertDvdSound(entry.audio.front().file, LinuxPathOf(converted), DvdSoundKind(m_discSound),
                                            [this] { return m_progress.CheckStop(); });
        if (cause == maker::filters::kDvdSoundStopped) {
            DiscLog.WarningText(5189, "Converting stopped by the user.");
            return false;
        }
        if (!cause.empty()) {
            DiscLog.ErrorText(5197, "The sound of %s cannot be converted to %s: %s.", name.c_str(),
                              static_cast<LPCSTR>(SoundName(m_discSound)), cause.c_str());
            return false;
        }
        entry.audio.front() = {m_discSound, LinuxPathOf(converted), ""};
        return true;
    }

    // A title whose only sound is LPCM is converted once, to carry it onto the disc.
    bool ConvertForLpcm(TitleSource& title) {
        const std::string name = UserPathFromSystem(static_cast<LPCSTR>(title.file));
        if (!m_services.fitTitle) {
            DiscLog.ErrorText(5164, "The LPCM sound of %s cannot be put on the disc without converting it.",
                              name.c_str());
            return false;
        }
        DiscLog.Info("Converting %s to carry its LPCM sound onto the disc", name.c_str());
        TitlePicture picture = m_disc;
        ReadTitlePicture(title.file, picture);
        return Fit(title, picture);
    }

    const ArchiveModuleServices& m_services;
    WorkFolder& m_work;
    ArchiveProgressScope& m_progress;
    const bool m_ntsc;
    const TitlePicture m_disc;
    const bool m_discPictureKnown;
    const int32_t m_discSound;
};

// One of the engine's stages (multiplex, author, master) under its status; false when it failed or was
// stopped (said which).
template <typename Run>
bool EngineStage(ArchiveProgressScope& progress, const CString& status, UINT stoppedId, const char* stopped,
                 const char* message, const CString& imageFile, Run run) {
    progress.SetStatus(status);
    TakeEngineError();
    const int32_t result = run();
    const std::string cause = TakeEngineError();
    if (result == mpdx::DvdStopped || (result != 0 && progress.StopPressed())) {
        DiscLog.WarningText(stoppedId, stopped);
        return false;
    }
    if (result != 0) {
        // The engine's own line says why (a full disk, naming the file it could not write).
        const std::string image = UserPathFromSystem(static_cast<LPCSTR>(imageFile));
        if (cause.empty())
            DiscLog.Error(message, image.c_str());
        else
            DiscLog.Error((std::string(message) + ": %s").c_str(), image.c_str(), cause.c_str());
        return false;
    }
    return true;
}
// Multiplex, author, master: the engine's stages over the titles made ready, into the image file.
bool AuthorDvdImage(mpdx::DvdAuthoringJob& job, ArchiveProgressScope& progress, bool ntsc,
                    const ArchiveFolders& folders, const WorkFolder& work, const CString& imageFile) {
    job.volumeDir = LinuxPathOf(xFilePath(folders.itemDir).Combine("DVDVolume").GetPath());
    job.workDir = LinuxPathOf(work.Path());
    job.progress = ArchiveProgressCallback;
    job.user = &progress;
    job.abortQuery = ArchiveAbortCallback;
    job.log = ArchiveLogCallback;
    if (!job.menus.empty())
        LayoutMenuButtons(job.buttons, int(job.titles.size()), ntsc ? 480 : MENU_PICTURE_HEIGHT);

    mpdx::DvdMuxResult muxed;
    EngineFiles engineFiles(job);
    if (!EngineStage(progress, ResourceFormat(kMultiplexingStatus, "Multiplexing..."), 5170,
                     "Multiplexing stopped by the user.", MSG_DVD_MULTIPLEX_ERROR, imageFile,
                     [&] { return mpdx::multiplexDvd(job, muxed); }) ||
        !EngineStage(progress, ResourceFormat(kAuthoringStatus, "Authoring..."), 5171, "Authoring stopped by the user.",
                     MSG_DVD_CREATE_ERROR, imageFile, [&] { return mpdx::authorDvd(job, muxed); }))
        return false;
    const xFilePath image(imageFile);
    if (!image.EnsureParentFolder()) {
        DiscLog.ErrorText(kImageWithoutFolderText, "The image file %s has no folder.",
                          UserPathFromSystem(image.GetPath()).c_str());
        return false;
    }
    job.imageFile = LinuxPathOf(image.GetPath());
    if (!EngineStage(progress, ResourceFormat(kMasteringStatus, "Mastering..."), kMasteringStoppedText,
                     "Mastering stopped by the user.", MSG_DVD_CREATE_ERROR, imageFile,
                     [&] { return mpdx::masterImage(job); }))
        return false;
    // The file set of a finished image is the user's to keep unless temporary files are deleted.
    engineFiles.keepFileSet = !folders.deleteTempFiles;
    return true;
}
} // namespace

bool tlxArchiveModule::DiscIsNtsc() const {
    // The disc's TV system is its first title's, read as the authoring stage reads it.
    return !m_job.tracks.empty() && mpdx::probeTvSystem(LinuxPathOf(m_job.tracks.front()->GetFile(0))) == 0;
}

bool tlxArchiveModule::CreateDVDImage() {
    if (mpdx::engineVersion() < 2002)
        DiscLog.Error("Illegal ovradvd.dll");
    ArchiveProgressScope progress(m_services.progress, &m_stopRequested);
    if (!m_job.menu)
        DiscLog.Warning("No Menu available"); // the titles are authored without a start menu
    const int count = int(m_job.tracks.size());
    if (m_job.menu && count > MENU_TITLE_LIMIT) {
        DiscLog.ErrorText(kTooManyMenuTitlesText, "A start menu holds at most %d titles; this disc has %d.",
                          int(MENU_TITLE_LIMIT), count);
        return false;
    }
    const bool ntsc = DiscIsNtsc();
    const DiscShape disc = ShapeOfDisc(m_job.tracks, ntsc);
    AnnounceConversions(m_job.tracks, disc, bool(m_services.fitTitle));
    // The disc's steps after the menu need its file: a menu that could not be made (it said why) ends the run.
    if (m_job.menu && !CreateJobMenu(progress, PROJECT_DVD, ntsc))
        return false;

    progress.SetStatus(ResourceFormat(kCreatingDvdStatus, "Creating DVD Structure..."));
    mpdx::DvdAuthoringJob job;
    if (m_job.menu) {
        mpdx::DvdJobEntry menu;
        menu.kind = 2;
        menu.file = LinuxPathOf(m_job.menu->GetMenuFile());
        job.menus.push_back(menu);
    }

    // The run's work files (converted titles, demultiplexed streams, the mux stage's VOBs) in a folder
    // of its own, gone when the run ends.
    WorkFolder work;
    if (DWORD error = ERROR_SUCCESS; !work.Create(m_folders.tempDir, error)) {
        const CString what = ResourceText(5199, "The work folder of the image cannot be made in %s",
                                          UserPathFromSystem(static_cast<LPCSTR>(m_folders.tempDir)).c_str());
        DiscLog.Error(MSG_DVD_CREATE, static_cast<LPCSTR>(WithSystemError(what, error)));
        return false;
    }
    DvdTitleStages titles(m_services, work, progress, disc);
    for (int i = 0; i < count; ++i) {
        iArchiveTrack* track = m_job.tracks[size_t(i)];
        const bool multiplexed = track->GetStreamType(-1) == iArchiveTrack::STREAMS_MULTIPLEXED;
        if (!titles.AddTitle({track, i + 1, track->GetFile(0), multiplexed}, job))
            return false;
    }
    return AuthorDvdImage(job, progress, ntsc, m_folders, work, JobImageFile());
}
