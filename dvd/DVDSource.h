// The DVD title a conversion or copy takes its input from: title set, program chain, VOB files,
// chosen audio tracks and subtitles, copy modes; stored in the keyed and the framework archive
// forms, and written out as the VOB list file the multiple-file source reads.
#pragma once

#include "platform/mfc/ComponentLog.h"
#include "foundation/iArchive.h"
#include "foundation/xArray.h"

#include <memory>
#include <vector>

class CDVDAudioSource : public iArchiveItem {
public:
    CDVDAudioSource() = default;

    int32_t streamindex = 0; // the DVD audio stream number of the chain's audio map
    int32_t substreamid = 0;
    int32_t type = 0; // 0 AC-3, 2 MPEG audio, 4 PCM, 6 DTS, 7 SDDS, -1 other
    CString displayname;

    void Serialize(iArchive* archive) override;
    void Serialize(CArchive& ar);
};

class CDVDSource : public iArchiveItem {
public:
    CDVDSource() = default;
    CDVDSource(const CDVDSource& other) { *this = other; }
    // Copies the fields; the audio tracks are shared with `other`, not copied; audioExtraDone stays.
    CDVDSource& operator=(const CDVDSource& other);

    bool isDVDSource = false;
    bool useQuickCopy = false;
    bool useAudioTempFile = false;
    bool useRequantDVD = false;
    xArray<CString, LPCSTR> vobs;
    // Shared by assigned copies; each track is freed with the last record that holds it.
    std::vector<std::shared_ptr<CDVDAudioSource>> audioTracks;
    std::vector<int32_t> subtitleStreams;
    int32_t pgc = 0;
    int32_t title = 0;
    int32_t lengthinseconds = 0;
    CString displayname;
    CString shortname;
    CString listfile;
    CString targetfolder;
    int32_t selectedvob = 0;
    int32_t audioExtraDone = 0; // in memory only
    int32_t aspect = 0;         // 3: 16:9

    // "name1;name2;..." ("Empty" for a first track without a name); `text` stays as it was
    // without audio tracks.
    void GetAudioText(CString& text) const;
    // folder + "\" (unless it ends in one) + shortname_n.ac3 (only with audio tracks).
    CString GetAudioTempFile(int n, const CString& folder) const;

    void Serialize(iArchive* archive) override;
    void Serialize(CArchive& ar);

    // Writes the VOB list file into the folder (the options' temporary folder, made when missing;
    // empty: the system's temporary folder) under a name no other list of this run has and no
    // existing file holds; its path goes into listfile first. Its lines go to `log`, the caller's
    // component; false (with an error entry there) when the file cannot be written.
    bool WriteListFile(const CString& folder, const char* logText, const ComponentLog& log);
};
