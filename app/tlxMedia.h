// tlxMedia: one entry of the playlist: a media file with the shell's type name and icon, its size
// and its date, shown in the playlist view and played when activated.
#pragma once

#include "foundation/iDisplayItem.h"
#include "foundation/xFilePath.h"
#include "foundation/xNotifyMap.h"

class tlxMedia : public iDisplayItem {
public:
    tlxMedia() = default;
    tlxMedia(const tlxMedia&) = delete;
    tlxMedia& operator=(const tlxMedia&) = delete;

    // Sets the file, then Update.
    void SetFile(LPCSTR path);
    // The type name and icon from the shell; the size and date texts from the file when it is
    // found (a file that has gone keeps its old texts). Always true.
    bool Update();

    // 0 the file name with extension, 1 the type name, 2 the size text, 3 the date text, else "".
    CString GetDisplayText(int column) override;
    int GetImageIndex(int) override;
    // Plays the file through the player handler of the run.
    void Activate(int argument) override;
    // Only "FileName"; a loaded entry asks the disk and the shell when it is first shown (a list of
    // thousands shows a few of them), not while the list loads.
    void Serialize(iArchive* archive) override;

    // The application's way to play a file (set by the application; none: activation does nothing).
    typedef void (*PlayHandler)(LPCSTR path);
    static void SetPlayHandler(PlayHandler handler);

    xFilePath m_File;
    int m_nIcon = 0;
    CString m_strType;
    CString m_strSize;
    CString m_strDate;

private:
    void UpdateIfLoaded();
    bool m_bLoaded = false; // loaded and not yet updated
};

// The playlist: entries keyed by their file's path.
typedef xNotifyMap<xFilePath, LPCSTR, tlxMedia, tlxMedia&> tlxPlaylist;
