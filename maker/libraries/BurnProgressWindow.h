// The burning window: a modal window showing the burner, the status and the progress, with a
// Cancel button that stops the burn. Its owner (the active window) is disabled while it is open.
// It is an observer of the burn and handles its own messages whenever the burn asks whether to
// stop, so the job runs on the window's thread.
#pragma once

#include "maker/libraries/BurnJob.h"
#include "platform/user/User.h"

namespace maker {

class BurnProgressWindow : public iBurnObserver {
public:
    explicit BurnProgressWindow(const std::string& device);
    ~BurnProgressWindow() override;

    void Status(const std::string& text) override;
    void Progress(int done, int total) override;
    bool CancelRequested() override;

    HWND Window() const { return window; }
    enum { IdDevice = 100, IdStatus = 101, IdProgress = 102 };

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void Pump();

    HWND window = nullptr, owner = nullptr, status = nullptr, progress = nullptr, cancel = nullptr;
    bool cancelled = false;
};

} // namespace maker
