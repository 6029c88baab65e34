// The system window classes, registered on first use of any class call.
#include "platform/user/ControlSupport.h"
#include "platform/user/Dialog.h"

namespace tlx::user {

// Registers the built-in window classes from one table, turning each row into a WNDCLASSEX and
// passing it to RegisterSystemClass. The once_flag makes repeated calls cheap, and a thread
// arriving during the first call waits until the whole table has been gone through.
void RegisterSystemClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct Info {
            const char* name;
            WNDPROC proc;
            UINT style;
            int extra;
            // A system colour index plus one, or 0 for no class brush; the added one keeps colour
            // index 0 distinct from none.
            int background;
            LPCSTR cursor;
        };
        // ListBox and ComboLBox share one window procedure and differ in style: ComboLBox has
        // CS_SAVEBITS in place of CS_PARENTDC.
        const Info classes[] = {
            {"#32770", DefDlgProc, CS_DBLCLKS | CS_SAVEBITS, DLGWINDOWEXTRA, 0, IDC_ARROW},
            {"Button", ButtonProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, sizeof(void*), 0, IDC_ARROW},
            {"Static", StaticProc, CS_DBLCLKS | CS_PARENTDC, sizeof(void*), 0, IDC_ARROW},
            {"Edit", EditProc, CS_DBLCLKS | CS_PARENTDC, sizeof(void*), 0, IDC_IBEAM},
            {"ListBox", ListBoxProc, CS_DBLCLKS | CS_PARENTDC, sizeof(void*), 0, IDC_ARROW},
            {"ComboLBox", ListBoxProc, CS_DBLCLKS | CS_SAVEBITS, sizeof(void*), 0, IDC_ARROW},
            {"ComboBox", ComboBoxProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, sizeof(void*), 0, IDC_ARROW},
            {"ScrollBar", ScrollBarProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, sizeof(void*), 0,
             IDC_ARROW},
            {"#32768", MenuWindowProc, CS_DBLCLKS | CS_SAVEBITS, sizeof(void*), COLOR_MENU + 1, IDC_ARROW},
        };
        for (const Info& info : classes) {
            // Zeroed first, so the fields the table does not supply stay null or 0.
            WNDCLASSEX wc{};
            wc.cbSize = sizeof wc;
            wc.style = info.style;
            wc.lpfnWndProc = info.proc;
            wc.cbWndExtra = info.extra;
            wc.hCursor = LoadCursor(nullptr, info.cursor);
            // Widened to pointer size before the cast, as the handle carries a small number here
            // and not a brush object.
            wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(info.background));
            wc.lpszClassName = info.name;
            ATOM atom = RegisterSystemClass(wc);
            (void)atom;
        }
    });
}

} // namespace tlx::user
