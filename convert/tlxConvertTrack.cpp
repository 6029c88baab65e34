// The conversion track: its stored forms, the probe of its source, the estimate and its destination.
#include "convert/tlxConvertTrack.h"

#include "media/des/MediaFailure.h"

#include "convert/ConvertLog.h"
#include "convert/DvdQuickCopy.h"
#include "convert/DvdTitleSourceOf.h"
#include "convert/GraphSteps.h"
#include "convert/KeyedValue.h"
#include "convert/OutputFormats.h"
#include "convert/tlxCompressProfile.h"
#include "convert/iConvertTrackHost.h"

#include "disc/StillPicture.h"
#include "foundation/DebugTrace.h"
#include "media/ReferenceTime.h"
#include "media/GuidNames.h"
#include "media/Wrappers.h"
#include "media/des/MediaFailure.h"
#include "media/des/xMediaDetEx.h"

#include "platform/dshow/CodecSubtype.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/UserPaths.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <limits>

namespace {

// Track lengths are held in these units, while DVD titles give theirs in whole seconds. Divide by
// this for seconds and multiply by it on the way in: 25 seconds are 250000000.
constexpr int64_t kUnits = 10000000; // 100-ns units per second

// One message for a file that cannot be used: the failure's own text, then the file and the cause.
// A source that cannot be taken: the cause in the user's language, naming the file (the failure's
// own text only where no cause can be said).
void LogSourceFailure(UINT failure, const char* fallback, const char* path) {
    CString text = DES::DescribeMediaFailure(path);
    // The resource is loaded only when no cause was described, so it cannot overwrite a better
    // text. The built-in fallback comes last, for when the resource string is absent too.
    if (text.IsEmpty() && !text.LoadString(failure))
        text = fallback;
    text.TrimRight();
    // The text goes in as an argument and not as the format, since a file name in it may contain a
    // percent sign.
    ConvertLog.Error("%s", static_cast<LPCSTR>(text));
}

// String 5010 is itself a format that takes the one text. If it cannot be loaded, "%s:" stands in,
// which turns "Very Low Frame Rate" into "Very Low Frame Rate:".
void LogProgramError(const char* what, bool warning) {
    CString format, text;
    if (!format.LoadString(5010))
        format = "%s:";
    text.Format(format, what);
    if (warning)
        ConvertLog.Warning("%s", static_cast<LPCSTR>(text));
    else
        ConvertLog.Error("%s", static_cast<LPCSTR>(text));
}

CString FileNameOf(const xFilePath& path) {
    CString p = path.GetPath();
    // ReverseFind gives -1 for a separator that does not occur, so the larger result is the last
    // separator of either kind, and -1 remains only when there is none. In "C:\a/b.avi" the
    // results are 2 and 4, and the name starts at 5.
    const int cut = std::max(p.ReverseFind('\\'), p.ReverseFind('/'));
    return cut < 0 ? p : p.Mid(cut + 1);
}

// The longer of two texts, the first when equal in length.
CString Longer(const CString& a, const CString& b) {
    return b.GetLength() > a.GetLength() ? b : a;
}

} // namespace

// Looks for a name in the media layer's table first, then with FFmpeg, and cuts the constant's
// prefix only from a name of the table: "MEDIASUBTYPE_RGB24" becomes "RGB24". When neither source
// knows the codec, the table's "Unknown" or an empty text is the result.
CString TrimmedSubtypeName(const GUID& subtype) {
    static constexpr int kPrefix = 13; // "MEDIASUBTYPE_"
    const char* name = GetMediaGuidName(subtype);
    // A codec the media layer knows through FFmpeg alone is named as FFmpeg names it.
    if (!name || std::strcmp(name, "Unknown") == 0)
        if (const std::string codec = tlx::dshow::CodecLongNameOfSubtype(subtype); !codec.empty())
            return codec.c_str();
    CString text = name ? name : "";
    // A name of 13 characters or fewer is returned whole, which keeps "Unknown" readable.
    return text.GetLength() > kPrefix ? text.Mid(kPrefix) : text;
}

// Bits per second over the whole length: 1000000 bytes in 100000000 units (10 seconds) give
// 800000. A length of zero or less, or a negative size, gives 0 before the division is reached.
int32_t AverageBitrate(int64_t fileSize, int64_t length100ns) {
    if (length100ns <= 0 || fileSize < 0)
        return 0;
    const double rate = static_cast<double>(fileSize) * 8.0 / (static_cast<double>(length100ns) / kUnits);
    // The limit has to be applied before the cast, because converting a double beyond the range of
    // int32_t is undefined. 4000000000 bytes in 10 seconds would be 3200000000 bits per second and
    // are returned as 2147483647.
    if (!(rate < static_cast<double>(std::numeric_limits<int32_t>::max())))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(rate);
}

// ---- streams ----

void tlxConvertTrack::Stream::Serialize(iArchive* a) {
    // The same calls load and store, and the archive decides the direction. The keys are part of
    // the stored project, so a renamed key no longer matches what existing projects hold.
    a->SerializeChild("file", &file);
    a->SerializeChild("type", &type);
    KeyedValue<4>(a, "bitrate", bitrate);
    KeyedValue<4>(a, "bitrate_avg", bitrate_avg);
    // The frame rate travels as the bit pattern of the double, which keeps it exact; 25.0 is
    // stored as 0x4039000000000000. The pattern is copied back only on loading, after the archive
    // has filled it.
    int64_t fpsBits = 0;
    static_assert(sizeof(double) == 8);
    std::memcpy(&fpsBits, &fps, 8);
    KeyedValue<8>(a, "fps", fpsBits);
    if (!a->IsStoring())
        std::memcpy(&fps, &fpsBits, 8);
    KeyedValue<1>(a, "vbr", vbr);
    KeyedValue<8>(a, "size", size);
}

// This form has no keys, so position alone identifies a value. Reading must follow the order and
// the widths of writing: file, type, two LONGs, a double, a BYTE and a LONGLONG.
void tlxConvertTrack::Stream::Serialize(CArchive& ar) {
    file.Serialize(ar);
    type.Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<LONG>(bitrate) << static_cast<LONG>(bitrate_avg) << fps << static_cast<BYTE>(vbr ? 1 : 0)
           << static_cast<LONGLONG>(size);
        return;
    }
    // The values are read into locals of exactly the types that were written, then converted to
    // the members' own types. Reading a member directly would tie the stored width to its
    // declaration.
    LONG rate = 0, avg = 0;
    BYTE flag = 0;
    LONGLONG bytes = 0;
    ar >> rate >> avg >> fps >> flag >> bytes;
    bitrate = rate, bitrate_avg = avg, vbr = flag != 0, size = bytes;
}

// ---- the track ----

tlxConvertTrack::~tlxConvertTrack() {
    // The list file that SetSource wrote for a DVD title belongs to the track and goes with it.
    if (!m_listFile.IsEmpty())
        DeleteFile(m_listFile);
}

namespace {
// The program's options as the track's module has them; all empty without a module.
ConvertOptions OptionsOf(const iConvertTrackHost* host) {
    return host ? host->Options() : ConvertOptions{};
}
} // namespace

// A track yields a single file, so an index other than 0 gets an empty name.
CString tlxConvertTrack::GetFile(int index) {
    return index == 0 ? GetDestPath() : CString();
}

// Index -1 asks about the file as a whole, which is multiplexed only when both streams have a
// type. Indexes 0 and 1 return the kinds that UpdateData last took from the profile, so they are
// current only after it has run with a module.
int tlxConvertTrack::GetStreamType(int index) {
    switch (index) {
    case -1:
        return video.HasType() && audio.HasType() ? STREAMS_MULTIPLEXED : 0;
    case 0:
        return video.kind;
    case 1:
        return audio.kind;
    default:
        return 0;
    }
}

void tlxConvertTrack::Serialize(iArchive* a) {
    KeyedText(a, "destName", destName);
    if (!a->IsStoring())
        CheckStoredOutputName(destName); // project files come from outside
    KeyedText(a, "destFolder", destFolder);
    KeyedValue<1>(a, "useDefaultFolder", useDefaultFolder);
    a->SerializeChild("video", &video);
    a->SerializeChild("audio", &audio);
    // Both dimensions share one value, the width in the lower 32 bits and the height in the upper:
    // 720 by 576 is stored as 2473901163216. The width passes through uint32_t because the sign
    // bits of a negative one would otherwise spread over the height.
    int64_t size = static_cast<int64_t>(static_cast<uint32_t>(width)) | static_cast<int64_t>(height) << 32;
    KeyedValue<8>(a, "imgSize", size);
    if (!a->IsStoring()) {
        width = static_cast<int32_t>(size & 0xffffffff);
        height = static_cast<int32_t>(size >> 32);
    }
    KeyedValue<8>(a, "length", length);
    a->SerializeChild("m_DVDSource", &source);
    a->SerializeChild("options", &options);
    KeyedText(a, "title", title);
    // Loading needs a picture object to read into. When storing, a track without a thumbnail
    // leaves the "*thumb" entry out.
    if (!thumbnail && !a->IsStoring())
        thumbnail = std::make_unique<xDib>();
    if (thumbnail)
        a->SerializeChild("*thumb", thumbnail.get());
    KeyedValue<4>(a, "volumeId", volumeId);
    KeyedText(a, "volumeName", volumeName);
    KeyedValue<1>(a, "isOnRemovableMedia", isOnRemovableMedia);
    if (!a->IsStoring()) {
        // The small picture and the estimate are not stored but derived from what was just read,
        // so both calls must come after the last field. UpdateData does nothing as long as the
        // track has no module.
        MakeSmallThumbnail();
        UpdateData(0);
    }
}

// The unkeyed form of the track. Both halves have to name the same fields in the same order,
// because a field added to only one of them shifts everything behind it.
void tlxConvertTrack::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << destName << destFolder << static_cast<BYTE>(useDefaultFolder ? 1 : 0);
        video.Serialize(ar);
        audio.Serialize(ar);
        ar << static_cast<LONG>(width) << static_cast<LONG>(height) << static_cast<LONGLONG>(length);
        source.Serialize(ar);
        options.Serialize(ar);
        ar << title;
        if (thumbnail)
            thumbnail->Serialize(ar);
        ar << static_cast<DWORD>(volumeId) << volumeName << static_cast<BYTE>(isOnRemovableMedia ? 1 : 0);
        return;
    }
    BYTE flag = 0;
    ar >> destName >> destFolder >> flag;
    CheckStoredOutputName(destName); // project files come from outside
    useDefaultFolder = flag != 0;
    video.Serialize(ar);
    audio.Serialize(ar);
    LONG w = 0, h = 0;
    LONGLONG len = 0;
    ar >> w >> h >> len;
    width = w, height = h, length = len;
    source.Serialize(ar);
    options.Serialize(ar);
    ar >> title;
    if (thumbnail)
        thumbnail->Serialize(ar);
    DWORD serial = 0;
    BYTE removable = 0;
    ar >> serial >> volumeName >> removable;
    volumeId = serial, isOnRemovableMedia = removable != 0;
    // Stream modes, kinds and the estimated size are not in the archive, so they are worked out
    // from the values read.
    UpdateData(0);
}

// The default folder is the program's movie folder with the output format's name below it:
// "D:\Movies" and a format named "DVD" give "D:\Movies\DVD\". It is built at each call, so a
// change of options or format moves the destination of each track that uses it.
CString tlxConvertTrack::GetDestFolder() {
    CString folder;
    if (useDefaultFolder) {
        folder = OptionsOf(m_host).movieFolder;
        if (folder.IsEmpty() || folder[folder.GetLength() - 1] != '\\')
            folder += "\\";
        if (m_host)
            folder += m_host->Profile().Output().name;
    } else {
        folder = destFolder;
    }
    // The result must end in a backslash, since GetDestPath appends the file name directly. The
    // test for an empty text comes first because an empty text has no last character to look at.
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != '\\')
        folder += "\\";
    return folder;
}

CString tlxConvertTrack::GetDestPath() {
    // A track of no module's list has no format yet, and so no extension.
    return GetDestFolder() + destName + (m_host ? m_host->Profile().GetFileExtension(true) : CString());
}

bool tlxConvertTrack::EnsureDestFolder() {
    return xFilePath(GetDestPath()).EnsureParentFolder();
}

// Starts with a fresh empty picture, so smallThumbnail is not null after this call and shows no
// outdated image when there is no thumbnail or the resizing fails.
void tlxConvertTrack::MakeSmallThumbnail() {
    smallThumbnail = std::make_unique<xDib>();
    if (!thumbnail || !thumbnail->Bits())
        return;
    iDib* resized = nullptr;
    if (thumbnail->Resize(50, 42, 2, &resized) && resized) {
        // Resize hands over an object that must be disposed of here. The unique_ptr takes it when
        // it is an xDib; another implementation is released through its own Delete.
        if (auto* dib = dynamic_cast<xDib*>(resized))
            smallThumbnail.reset(dib);
        else
            resized->Delete();
    }
}

void tlxConvertTrack::LoadBitmapThumbnail() {
    StillPicture still(50, 42, StillPicture::KindRgb);
    // A picture that cannot be loaded leaves the present thumbnail as it was.
    if (still.LoadImage(options.thumbFilename, 0, 0, 50, 42) != 0)
        return;
    if (!thumbnail)
        thumbnail = std::make_unique<xDib>();
    // The still's rows are bottom-up 24-bit rows padded to 4 bytes, as a DIB keeps them.
    thumbnail->Create(still.Width(), still.Height(), 24, still.Bits());
}

// Opens the source, reads type, rates, size and length from its pins, then picks the thumbnail and
// refreshes the estimate. It fails only when the list file cannot be written, a file has no bytes
// or the file cannot be opened. A missing stream, length or thumbnail is at most logged and the
// result is still true.
bool tlxConvertTrack::SetSource(const char* path, const char* audioPath, bool wantThumbnail) {
    DirectShow::DvdTitleSource dvdTitle; // borrowed by the grabber: made before it, gone after it
    DES::xMediaDetEx grabber;
    // Declared after the grabber, so the pins are destroyed before the grabber they came from.
    DirectShow::iPin videoPin, audioPin;
    CString opened = path ? path : "";
    if (source.isDVDSource) {
        // The list file must exist before OpenDvd, which is given its name. Without it there is
        // nothing to probe.
        if (!source.WriteListFile(OptionsOf(m_host).tempFolder, "Generating DVD List File for thumbnail", ConvertLog))
            return false;
        // Only the newest list is the track's; one it wrote before is no longer needed.
        if (!m_listFile.IsEmpty())
            DeleteFile(m_listFile);
        // Remembered so that the next probe or the destructor can delete it.
        m_listFile = source.listfile;
        // The grabber opens the title with the first chosen sound track alone, so that its audio pin
        // shows that track (not the first of the disc); a probe writes no track or subpicture files.
        dvdTitle = DvdTitleSourceOf(source);
        // Only the local description is shortened; the track's source keeps all the chosen sound
        // tracks for the conversion.
        if (dvdTitle.audioTracks.size() > 1)
            dvdTitle.audioTracks.resize(1);
        dvdTitle.subtitleStreams.clear();
        grabber.OpenDvd(source.listfile, &videoPin, &audioPin, &dvdTitle, nullptr); // what its pins show decides
        opened = source.listfile;
    } else {
        if (path) {
            ConvertLog.Info("%s", UserPathFromSystem(path).c_str());
            // Tested before the grabber tries, so that a file without readable bytes is reported
            // with message 5024 and not as a stream that could not be added.
            if (!DES::HasBytes(path)) {
                LogSourceFailure(5024, "The File could not be opened.", path);
                return false;
            }
            CString root = xFilePath(path).GetRoot().GetPath();
            char label[101] = "", fsName[32] = "";
            DWORD serial = 0, maxComponent = 0, flags = 0;
            // Label and serial number are taken over only when the call succeeds; otherwise the
            // track keeps the values it had.
            if (GetVolumeInformation(root, label, sizeof label, &serial, &maxComponent, &flags, fsName,
                                     sizeof fsName)) {
                volumeName = label;
                volumeId = serial;
            }
            // Discs (ISO 9660 and UDF volumes) are the removable media this platform can tell.
            isOnRemovableMedia = strcmp(fsName, "CDFS") == 0 || strcmp(fsName, "UDF") == 0;
        }
        // The separate audio file is only checked for content here. The grabber does not open it,
        // so the audio type and bit rate logged below come from the main source, and the file
        // itself is attached after the pins have been read.
        if (audioPath && *audioPath) {
            ConvertLog.Info("%s", UserPathFromSystem(audioPath).c_str());
            if (!DES::HasBytes(audioPath)) {
                LogSourceFailure(5024, "The File could not be opened.", audioPath);
                return false;
            }
        }
        if (!grabber.OpenFile(path, &videoPin, &audioPin)) {
            // QuickTime files get a message of their own, chosen by the extension in lower case,
            // so that ".MOV" counts as well.
            CString ext = path ? CString(PathFindExtension(path)) : CString();
            ext.MakeLower();
            if (ext == ".mov" || ext == ".qt")
                ConvertLog.ErrorRes(5106, UserPathFromSystem(path ? path : "").c_str());
            else
                LogSourceFailure(5105, "Could not Add Stream Source.", path);
            return false;
        }
    }

    if (videoPin.IsValid()) {
        video.file.SetPath(opened);
        // A DVD title's opened path is the generated list file, whose name would be no useful
        // destination, so its destName is left alone.
        if (!source.isDVDSource)
            destName = xFilePath(opened).GetTitle();
        video.type = videoPin.GetMediaType(true);
        if (video.HasType()) {
            video.bitrate = video.type.GetBitRate();
            video.fps = video.type.GetFrameRate();
            const SIZE size = video.type.GetVideoSize();
            width = size.cx;
            // A negative height marks a picture stored top-down in Windows bitmap formats. Only
            // the size matters here, so -576 becomes 576.
            height = size.cy < 0 ? -size.cy : size.cy;
            if (video.fps < 5.0)
                LogProgramError("Very Low Frame Rate", true);
        } else {
            LogProgramError("Could not get MediaType", false);
        }
        // The type's own rate is the first answer for the average. It stays for a DVD title; for a
        // file, the real size and length replace it below once the length is known.
        video.bitrate_avg = video.bitrate;
        if (source.isDVDSource) {
            length = static_cast<int64_t>(source.lengthinseconds) * kUnits;
        } else {
            DirectShow::iMediaSeeking seeking(videoPin.Get());
            if (seeking.IsValid())
                length = seeking.GetDuration();
            else
                ConvertLog.Warning("No MediaSeeking interface");
            video.size = static_cast<int64_t>(xFilePath(opened).GetSize());
            // Without a length from seeking, size and stated rate give one: 5000000 bytes at
            // 4000000 bits per second are 10 seconds, or 100000000 units. Rates below 10 count as
            // not stated, which also keeps zero out of the division.
            if (length <= 0 && video.bitrate > 9)
                length = static_cast<int64_t>(static_cast<double>(video.size) * 8 / video.bitrate * kUnits);
            else if (length <= 0)
                ConvertLog.ErrorRes(5023, nullptr);
            if (length > 0) {
                // The average covers the whole file, including any sound in it: 45000000 bytes in
                // 60 seconds give 6000000 bits per second. It also becomes the video's rate when
                // the type states none.
                video.bitrate_avg = AverageBitrate(video.size, length);
                if (video.bitrate < 10)
                    video.bitrate = video.bitrate_avg;
            }
        }
        ConvertLog.Info("Video Bitrate %d (avg %d), FPS %.2f, length %lld", video.bitrate, video.bitrate_avg, video.fps,
                        static_cast<long long>(length));
    }
    if (audioPin.IsValid()) {
        // An empty audio file means that the sound is in the video's file; TextOfColumn reads it
        // that way too. A path is set only when the source has no video pin.
        audio.file = videoPin.IsValid() ? xFilePath() : xFilePath(opened);
        audio.type = audioPin.GetMediaType(true);
        if (audio.HasType())
            audio.bitrate = audio.type.GetBitRate();
        if (!videoPin.IsValid() && !source.isDVDSource) {
            // An audio-only source: its length and size come from the audio pin.
            DirectShow::iMediaSeeking seeking(audioPin.Get());
            if (seeking.IsValid())
                length = seeking.GetDuration();
            audio.size = static_cast<int64_t>(xFilePath(opened).GetSize());
            destName = xFilePath(opened).GetTitle();
        }
        ConvertLog.Info("Audio Bitrate %d", audio.bitrate);
    }
    // A separate audio file goes with the video as its audio.
    if (audioPath && *audioPath)
        audio.file = audioPath;

    if (wantThumbnail) {
        ConvertLog.Info("Selecting Thumbnail");
        if (options.useBitmap) {
            ConvertLog.Info("UseStandardThumb");
            LoadBitmapThumbnail();
        } else {
            ConvertLog.Info("UseBitmapThumb");
            DES::xMediaDetEx::GrabRequest request;
            request.time = options.thumbTime;
            request.width = 360;
            request.height = 288;
            // The frame is grabbed into a new picture that replaces the thumbnail only on success,
            // so a failed grab keeps the old one. The request merely borrows the pointer, and the
            // unique_ptr remains the owner.
            auto picture = std::make_unique<xDib>();
            request.picture = picture.get();
            if (videoPin.IsValid() && grabber.GrabFrame(request)) {
                thumbnail = std::move(picture);
                MakeSmallThumbnail();
            } else
                ConvertLog.Warning("Could not load thumb bitmap");
        }
    }
    ConvertLog.Info("After Thumbnail");
    // The estimate depends on the types, rates and length just read, so it comes after them.
    UpdateData(0);
    ConvertLog.Info("SetSource ok");
    return true;
}

// Asks the profile which streams it can copy, then estimates the output size from that. TRUE means
// a positive estimate, or a format that gives none; exceptions are logged and become FALSE. The
// argument is not used.
BOOL tlxConvertTrack::UpdateData(int) {
    // Without a module there is no profile to estimate for: the module's list works it out again
    // once the track is in it (a loaded track gets its module after it has read itself).
    if (!m_host)
        return FALSE;
    try {
        tlxCompressProfile& profile = m_host->Profile();
        StreamCopyInfo info;
        info.videoType = graphsteps::StreamTypeOf(video.type);
        info.audioType = graphsteps::StreamTypeOf(audio.type);
        info.destination.SetPath(GetDestPath());
        // The profile answers in the same record: it gets types and destination and fills in modes
        // and kinds. The modes must be taken over before the estimate, which chooses its rates by
        // them.
        profile.CheckStreamCopy(info);
        video.mode = info.videoMode;
        audio.mode = info.audioMode;
        video.kind = info.videoKind;
        audio.kind = info.audioKind;
        if (!profile.Output().estimatesSize) {
            estimatedSize = 0;
            return TRUE;
        }
        if (source.isDVDSource && source.useQuickCopy && profile.Output().copiesDvdTitle) {
            // A quick copy writes the title's own bytes, whatever the bit rates say.
            const CString vob = source.vobs.GetSize() > 0 ? CString(source.vobs[0]) : CString(video.file.GetPath());
            // The first VOB leads to the title's bytes; a source that lists none falls back on the
            // path the probe stored for the video.
            estimatedSize = DvdQuickCopy::TitleBytes(static_cast<LPCSTR>(vob), source.title, source.pgc);
            return estimatedSize > 0 ? TRUE : FALSE;
        }
        const double seconds = static_cast<double>(length) / kUnits;
        // A copied stream keeps the source's rate and a converted one gets the profile's. For 600
        // seconds, audio copied at 192000 and video converted at 4000000 bits per second give
        // 14400000 + 300000000 = 314400000 bytes, where 0.125 turns bits into bytes.
        const double audioRate = audio.mode == Stream::ModeCopy ? audio.bitrate : profile.GetBitrate(true);
        const double videoRate = video.mode == Stream::ModeCopy ? video.bitrate : profile.GetBitrate(false);
        estimatedSize =
            static_cast<int64_t>(audioRate * seconds * 0.125) + static_cast<int64_t>(videoRate * seconds * 0.125);
        return estimatedSize > 0 ? TRUE : FALSE;
    } catch (...) {
        ConvertLog.Error("Exception in UpdateData");
        return FALSE;
    }
}

// The caller receives a pointer into the track, not a copy. It is valid while the track lives, and
// the value changes with the next request for the same property. A null out is allowed; ids
// without a case return TRUE and leave out untouched.
BOOL tlxConvertTrack::GetProperty(PropertyValue* out, int id) {
    switch (id) {
    case PROPERTY_LENGTH_SECONDS:
        m_lengthSeconds = static_cast<double>(length) / kUnits;
        DbgTrace(4, "GetProperty Length(%d) = %f", id, m_lengthSeconds);
        if (out) {
            out->value = &m_lengthSeconds;
            out->type = PropertyValue::Double;
        }
        return TRUE;
    case PROPERTY_SIZE_BYTES:
        m_sizeValue = estimatedSize;
        DbgTrace(4, "GetProperty Size(%d) = %lld", id, static_cast<long long>(m_sizeValue));
        if (out) {
            out->value = &m_sizeValue;
            out->type = PropertyValue::Int64;
        }
        return TRUE;
    case 8:
    case 9:
        return FALSE;
    default:
        return TRUE;
    }
}

CString tlxConvertTrack::GetName() {
    // Without a title of its own, a track's button is named after what the list shows of it.
    if (!title.IsEmpty())
        return title;
    return source.isDVDSource ? source.displayname : destName;
}

CString tlxConvertTrack::TextOfColumn(int column) {
    switch (column) {
    case 0:
        // A title given in the editors (a DVD title's default title is its short name, not shown here).
        if (!title.IsEmpty() && !(source.isDVDSource && title == source.shortname))
            return title;
        if (source.isDVDSource) {
            CString audioText;
            source.GetAudioText(audioText);
            // The cell holds one text, so the longer of title name and sound description is shown.
            return Longer(source.displayname, audioText);
        }
        if (audio.file.IsEmpty() || audio.file == video.file)
            return FileNameOf(video.file);
        // With a separate sound file the longer name wins: "movie.avi" and "soundtrack.wav" show
        // the second.
        return Longer(FileNameOf(video.file), FileNameOf(audio.file));
    case 1:
        return source.isDVDSource ? CString() : CString("xMPEG2_VIDEO");
    case 2:
        return source.isDVDSource ? CString() : CString("1000 kb/s");
    case 3:
        // Asking for this column also writes the member: a DVD title's length is renewed from its
        // seconds before it is formatted.
        if (source.isDVDSource)
            length = static_cast<int64_t>(source.lengthinseconds) * kUnits;
        return ReferenceTime(length).Format();
    case 4:
        // The name is cut from the full destination path and so carries the format's present
        // extension. The test for an empty destName prevents a cell with nothing but an extension.
        return source.isDVDSource || destName.IsEmpty() ? CString() : FileNameOf(xFilePath(GetDestPath()));
    default:
        return CString();
    }
}

// An exception while the text is built ends here as a warning and an empty cell, so it does not
// reach the caller.
CString tlxConvertTrack::GetDisplayText(int column) {
    try {
        return TextOfColumn(column);
    } catch (...) {
        ConvertLog.Warning("Exception in GetDisplayText");
        return CString();
    }
}
