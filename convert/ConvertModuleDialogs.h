// The conversion module's own dialogs, which the program hands back to it in its services record:
// the open dialog of "Add files" and the DVD title selection of "Add DVD title".
#pragma once

#include "platform/mfc/CString.h"

#include <vector>

class CDVDSource;

// The multi-select open dialog with the video filter, in name order; none on Cancel.
std::vector<CString> ChooseVideoFiles();
// The title selection: 0 when a title was chosen (the source filled, the VIDEO_TS folder and the
// title set's VOB files); SelectDVDTitle's answer otherwise.
int SelectDvdTitleSource(CDVDSource& source, CString& folder, std::vector<CString>& vobs, int format);
