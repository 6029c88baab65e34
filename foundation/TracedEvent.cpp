/*
 * Creates a kernel event and closes it with the object, tracing both ends by handle value.
 */
#include "foundation/TracedEvent.h"

#include "foundation/DebugTrace.h"

#include "platform/win32/FileApi.h"
#include "platform/win32/SyncApi.h"

TracedEvent::TracedEvent(bool manualReset) : m_hEvent(CreateEvent(nullptr, manualReset, FALSE, nullptr)) {
    DbgWrite(DBG_LOCKING, 2, "Event Created %ul", static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(m_hEvent)));
}

TracedEvent::~TracedEvent() {
    if (m_hEvent)
        CloseHandle(m_hEvent);
    // Prints the same value as the creation line; the handle is no longer used.
    DbgWrite(DBG_LOCKING, 2, "Event Destroyed %ul", static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(m_hEvent)));
}
