// Dialog data exchange: DoDataExchange moves values between members and controls (DDX_) and checks them
// (DDV_) when saving. A failed check shows the reason in a message box, puts the focus on the control
// (selecting an edit's text) and makes UpdateData return FALSE; the exchanges after it do nothing.
#pragma once

#include "platform/mfc/wnd/CWnd.h"

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

    HWND PrepareCtrl(int nIDC);     // the control's window; remembers it for Fail
    HWND PrepareEditCtrl(int nIDC); // the same, for an edit whose text Fail selects
    void Fail();                    // marks the exchange as failed and puts the focus on the last control

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    HWND m_hWndLastControl = nullptr;
    BOOL m_bEditLastControl = FALSE;
    BOOL m_bFailed = FALSE;
};

// Text of an edit (or any window text).
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
// Integers in an edit: leading and trailing blanks allowed, a sign, decimal digits; a text that is not a
// number of the type's range fails with a message.
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void DDX_Text(CDataExchange* pDX, int nIDC, short& value);
void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value);
// Check box state (0, 1, 2).
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// Index of the checked radio button of the group starting at nIDC (-1: none).
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
// Selected index of a list box or combo box.
void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
// Selected text of a list box or combo box; on loading, the first entry starting with the text is selected
// (a combo box with an edit shows the text even when no entry matches).
void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value);
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
// Binds the control object to the dialog's control (subclassing it) the first time.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
void DDV_MinMaxShort(CDataExchange* pDX, short value, short minVal, short maxVal);
void DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal);
