// dlgArchiveTracks: the track list "Media Tracks" on the archive module's tracks; adding, deleting,
// editing, moving (drag and drop in the list) and the image commands are the module's.
#pragma once

#include "disc/dlgArchiveRouted.h"

#include "foundation/wnd/xDataList.h"

class tlxArchiveModule;

class dlgArchiveTracks : public dlgArchiveRouted {
public:
    explicit dlgArchiveTracks(tlxArchiveModule& module);
    ~dlgArchiveTracks() override;
    xDataList& List() { return m_list; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    tlxArchiveModule& m_module;
    xDataList m_list;
    bool m_attached = false;
};

// dlgUdfImage: "Make ISO UDF Image" on the archive module's image and VIDEO_TS paths.
class dlgUdfImage : public dlgArchiveRouted {
public:
    explicit dlgUdfImage(tlxArchiveModule& module);
};
