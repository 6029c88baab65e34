// SingleInstanceGuard: the named mutex that lets one copy of the program run; a second copy finds the
// first one's window, restores it and brings it to the front.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/win32/WinTypes.h"

#include <initializer_list>

class SingleInstanceGuard {
public:
    enum Result {
        kStop = 0,          // an error was shown; the program ends
        kOnlyCopy = 1,      // this is the only copy; the program goes on
        kOtherActivated = 2 // another copy was running and has been brought to the front; the program ends
    };

    SingleInstanceGuard() = default;
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // nameId: string whose first line names the mutex and the main window's class (and its icon);
    // messageId: the message shown when another copy runs but its window cannot be found;
    // windowTitle: the exact title the running copy's main window is looked for under, or null.
    int Check(UINT nameId, UINT messageId, const char* windowTitle);
    // The same with several titles the running copy's window may carry (its title changes with what
    // it shows); each is tried in turn.
    int Check(UINT nameId, UINT messageId, std::initializer_list<const char*> windowTitles);

    const CString& GetName() const { return m_name; }

private:
    HANDLE m_hMutex = nullptr;
    CString m_name;
};
