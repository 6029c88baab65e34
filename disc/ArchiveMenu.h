// The start-menu builder: one still picture (background, header and footer lines, a thumbnail button
// per title) encoded as an MPEG still, ".m2v", and for VCD and SVCD also multiplexed into ".mpg".
#pragma once

#include "disc/ArchiveTrack.h"
#include "mpeg/MplexDriver.h"

#include "platform/gdi/Gdi.h"
#include "platform/user/User.h"

#include <functional>
#include <memory>
#include <vector>

class CDVDSource;
class MenuStillPicture;

// Its keyed form (iArchiveItem) holds the project type, background and the three labels.
class iArchiveMenu : public iArchiveItem {
public:
    using iArchiveItem::Serialize;
    // Runs the start-menu dialog on the titles (DVD sources, paths and texts optional, per title); true
    // on OK, and then `texts` (when given) holds the titles as edited. A title's DVD source (null for
    // a file) is read by the track editor the dialog opens on it.
    virtual bool EditMenu(const std::vector<iThumbSource*>& sources, const std::vector<CDVDSource*>* dvdSources,
                          const std::vector<CString>* paths, int projectType, std::vector<CString>* texts) = 0;
    // Builds the picture for the titles and encodes it into the menu files, for an NTSC disc at its
    // picture size and rate; false when no files were made. The archive's run at work (if any) shows
    // its steps, and its Stop ends the making there, with nothing of it left.
    virtual bool CreateMenu(const std::vector<iThumbSource*>& sources, int projectType, bool ntsc = false) = 0;
    // The video file for DVD-Video, else the multiplexed file.
    virtual CString GetMenuFile() = 0;
    // The folder the menu files are made in: the program's temporary folder.
    virtual void SetTempDir(const CString& folder) = 0;
    // Deletes the files the last CreateMenu made; they are temporary, needed only by the image run.
    virtual void RemoveMenuFiles() = 0;
    virtual void Serialize(CArchive& ar) = 0;
    virtual void Release() = 0;
};

// A start menu holds at most this many buttons.
enum { MENU_TITLE_LIMIT = 10 };

class tlxArchiveMenu : public iArchiveMenu {
public:
    struct MenuLabel {
        CString text;
        LOGFONT font{};
        COLORREF colour = 0;
        int size = 16;
    };

    // The start-menu dialog the program gives: runs modally on this builder; true on OK.
    using MenuDialog = std::function<bool(tlxArchiveMenu& menu)>;

    // Files go into the temporary folder; EditMenu runs the dialog; the VCD and SVCD menus are
    // multiplexed by `multiplexer`. Without a dialog the builder is refused (std::invalid_argument).
    tlxArchiveMenu(CString tempDir, MenuDialog dialog, mpdx::Multiplexer multiplexer);
    ~tlxArchiveMenu() override;

    bool EditMenu(const std::vector<iThumbSource*>& sources, const std::vector<CDVDSource*>* dvdSources,
                  const std::vector<CString>* paths, int projectType, std::vector<CString>* texts) override;
    bool CreateMenu(const std::vector<iThumbSource*>& sources, int projectType, bool ntsc = false) override;
    CString GetMenuFile() override;
    // What the dialog works on: the titles of the last EditMenu.
    const std::vector<iThumbSource*>& Sources() const { return m_sources; }
    const std::vector<CString>& Paths() const { return m_paths; }
    const std::vector<CString>& Texts() const { return m_texts; }
    const std::vector<CDVDSource*>& DvdSources() const { return m_dvdSources; }
    // Replaces the text of a title the builder holds texts for; false for any other title.
    bool SetText(size_t title, const CString& text);
    void Serialize(CArchive& ar) override;
    void Serialize(iArchive* archive) override;
    void Release() override { delete this; }

    // Composes without encoding and hands the picture to the preview window (the dialog that owns this
    // builder) as message 0x8001; false when composing failed.
    bool Preview();
    void SetPreviewWindow(HWND window) { m_previewWindow = window; }
    void SetTempDir(const CString& folder) override { m_tempDir = folder; }
    void RemoveMenuFiles() override;
    // The last composed picture (owned), or null.
    MenuStillPicture* Picture() const { return m_picture.get(); }

    MenuLabel m_header, m_footer, m_title;
    xFilePath m_background;
    xFilePath m_videoFile, m_muxFile;
    int m_projectType = 2;

private:
    // 0 on success, 1 on a failure (said why), kComposeStopped when the run making it was stopped.
    static constexpr int kComposeStopped = 2;
    int Compose(bool encode, bool ntsc = false);

    MenuDialog m_dialog;
    mpdx::Multiplexer m_multiplexer;
    CString m_tempDir;
    std::vector<iThumbSource*> m_sources;  // borrowed, for one compose or one dialog
    std::vector<CString> m_paths, m_texts; // while editing: a title's text is its button's name
    std::vector<CDVDSource*> m_dvdSources; // borrowed, for one dialog
    std::unique_ptr<MenuStillPicture> m_picture;
    HWND m_previewWindow = nullptr;
};

// A builder with the program's temporary folder, start-menu dialog and multiplexer; null without
// memory or dialog.
iArchiveMenu* CreateArchiveMenu(const CString& tempDir, tlxArchiveMenu::MenuDialog dialog,
                                const mpdx::Multiplexer& multiplexer);

// Message the preview window receives: wParam the picture's bitmap.
enum { WM_MENU_PREVIEW = 0x8001 };
