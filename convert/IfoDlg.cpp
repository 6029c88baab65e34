/*
 * Runs a cascade of list boxes: the title row fills the program chains, the chain row fills the
 * audio and subtitle lists, and the OK button follows. Rows are indexes into m_titles and its
 * nested vectors, so lists must be filled in vector order and unsorted. m_titles has to be set
 * before the window opens. OnOK turns the selected rows into a choice and moves it to m_source.
 */
#include "convert/IfoDlg.h"

#include "convert/OutputFormats.h"

#include "foundation/wnd/ShellHelpers.h"
#include "resources/resource.h"

#include "platform/mfc/wnd/CWinApp.h"

namespace {

void AddLine(HWND dlg, int list, const std::string& line) {
    SendDlgItemMessage(dlg, list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

int Count(HWND dlg, int list) {
    return static_cast<int>(SendDlgItemMessage(dlg, list, LB_GETCOUNT, 0, 0));
}

} // namespace

IfoDlg::IfoDlg(CWnd* parent) : CDialog(IDD_DVD_TITLES, parent) {}

BOOL IfoDlg::OnInitDialog() {
    ApplyDialogResourceTexts(m_hWnd, IDD_DVD_TITLES);
    CDialog::OnInitDialog();
    FillTitles();
    SendDlgItemMessage(IDC_DVD_TITLES, LB_SETCURSEL, 0, 0);
    // Setting the selection by message sends no LBN_SELCHANGE, so the dependent lists are filled
    // by hand.
    FillChains(0);
    return TRUE;
}

// No selection (LB_ERR, -1) becomes row 0, even for an empty list, so callers still have to check
// the range.
int IfoDlg::Selected(int list) const {
    const LRESULT at = SendDlgItemMessage(list, LB_GETCURSEL, 0, 0);
    return at < 0 ? 0 : static_cast<int>(at);
}

std::vector<int> IfoDlg::SelectedLines(int list) const {
    std::vector<int> lines;
    // LB_GETSEL is above 0 for a selected row, 0 for an unselected one and negative on error. The
    // result is in ascending row order.
    for (int i = 0, n = Count(m_hWnd, list); i < n; ++i)
        if (SendDlgItemMessage(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0)
            lines.push_back(i);
    return lines;
}

void IfoDlg::FillTitles() {
    SendDlgItemMessage(IDC_DVD_TITLES, LB_RESETCONTENT, 0, 0);
    // TitleLine counts from 1 while the list counts from 0: title 1 is row 0.
    for (size_t n = 1; n <= m_titles.size(); ++n)
        AddLine(m_hWnd, IDC_DVD_TITLES, dvdtitles::TitleLine(static_cast<int>(n)));
}

void IfoDlg::FillChains(int title) {
    SendDlgItemMessage(IDC_DVD_PGCS, LB_RESETCONTENT, 0, 0);
    // A title out of range leaves the list empty, and the call to FillStreams then empties the
    // stream lists as well.
    if (title >= 0 && title < static_cast<int>(m_titles.size())) {
        const mpdx::TitleInfo& info = m_titles[static_cast<size_t>(title)];
        for (size_t row = 0; row < info.pgcs.size(); ++row)
            AddLine(m_hWnd, IDC_DVD_PGCS, dvdtitles::PgcLine(info, static_cast<int>(row)));
    }
    SendDlgItemMessage(IDC_DVD_PGCS, LB_SETCURSEL, 0, 0);
    FillStreams(title, 0);
}

void IfoDlg::FillStreams(int title, int row) {
    SendDlgItemMessage(IDC_DVD_AUDIO, LB_RESETCONTENT, 0, 0);
    SendDlgItemMessage(IDC_DVD_SUBTITLES, LB_RESETCONTENT, 0, 0);
    if (title >= 0 && title < static_cast<int>(m_titles.size())) {
        const mpdx::TitleInfo& info = m_titles[static_cast<size_t>(title)];
        if (row >= 0 && row < static_cast<int>(info.pgcs.size())) {
            const mpdx::PgcInfo& pgc = info.pgcs[static_cast<size_t>(row)];
            for (size_t i = 0; i < pgc.audioStreams.size(); ++i)
                AddLine(m_hWnd, IDC_DVD_AUDIO, dvdtitles::AudioLine(info, row, static_cast<int>(i)));
            for (size_t i = 0; i < pgc.subpictureStreams.size(); ++i)
                AddLine(m_hWnd, IDC_DVD_SUBTITLES, dvdtitles::SubtitleLine(info, row, static_cast<int>(i)));
        }
    }
    // QuickCopy selects every stream; otherwise only the first audio track is preselected and no
    // subtitle.
    if (m_quickCopy)
        SelectAllStreams(true);
    else if (Count(m_hWnd, IDC_DVD_AUDIO) > 0)
        SendDlgItemMessage(IDC_DVD_AUDIO, LB_SETSEL, TRUE, 0);
    UpdateOk();
}

void IfoDlg::SelectAllStreams(bool on) {
    // Index -1 applies the state to every row of a multiple-selection list.
    SendDlgItemMessage(IDC_DVD_AUDIO, LB_SETSEL, on ? TRUE : FALSE, static_cast<LPARAM>(-1));
    SendDlgItemMessage(IDC_DVD_SUBTITLES, LB_SETSEL, on ? TRUE : FALSE, static_cast<LPARAM>(-1));
}

void IfoDlg::UpdateOk() {
    const int title = Selected(IDC_DVD_TITLES);
    // With no titles Selected still gives 0, so the size test must come before the element is
    // read.
    const bool chains = title < static_cast<int>(m_titles.size()) && !m_titles[static_cast<size_t>(title)].pgcs.empty();
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), chains ? TRUE : FALSE);
}

bool IfoDlg::TargetAllowsCopy(const char* refusal) const {
    // The negative format is tested first, so OutputFormatOf is never asked about -1.
    if (m_targetFormat < 0 || OutputFormatOf(m_targetFormat).copiesDvdTitle)
        return true;
    AfxMessageBox(refusal, MB_OK);
    return false;
}

void IfoDlg::OnQuickCopy() {
    if (TargetAllowsCopy("QuickCopy nur möglich bei DVD nach DVD - Kopie")) {
        m_quickCopy = !m_quickCopy;
        // Switching QuickCopy off clears every stream, the first audio track included.
        SelectAllStreams(m_quickCopy != 0); // QuickCopy takes every stream
    } else {
        m_quickCopy = 0;
    }
    // The box is set from the member, so a refused click ends up unchecked.
    CheckDlgButton(IDC_DVD_QUICKCOPY, m_quickCopy ? BST_CHECKED : BST_UNCHECKED);
}

void IfoDlg::OnRequant() {
    m_requant = TargetAllowsCopy("RequantDVD nur möglich bei DVD nach DVD - Kopie") ? !m_requant : 0;
    CheckDlgButton(IDC_DVD_REQUANT, m_requant ? BST_CHECKED : BST_UNCHECKED);
}

// A double click on a title goes through OnOK and meets the same checks as the button.
BEGIN_MESSAGE_MAP(IfoDlg, CDialog)
ON_LBN_SELCHANGE(IDC_DVD_TITLES, OnTitleChange)
ON_LBN_DBLCLK(IDC_DVD_TITLES, OnOK)
ON_LBN_SELCHANGE(IDC_DVD_PGCS, OnChainChange)
ON_LBN_SELCHANGE(IDC_DVD_AUDIO, OnStreamChange)
ON_LBN_SELCHANGE(IDC_DVD_SUBTITLES, OnStreamChange)
ON_BN_CLICKED(IDC_DVD_QUICKCOPY, OnQuickCopy)
ON_BN_CLICKED(IDC_DVD_REQUANT, OnRequant)
END_MESSAGE_MAP()

void IfoDlg::OnTitleChange() {
    FillChains(Selected(IDC_DVD_TITLES));
}

void IfoDlg::OnChainChange() {
    FillStreams(Selected(IDC_DVD_TITLES), Selected(IDC_DVD_PGCS));
}

void IfoDlg::OnStreamChange() {
    // The click has already changed a row's selection by now; selecting everything again undoes
    // it.
    if (m_quickCopy)
        SelectAllStreams(true); // QuickCopy always takes every stream
}

void IfoDlg::OnOK() {
    // These two members are set before the checks, so they change even when OK is refused and the
    // window stays open.
    m_chosenTitle = Selected(IDC_DVD_TITLES);
    m_chosenPgc = Selected(IDC_DVD_PGCS);
    // A conversion encodes one sound track; only the copy modes take a title's every track.
    if (!m_quickCopy && !m_requant && SelectedLines(IDC_DVD_AUDIO).size() > 1) {
        AfxMessageBox(IDS_DVD_ONE_AUDIO_TRACK, MB_OK | MB_ICONINFORMATION);
        return;
    }
    DvdTitleChoice made;
    // A title without program chains (its information could not be read) cannot be chosen.
    if (!dvdtitles::MakeChoice(m_titles, m_chosenTitle, m_chosenPgc, SelectedLines(IDC_DVD_AUDIO),
                               SelectedLines(IDC_DVD_SUBTITLES), m_quickCopy != 0, m_requant != 0, made))
        return;
    // Without a receiver the choice is dropped and the dialog still closes with OK.
    if (m_source)
        *m_source = std::move(made);
    CDialog::OnOK();
}
