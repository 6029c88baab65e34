// dlgLog: the log window. A resizable modeless window owned by the main window that shows the
// application log as a list, one row per entry, kept up to date as entries arrive. Closing it only
// hides it; Open shows it again.
#pragma once

#include "foundation/wnd/xDataList.h"
#include "foundation/xLogger.h"

#include "platform/mfc/wnd/AfxWin.h"

class dlgLog : public CDialog {
public:
    explicit dlgLog(CWnd* parent, xLogger* log = nullptr); // log null: the application log
    ~dlgLog() override;

    // Makes the window on first use, placed directly below the owner with its left edge, and shows it
    // (again, after the user closed it). False when the window cannot be made.
    BOOL Open();
    xDataList& List() { return m_list; }

    BOOL OnInitDialog() override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override { ShowWindow(SW_HIDE); }
    void OnCancel() override { ShowWindow(SW_HIDE); }

private:
    xLogger& m_log;
    xDataList m_list;
    HIMAGELIST m_images = nullptr;
};
