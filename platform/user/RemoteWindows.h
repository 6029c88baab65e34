// Windows of other processes of the program (see RemoteWindows.cpp).
#pragma once

#include "platform/user/UserInternal.h"

namespace tlx::user {
constexpr int kRemoteForeground = 100;
constexpr int kRemoteBringToTop = 101;
UINT RemoteCommandMessage();
void PublishWindow(const Window* w);
void UnpublishWindow(const Window* w);
HWND FindRemoteWindow(LPCSTR className, LPCSTR windowName);
bool IsRemoteWindow(HWND hwnd, DWORD* processId);
// True when hwnd stands for another process's window (the command was sent, or the error set).
bool ForwardToRemote(HWND hwnd, int command);
} // namespace tlx::user
