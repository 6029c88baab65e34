/*
 * Lets the user pick a DVD folder and then a title in it, and fills the caller's folder and source
 * with the choice. The result is 0 for a choice, 1 when a dialog was cancelled, 2 when no title
 * sets were found and -1 when an exception was caught.
 */
#include "convert/SelectDvdTitle.h"

#include "foundation/wnd/ShellHelpers.h"
#include "convert/IfoDlg.h"
#include "foundation/Settings.h"
#include "resources/resource.h"

#include "platform/win32/UserPaths.h"

#include <exception>

const char kDvdSettingsKey[] = "Software\\Quorvane\\DVD";

namespace {

constexpr UINT kDamagedTitleSetText = 5186;

// The title sets whose information cannot be read are listed without chains: the user learns why.
void TellDamagedTitleSets(const std::vector<std::string>& damaged) {
    std::string names;
    for (const std::string& path : damaged)
        names += (names.empty() ? "" : ", ") + UserPathFromSystem(path.c_str());
    CString format, text;
    if (!format.LoadString(kDamagedTitleSetText))
        format = "The title set %s cannot be read: it is damaged or not a title set's information file. Its titles "
                 "cannot be chosen.";
    text.Format(format, names.c_str());
    AfxMessageBox(text, MB_OK | MB_ICONWARNING);
}

int Select(std::string& folder, DvdTitleChoice& source, int targetFormat) {
    folder.clear();
    char last[MAX_PATH] = "";
    CString start;
    // The remembered folder is suggested only if it still holds the first title set's information
    // file.
    if (ReadSettingString(kDvdSettingsKey, "LastDir", last, sizeof last) == 0 &&
        !dvdtitles::FindNoCase(last, "vts_01_0.ifo").empty())
        start = last;
    CString prompt;
    prompt.LoadString(IDS_SELECT_VIDEO_TS);
    // The variable carries the suggestion in and the chosen folder out.
    if (!BrowseForFolder(start, prompt, false))
        return 1;
    folder = static_cast<LPCSTR>(start);
    // Remembered at once, so it stays even if no title is chosen afterwards.
    WriteSettingString(kDvdSettingsKey, "LastDir", start);
    const std::string chosen = static_cast<LPCSTR>(start);

    IfoDlg dlg;
    std::vector<std::string> damaged;
    dlg.m_titles = dvdtitles::ScanTitleSets(chosen, &damaged);
    if (dlg.m_titles.empty())
        return 2;
    if (!damaged.empty())
        TellDamagedTitleSets(damaged);
    dlg.m_source = &source;
    dlg.m_targetFormat = targetFormat;
    if (dlg.DoModal() != IDOK)
        return 1;
    // Has to follow the dialog, which fills in the title through m_source.
    source.vobs = dvdtitles::TitleVobs(chosen, source.title);
    return 0;
}

} // namespace

int SelectDVDTitle(std::string& folder, DvdTitleChoice& source, int targetFormat) {
    try {
        return Select(folder, source, targetFormat);
    } catch (...) {
        // The folder may already be set at this point, so callers must go by the result.
        return -1;
    }
}
