// tlxOptions: the program-wide options: the output folder with its sub-folders for movies, images
// and temporary files, the module shown at start, the temporary-file and overwrite switches, the
// chosen burner and the burner-driver switch. Stored as the state file's "Options" section and
// edited through the folders dialog, whose owner command target it is.
#pragma once

#include "disc/BurnLibrary.h"
#include "foundation/iArchive.h"
#include "foundation/xFilePath.h"

#include "platform/mfc/wnd/AfxWin.h"

#include <cstdint>
#include <vector>

class tlxOptions : public CCmdTarget, public iArchiveItem {
public:
    tlxOptions() = default;
    tlxOptions(const tlxOptions&) = delete;
    tlxOptions& operator=(const tlxOptions&) = delete;

    void Serialize(iArchive* archive) override;

    // The default folders (the user's videos folder + "My Converted Videos" with "Movies",
    // "Images" and "TempFiles" in the interface language), UI mode 0 and the driver switch 0,
    // then Validate.
    void SetDefaults();
    // The same values without validating: what start-up applies before the stored section.
    void ResetDefaults();
    // Start-up: the defaults, the stored section over them (when there is one), then one
    // validation of the folders that result.
    bool LoadStartupState(iArchive* section);
    // Runs the folders dialog on this object as its owner; Cancel restores everything it changed.
    // The dialog's end code.
    INT_PTR EditOptions();
    // Makes sure the movie, image and temporary folders exist; at the first that cannot be made,
    // the message "Cannot create folder %s." (in a box over `owner`, the dialog that asked) and false.
    bool Validate(HWND owner = nullptr);

    // The dialog's commands and state requests.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // The burner part of the dialog: loads the library, passes the driver switch, reads the drives
    // (logging each with its capabilities) and returns the (command, name) items of the drives
    // that can write something, command 30 + the drive's list position.
    struct BurnerItem {
        UINT command;
        CString name;
    };
    std::vector<BurnerItem> ReadBurners();
    // The item of the stored burner among `items`; -1 when it is not present.
    int FindStoredBurner(const std::vector<BurnerItem>& items) const;

    xFilePath m_ItemDir;
    xFilePath m_TempDir;
    BYTE m_bDeleteTempFiles = 0;
    BYTE m_bOverwriteFiles = 0;
    xFilePath m_MovieDir;
    xFilePath m_ImageDir;
    int32_t m_UseInternalASPI = 0;
    int32_t m_UIMode = 0;
    CString m_Burner;
    BYTE m_bVerifyAfterBurn = 0;               // "VerifyAfterBurn"
    CString m_VolumeId;                        // "VolumeID": the volume name a burnt disc is given
    DisquillInformation* m_pDevices = nullptr; // not stored; valid after the dialog read the drives

private:
    void MoveSubFolders();
    static void ShowFolder(const xFilePath& folder, CCmdUI* ui);
    void TakeFolder(xFilePath& folder, bool moveSubFolders);
    void BrowseFolder(xFilePath& folder, bool moveSubFolders);
    static void ShowSwitch(CCmdUI* ui, bool on);
    bool SenderHasFocus() const;

    void OnUpdateEnabled(CCmdUI* ui);
    void OnUpdateUnavailable(CCmdUI* ui);
    void OnUpdateDeleteTempFiles(CCmdUI* ui);
    void OnDeleteTempFiles();
    void OnUpdateOverwriteFiles(CCmdUI* ui);
    void OnOverwriteFiles();
    void OnUpdateVerifyAfterBurn(CCmdUI* ui);
    void OnVerifyAfterBurn();
    void OnUpdateVolumeId(CCmdUI* ui);
    void OnVolumeIdChanged();
    void OnBrowseMovieDir();
    void OnBrowseImageDir();
    void OnBrowseTempDir();
    void OnBrowseItemDir();
    void OnUpdateMovieDir(CCmdUI* ui);
    void OnMovieDirChanged();
    void OnUpdateImageDir(CCmdUI* ui);
    void OnImageDirChanged();
    void OnUpdateTempDir(CCmdUI* ui);
    void OnTempDirChanged();
    void OnUpdateItemDir(CCmdUI* ui);
    void OnItemDirChanged();

    CWnd* m_sender = nullptr; // the control of the command being handled, or null

    DECLARE_MESSAGE_MAP()
};

// The one options object of the run.
tlxOptions& GetOptions();
