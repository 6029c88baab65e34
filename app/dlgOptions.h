// dlgOptions: the folders dialog. A command dialog whose owner is the options object: every control
// changes the options directly; the options decide what each command does.
#pragma once

#include "foundation/wnd/xCmdDialog.h"

class tlxOptions;

class dlgOptions : public xCmdDialog {
public:
    explicit dlgOptions(tlxOptions& options) : m_options(options) {}

protected:
    // The burner part: the drives that can write something, the stored burner selected (none when
    // it is not present).
    BOOL OnInitDialog() override;
    // OK closes only when every folder exists or can be made; the message names the one that cannot.
    void OnOK() override;

private:
    tlxOptions& m_options;
};
