// The system window classes, registered on first use of any class call.
#include "platform/user/UserInternal.h"

namespace tlx::user {

SystemClassList& SystemClassTable() {
    static SystemClassList list;
    return list;
}

void RegisterSystemClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const SystemClassInfo& info : SystemClassTable()) {
            WNDCLASSEX wc{};
            wc.cbSize = sizeof wc;
            wc.style = info.style;
            wc.lpfnWndProc = info.proc;
            wc.cbWndExtra = info.wndExtra;
            wc.hCursor = LoadCursor(nullptr, info.cursor ? info.cursor : IDC_ARROW);
            wc.hbrBackground = info.background;
            wc.lpszClassName = info.name;
            RegisterSystemClass(wc);
        }
    });
}

SystemClassRegistrar::SystemClassRegistrar(const SystemClassInfo& info) { SystemClassTable().push_back(info); }

} // namespace tlx::user
