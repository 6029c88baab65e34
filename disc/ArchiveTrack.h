// An archive track: one file (or a file plus its audio file) placed on a disc. iArchiveTrack is how
// the archive sees any track (its own list elements, conversion tracks and results); tlxArchiveTrack
// is the element of the archive module's track list.
#pragma once

#include "foundation/iDisplayItem.h"
#include "foundation/xArray.h"
#include "foundation/wnd/xDib.h"
#include "foundation/xFilePath.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CDVDSource;

class iThumbSource {
public:
    virtual ~iThumbSource() = default;
    virtual CString GetName() = 0;    // the text under the track's menu button
    virtual xDib* GetThumbnail() = 0; // owned by the track, or null
};

class iArchiveTrack : public iThumbSource {
public:
    enum { STREAMS_MULTIPLEXED = 3 };
    // 0 the main file, 1 the audio file that goes with it ("" when none).
    virtual CString GetFile(int index) = 0;
    // -1: what the main file holds (3: video and audio multiplexed); 0 and 1: the kinds of its video
    // and audio stream as the DVD authoring job takes them.
    virtual int GetStreamType(int index) = 0;
};

// Makes a track's thumbnail from its media file at a position (100-ns units); false when it cannot.
// The program gives the media layer's frame grabber.
using ThumbnailGrabber = std::function<bool(const char* file, int64_t position, xDib& picture)>;
// The track edit dialog: (file, title in/out, thumbnail time in/out, the thumbnail it took, left
// empty when none was taken) -> true on OK.
using ArchiveTrackEditDialog =
    std::function<bool(const char* file, CString& title, int64_t& thumbTime, xDib& thumbnail)>;

// What a track of the archive's list takes from the program: its thumbnail grabber and edit dialog.
struct ArchiveTrackServices {
    ThumbnailGrabber grabThumbnail;
    ArchiveTrackEditDialog editTrack;
};

// What the track edit dialog sets on a track.
class TrackEditOptions : public iArchiveItem {
public:
    TrackEditOptions() = default;
    TrackEditOptions(const TrackEditOptions& other) { *this = other; }
    // Copies everything but the borrowed thumbnail and DVD source pointers.
    TrackEditOptions& operator=(const TrackEditOptions& other);
    void Serialize(iArchive* archive) override;
    void Serialize(CArchive& ar);

    int64_t thumbTime = 0, startPos = 0, stopPos = 0;
    CString title, file, thumbFilename;
    bool useBitmap = false;
    xDib* thumbnail = nullptr;
    CDVDSource* dvdSource = nullptr; // the DVD title the track is made of, or null
    std::vector<int64_t> chapters;
};

class tlxArchiveTrack : public iDisplayItem, public iArchiveTrack {
public:
    // A track as the list makes it while loading: it has its services once the archive lists it.
    tlxArchiveTrack() = default;
    explicit tlxArchiveTrack(const ArchiveTrackServices& services) : m_services(&services) {}
    tlxArchiveTrack(const tlxArchiveTrack& other) { *this = other; }
    tlxArchiveTrack& operator=(const tlxArchiveTrack& other);
    ~tlxArchiveTrack() override = default;

    // List columns: 0 A/V file, 1 elementary video, 2 elementary audio, 3 title, 4 length.
    CString GetDisplayText(int column) override;
    int GetImageIndex(int column) override;
    // Runs the track edit dialog and takes its thumbnail time and title.
    void Activate(int argument) override;
    void Serialize(iArchive*) override {}
    void Serialize(CArchive& ar);

    CString GetName() override { return m_title; }
    xDib* GetThumbnail() override;
    CString GetFile(int index) override;
    int GetStreamType(int index) override;

    // The services of the archive that lists the track (they outlive it); copied with the track.
    void UseServices(const ArchiveTrackServices& services) { m_services = &services; }

    xFilePath m_mainPath;
    xFilePath m_audioPath;
    bool m_avFlag = true; // false: the main file is a video elementary stream
    CString m_title;
    int64_t m_length = 0; // of the main file, 100-ns units; 0 when unknown
    TrackEditOptions m_options;

private:
    const ArchiveTrackServices* m_services = nullptr;
    std::unique_ptr<xDib> m_thumb; // grabbed once or taken in the edit dialog, owned; copied with the track
    bool m_thumbTried = false;
};
