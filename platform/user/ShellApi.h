// File drops from the desktop (DragAcceptFiles, WM_DROPFILES and its queries) and the tray icon.
#pragma once

#include "platform/user/User.h"

#include <string>
#include <vector>

void DragAcceptFiles(HWND hwnd, BOOL accept);
// index 0xFFFFFFFF: the number of files; buffer null: the length of file `index` without the terminator.
UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size);
BOOL DragQueryPoint(HDROP drop, LPPOINT pt); // client coordinates of the window dropped on
void DragFinish(HDROP drop);

namespace tlx::user {
// Builds the drop record WM_DROPFILES carries (Windows-form paths, a client point); freed by DragFinish.
HDROP MakeDrop(const std::vector<std::string>& windowsPaths, POINT client);
} // namespace tlx::user
