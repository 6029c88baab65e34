// dlgCaptureFormat: the modal "Encoding Options" dialog. Option pages chosen from a tree edit a copy
// of a conversion profile; every control's command and state request goes to the copy's command
// handler. The dialog arranges the pages, fills the lists, sets the slider ranges and shows the help
// texts; the caller takes the copy back on OK.
#pragma once

#include "convert/ColourStrip.h"
#include "convert/ProfileCommands.h"
#include "convert/CompressSettings.h"

#include "foundation/wnd/xCmdDialogManager.h"
#include "foundation/wnd/xCmdTreeCtrl.h"

#include <vector>

class dlgCaptureFormat : public CDialog {
public:
    // The pages list the compressors of the catalog.
    explicit dlgCaptureFormat(iCompressorCatalog& compressors, CWnd* parent = nullptr);
    ~dlgCaptureFormat() override;

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    CompressSettings m_profile;            // the copy every page edits
    ProfileCommands m_commands{m_profile}; // the pages' controls
    // The command of the tree item selected at start, 0 for none.
    UINT InitialPage() const;
    HWND HelpTip() const { return m_helpTip; }
    ColourStrip& Strip() { return m_strip; }
    xCmdDialogManager& Pages() { return m_pages; }

protected:
    BOOL OnInitDialog() override;

private:
    void CreatePages();
    void RefreshBitrateSliders();
    void RefreshDiscSliders();
    void FillCompressorLists();
    void FillFormatList();
    // The Windows Media versions the writer offers, and the profiles of the chosen one.
    void FillWindowsMediaLists();
    xCmdComboBox* PageCombo(UINT pageCommand, UINT controlId);
    void RefreshAll();
    void ShowHelp(UINT textId);
    HWND PageControl(UINT pageCommand, UINT controlId);
    void OnUpdateOffered(CCmdUI* ui);
    void OnUpdateNonStandardBitrates(CCmdUI* ui);
    void OnUpdateFitToMedia(CCmdUI* ui);
    void OnDiscFormat(UINT id);
    void OnWmvVersion(UINT id);

    xCmdTreeCtrl m_tree;
    xCmdDialogManager m_pages;
    HWND m_helpTip = nullptr;
    ColourStrip m_strip;
    CWnd m_placeholder;
    std::vector<std::pair<xCmdDialog*, xCmdComboBox*>> m_combos;

    DECLARE_MESSAGE_MAP()
};
