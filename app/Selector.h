// Selector: a list of texts to choose one from, with OK and Cancel; a double click chooses too.
#pragma once

#include "platform/mfc/wnd/AfxWin.h"

#include <vector>

class Selector : public CDialog {
public:
    explicit Selector(CWnd* parent = nullptr);

    // Appends a text; null shows as an empty row.
    void AddText(const char* text) { m_texts.push_back(text ? text : ""); }
    // The index selected when the dialog opens, and the one chosen after OK (0 when none was).
    int m_selected = 1;

    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void Fill();

    std::vector<CString> m_texts;

    DECLARE_MESSAGE_MAP()
};
