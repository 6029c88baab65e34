// tlxConvertModule: the batch conversion of the program. The list of sources on the conversion page
// (files, DVD titles, DV captures), the one conversion profile that converts all of them, the post
// action that turns the results into disc images or burnt discs, the start menu used for it, and
// the answers to every control of the conversion page. Everything runs on the user-interface thread.
#pragma once

#include "convert/iConvertModule.h"
#include "convert/tlxCompressProfile.h"

#include "foundation/xNotifyMap.h"

class tlxConvertTrack;
typedef xNotifyMap<xFilePath, LPCSTR, tlxConvertTrack, const tlxConvertTrack&> tlxConvertTracks;

class tlxConvertModule : public CCmdTarget, public tlxCompressNotify, public iConvertModule {
public:
    tlxConvertModule();
    ~tlxConvertModule() override;
    tlxConvertModule(const tlxConvertModule&) = delete;
    tlxConvertModule& operator=(const tlxConvertModule&) = delete;

    // iConvertModule.
    void Serialize(iArchive* archive) override;
    void Serialize(CArchive& ar) override;
    int AddFiles(const CStringArray* paths, bool clear) override;
    CCmdTarget* GetCmdTarget() override { return this; }
    xDisplayItems* GetDisplayItems() override;
    void SetOwnerWindow(HWND owner) override { m_owner = owner; }
    void EditOptions() override;
    void Release() override { delete this; }
    bool Cancel() override;

    // tlxCompressNotify.
    void OnProgress() override;
    void OnComplete(const ConvertResults& results) override;

    tlxCompressProfile& Profile() { return m_profile; }
    HWND OwnerWindow() const { return m_owner; }

protected:
    tlxCompressProfile m_profile;
    HWND m_owner = nullptr;
    bool m_running = false;
    int32_t m_postAction = 0;
};

// The program-wide module as the tracks reach it (null when none).
tlxConvertModule* ConvertModule();
