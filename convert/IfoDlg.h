// IfoDlg: the DVD title selection window. One title set, one program chain, the audio tracks, the
// subtitles and the copy modes QuickCopy and Requant DVD are chosen; OK writes the choice.
#pragma once

#include "convert/DvdTitleSelection.h"

#include "platform/mfc/wnd/AfxWin.h"

#include <vector>

class IfoDlg : public CDialog {
public:
    explicit IfoDlg(CWnd* parent = nullptr);

    std::vector<mpdx::TitleInfo> m_titles; // one per title set, in file-number order
    DvdTitleChoice* m_source = nullptr;    // receives the choice at OK
    int m_targetFormat = -1;               // the conversion's output format; -1: no restriction
    int m_quickCopy = 0;
    int m_requant = 0;
    int m_chosenTitle = 0;
    int m_chosenPgc = 0;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    int Selected(int list) const;
    std::vector<int> SelectedLines(int list) const;
    void FillTitles();
    void FillChains(int title);
    void FillStreams(int title, int row);
    void SelectAllStreams(bool on);
    // True for a DVD target or none; otherwise shows the refusal.
    bool TargetAllowsCopy(const char* refusal) const;
    void OnTitleChange();
    void OnChainChange();
    void OnStreamChange();
    void OnQuickCopy();
    void OnRequant();
    // OK only for a title that has a program chain.
    void UpdateOk();

    DECLARE_MESSAGE_MAP()
};
