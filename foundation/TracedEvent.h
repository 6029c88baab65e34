// TracedEvent: an unnamed kernel event, created unsignalled, whose creation and destruction are
// written to the debug trace (LOCKING, level 2).
#pragma once

#include "platform/win32/WinTypes.h"

class TracedEvent {
public:
    explicit TracedEvent(bool manualReset);
    ~TracedEvent();
    TracedEvent(const TracedEvent&) = delete;
    TracedEvent& operator=(const TracedEvent&) = delete;

    HANDLE GetHandle() const { return m_hEvent; }
    operator HANDLE() const { return m_hEvent; }

private:
    HANDLE m_hEvent;
};
