// Message maps: each class that handles messages or commands owns a static table of entries (message,
// notification code, id range, handler signature, member-function pointer) chained to its base class's
// table. OnWndMsg looks window messages up in the chain, OnCmdMsg commands, notifications and state
// requests. The handler is stored as a member pointer of CCmdTarget; the signature kind says which
// function type it really has and how the message parameters are cracked for it.
//
// Handlers are named without their class in the macros: ON_COMMAND(ID_X, OnX), also a base class's
// handler qualified by its class: ON_COMMAND(ID_APP_EXIT, CWinApp::OnAppExit).
#pragma once

#include "platform/user/Controls.h"
#include "platform/user/ShellApi.h"
#include "platform/user/User.h"

#include <bit>

class CCmdTarget;
class CCmdUI;
class CWnd;
class CDC;
class CScrollBar;
class CPoint;
class CMenu;

typedef void (CCmdTarget::*AFX_PMSG)();

// Command codes of OnCmdMsg: an executed command, a state request for a control or menu item.
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))
// Messages a parent reflects back to the child control that sent them are looked up at this offset.
#define WM_REFLECT_BASE 0xBC00
// The colour request of any control kind, as reflected messages name it.
#define WM_CTLCOLOR 0x0019

// The resource header may have defined it first, with the same value.
#ifndef ID_APP_EXIT
#define ID_APP_EXIT 0xE141
#endif

// What OnCmdMsg passes to a WM_NOTIFY handler.
struct AFX_NOTIFY {
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

// Filled instead of calling the handler when OnCmdMsg is only asked whether a handler exists.
struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget;
    AFX_PMSG pmf;
};

// Handler signature kinds.
enum AfxSig : UINT {
    AfxSig_end = 0,
    // commands, notifications, state requests
    AfxSig_v,         // void ()
    AfxSig_b,         // BOOL ()                       reflected command that may pass on
    AfxSig_vw,        // void (UINT id)                 ranges
    AfxSig_bw,        // BOOL (UINT id)                 ON_COMMAND_EX
    AfxSig_cmdui,     // void (CCmdUI*)
    AfxSig_notify,    // void (NMHDR*, LRESULT*)
    AfxSig_notify_b,  // BOOL (NMHDR*, LRESULT*)
    AfxSig_notify_w,  // void (UINT id, NMHDR*, LRESULT*)
    AfxSig_notify_bw, // BOOL (UINT id, NMHDR*, LRESULT*)
    // window messages
    AfxSig_lwl,  // LRESULT (WPARAM, LPARAM)
    AfxSig_vv,   // void ()
    AfxSig_is,   // int (LPCREATESTRUCT)
    AfxSig_bD,   // BOOL (CDC*)
    AfxSig_vwii, // void (UINT, int, int)
    AfxSig_vii,  // void (int, int)
    AfxSig_vt,   // void (UINT_PTR)
    AfxSig_vwp,  // void (UINT, CPoint)
    AfxSig_bwsp, // BOOL (UINT, short, CPoint)
    AfxSig_vwwS, // void (UINT, UINT, CScrollBar*)
    AfxSig_vww,  // void (UINT, UINT)                reflected scrolling
    AfxSig_hDWw, // HBRUSH (CDC*, CWnd*, UINT)
    AfxSig_hDw,  // HBRUSH (CDC*, UINT)               reflected colour request
    AfxSig_vDI,  // void (int, LPDRAWITEMSTRUCT)
    AfxSig_vMI,  // void (int, LPMEASUREITEMSTRUCT)
    AfxSig_vDIr, // void (LPDRAWITEMSTRUCT)           reflected
    AfxSig_vMIr, // void (LPMEASUREITEMSTRUCT)        reflected
    AfxSig_bWww, // BOOL (CWnd*, UINT, UINT)
    AfxSig_vwww, // void (UINT, UINT, UINT)
    AfxSig_vh,   // void (HDROP)
    AfxSig_vwl,  // void (UINT, LPARAM)
    AfxSig_vbw,  // void (BOOL, UINT)
    AfxSig_vb,   // void (BOOL)
    AfxSig_lp,   // LRESULT (CPoint)
    AfxSig_vW,   // void (CWnd*)
    AfxSig_vWp,  // void (CWnd*, CPoint)
    AfxSig_vMwb, // void (CMenu*, UINT, BOOL)
};

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nCode;   // notification code (low 16 bits), 0xFFFF for state requests
    UINT nID;     // first id
    UINT nLastID; // last id (inclusive)
    UINT nSig;
    AFX_PMSG pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// The first entry of the chain from `map` that handles (message, code, id); null when none does.
const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id);

#define DECLARE_MESSAGE_MAP()                                                                                          \
protected:                                                                                                             \
    static const AFX_MSGMAP* GetThisMessageMap();                                                                      \
    virtual const AFX_MSGMAP* GetMessageMap() const;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                                         \
    const AFX_MSGMAP* theClass::GetMessageMap() const {                                                                \
        return GetThisMessageMap();                                                                                    \
    }                                                                                                                  \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                                                  \
        using ThisClass [[maybe_unused]] = theClass;                                                                   \
        using TheBaseClass = baseClass;                                                                                \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                                                              \
    { 0, 0, 0, 0, AfxSig_end, nullptr }                                                                                \
    }                                                                                                                  \
    ;                                                                                                                  \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]};                      \
    return &messageMap;                                                                                                \
    }

// The handler converted to the stored form (all member-function pointers have one size); the
// static_cast checks its signature.
#define TLX_PMSG(type, fn) std::bit_cast<AFX_PMSG>(static_cast<type>(&ThisClass::fn))
#define TLX_ENTRY(msg, code, id, last, sig, type, fn)                                                                  \
    {(UINT)(msg), (UINT)(WORD)(code), (UINT)(WORD)(id), (UINT)(WORD)(last), sig, TLX_PMSG(type, fn)},

// ---- Commands and state requests --------------------------------------------------------------
#define ON_COMMAND(id, fn) TLX_ENTRY(WM_COMMAND, CN_COMMAND, id, id, AfxSig_v, void (CCmdTarget::*)(), fn)
#define ON_COMMAND_EX(id, fn) TLX_ENTRY(WM_COMMAND, CN_COMMAND, id, id, AfxSig_bw, BOOL (CCmdTarget::*)(UINT), fn)
#define ON_COMMAND_RANGE(id, last, fn)                                                                                 \
    TLX_ENTRY(WM_COMMAND, CN_COMMAND, id, last, AfxSig_vw, void (CCmdTarget::*)(UINT), fn)
#define ON_COMMAND_EX_RANGE(id, last, fn)                                                                              \
    TLX_ENTRY(WM_COMMAND, CN_COMMAND, id, last, AfxSig_bw, BOOL (CCmdTarget::*)(UINT), fn)
#define ON_UPDATE_COMMAND_UI(id, fn)                                                                                   \
    TLX_ENTRY(WM_COMMAND, 0xFFFF, id, id, AfxSig_cmdui, void (CCmdTarget::*)(CCmdUI*), fn)
#define ON_UPDATE_COMMAND_UI_RANGE(id, last, fn)                                                                       \
    TLX_ENTRY(WM_COMMAND, 0xFFFF, id, last, AfxSig_cmdui, void (CCmdTarget::*)(CCmdUI*), fn)
#define ON_CONTROL(code, id, fn) TLX_ENTRY(WM_COMMAND, code, id, id, AfxSig_v, void (CCmdTarget::*)(), fn)
#define ON_CONTROL_RANGE(code, id, last, fn)                                                                           \
    TLX_ENTRY(WM_COMMAND, code, id, last, AfxSig_vw, void (CCmdTarget::*)(UINT), fn)
#define ON_NOTIFY(code, id, fn)                                                                                        \
    TLX_ENTRY(WM_NOTIFY, code, id, id, AfxSig_notify, void (CCmdTarget::*)(NMHDR*, LRESULT*), fn)
#define ON_NOTIFY_RANGE(code, id, last, fn)                                                                            \
    TLX_ENTRY(WM_NOTIFY, code, id, last, AfxSig_notify_w, void (CCmdTarget::*)(UINT, NMHDR*, LRESULT*), fn)
#define ON_NOTIFY_EX(code, id, fn)                                                                                     \
    TLX_ENTRY(WM_NOTIFY, code, id, id, AfxSig_notify_bw, BOOL (CCmdTarget::*)(UINT, NMHDR*, LRESULT*), fn)
#define ON_NOTIFY_EX_RANGE(code, id, last, fn)                                                                         \
    TLX_ENTRY(WM_NOTIFY, code, id, last, AfxSig_notify_bw, BOOL (CCmdTarget::*)(UINT, NMHDR*, LRESULT*), fn)

// Control notifications by kind.
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_SELENDOK(id, fn) ON_CONTROL(CBN_SELENDOK, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
#define ON_STN_CLICKED(id, fn) ON_CONTROL(STN_CLICKED, id, fn)

// ---- Reflected to the control that sent them ----------------------------------------------------
#define ON_CONTROL_REFLECT(code, fn)                                                                                   \
    TLX_ENTRY(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, AfxSig_v, void(CCmdTarget::*)(), fn)
#define ON_CONTROL_REFLECT_EX(code, fn)                                                                                \
    TLX_ENTRY(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, AfxSig_b, BOOL(CCmdTarget::*)(), fn)
#define ON_UPDATE_COMMAND_UI_REFLECT(fn)                                                                               \
    TLX_ENTRY(WM_REFLECT_BASE + WM_COMMAND, 0xFFFF, 0, 0, AfxSig_cmdui, void(CCmdTarget::*)(CCmdUI*), fn)
#define ON_NOTIFY_REFLECT(code, fn)                                                                                    \
    TLX_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, code, 0, 0, AfxSig_notify, void(CCmdTarget::*)(NMHDR*, LRESULT*), fn)
#define ON_NOTIFY_REFLECT_EX(code, fn)                                                                                 \
    TLX_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, code, 0, 0, AfxSig_notify_b, BOOL(CCmdTarget::*)(NMHDR*, LRESULT*), fn)
#define ON_BN_CLICKED_REFLECT(fn) ON_CONTROL_REFLECT(BN_CLICKED, fn)
#define ON_WM_CTLCOLOR_REFLECT()                                                                                       \
    TLX_ENTRY(WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0, 0, AfxSig_hDw, HBRUSH(CCmdTarget::*)(CDC*, UINT), CtlColor)
#define ON_WM_DRAWITEM_REFLECT()                                                                                       \
    TLX_ENTRY(WM_REFLECT_BASE + WM_DRAWITEM, 0, 0, 0, AfxSig_vDIr, void(CCmdTarget::*)(LPDRAWITEMSTRUCT), DrawItem)
#define ON_WM_MEASUREITEM_REFLECT()                                                                                    \
    TLX_ENTRY(WM_REFLECT_BASE + WM_MEASUREITEM, 0, 0, 0, AfxSig_vMIr, void(CCmdTarget::*)(LPMEASUREITEMSTRUCT),        \
              MeasureItem)
#define ON_WM_HSCROLL_REFLECT()                                                                                        \
    TLX_ENTRY(WM_REFLECT_BASE + WM_HSCROLL, 0, 0, 0, AfxSig_vww, void(CCmdTarget::*)(UINT, UINT), HScroll)
#define ON_WM_VSCROLL_REFLECT()                                                                                        \
    TLX_ENTRY(WM_REFLECT_BASE + WM_VSCROLL, 0, 0, 0, AfxSig_vww, void(CCmdTarget::*)(UINT, UINT), VScroll)

// ---- Any message ------------------------------------------------------------------------------
#define ON_MESSAGE(msg, fn) TLX_ENTRY(msg, 0, 0, 0, AfxSig_lwl, LRESULT (CCmdTarget::*)(WPARAM, LPARAM), fn)

// ---- Window messages with cracked parameters (handlers of CWnd's names) ----------------------
#define TLX_WM(msg, sig, type, fn) TLX_ENTRY(msg, 0, 0, 0, sig, type, fn)
#define ON_WM_CREATE() TLX_WM(WM_CREATE, AfxSig_is, int (CCmdTarget::*)(LPCREATESTRUCT), OnCreate)
#define ON_WM_DESTROY() TLX_WM(WM_DESTROY, AfxSig_vv, void (CCmdTarget::*)(), OnDestroy)
#define ON_WM_NCDESTROY() TLX_WM(WM_NCDESTROY, AfxSig_vv, void (CCmdTarget::*)(), OnNcDestroy)
#define ON_WM_CLOSE() TLX_WM(WM_CLOSE, AfxSig_vv, void (CCmdTarget::*)(), OnClose)
#define ON_WM_PAINT() TLX_WM(WM_PAINT, AfxSig_vv, void (CCmdTarget::*)(), OnPaint)
#define ON_WM_ERASEBKGND() TLX_WM(WM_ERASEBKGND, AfxSig_bD, BOOL (CCmdTarget::*)(CDC*), OnEraseBkgnd)
#define ON_WM_SIZE() TLX_WM(WM_SIZE, AfxSig_vwii, void (CCmdTarget::*)(UINT, int, int), OnSize)
#define ON_WM_MOVE() TLX_WM(WM_MOVE, AfxSig_vii, void (CCmdTarget::*)(int, int), OnMove)
#define ON_WM_TIMER() TLX_WM(WM_TIMER, AfxSig_vt, void (CCmdTarget::*)(UINT_PTR), OnTimer)
#define ON_WM_MOUSEMOVE() TLX_WM(WM_MOUSEMOVE, AfxSig_vwp, void (CCmdTarget::*)(UINT, CPoint), OnMouseMove)
#define ON_WM_LBUTTONDOWN() TLX_WM(WM_LBUTTONDOWN, AfxSig_vwp, void (CCmdTarget::*)(UINT, CPoint), OnLButtonDown)
#define ON_WM_LBUTTONUP() TLX_WM(WM_LBUTTONUP, AfxSig_vwp, void (CCmdTarget::*)(UINT, CPoint), OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() TLX_WM(WM_LBUTTONDBLCLK, AfxSig_vwp, void (CCmdTarget::*)(UINT, CPoint), OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() TLX_WM(WM_RBUTTONDOWN, AfxSig_vwp, void (CCmdTarget::*)(UINT, CPoint), OnRButtonDown)
#define ON_WM_RBUTTONUP() TLX_WM(WM_RBUTTONUP, AfxSig_vwp, void (CCmdTarget::*)(UINT, CPoint), OnRButtonUp)
#define ON_WM_MOUSEWHEEL() TLX_WM(WM_MOUSEWHEEL, AfxSig_bwsp, BOOL (CCmdTarget::*)(UINT, short, CPoint), OnMouseWheel)
#define ON_WM_HSCROLL() TLX_WM(WM_HSCROLL, AfxSig_vwwS, void (CCmdTarget::*)(UINT, UINT, CScrollBar*), OnHScroll)
#define ON_WM_VSCROLL() TLX_WM(WM_VSCROLL, AfxSig_vwwS, void (CCmdTarget::*)(UINT, UINT, CScrollBar*), OnVScroll)
#define ON_WM_CTLCOLOR() TLX_WM(WM_CTLCOLOR, AfxSig_hDWw, HBRUSH (CCmdTarget::*)(CDC*, CWnd*, UINT), OnCtlColor)
#define ON_WM_DRAWITEM() TLX_WM(WM_DRAWITEM, AfxSig_vDI, void (CCmdTarget::*)(int, LPDRAWITEMSTRUCT), OnDrawItem)
#define ON_WM_MEASUREITEM()                                                                                            \
    TLX_WM(WM_MEASUREITEM, AfxSig_vMI, void (CCmdTarget::*)(int, LPMEASUREITEMSTRUCT), OnMeasureItem)
#define ON_WM_SETCURSOR() TLX_WM(WM_SETCURSOR, AfxSig_bWww, BOOL (CCmdTarget::*)(CWnd*, UINT, UINT), OnSetCursor)
#define ON_WM_KEYDOWN() TLX_WM(WM_KEYDOWN, AfxSig_vwww, void (CCmdTarget::*)(UINT, UINT, UINT), OnKeyDown)
#define ON_WM_KEYUP() TLX_WM(WM_KEYUP, AfxSig_vwww, void (CCmdTarget::*)(UINT, UINT, UINT), OnKeyUp)
#define ON_WM_CHAR() TLX_WM(WM_CHAR, AfxSig_vwww, void (CCmdTarget::*)(UINT, UINT, UINT), OnChar)
#define ON_WM_DROPFILES() TLX_WM(WM_DROPFILES, AfxSig_vh, void (CCmdTarget::*)(HDROP), OnDropFiles)
#define ON_WM_SYSCOMMAND() TLX_WM(WM_SYSCOMMAND, AfxSig_vwl, void (CCmdTarget::*)(UINT, LPARAM), OnSysCommand)
#define ON_WM_ENABLE() TLX_WM(WM_ENABLE, AfxSig_vb, void (CCmdTarget::*)(BOOL), OnEnable)
#define ON_WM_MOUSELEAVE() TLX_WM(WM_MOUSELEAVE, AfxSig_vv, void (CCmdTarget::*)(), OnMouseLeave)
#define ON_WM_SHOWWINDOW() TLX_WM(WM_SHOWWINDOW, AfxSig_vbw, void (CCmdTarget::*)(BOOL, UINT), OnShowWindow)
#define ON_WM_NCHITTEST() TLX_WM(WM_NCHITTEST, AfxSig_lp, LRESULT (CCmdTarget::*)(CPoint), OnNcHitTest)
#define ON_WM_SETFOCUS() TLX_WM(WM_SETFOCUS, AfxSig_vW, void (CCmdTarget::*)(CWnd*), OnSetFocus)
#define ON_WM_KILLFOCUS() TLX_WM(WM_KILLFOCUS, AfxSig_vW, void (CCmdTarget::*)(CWnd*), OnKillFocus)
#define ON_WM_INITMENUPOPUP()                                                                                          \
    TLX_WM(WM_INITMENUPOPUP, AfxSig_vMwb, void (CCmdTarget::*)(CMenu*, UINT, BOOL), OnInitMenuPopup)
#define ON_WM_CONTEXTMENU() TLX_WM(WM_CONTEXTMENU, AfxSig_vWp, void (CCmdTarget::*)(CWnd*, CPoint), OnContextMenu)
