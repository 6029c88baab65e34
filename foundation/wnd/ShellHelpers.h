// Helpers the windows share: the message pump of long work, the routing of a dialog's controls to a
// command target, dialog texts by control id, path shortening with "...", the layout memory and the
// file and folder choosers.
#pragma once

#include "foundation/wnd/xDataList.h"
#include "foundation/xAppSettings.h"

#include "platform/mfc/CMapStringToString.h"

#include "platform/mfc/wnd/AfxWin.h"

#include <vector>

// Removes, translates and dispatches every message waiting in the thread's queue. A quit request
// met here is kept and posted again once no long work runs (at once when none does). While long
// work runs (LongWork below), commands and close requests addressed to its owner window are held
// back: commands are dropped, close requests are posted again after the work.
void PumpMessages(bool keepLooping = false);

// Marks long work on the user-interface thread for the object's lifetime: the owner window is
// disabled, so that nothing in it can start the work again, close it or change its engine, and is
// enabled again at the end (input that reached the screen meanwhile is dropped first), when kept
// quit and close requests are posted again.
class LongWork {
public:
    explicit LongWork(HWND owner);
    ~LongWork();
    LongWork(const LongWork&) = delete;
    LongWork& operator=(const LongWork&) = delete;

private:
    HWND m_owner;
    bool m_wasEnabled;
};

// A dialog control's command: OK, Cancel and exit go to the dialog's own routing and its result is
// returned; every other id goes to the target (an execution without update object gets one for the
// dialog's control of that id), and after an execution the dialog's controls are brought up to
// date against the dialog and then the target. TRUE otherwise.
BOOL RouteDialogCommand(CWnd* dialog, CCmdTarget* target, UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info);

// Gives the window's "Button" and "Static" children that no framework object holds the texts of the
// strings whose numbers are their control ids (where such strings exist).
void ApplyDialogTexts(HWND window);
// What our dialog layer does before a dialog's own initialisation: the caption from the string of
// the template's number (where one exists), then ApplyDialogTexts.
void ApplyDialogResourceTexts(HWND dialog, UINT templateId);

// `path` shortened with "..." into `width` bytes (the terminating zero included): the folder part
// is cut first, then the name; a UTF-8 character is never split. False when width is 0 or less
// (nothing is written).
bool CompactPath(char* destination, const char* path, int width);

// The program's layout memory.
xAppSettings& GetLayoutMemory();

// The folder browser, opening at `folder` (in: the initial folder; out: the chosen one). True when
// a folder was chosen; the text is unchanged otherwise.
bool BrowseForFolder(CString& folder, LPCSTR title, bool hideNewFolder);

// The multi-select open dialog with the filter text of the string `filterId` ('|'-separated). It
// opens in the folder remembered under `key` in the layout memory and remembers the chosen folder
// there (a null key: under the empty name). Each chosen file's full path is added to `paths` (as
// key and value). True when files were chosen.
bool BrowseForFiles(UINT filterId, CMapStringToString& paths, const char* key);
// BrowseForFiles with the chosen paths in name order; none on Cancel.
std::vector<CString> BrowseForFileList(UINT filterId, const char* key);
// The same dialog; the chosen files' full paths are appended in the dialog's order (the order of its
// list, which is the order the user saw them in).
bool BrowseForFiles(UINT filterId, std::vector<CString>& paths, const char* key);

// The list view's extended style becomes exactly full-row selection and header drag-and-drop; with
// `systemImages` it shows the system's file icons.
void SetListViewStyle(xDataList& list, bool systemImages);
