// The program's log as the receiver of the one log sink (platform/win32/LogSink.h). Where each
// component's lines go is decided here, once:
// - "media" (graph building's trace): information, warning and error entries without the error
//   dialog, since graph building tries one way after another and its caller reports what failed;
// - "mux" (the multiplexer): warnings as entries from "Mux", errors as entries from "Mux Error"
//   without the dialog (the multiplexer's caller reports a failure once); its information and debug
//   lines stay in the debug trace;
// - "dvd" (the DVD engine, its lines already in the user's words): entries as they stand, errors
//   with the error dialog;
// - "disc" (the disc archive, its images and burns, written in the log's forms by ComponentLog):
//   entries as they stand, errors with the error dialog;
// - "app" (the shell's own lines, written in the log's forms by ComponentLog): entries as they stand,
//   errors with the error dialog;
// - "still" (the start menu's still encoder): entries from "Menu still", errors with the dialog;
// - any other component: information, warning and error entries as the log's Info, Warning and Error
//   write them (with their lengths).
// Debug lines never become entries. Lines written on other threads reach the log's user-interface
// thread as every entry does (xLogger's post hook), and error entries open the error dialog there.
#pragma once

#include "platform/win32/LogSink.h"

class xLogger;

class xLogReceiver : public tlx::iLogReceiver {
public:
    explicit xLogReceiver(xLogger& log) : m_log(log) {}
    void Receive(const tlx::LogLine& line) override;

private:
    xLogger& m_log;
};

// Makes a log the sink's receiver while it lives, then puts back the receiver it replaced.
class ScopedLogReceiver {
public:
    explicit ScopedLogReceiver(xLogger& log);
    ~ScopedLogReceiver();
    ScopedLogReceiver(const ScopedLogReceiver&) = delete;
    ScopedLogReceiver& operator=(const ScopedLogReceiver&) = delete;

private:
    xLogReceiver m_receiver;
    tlx::iLogReceiver* m_previous;
};
