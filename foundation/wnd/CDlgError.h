// CDlgError: the error dialog. It shows an error's text and, expanded with its "...>>" button, the whole
// application log in a list below.
#pragma once

#include "foundation/wnd/xDataList.h"
#include "foundation/xLogger.h"

#include "platform/mfc/wnd/CDialog.h"

class CDlgError : public CDialog {
public:
    static constexpr int kListHeight = 100; // the pixels the list adds when expanded

    CDlgError(xLogger& log, const CString& text, CWnd* parent = nullptr);
    ~CDlgError() override;

    BOOL OnInitDialog() override;
    bool IsExpanded() const { return m_bExpanded; }
    xDataList& List() { return m_list; }

    // Makes every error the log shows open this dialog (one at a time).
    static void Install(xLogger& log);

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void ToggleExpanded();

    xLogger& m_log;
    xDataList m_list;
    CString m_errorText;
    HIMAGELIST m_images = nullptr;
    bool m_bExpanded = false;

    DECLARE_MESSAGE_MAP()
};
