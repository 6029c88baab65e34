// dlgAbout: the about box. Shows the program's name and the versions of the system, the program, the
// encoder and the burning library.
#pragma once

#include "platform/mfc/wnd/AfxWin.h"

// The version texts the about box shows (those start-up gathers); an empty text shows as nothing.
struct AboutVersions {
    CString windows;        // the operating system
    CString program;        // the program's own version
    CString encoderFilter;  // the encoder filter
    CString encoderLibrary; // the encoder library
    CString burnEngine;     // the burning library's first text
    CString burnLibrary;    // its second
};

class dlgAbout : public CDialog {
public:
    explicit dlgAbout(const AboutVersions& versions, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;

private:
    AboutVersions m_versions;
};
