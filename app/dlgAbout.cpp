/*
 * Fills the about box's six text controls from a table that pairs each control with a label and a
 * version text. The dialog holds its own copy of the texts, so the caller's need not outlive the
 * constructor.
 */
#include "app/dlgAbout.h"

#include "resources/resource.h"

dlgAbout::dlgAbout(const AboutVersions& versions, CWnd* parent) : CDialog(IDD_ABOUT, parent), m_versions(versions) {}

BOOL dlgAbout::OnInitDialog() {
    CDialog::OnInitDialog();
    const struct {
        int control;
        const char* label;
        // Refers into m_versions, which outlives this table.
        const CString& text;
    } lines[] = {{IDC_ABOUT_WINDOWS, "", m_versions.windows},
                 {IDC_ABOUT_VERSION, "", m_versions.program},
                 {IDC_ABOUT_ENCODER_FILTER, "Lumecta Engine: ", m_versions.encoderFilter},
                 {IDC_ABOUT_ENCODER_LIBRARY, "Lumecta DLL: ", m_versions.encoderLibrary},
                 {IDC_ABOUT_BURN_ENGINE, "Disquill Engine: ", m_versions.burnEngine},
                 {IDC_ABOUT_BURN_LIBRARY, "Disquill DLL: ", m_versions.burnLibrary}};
    for (const auto& line : lines)
        SetDlgItemText(line.control, CString(line.label) + line.text);
    return TRUE;
}
