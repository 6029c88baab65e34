// The window object: handle maps, the framework's window procedure, creation and subclassing,
// message-map dispatch of window messages, command routing and reflection.
#include "platform/mfc/wnd/CWnd.h"

#include "platform/mfc/CException.h"
#include "platform/mfc/wnd/CDC.h"
#include "platform/mfc/wnd/CGdiObject.h"
#include "platform/mfc/wnd/CMenu.h"
#include "platform/mfc/wnd/CWinApp.h"
#include "platform/mfc/wnd/Controls.h"
#include "platform/mfc/wnd/WndState.h"
#include "platform/win32/SyncApi.h"

#include <cstdio>
#include <strings.h>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Permanent objects of every thread (a window is bound on the thread that owns it, but other threads
// may ask which object a handle has).
std::mutex& MapLock() {
    // Held around each access to Permanent(). It is not recursive, so code holding it must not
    // call FromHandlePermanent.
    static std::mutex m;
    return m;
}
std::unordered_map<HWND, CWnd*>& Permanent() {
    // Allocated once and not freed, so the map still exists when window objects with static
    // lifetime are destroyed at exit and look up their handles.
    static auto* map = new std::unordered_map<HWND, CWnd*>;
    return *map;
}

// Temporary objects of this thread; deleted at idle or when the thread ends.
struct TempMap {
    std::unordered_map<HWND, CWnd*> map;
    ~TempMap() { Clear(); }
    void Clear() {
        auto old = std::move(map);
        map.clear();
        for (auto& [h, w] : old) {
            // With a null handle ~CWnd skips its window clean-up, so deleting the wrapper leaves
            // the real window alone.
            w->m_hWnd = nullptr;
            delete w;
        }
    }
};
thread_local TempMap t_temps;

// The message AfxWndProc is handling on this thread. Default and ReflectLastMsg read it to pass on
// the original parameters.
thread_local MSG t_currentMsg{};
// The object waiting for its window. CreateHook sets it to null when it binds the object, and
// AfxUnhookWindowCreate takes that null as the sign of success.
thread_local CWnd* t_pendingCreate = nullptr;
thread_local HWND t_lastBound = nullptr;
thread_local HHOOK t_createHook = nullptr;
// Creations can nest, for example when a WM_CREATE handler makes child windows. They share one
// hook, installed at depth 0 and removed on return to it.
thread_local int t_createDepth = 0;
// The window whose control notifications OnCommand and OnNotify swallow for the moment; null when
// there is none.
thread_local HWND t_lockout = nullptr;

// A state request that only records whether the item ends up enabled.
class CTestCmdUI : public CCmdUI {
public:
    void Enable(BOOL bOn) override {
        m_bEnabled = bOn;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int) override {}
    void SetRadio(BOOL) override {}
    void SetText(LPCSTR) override {}
    // Starts enabled, so a command without an update handler counts as available.
    BOOL m_bEnabled = TRUE;
};

// The child control a reflectable parent message is about; null when none.
HWND ReflectTarget(HWND parent, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DRAWITEM: {
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        // For a menu item hwndItem holds a menu handle and not a window, so it must not be looked
        // up as a control.
        return dis && dis->CtlType != ODT_MENU ? dis->hwndItem : nullptr;
    }
    case WM_MEASUREITEM: {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        // This structure carries no window handle, so the control is found through its id in
        // wParam.
        return mis && mis->CtlType != ODT_MENU ? ::GetDlgItem(parent, (int)wParam) : nullptr;
    }
    case WM_DELETEITEM: {
        auto* d = reinterpret_cast<DELETEITEMSTRUCT*>(lParam);
        return d ? d->hwndItem : nullptr;
    }
    case WM_COMPAREITEM: {
        auto* c = reinterpret_cast<COMPAREITEMSTRUCT*>(lParam);
        return c ? c->hwndItem : nullptr;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
        // Null when the message comes from the window's own scroll bar, and then nothing is
        // reflected.
        return reinterpret_cast<HWND>(lParam);
    default:
        if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
            return reinterpret_cast<HWND>(lParam);
        return nullptr;
    }
}

struct TempFactory {
    std::string className;
    CWnd* (*make)();
};
std::mutex& FactoryLock() {
    static std::mutex m;
    return m;
}
std::vector<TempFactory>& Factories() {
    static auto* list = new std::vector<TempFactory>{
        {"Button", [] { return static_cast<CWnd*>(new CButton); }},
        {"Static", [] { return static_cast<CWnd*>(new CStatic); }},
        {"Edit", [] { return static_cast<CWnd*>(new CEdit); }},
        {"ListBox", [] { return static_cast<CWnd*>(new CListBox); }},
        {"ComboBox", [] { return static_cast<CWnd*>(new CComboBox); }},
        {"ScrollBar", [] { return static_cast<CWnd*>(new CScrollBar); }},
    };
    return *list;
}

// A temporary object of the wrapper class of the window's class, so that the usual cast of GetDlgItem's
// result to the control's wrapper names an object of that type.
CWnd* NewTempObject(HWND h) {
    char name[256] = {};
    if (::GetClassName(h, name, sizeof name) > 0) {
        std::lock_guard<std::mutex> g(FactoryLock());
        // Window class names ignore case, and so does this comparison. The lock is held while the
        // factory runs, so a factory must not register another one or ask for a temporary object.
        for (const TempFactory& f : Factories())
            if (!strcasecmp(f.className.c_str(), name))
                return f.make();
    }
    return new CWnd;
}

// A framework exception must not unwind through the window manager's dispatch: it is reported, and the
// message gets the answer that fails it (creation refused, paint done).
LRESULT ReportWndProcException(HWND hWnd, UINT message, CException* e) {
    char text[512] = {};
    // An exception without a message text is dropped quietly, but Delete still runs, since this
    // function owns the exception once it was caught.
    if (e->GetErrorMessage(text, sizeof text) && text[0])
        AfxMessageBox(text, MB_ICONEXCLAMATION);
    e->Delete();
    // Creation is refused with -1 for WM_CREATE but with FALSE for WM_NCCREATE.
    if (message == WM_CREATE || message == WM_NCCREATE)
        return message == WM_CREATE ? -1 : FALSE;
    // A paint that failed halfway leaves its area invalid, and the system would send WM_PAINT
    // again and again, with one message box for each.
    if (message == WM_PAINT)
        ::ValidateRect(hWnd, nullptr);
    return 0;
}

} // namespace

void AfxRegisterTempWndClass(LPCSTR lpszClassName, CWnd* (*factory)()) {
    std::lock_guard<std::mutex> g(FactoryLock());
    for (TempFactory& f : Factories())
        if (!strcasecmp(f.className.c_str(), lpszClassName)) {
            // The last registration wins, so a program can replace the wrapper of a built-in class
            // such as Button.
            f.make = factory;
            return;
        }
    Factories().push_back(TempFactory{lpszClassName, factory});
}

namespace tlx::mfc {
// Returns the slot itself, so that code elsewhere can set it and put the former value back. The
// slot belongs to the calling thread.
HWND& LockoutNotifyWindow() {
    return t_lockout;
}
} // namespace tlx::mfc

// Binding objects to handles; a class so that it may reach CWnd's protected members.
class CWndHandleMap {
public:
    // Sets both directions of the link, handle to object and object to handle. An earlier entry
    // for the handle is overwritten, so callers check for one first.
    static void Bind(CWnd* w, HWND h) {
        std::lock_guard<std::mutex> g(MapLock());
        Permanent()[h] = w;
        w->m_hWnd = h;
    }
    static void Unbind(HWND h) {
        std::lock_guard<std::mutex> g(MapLock());
        Permanent().erase(h);
    }
    static void InstallProc(CWnd* w) {
        WNDPROC old = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtr(w->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
        // Where the window already uses AfxWndProc, storing it as m_pfnSuper would make
        // DefWindowProc call back into AfxWndProc without end.
        if (old != &AfxWndProc)
            w->m_pfnSuper = old;
        // Marks the window as the object's own: ~CWnd destroys it instead of just detaching.
        w->m_bOwnProc = true;
    }
    // The window is gone: the object lets go of it and may delete itself.
    static void Release(CWnd* w, HWND h) {
        // The map entry, handle and procedure are cleared before PostNcDestroy, which may delete
        // the object. Nothing after that call, here or in the callers, may touch w.
        Unbind(h);
        w->m_hWnd = nullptr;
        w->m_pfnSuper = nullptr;
        w->m_bOwnProc = false;
        if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == w) {
            app->m_pMainWnd = nullptr;
            ::PostQuitMessage(0); // the application ends with its main window
        }
        w->PostNcDestroy();
    }
    static LRESULT CALLBACK CreateHook(int code, WPARAM wParam, LPARAM lParam) {
        auto* cwp = reinterpret_cast<CWPSTRUCT*>(lParam);
        // A new window's first message is WM_GETMINMAXINFO or WM_NCCREATE.
        if (code == HC_ACTION && t_pendingCreate && cwp &&
            (cwp->message == WM_GETMINMAXINFO || cwp->message == WM_NCCREATE) &&
            !CWnd::FromHandlePermanent(cwp->hwnd)) {
            CWnd* w = t_pendingCreate;
            // Cleared before anything else happens, so that a further window created meanwhile is
            // not bound to the same object.
            t_pendingCreate = nullptr;
            t_lastBound = cwp->hwnd;
            Bind(w, cwp->hwnd);
            InstallProc(w);
        }
        // Other hooks on the thread still get their turn, whether or not a window was bound here.
        return ::CallNextHookEx(t_createHook, code, wParam, lParam);
    }
};

void AfxHookWindowCreate(CWnd* pWnd) {
    // Must be paired with AfxUnhookWindowCreate on the same thread, or the depth never returns to
    // 0 and the hook stays installed. The hook covers the current thread alone.
    if (t_createDepth++ == 0)
        t_createHook = ::SetWindowsHookEx(WH_CALLWNDPROC, &CWndHandleMap::CreateHook, nullptr, ::GetCurrentThreadId());
    t_pendingCreate = pWnd;
    t_lastBound = nullptr;
}

BOOL AfxUnhookWindowCreate() {
    // Read before the pointer is reset: a pointer still set here means that no new window reached
    // the hook.
    BOOL bound = t_pendingCreate == nullptr;
    t_pendingCreate = nullptr;
    if (--t_createDepth == 0 && t_createHook) {
        ::UnhookWindowsHookEx(t_createHook);
        t_createHook = nullptr;
    }
    return bound;
}

// Window procedure of the windows bound with InstallProc. It finds the object for the handle,
// records the message, runs the object's WindowProc and, after WM_NCDESTROY, lets the object go.
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* w = CWnd::FromHandlePermanent(hWnd);
    if (!w)
        return ::DefWindowProc(hWnd, message, wParam, lParam);
    // Handling one message often sends another to the same thread. Saving the outer one and
    // putting it back lets Default, called after such a send, still repeat the right message.
    MSG saved = t_currentMsg;
    t_currentMsg = MSG{hWnd, message, wParam, lParam, 0, POINT{0, 0}};
    LRESULT r = 0;
    try {
        r = w->WindowProc(message, wParam, lParam);
    } catch (CException* e) {
        r = ReportWndProcException(hWnd, message, e);
    }
    // The handler may have released or even deleted the object already. The comparison uses just
    // the pointer value, and a released handle is no longer in the map, so Release does not run
    // twice.
    if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(hWnd) == w)
        CWndHandleMap::Release(w, hWnd);
    t_currentMsg = saved;
    return r;
}

BOOL AfxPreTranslateMessage(MSG* pMsg) {
    // Offers the message first to the window it is for and then to its parents: a key typed into
    // an edit control passes the edit's object, then its dialog's. A thread message without a
    // window skips the loop.
    for (HWND h = pMsg->hwnd; h; h = ::GetParent(h)) {
        if (CWnd* w = CWnd::FromHandlePermanent(h); w && w->PreTranslateMessage(pMsg))
            return TRUE;
        if (!(::GetWindowLong(h, GWL_STYLE) & WS_CHILD))
            break; // the walk ends at the top-level window
    }
    return FALSE;
}

// ---- Handle maps ---------------------------------------------------------------------------------

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
    if (!hWnd)
        return nullptr;
    // The lock covers the lookup, not the life of the object. The caller must know that the object
    // is not being deleted on another thread.
    std::lock_guard<std::mutex> g(MapLock());
    auto it = Permanent().find(hWnd);
    return it == Permanent().end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hWnd) {
    if (!hWnd)
        return nullptr;
    if (CWnd* w = FromHandlePermanent(hWnd))
        return w;
    // Temporaries are cached per thread, so repeated calls return the same object until
    // DeleteTempMap. The reference stays valid even if the map grows while the object is being
    // made.
    CWnd*& temp = t_temps.map[hWnd];
    if (!temp) {
        temp = NewTempObject(hWnd);
        temp->m_hWnd = hWnd;
    }
    return temp;
}

void CWnd::DeleteTempMap() {
    t_temps.Clear();
}

BOOL CWnd::Attach(HWND hWnd) {
    // One object for each handle and one handle for each object. Attach leaves the window
    // procedure alone, so no messages arrive here; SubclassWindow adds that.
    if (!hWnd || m_hWnd || FromHandlePermanent(hWnd))
        return FALSE;
    CWndHandleMap::Bind(this, hWnd);
    return TRUE;
}

HWND CWnd::Detach() {
    HWND h = m_hWnd;
    // Removes the map entry only if it names this object. A temporary wrapper has no entry and
    // merely forgets its handle.
    if (h && FromHandlePermanent(h) == this)
        CWndHandleMap::Unbind(h);
    m_hWnd = nullptr;
    return h;
}

CWnd::~CWnd() {
    // Temporary wrappers fail this test, so their windows survive. For the others the derived
    // parts are already gone: messages sent while the window is destroyed reach CWnd's own
    // functions and no overrides.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
        if (m_bOwnProc)
            ::DestroyWindow(m_hWnd); // WM_NCDESTROY unbinds
        else
            Detach(); // only attached: the window is not ours to destroy
    }
}

// ---- Creation ----------------------------------------------------------------------------------

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
    // A caller without a class name gets a shared one that reports double clicks and shows the
    // arrow cursor.
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW));
    return TRUE;
}

void CWnd::PreSubclassWindow() {}
void CWnd::PostNcDestroy() {}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
    if (m_hWnd)
        return FALSE;
    // Filled in the structure's own order, in which height comes before width and y before x.
    CREATESTRUCT cs{lpParam, AfxGetInstanceHandle(), nIDorHMenu,     hWndParent,    nHeight,  nWidth, y,
                    x,       (LONG)dwStyle,          lpszWindowName, lpszClassName, dwExStyle};
    if (!PreCreateWindow(cs)) {
        // Called although no window ever existed, so that an object which deletes itself in
        // PostNcDestroy is not left over. After a FALSE return the caller must not assume that the
        // object still exists.
        PostNcDestroy();
        return FALSE;
    }
    // From here until AfxUnhookWindowCreate the next new window on this thread is bound to this
    // object, early enough for it to handle WM_CREATE.
    AfxHookWindowCreate(this);
    HWND h = ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, (DWORD)cs.style, cs.x, cs.y, cs.cx, cs.cy,
                              cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    HWND bound = t_lastBound;
    if (!AfxUnhookWindowCreate()) {
        PostNcDestroy(); // the window never reached the object
        return FALSE;
    }
    if (!h) {
        // Creation refused at WM_NCCREATE drops the window without WM_NCDESTROY: let go of it here. (When
        // WM_NCDESTROY came, the object was released already and may be gone.)
        if (bound && !::IsWindow(bound) && FromHandlePermanent(bound) == this)
            CWndHandleMap::Release(this, bound);
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
    // Edges become position and size: 10, 20, 110, 70 gives x 10, y 20, width 100, height 50. For
    // a child window the menu parameter carries the control id.
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, HwndOf(pParentWnd), reinterpret_cast<HMENU>((UINT_PTR)nID), lpParam);
}

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, LPVOID lpParam) {
    // WS_CHILD is added in any case, so a top-level window has to go through CreateEx.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, lpParam);
}

BOOL CWnd::DestroyWindow() {
    HWND h = m_hWnd;
    if (!h)
        return FALSE;
    if (m_bOwnProc)
        return ::DestroyWindow(h); // the object may be deleted by PostNcDestroy: do not touch it afterwards
    BOOL r = ::DestroyWindow(h);
    // An attached window keeps its own procedure, so WM_NCDESTROY never comes through AfxWndProc
    // and the link is dropped here. If the destruction failed, the window still exists and stays
    // attached.
    if (!::IsWindow(h))
        Detach();
    return r;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
    // The order matters: the object is bound first, PreSubclassWindow then runs with the old
    // procedure still in place, and only afterwards do messages start to arrive.
    if (!::IsWindow(hWnd) || !Attach(hWnd))
        return FALSE;
    PreSubclassWindow();
    CWndHandleMap::InstallProc(this);
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    HWND h = ::GetDlgItem(HwndOf(pParent), (int)nID);
    return h ? SubclassWindow(h) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
    // The former procedure goes back in before the map entry is removed. In the other order,
    // messages in between would find no object and go to ::DefWindowProc, bypassing the control's
    // own procedure.
    if (!m_hWnd)
        return nullptr;
    ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper ? m_pfnSuper : &::DefWindowProc));
    m_pfnSuper = nullptr;
    m_bOwnProc = false;
    return Detach();
}

// ---- Messages ----------------------------------------------------------------------------------

const AFX_MSGMAP* CWnd::GetThisMessageMap() {
    // No entries of its own, just the end marker; a search continues in CCmdTarget's map.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
    static const AFX_MSGMAP map = {&CCmdTarget::GetThisMessageMap, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CWnd::GetMessageMap() const {
    return GetThisMessageMap();
}

const MSG* CWnd::GetCurrentMessage() {
    return &t_currentMsg;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT r = 0;
    // The default processing runs only for messages that nobody handled. A handler that wants it
    // as well calls Default or its base class version.
    if (!OnWndMsg(message, wParam, lParam, &r))
        r = DefWindowProc(message, wParam, lParam);
    return r;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A subclassed control goes on to its original procedure, which does its real work. Without
    // one the system default applies.
    if (m_pfnSuper)
        return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
    // Repeats the message as it arrived, so changes a handler made to its arguments have no effect
    // here. It makes sense only while a message is being handled.
    const MSG& m = t_currentMsg;
    return DefWindowProc(m.message, m.wParam, m.lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    LRESULT r = 0;
    BOOL handled = FALSE;
    if (message == WM_COMMAND) {
        handled = OnCommand(wParam, lParam);
        r = 1;
    } else if (message == WM_NOTIFY) {
        auto* nm = reinterpret_cast<NMHDR*>(lParam);
        handled = nm && OnNotify(wParam, lParam, &r);
    } else {
        UINT key = message;
        UINT ctlType = 0;
        // The colour messages run in sequence, one for each kind of control, but share the single
        // map key WM_CTLCOLOR. The distance from the first tells the kind: WM_CTLCOLORSTATIC,
        // 0x0138, less 0x0132 gives 6, CTLCOLOR_STATIC.
        if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
            key = WM_CTLCOLOR;
            ctlType = message - WM_CTLCOLORMSGBOX;
        }
        if (const AFX_MSGMAP_ENTRY* e = AfxFindMessageEntry(GetMessageMap(), key, 0, 0)) {
            r = CallHandler(e, message, wParam, lParam, ctlType);
            handled = TRUE;
        } else if (HWND child = ReflectTarget(m_hWnd, message, wParam, lParam)) {
            // Without a handler of its own the parent still gives the control its own message first.
            if (CWnd* c = FromHandlePermanent(child))
                handled = c->OnChildNotify(message, wParam, lParam, &r);
        }
    }
    if (handled && pResult)
        *pResult = r;
    return handled;
}

namespace {
template <typename Fn> Fn As(AFX_PMSG pfn) {
    // Restores the handler's real type from the general one in the map. The two types must be of
    // equal size or this does not compile, but nothing checks that the signature code matches the
    // function.
    return std::bit_cast<Fn>(pfn);
}

// A short-lived wrapper of a handle the handler receives; it never owns the handle.
template <typename T, typename H> struct Borrowed {
    T obj;
    explicit Borrowed(H h) { obj.Attach(h); }
    ~Borrowed() { obj.Detach(); }
};
} // namespace

LRESULT CWnd::CallHandler(const AFX_MSGMAP_ENTRY* e, UINT message, WPARAM wParam, LPARAM lParam, UINT ctlType) {
    CCmdTarget* t = this;
    AFX_PMSG pfn = e->pfn;
    (void)message;
    // The entry's signature code decides how wParam and lParam are unpacked and which type the
    // handler is called as. Handlers without a result answer 0, or TRUE for the owner-draw
    // messages.
    switch (e->nSig) {
    case AfxSig_lwl:
        return (t->*As<LRESULT (CCmdTarget::*)(WPARAM, LPARAM)>(pfn))(wParam, lParam);
    case AfxSig_vv:
        (t->*pfn)();
        return 0;
    case AfxSig_is:
        return (t->*As<int (CCmdTarget::*)(LPCREATESTRUCT)>(pfn))(reinterpret_cast<LPCREATESTRUCT>(lParam));
    case AfxSig_bD: {
        Borrowed<CDC, HDC> dc(reinterpret_cast<HDC>(wParam));
        return (t->*As<BOOL (CCmdTarget::*)(CDC*)>(pfn))(&dc.obj);
    }
    // Sizes are read as unsigned words: lParam 0x00C80140 gives a width of 320 and a height of
    // 200.
    case AfxSig_vwii:
        (t->*As<void (CCmdTarget::*)(UINT, int, int)>(pfn))((UINT)wParam, LOWORD(lParam), HIWORD(lParam));
        return 0;
    // Positions are signed, unlike sizes: on a monitor left of the main one a low word of 0xFFF6
    // means -10, not 65526.
    case AfxSig_vii:
        (t->*As<void (CCmdTarget::*)(int, int)>(pfn))((short)LOWORD(lParam), (short)HIWORD(lParam));
        return 0;
    case AfxSig_vt:
        (t->*As<void (CCmdTarget::*)(UINT_PTR)>(pfn))((UINT_PTR)wParam);
        return 0;
    case AfxSig_vwp:
        (t->*As<void (CCmdTarget::*)(UINT, CPoint)>(pfn))((UINT)wParam, CPoint(lParam));
        return 0;
    case AfxSig_bwsp:
        // The wheel movement is the signed high word, negative when turned towards the user; the
        // low word holds the keys that are down.
        return (t->*As<BOOL (CCmdTarget::*)(UINT, short, CPoint)>(pfn))(LOWORD(wParam), (short)HIWORD(wParam),
                                                                        CPoint(lParam));
    case AfxSig_vwwS: {
        HWND bar = reinterpret_cast<HWND>(lParam);
        // An object of some other class bound to the bar fails the cast, and the temporary one
        // takes its place. For the window's own scroll bars the handle is null, and the handler
        // gets a null pointer.
        CScrollBar* sb = bar ? dynamic_cast<CScrollBar*>(FromHandlePermanent(bar)) : nullptr;
        CScrollBar temp; // for a bar without a scroll-bar object of its own, valid during the call
        if (bar && !sb) {
            temp.m_hWnd = bar;
            sb = &temp;
        }
        (t->*As<void (CCmdTarget::*)(UINT, UINT, CScrollBar*)>(pfn))(LOWORD(wParam), HIWORD(wParam), sb);
        temp.m_hWnd = nullptr;
        return 0;
    }
    case AfxSig_vww:
        (t->*As<void (CCmdTarget::*)(UINT, UINT)>(pfn))(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case AfxSig_hDWw: {
        // The wrapper lives for this call only, so a handler must not keep the CDC pointer.
        Borrowed<CDC, HDC> dc(reinterpret_cast<HDC>(wParam));
        return reinterpret_cast<LRESULT>((t->*As<HBRUSH (CCmdTarget::*)(CDC*, CWnd*, UINT)>(pfn))(
            &dc.obj, FromHandle(reinterpret_cast<HWND>(lParam)), ctlType));
    }
    case AfxSig_hDw: {
        Borrowed<CDC, HDC> dc(reinterpret_cast<HDC>(wParam));
        return reinterpret_cast<LRESULT>((t->*As<HBRUSH (CCmdTarget::*)(CDC*, UINT)>(pfn))(&dc.obj, ctlType));
    }
    case AfxSig_vDI:
        (t->*As<void (CCmdTarget::*)(int, LPDRAWITEMSTRUCT)>(pfn))((int)wParam,
                                                                   reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        return TRUE;
    case AfxSig_vMI:
        (t->*As<void (CCmdTarget::*)(int, LPMEASUREITEMSTRUCT)>(pfn))((int)wParam,
                                                                      reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
        return TRUE;
    case AfxSig_vDIr:
        (t->*As<void (CCmdTarget::*)(LPDRAWITEMSTRUCT)>(pfn))(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        return TRUE;
    case AfxSig_vMIr:
        (t->*As<void (CCmdTarget::*)(LPMEASUREITEMSTRUCT)>(pfn))(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
        return TRUE;
    case AfxSig_bWww:
        return (t->*As<BOOL (CCmdTarget::*)(CWnd*, UINT, UINT)>(pfn))(FromHandle(reinterpret_cast<HWND>(wParam)),
                                                                      LOWORD(lParam), HIWORD(lParam));
    case AfxSig_vwww:
        (t->*As<void (CCmdTarget::*)(UINT, UINT, UINT)>(pfn))((UINT)wParam, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case AfxSig_vh:
        (t->*As<void (CCmdTarget::*)(HDROP)>(pfn))(reinterpret_cast<HDROP>(wParam));
        return 0;
    case AfxSig_vwl:
        (t->*As<void (CCmdTarget::*)(UINT, LPARAM)>(pfn))((UINT)wParam, lParam);
        return 0;
    case AfxSig_vbw:
        (t->*As<void (CCmdTarget::*)(BOOL, UINT)>(pfn))((BOOL)wParam, (UINT)lParam);
        return 0;
    case AfxSig_vb:
        (t->*As<void (CCmdTarget::*)(BOOL)>(pfn))((BOOL)wParam);
        return 0;
    case AfxSig_lp:
        return (t->*As<LRESULT (CCmdTarget::*)(CPoint)>(pfn))(CPoint(lParam));
    case AfxSig_vW:
        (t->*As<void (CCmdTarget::*)(CWnd*)>(pfn))(FromHandle(reinterpret_cast<HWND>(wParam)));
        return 0;
    case AfxSig_vWp:
        (t->*As<void (CCmdTarget::*)(CWnd*, CPoint)>(pfn))(FromHandle(reinterpret_cast<HWND>(wParam)), CPoint(lParam));
        return 0;
    case AfxSig_vMwb:
        (t->*As<void (CCmdTarget::*)(CMenu*, UINT, BOOL)>(pfn))(CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)),
                                                                LOWORD(lParam), HIWORD(lParam));
        return 0;
    default:
        // A signature not listed above calls nothing and answers 0, so a new AfxSig_ code needs
        // its own case here.
        return 0;
    }
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    UINT nID = LOWORD(wParam);
    HWND hWndCtrl = reinterpret_cast<HWND>(lParam);
    int nCode = HIWORD(wParam);
    if (!hWndCtrl) {
        // A menu, an accelerator or a command sent without a control: executed only while enabled.
        if (nID == 0)
            return FALSE;
        // Sends an update request along the same route as the command itself. A handler that
        // disables it there stops the command, even if it came from an accelerator while the menu
        // was closed.
        CTestCmdUI state;
        state.m_nID = nID;
        OnCmdMsg(nID, (int)CN_UPDATE_COMMAND_UI, &state, nullptr);
        if (!state.m_bEnabled)
            return FALSE;
        // The high word is 0 for a menu and 1 for an accelerator; both are replaced, so that they
        // reach the same ON_COMMAND entries.
        nCode = CN_COMMAND;
    } else {
        if (t_lockout == m_hWnd)
            return TRUE; // notifications caused by UpdateData itself are not routed
        if (ReflectLastMsg(hWndCtrl))
            return TRUE; // the control handled its own notification
        if (nID == 0)
            return FALSE;
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
    auto* nm = reinterpret_cast<NMHDR*>(lParam);
    HWND hWndCtrl = nm->hwndFrom;
    UINT nID = (UINT)::GetDlgCtrlID(hWndCtrl); // the sender's id as the window says, not as the record says
    if (t_lockout == m_hWnd)
        return TRUE;
    if (hWndCtrl && ReflectLastMsg(hWndCtrl, pResult))
        return TRUE;
    AFX_NOTIFY notify{pResult, nm};
    // Packs the notification and WM_NOTIFY into one code, so that it cannot be taken for a
    // WM_COMMAND code: NM_CLICK, -2, becomes 0x004EFFFE.
    return OnCmdMsg(nID, (int)MAKELONG(nm->code, WM_NOTIFY), &notify, nullptr);
}

BOOL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult) {
    // Only permanent objects are asked, since a temporary wrapper has no handlers of the program's
    // own.
    CWnd* child = FromHandlePermanent(hWndChild);
    if (!child)
        return FALSE;
    const MSG m = t_currentMsg;
    return child->OnChildNotify(m.message, m.wParam, m.lParam, pResult);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    switch (message) {
    case WM_COMMAND:
        // Non-virtual: the control's own map, not whatever routing a derived class adds.
        return CCmdTarget::OnCmdMsg(0, (int)MAKELONG(HIWORD(wParam), WM_REFLECT_BASE + WM_COMMAND), nullptr, nullptr);
    case WM_NOTIFY: {
        auto* nm = reinterpret_cast<NMHDR*>(lParam);
        // Stands in when the caller wants no result, so a handler can always write through the
        // notification's result pointer.
        LRESULT dummy = 0;
        AFX_NOTIFY notify{pResult ? pResult : &dummy, nm};
        return CCmdTarget::OnCmdMsg(0, (int)MAKELONG(nm->code, WM_REFLECT_BASE + WM_NOTIFY), &notify, nullptr);
    }
    default:
        break;
    }
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        // Reflected messages are looked up under their number plus WM_REFLECT_BASE, which keeps a
        // control's handlers for its own colours apart from those for its children's.
        const AFX_MSGMAP_ENTRY* e = AfxFindMessageEntry(GetMessageMap(), WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0);
        if (!e)
            return FALSE;
        LRESULT brush = CallHandler(e, message, wParam, lParam, message - WM_CTLCOLORMSGBOX);
        if (!brush)
            return FALSE; // a null brush leaves the colours to the parent
        if (pResult)
            *pResult = brush;
        return TRUE;
    }
    switch (message) {
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM: {
        const AFX_MSGMAP_ENTRY* e = AfxFindMessageEntry(GetMessageMap(), WM_REFLECT_BASE + message, 0, 0);
        if (!e)
            return FALSE;
        // The handler gets the parent's original parameters, and its entry's signature decides how
        // they are unpacked.
        LRESULT r = CallHandler(e, WM_REFLECT_BASE + message, wParam, lParam, 0);
        if (pResult)
            *pResult = r;
        return TRUE;
    }
    default:
        return FALSE;
    }
}

void CWnd::UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
    CCmdUI state;
    CWnd temp; // a window object for the children without one of their own
    // Each child is offered in turn to its own object, to this window's map and at last to
    // pTarget; the first to answer ends the search for that child.
    for (HWND child = ::GetTopWindow(m_hWnd); child; child = ::GetNextWindow(child, GW_HWNDNEXT)) {
        temp.m_hWnd = child;
        state.m_nID = (UINT)::GetDlgCtrlID(child);
        state.m_pOther = &temp;
        // The control's own object may answer a reflected state request.
        if (CWnd* own = FromHandlePermanent(child);
            own && own->CCmdTarget::OnCmdMsg(0, (int)MAKELONG(0xFFFF, WM_REFLECT_BASE + WM_COMMAND), &state, nullptr))
            continue;
        // This window's own message map.
        if (CCmdTarget::OnCmdMsg(state.m_nID, (int)CN_UPDATE_COMMAND_UI, &state, nullptr))
            continue;
        // Only buttons that do not change their own state are disabled for want of a handler.
        BOOL disable = bDisableIfNoHndler;
        if (disable) {
            // Edits, lists and other controls that are not buttons stay enabled even if no handler
            // exists for them.
            if (!(::SendMessage(child, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON))
                disable = FALSE;
            else {
                // The low four bits of a button's style hold its kind. Auto check boxes and radio
                // buttons work without a handler, and a group box has no command at all.
                UINT kind = (UINT)::GetWindowLong(child, GWL_STYLE) & 0x0F;
                if (kind == BS_AUTOCHECKBOX || kind == BS_AUTO3STATE || kind == BS_GROUPBOX ||
                    kind == BS_AUTORADIOBUTTON)
                    disable = FALSE;
            }
        }
        state.DoUpdate(pTarget, disable);
    }
    temp.m_hWnd = nullptr;
}

void CWnd::DoDataExchange(CDataExchange*) {}

// ---- Modal loops -------------------------------------------------------------------------------

int CWnd::RunModalLoop(DWORD) {
    m_nFlags |= WF_MODALLOOP | WF_CONTINUEMODAL;
    // Kept apart because m_hWnd becomes null once the window is destroyed; the loop then still has
    // a handle to test with IsWindow.
    HWND self = m_hWnd;
    if (ContinueModal() && self && !(GetStyle() & WS_VISIBLE)) {
        ShowWindow(SW_SHOWNORMAL);
        UpdateWindow();
    }
    MSG m;
    // Ends when EndModalLoop clears the flag or when the window is gone. There is no idle
    // processing here, so temporary wrappers held by the handler that started the loop stay valid
    // throughout.
    while (ContinueModal() && ::IsWindow(self)) {
        if (!::GetMessage(&m, nullptr, 0, 0)) {
            ::PostQuitMessage((int)m.wParam); // the outer loop must see it too
            // Quitting while the loop runs gives -1, whatever result was set before.
            m_nModalResult = -1;
            break;
        }
        if (!AfxPreTranslateMessage(&m)) {
            ::TranslateMessage(&m);
            ::DispatchMessage(&m);
        }
    }
    m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
    return m_nModalResult;
}

BOOL CWnd::ContinueModal() {
    return (m_nFlags & WF_CONTINUEMODAL) != 0;
}

void CWnd::EndModalLoop(int nResult) {
    // Stored before the flag is cleared, and also when no loop is running.
    m_nModalResult = nResult;
    if (m_nFlags & WF_CONTINUEMODAL) {
        m_nFlags &= ~WF_CONTINUEMODAL;
        if (m_hWnd)
            ::PostMessage(m_hWnd, WM_NULL, 0, 0); // wakes the loop
    }
}

// ---- Accessors ---------------------------------------------------------------------------------

CWnd* CWnd::GetTopLevelParent() const {
    HWND h = m_hWnd;
    // Climbs while the window is a child. It stops at a popup or dialog and does not go on to that
    // window's owner.
    while (h && (::GetWindowLong(h, GWL_STYLE) & WS_CHILD))
        h = ::GetParent(h);
    return FromHandle(h);
}

void CWnd::GetWindowText(CString& rString) const {
    int n = ::GetWindowTextLength(m_hWnd);
    LPSTR buf = rString.GetBuffer(n + 1);
    // The length asked for beforehand may be larger than the real one, so the string is cut to the
    // number of characters actually copied.
    int got = ::GetWindowText(m_hWnd, buf, n + 1);
    rString.ReleaseBuffer(got);
}

int CWnd::GetDlgItemText(int nID, CString& rString) const {
    HWND h = ::GetDlgItem(m_hWnd, nID);
    // A missing control gives an empty string and 0, the same as a control without text.
    if (!h) {
        rString.Empty();
        return 0;
    }
    FromHandle(h)->GetWindowText(rString);
    return rString.GetLength();
}

// Converts the rectangle as two separate points, its top left and its bottom right corner.
void CWnd::ClientToScreen(LPRECT lpRect) const {
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->left));
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->right));
}

void CWnd::ScreenToClient(LPRECT lpRect) const {
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->left));
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->right));
}

namespace {
BOOL ModifyLong(HWND h, int index, DWORD remove, DWORD add, UINT flags) {
    DWORD style = (DWORD)::GetWindowLong(h, index);
    // Removal comes first, so a bit named in both stays set: style 5, remove 4, add 2 gives 1 and
    // then 3.
    DWORD changed = (style & ~remove) | add;
    if (style == changed)
        return FALSE;
    ::SetWindowLong(h, index, (LONG)changed);
    // Flags such as SWP_FRAMECHANGED make the window take up its new style at once. Size,
    // position, order and activation are left alone.
    if (flags)
        ::SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}
} // namespace

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    return ModifyLong(m_hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    return ModifyLong(m_hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    return ::SetWindowPos(m_hWnd, HwndOf(pWndInsertAfter), x, y, cx, cy, nFlags);
}

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
    // Centres on the given window, else on the owner, else for a child on its parent, and failing
    // all of these on the whole screen.
    HWND center = pAlternateOwner ? pAlternateOwner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
    if (!center && (GetStyle() & WS_CHILD))
        center = ::GetParent(m_hWnd);
    CRect area(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
    if (center)
        ::GetWindowRect(center, &area);
    CRect rc;
    GetWindowRect(&rc);
    // In an area 800 wide starting at 0, a window of 300 lands at 250; one of 1000 lands at -100
    // and sticks out equally on both sides.
    int x = area.left + (area.Width() - rc.Width()) / 2;
    int y = area.top + (area.Height() - rc.Height()) / 2;
    if (GetStyle() & WS_CHILD) {
        // A child is positioned in its parent's client coordinates, while the calculation so far
        // used the screen's.
        POINT p{x, y};
        ::ScreenToClient(::GetParent(m_hWnd), &p);
        x = p.x, y = p.y;
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::DragAcceptFiles(BOOL bAccept) {
    ::DragAcceptFiles(m_hWnd, bAccept);
}

CMenu* CWnd::GetMenu() const {
    return CMenu::FromHandle(::GetMenu(m_hWnd));
}

BOOL CWnd::SetMenu(CMenu* pMenu) {
    // A null pointer takes the menu off the window. The old menu is not destroyed here, so its
    // owner must still do so.
    return ::SetMenu(m_hWnd, pMenu ? pMenu->m_hMenu : nullptr);
}

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const {
    return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert));
}

void CWnd::SetFont(CFont* pFont, BOOL bRedraw) {
    // The window merely uses the font and does not own it, so the CFont must live as long as the
    // window shows it. Null selects the system font.
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(pFont ? pFont->m_hObject : nullptr), bRedraw);
}

CFont* CWnd::GetFont() const {
    auto h = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    return h ? CFont::FromHandle(h) : nullptr;
}

CDC* CWnd::GetDC() {
    // The wrapper is temporary, but the DC is not: it has to be given back with ReleaseDC.
    return CDC::FromHandle(::GetDC(m_hWnd));
}

CDC* CWnd::GetWindowDC() {
    return CDC::FromHandle(::GetWindowDC(m_hWnd));
}

int CWnd::ReleaseDC(CDC* pDC) {
    return pDC ? ::ReleaseDC(m_hWnd, pDC->m_hDC) : 0;
}

CDC* CWnd::BeginPaint(LPPAINTSTRUCT lpPaint) {
    return CDC::FromHandle(::BeginPaint(m_hWnd, lpPaint));
}

// ---- Default handlers --------------------------------------------------------------------------

int CWnd::OnCreate(LPCREATESTRUCT) {
    // Like the other default handlers it passes the original message on through Default. A result
    // of -1 from the former procedure is returned and refuses the creation.
    return (int)Default();
}
void CWnd::OnDestroy() {
    Default();
}
void CWnd::OnNcDestroy() {
    // Must come before the release below, which clears the handle and the former procedure that
    // this call still needs.
    Default();
    // Released here already when a derived handler calls this one (it may delete the object afterwards).
    if (HWND h = m_hWnd; h && FromHandlePermanent(h) == this)
        CWndHandleMap::Release(this, h);
}
void CWnd::OnClose() {
    Default();
}
void CWnd::OnPaint() {
    Default();
}
BOOL CWnd::OnEraseBkgnd(CDC*) {
    return (BOOL)Default();
}
void CWnd::OnSize(UINT, int, int) {
    Default();
}
void CWnd::OnMove(int, int) {
    Default();
}
void CWnd::OnTimer(UINT_PTR) {
    Default();
}
void CWnd::OnMouseMove(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonDblClk(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonUp(UINT, CPoint) {
    Default();
}
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) {
    return (BOOL)Default();
}
void CWnd::OnHScroll(UINT, UINT, CScrollBar* pScrollBar) {
    // Having an entry for the message keeps OnWndMsg from reflecting it. When that handler falls
    // back on this one, the bar still gets its chance here, before the default processing.
    if (pScrollBar && ReflectLastMsg(pScrollBar->m_hWnd))
        return;
    Default();
}
void CWnd::OnVScroll(UINT, UINT, CScrollBar* pScrollBar) {
    if (pScrollBar && ReflectLastMsg(pScrollBar->m_hWnd))
        return;
    Default();
}
HBRUSH CWnd::OnCtlColor(CDC*, CWnd* pWnd, UINT) {
    LRESULT r = 0;
    // The control's own brush comes first. If it has no handler or returns a null brush, the
    // default one is used.
    if (pWnd && ReflectLastMsg(pWnd->m_hWnd, &r))
        return reinterpret_cast<HBRUSH>(r);
    return reinterpret_cast<HBRUSH>(Default());
}
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT lpDrawItemStruct) {
    if (lpDrawItemStruct->CtlType != ODT_MENU && ReflectLastMsg(lpDrawItemStruct->hwndItem))
        return;
    Default();
}
void CWnd::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
    // The structure has no window handle, so the control is found by its id.
    if (lpMeasureItemStruct->CtlType != ODT_MENU && ReflectLastMsg(::GetDlgItem(m_hWnd, nIDCtl)))
        return;
    Default();
}
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) {
    return (BOOL)Default();
}
void CWnd::OnKeyDown(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnKeyUp(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnChar(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnDropFiles(HDROP) {
    Default();
}
void CWnd::OnSysCommand(UINT, LPARAM) {
    Default();
}
void CWnd::OnShowWindow(BOOL, UINT) {
    Default();
}
void CWnd::OnEnable(BOOL) {
    Default();
}
void CWnd::OnMouseLeave() {
    Default();
}
LRESULT CWnd::OnNcHitTest(CPoint) {
    return Default();
}
void CWnd::OnSetFocus(CWnd*) {
    Default();
}
void CWnd::OnKillFocus(CWnd*) {
    Default();
}
void CWnd::OnContextMenu(CWnd*, CPoint) {
    Default();
}
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) {
    Default();
}

// ---- Window classes ----------------------------------------------------------------------------

BOOL AfxRegisterClass(WNDCLASS* lpWndClass) {
    WNDCLASS existing;
    // A class already registered under this name counts as success, without a comparison of its
    // other values.
    if (::GetClassInfo(lpWndClass->hInstance, lpWndClass->lpszClassName, &existing))
        return TRUE;
    return ::RegisterClass(lpWndClass) != 0;
}

LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
    static std::mutex lock;
    // The returned names point into this set. Its elements do not move when others are added and
    // the set is never freed, so callers may keep the pointers.
    static auto* names = new std::set<std::string>;
    char name[96];
    // The name is made from the parameters, so equal requests share one class: CS_DBLCLKS, 8,
    // begins with Afx:8: and the three handles follow.
    snprintf(name, sizeof name, "Afx:%x:%p:%p:%p", nClassStyle, (void*)hCursor, (void*)hbrBackground, (void*)hIcon);
    // Held from the search to the insertion, so two threads asking for the same class do not both
    // register it.
    std::lock_guard<std::mutex> g(lock);
    auto it = names->find(name);
    if (it != names->end())
        return it->c_str();
    WNDCLASS wc{};
    wc.style = nClassStyle;
    // The class itself uses the system default. AfxWndProc is put in for each window by
    // InstallProc, and this procedure then becomes its m_pfnSuper.
    wc.lpfnWndProc = &::DefWindowProc;
    wc.hCursor = hCursor;
    wc.hbrBackground = hbrBackground;
    wc.hIcon = hIcon;
    wc.lpszClassName = name;
    // A failure is not remembered, so a later call with the same parameters tries again.
    if (!AfxRegisterClass(&wc))
        return nullptr;
    return names->insert(name).first->c_str();
}
