// Names and descriptions of the HRESULTs the COM core and the media layer return.
#include "platform/dshow/Errors.h"

#include "platform/com/ComErrors.h"

#include <cstring>

namespace tlx::dshow {
namespace {
// One row of the table below. Both strings are literals, so a pointer taken from a row stays valid
// for the life of the program and must be neither freed nor written through.
struct ErrorText {
    // The key of the row. Success codes such as S_FALSE and VFW_S_PARTIAL_RENDER have rows as well
    // as failures, so finding a row does not mean that a call failed.
    HRESULT hr;
    const char* name;
    const char* description;
};

// Makes a row's name from the code itself, so that the two cannot drift apart. The # operator
// takes its argument as it is spelled, before macro expansion: TLX_ERROR(E_FAIL, ...) gets the
// name "E_FAIL" even where E_FAIL is itself a macro, while the plain use of the argument becomes
// the number.
#define TLX_ERROR(code, text)                                                                                          \
    { code, #code, text }
// The rows need no sorting, as the search runs from top to bottom, but a code should stand here
// once: of two rows with the same code the later is never found. The last row is written out by
// hand because its code is an expression, which the macro would name "HRESULT_FROM_WIN32(2)"; its
// value is 0x80070002.
const ErrorText kErrors[] = {
    TLX_ERROR(S_OK, "The operation succeeded."),
    TLX_ERROR(S_FALSE, "The operation succeeded but returned false."),
    TLX_ERROR(E_NOTIMPL, "Not implemented."),
    TLX_ERROR(E_NOINTERFACE, "No such interface supported."),
    TLX_ERROR(E_POINTER, "Invalid pointer."),
    TLX_ERROR(E_ABORT, "Operation aborted."),
    TLX_ERROR(E_FAIL, "Unspecified error."),
    TLX_ERROR(E_UNEXPECTED, "Catastrophic failure."),
    TLX_ERROR(E_OUTOFMEMORY, "Ran out of memory."),
    TLX_ERROR(E_INVALIDARG, "One or more arguments are invalid."),
    TLX_ERROR(E_ACCESSDENIED, "Access is denied."),
    TLX_ERROR(REGDB_E_CLASSNOTREG, "Class not registered."),
    TLX_ERROR(CLASS_E_NOAGGREGATION, "Class does not support aggregation."),
    TLX_ERROR(CO_E_CLASSSTRING, "Invalid class string."),
    TLX_ERROR(MK_E_UNAVAILABLE, "Operation unavailable."),
    TLX_ERROR(MK_E_SYNTAX, "Invalid syntax."),
    TLX_ERROR(MK_E_NOOBJECT, "No object for moniker."),
    TLX_ERROR(DISP_E_TYPEMISMATCH, "Type mismatch."),
    TLX_ERROR(STG_E_INVALIDFUNCTION, "Unable to perform requested operation."),
    TLX_ERROR(STG_E_FILENOTFOUND, "The file could not be found."),
    TLX_ERROR(STG_E_PATHNOTFOUND, "The path could not be found."),
    TLX_ERROR(STG_E_ACCESSDENIED, "Access denied."),
    TLX_ERROR(STG_E_INVALIDPOINTER, "Invalid pointer error."),
    TLX_ERROR(STG_E_WRITEFAULT, "A disk error occurred during a write operation."),
    TLX_ERROR(STG_E_READFAULT, "A disk error occurred during a read operation."),
    TLX_ERROR(STG_E_FILEALREADYEXISTS, "The file already exists or is not a storage file."),
    TLX_ERROR(STG_E_INVALIDNAME, "Invalid name."),
    TLX_ERROR(VFW_S_NO_MORE_ITEMS, "Reached the end of the list."),
    TLX_ERROR(VFW_E_INVALIDMEDIATYPE, "An invalid media type was specified."),
    TLX_ERROR(VFW_E_INVALIDSUBTYPE, "An invalid media subtype was specified."),
    TLX_ERROR(VFW_E_NEED_OWNER, "This object can only be created as an aggregated object."),
    TLX_ERROR(VFW_E_ENUM_OUT_OF_SYNC, "The enumerator has become invalid."),
    TLX_ERROR(VFW_E_ALREADY_CONNECTED, "At least one of the pins involved in the operation is already connected."),
    TLX_ERROR(VFW_E_FILTER_ACTIVE, "This operation cannot be performed because the filter is active."),
    TLX_ERROR(VFW_E_NO_TYPES, "One of the specified pins supports no media types."),
    TLX_ERROR(VFW_E_NO_ACCEPTABLE_TYPES, "There is no common media type between these pins."),
    TLX_ERROR(VFW_E_INVALID_DIRECTION, "Two pins of the same direction cannot be connected together."),
    TLX_ERROR(VFW_E_NOT_CONNECTED, "The operation cannot be performed because the pins are not connected."),
    TLX_ERROR(VFW_E_NO_ALLOCATOR, "No sample buffer allocator is available."),
    TLX_ERROR(VFW_E_RUNTIME_ERROR, "A run-time error occurred."),
    TLX_ERROR(VFW_E_BUFFER_NOTSET, "No buffer space has been set."),
    TLX_ERROR(VFW_E_BUFFER_OVERFLOW, "The buffer is not big enough."),
    TLX_ERROR(VFW_E_BADALIGN, "An invalid alignment was specified."),
    TLX_ERROR(VFW_E_ALREADY_COMMITTED, "Cannot change allocated memory while the filter is active."),
    TLX_ERROR(VFW_E_BUFFERS_OUTSTANDING, "One or more buffers are still active."),
    TLX_ERROR(VFW_E_NOT_COMMITTED, "Cannot allocate a sample when the allocator is not active."),
    TLX_ERROR(VFW_E_SIZENOTSET, "Cannot allocate memory because no size has been set."),
    TLX_ERROR(VFW_E_NO_CLOCK, "Cannot lock for synchronization because no clock has been defined."),
    TLX_ERROR(VFW_E_NO_SINK, "Quality messages could not be sent because no quality sink has been defined."),
    TLX_ERROR(VFW_E_NO_INTERFACE, "A required interface has not been implemented."),
    TLX_ERROR(VFW_E_NOT_FOUND, "An object or name was not found."),
    TLX_ERROR(VFW_E_CANNOT_CONNECT, "No combination of intermediate filters could be found to make the connection."),
    TLX_ERROR(VFW_E_CANNOT_RENDER, "No combination of filters could be found to render the stream."),
    TLX_ERROR(VFW_E_CHANGING_FORMAT, "Could not change formats dynamically."),
    TLX_ERROR(VFW_E_STATE_CHANGED, "The state changed while waiting to process the sample."),
    TLX_ERROR(VFW_E_NOT_STOPPED, "The operation could not be performed because the filter is not stopped."),
    TLX_ERROR(VFW_E_NOT_PAUSED, "The operation could not be performed because the filter is not paused."),
    TLX_ERROR(VFW_E_NOT_RUNNING, "The operation could not be performed because the filter is not running."),
    TLX_ERROR(VFW_E_WRONG_STATE, "The operation could not be performed because the filter is in the wrong state."),
    TLX_ERROR(VFW_E_START_TIME_AFTER_END, "The sample start time is after the sample end time."),
    TLX_ERROR(VFW_E_INVALID_RECT, "The supplied rectangle is invalid."),
    TLX_ERROR(VFW_E_TYPE_NOT_ACCEPTED, "This pin cannot use the supplied media type."),
    TLX_ERROR(VFW_E_SAMPLE_REJECTED, "This sample cannot be rendered."),
    TLX_ERROR(VFW_E_SAMPLE_REJECTED_EOS,
              "This sample cannot be rendered because the end of the stream has been reached."),
    TLX_ERROR(VFW_E_DUPLICATE_NAME, "An attempt to add a filter with a duplicate name failed."),
    TLX_ERROR(VFW_S_DUPLICATE_NAME, "The filter was added under a modified name because its name was already in use."),
    TLX_ERROR(VFW_E_TIMEOUT, "A time-out has expired."),
    TLX_ERROR(VFW_E_INVALID_FILE_FORMAT, "The file format is invalid."),
    TLX_ERROR(VFW_E_ENUM_OUT_OF_RANGE, "The list has already been exhausted."),
    TLX_ERROR(VFW_E_CIRCULAR_GRAPH, "The filter graph is circular."),
    TLX_ERROR(VFW_E_NOT_ALLOWED_TO_SAVE, "Updates are not allowed in this state."),
    TLX_ERROR(VFW_E_TIME_ALREADY_PASSED, "An attempt was made to queue a command for a time in the past."),
    TLX_ERROR(VFW_E_ALREADY_CANCELLED, "The queued command has already been canceled."),
    TLX_ERROR(VFW_E_CORRUPT_GRAPH_FILE, "Cannot render the file because it is corrupt."),
    TLX_ERROR(VFW_E_ADVISE_ALREADY_SET, "An advise link already exists."),
    TLX_ERROR(VFW_S_STATE_INTERMEDIATE, "The state transition has not completed."),
    TLX_ERROR(VFW_E_NO_ADVISE_SET, "No advise link has been set up."),
    TLX_ERROR(VFW_E_UNKNOWN_FILE_TYPE, "The media type of this file is not recognized."),
    TLX_ERROR(VFW_E_CANNOT_LOAD_SOURCE_FILTER, "The source filter for this file could not be loaded."),
    TLX_ERROR(VFW_S_PARTIAL_RENDER, "Some of the streams in this movie are in an unsupported format."),
    TLX_ERROR(VFW_E_FILE_TOO_SHORT, "A file appeared to be incomplete."),
    TLX_ERROR(VFW_E_INVALID_FILE_VERSION, "The version number of the file is invalid."),
    TLX_ERROR(VFW_E_INVALID_CLSID, "This file is corrupt: it contains an invalid class identifier."),
    TLX_ERROR(VFW_E_INVALID_MEDIA_TYPE, "This file is corrupt: it contains an invalid media type."),
    TLX_ERROR(VFW_E_SAMPLE_TIME_NOT_SET, "No time stamp has been set for this sample."),
    TLX_ERROR(VFW_E_MEDIA_TIME_NOT_SET, "No media time stamp has been set for this sample."),
    TLX_ERROR(VFW_E_NO_TIME_FORMAT_SET, "No media time format has been selected."),
    TLX_ERROR(VFW_E_NOT_IN_GRAPH,
              "Cannot perform the requested function on an object that is not in the filter graph."),
    TLX_ERROR(
        VFW_E_NO_TIME_FORMAT,
        "Cannot get or set time related information on an object that is using a time format of TIME_FORMAT_NONE."),
    TLX_ERROR(VFW_E_READ_ONLY,
              "The connection cannot be made because the stream is read only and the filter alters the data."),
    TLX_ERROR(VFW_E_UNSUPPORTED_STREAM, "This stream cannot be played because its format is not supported."),
    TLX_ERROR(VFW_S_NO_STOP_TIME, "The stop time for the sample was not set."),
    {HRESULT_FROM_WIN32(2), "ERROR_FILE_NOT_FOUND", "The system cannot find the file specified."},
};
#undef TLX_ERROR

// Compares the whole 32-bit code, facility included, so E_ACCESSDENIED (0x80070005) and
// STG_E_ACCESSDENIED (0x80030005) reach their own rows although both end in 5. The result points
// into the table itself and needs no release. The scan is linear, which suits reporting an error
// better than a busy loop.
const ErrorText* Find(HRESULT hr) {
    for (const ErrorText& e : kErrors)
        if (e.hr == hr)
            return &e;
    // A code without a row is an ordinary outcome here: the two lookups below pass it on as null,
    // and AMGetErrorText turns that into 0.
    return nullptr;
}
} // namespace

// Returns the symbolic name, such as "E_POINTER", or null for a code that has no row, so a caller
// must test the result before printing it.
const char* ErrorName(HRESULT hr) {
    const ErrorText* e = Find(hr);
    return e ? e->name : nullptr;
}

// Works like ErrorName but returns the sentence. Null means that the code is unknown; every row
// has a text, so a known code never gives null.
const char* ErrorDescription(HRESULT hr) {
    const ErrorText* e = Find(hr);
    return e ? e->description : nullptr;
}
} // namespace tlx::dshow

// Copies the description of a code into the caller's buffer, cut to fit and always terminated when
// anything is written. MaxLen counts the terminator, while the returned length does not. "Access
// denied." has 14 characters: a buffer of 15 takes all of it and the call returns 14, and a buffer
// of 8 receives "Access " with its trailing space and the call returns 7.
DWORD AMGetErrorText(HRESULT hr, char* pBuffer, DWORD MaxLen) {
    const char* text = tlx::dshow::ErrorDescription(hr);
    // On these paths the buffer is left untouched, not even terminated, so a caller that gets 0
    // must not read it as a string. The test for a zero MaxLen also protects the subtraction
    // below: DWORD is unsigned, and 0 - 1 would wrap to its largest value.
    if (!text || !pBuffer || MaxLen == 0)
        return 0;
    size_t n = std::strlen(text);
    // Equality counts as too long because the terminator needs a place of its own: 14 characters
    // in a buffer of 14 are cut to 13.
    if (n >= MaxLen)
        n = MaxLen - 1;
    std::memcpy(pBuffer, text, n);
    // The copy above takes characters without the terminator of the source, so it is added here.
    // The index is at most MaxLen - 1, the last place in the buffer.
    pBuffer[n] = 0;
    // With MaxLen 1 there is room for the terminator alone: the buffer then holds an empty string
    // and the result is 0, the same value as for an unknown code.
    return DWORD(n);
}
